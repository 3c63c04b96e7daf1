/*
 * Turns a reader run's outcome and the link's facts into one step, plus the counters to store
 * after it, without touching any shared state itself.
 */
#include "device/link/LinkPolicy.h"

RunDecision decideRunStep(RunOutcome outcome, const LinkFacts& facts) {
    LinkCounters counters = facts.counters;
    if (!facts.latest) return {RunStep::Ignore, counters};
    if (outcome == RunOutcome::Silence) {
        if (!facts.connected) return {RunStep::NoAnswer, counters};
        if (!facts.reading) return {RunStep::Drop, counters};
        // Silence after fewer than MAX_WRITES writes resends; once the count reaches 3, the
        // exchange's one restart is used, and silence after that fails the read.
        if (counters.writeCount < MAX_WRITES) {
            counters.useAltRequest = true;
            return {RunStep::Resend, counters};
        }
        if (!counters.restarted) {
            counters.restarted = true;
            counters.useAltRequest = false;
            return {RunStep::Restart, counters};
        }
        return {RunStep::ReadFailed, counters};
    }
    if (!facts.reading) return {RunStep::Ignore, counters};
    counters.writeCount = 0;
    if (outcome == RunOutcome::DamagedFrame) {
        counters.useAltRequest = true;
        return {RunStep::Resend, counters};
    }
    counters.useAltRequest = false;
    return {RunStep::Handle, counters};
}
