// Runs the outside FIT checker on a file written by a test. The checker is the configure setting
// FIT_CHECK (the path of fitcheck.mjs), built into the binary with the path of node, so a test binary
// checks its files alike under ctest and run on its own. Left empty, only the steps that read a file
// through the checker are left out, and the binary says so once; the rest of each test runs. Set to
// a path where no checker runs, they fail. One run per file: callers read every value they compare
// from the one report.
#pragma once

#include "tests/platform/fit/support/Json.h"

#include <string>

namespace testsupport {

struct FitCheckReport {
    int exitCode = -1;   // 0: the checker accepts the file
    std::string output;  // the checker's JSON report as printed (shown when a test fails)
    JsonValue json;

    bool passed() const { return exitCode == 0; }
    // report.messages.<name>[index].raw: the values as stored, date_time as FIT seconds.
    const JsonValue& raw(const std::string& name, size_t index) const;
    // report.messages.<name>[index].value: the values as the checker reads them with its own
    // profile, enum values by name (e.g. "timer").
    const JsonValue& decoded(const std::string& name, size_t index) const;
    size_t count(const std::string& name) const;  // report.counts.<name>, 0 when absent
};

// True when the build has a checker (FIT_CHECK). When it has none, the first call in the binary
// says on stderr that the checker's steps are left out and how to enable them, and every call
// returns false: the caller leaves out the step that needs the checker and goes on with the rest,
// whose failures still count.
bool fitCheckAvailable();

// Runs `node FIT_CHECK --all FILE`. Throws std::runtime_error when FIT_CHECK was not set, names
// no file, node was not found, or the checker prints no report.
FitCheckReport runFitCheck(const std::string& file);

}  // namespace testsupport

// In a test body or a void helper, after every check that needs no checker and before those that
// read the checker's report: returns from it when the build has no checker. The test is not
// skipped: what ran before counts, and the binary has said that the checker's steps are left out.
#define END_HERE_WITHOUT_FIT_CHECK()                     \
    do {                                                 \
        if (!::testsupport::fitCheckAvailable()) return; \
    } while (false)
