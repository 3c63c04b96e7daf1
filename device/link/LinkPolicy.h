// What a reader run does once its wait has ended: the silence, resend and restart rules of the
// link as one pure function of the run's outcome and the link's state, so that they can be read
// and tested apart from threads, waits and the driver.
//
// On unbroken silence a request is written at 0, 3 and 6 s (MAX_WRITES), restarted once (a fourth
// write) at 9 s and given up with ERROR_READ_FAILED at 12 s. Before the first connect answer of the
// owner's life the first silence ends the request with ERROR_NO_ANSWER, even when the request was
// stopped during that wait (unless a newer one was sent). A damaged frame is written again at once
// and resets the write count, so damage alone never ends a request; so does a good frame, which
// goes to the request's handler.
#pragma once

#include <cstdint>

const uint8_t MAX_WRITES = 3;

enum class RunOutcome { Silence, DamagedFrame, GoodFrame };

enum class RunStep {
    Ignore,      // the request was replaced: the newer one has runs of its own; nothing is logged
    Drop,        // silence of a stopped request: logged, nothing more
    NoAnswer,    // raise ERROR_NO_ANSWER
    Resend,      // write again: the alternative request when there is one
    Restart,     // the exchange's one restart: its restart request, or the request again
    ReadFailed,  // raise ERROR_READ_FAILED
    Handle,      // hand the answer to the request's handler
};

// The link's counters of the current request.
struct LinkCounters {
    uint8_t writeCount = 0;      // writes since the request was sent or a frame was read
    bool restarted = false;      // the exchange's one restart has been used
    bool useAltRequest = false;  // resends write the alternative request, if one is set
    bool operator==(const LinkCounters& other) const {
        return writeCount == other.writeCount && restarted == other.restarted && useAltRequest == other.useAltRequest;
    }
};

// What the run knows of its request when its wait has ended.
struct LinkFacts {
    bool latest = false;     // the run's request is the newest one sent
    bool reading = false;    // and it has not been stopped
    bool connected = false;  // a connect answer has arrived in the owner's life
    LinkCounters counters;
};

struct RunDecision {
    RunStep step;
    LinkCounters counters;  // the current request's counters after the step
};

RunDecision decideRunStep(RunOutcome outcome, const LinkFacts& facts);

// Whether the step follows a silence that is worth a "Device not responding" line.
inline bool logsSilence(RunOutcome outcome, RunStep step) {
    return outcome == RunOutcome::Silence && step != RunStep::Ignore;
}
