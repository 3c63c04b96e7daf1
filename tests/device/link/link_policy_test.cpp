// The link's silence, resend and restart rules as a table: what a run does when its wait ends,
// given its outcome and what it knows of its request.
#include "device/link/LinkPolicy.h"

#include <gtest/gtest.h>

namespace {

// Builds a LinkCounters from its write count, restarted flag and alternative-request flag in that
// order, so each row states its state before and after in one call.
LinkCounters counters(uint8_t writes, bool restarted, bool useAlt) {
    LinkCounters c;
    c.writeCount = writes;
    c.restarted = restarted;
    c.useAltRequest = useAlt;
    return c;
}

// Gives each step its name, so a failed expectation prints the names of the expected and actual
// steps.
const char* nameOf(RunStep step) {
    switch (step) {
    case RunStep::Ignore: return "Ignore";
    case RunStep::Drop: return "Drop";
    case RunStep::NoAnswer: return "NoAnswer";
    case RunStep::Resend: return "Resend";
    case RunStep::Restart: return "Restart";
    case RunStep::ReadFailed: return "ReadFailed";
    case RunStep::Handle: return "Handle";
    }
    // Reached only by a value that matches none of the listed steps, such as an integer cast to
    // RunStep.
    return "?";
}

}  // namespace

// Each row names an outcome, the latest, reading and connected facts, and the counters before the
// decision, then the step and counters expected after it.
TEST(LinkPolicy, EachOutcomeAndStateLeadsToItsStep) {
    struct Row {
        const char* name;
        RunOutcome outcome;
        bool latest, reading, connected;
        LinkCounters before;
        RunStep step;
        LinkCounters after;
    };
    // For example, "third silence restarts" starts from write count 3 with no restart used and
    // expects Restart, with restarted set and the alternative flag cleared. Once restarted, the
    // next silence at count 4 gives ReadFailed.
    const Row rows[] = {
        // Silence after a connect answer: two resends of the alternative, one restart, then failure.
        {"first silence", RunOutcome::Silence, true, true, true, counters(1, false, false), RunStep::Resend,
         counters(1, false, true)},
        {"second silence", RunOutcome::Silence, true, true, true, counters(2, false, true), RunStep::Resend,
         counters(2, false, true)},
        {"third silence restarts", RunOutcome::Silence, true, true, true, counters(3, false, true), RunStep::Restart,
         counters(3, true, false)},
        {"silence after the restart", RunOutcome::Silence, true, true, true, counters(4, true, false),
         RunStep::ReadFailed, counters(4, true, false)},
        {"restart used, writes left", RunOutcome::Silence, true, true, true, counters(2, true, true), RunStep::Resend,
         counters(2, true, true)},
        // Before any connect answer the first silence is no answer, even for a stopped request.
        {"not connected", RunOutcome::Silence, true, true, false, counters(1, false, false), RunStep::NoAnswer,
         counters(1, false, false)},
        {"not connected, stopped", RunOutcome::Silence, true, false, false, counters(1, false, false),
         RunStep::NoAnswer, counters(1, false, false)},
        {"not connected, replaced", RunOutcome::Silence, false, true, false, counters(1, false, false), RunStep::Ignore,
         counters(1, false, false)},
        {"stopped", RunOutcome::Silence, true, false, true, counters(1, false, false), RunStep::Drop,
         counters(1, false, false)},
        {"replaced", RunOutcome::Silence, false, true, true, counters(1, false, false), RunStep::Ignore,
         counters(1, false, false)},
        // Every frame read resets the write count; damage is resent at once, whatever came before.
        {"damaged", RunOutcome::DamagedFrame, true, true, true, counters(3, true, false), RunStep::Resend,
         counters(0, true, true)},
        {"damaged before a connect answer", RunOutcome::DamagedFrame, true, true, false, counters(1, false, false),
         RunStep::Resend, counters(0, false, true)},
        {"damaged, stopped", RunOutcome::DamagedFrame, true, false, true, counters(1, false, false), RunStep::Ignore,
         counters(1, false, false)},
        {"good", RunOutcome::GoodFrame, true, true, true, counters(2, true, true), RunStep::Handle,
         counters(0, true, false)},
        {"good, stopped", RunOutcome::GoodFrame, true, false, true, counters(1, false, false), RunStep::Ignore,
         counters(1, false, false)},
        {"good, replaced", RunOutcome::GoodFrame, false, true, true, counters(1, false, false), RunStep::Ignore,
         counters(1, false, false)},
    };
    // Each row gets fresh facts, so no row depends on the one before it.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LinkFacts facts;
        facts.latest = row.latest;
        facts.reading = row.reading;
        facts.connected = row.connected;
        facts.counters = row.before;
        // decideRunStep takes only the outcome and the facts, so the whole policy is checked
        // without a port, thread or clock.
        const RunDecision decision = decideRunStep(row.outcome, facts);
        EXPECT_STREQ(nameOf(decision.step), nameOf(row.step));
        // The counters are checked with == inside EXPECT_TRUE, so a failure shows only the row
        // name from the trace, not the counter values.
        EXPECT_TRUE(decision.counters == row.after);
        // Silence is logged only for the latest request, whatever the step: the "stopped" row
        // drops and logs, while "replaced" ignores and does not.
        EXPECT_EQ(logsSilence(row.outcome, decision.step), row.outcome == RunOutcome::Silence && row.latest);
    }
}
