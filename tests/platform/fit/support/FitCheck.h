// Runs the outside FIT checker on a file written by a test. The checker is the configure setting
// FIT_CHECK (the path of fitcheck.mjs), built into the binary with the path of node, so a test binary
// checks its files alike under ctest and run on its own. Left empty, the steps that need the checker
// are skipped and say why; set to a path where no checker runs, they fail. One run per file: callers
// read every value they compare from the one report.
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

// True when the build has a checker (FIT_CHECK). When it does not, marks the running test skipped, naming the
// setting, and returns false: the caller leaves out what needs the checker and may go on with the
// rest, whose failures still count.
bool fitCheckSetOrSkip();

// Runs `node FIT_CHECK --all FILE`. Throws std::runtime_error when FIT_CHECK was not set, names
// no file, node was not found, or the checker prints no report.
FitCheckReport runFitCheck(const std::string& file);

}  // namespace testsupport

// In a test body or a void helper: returns from it, the test marked skipped, when the build has no checker.
#define SKIP_WITHOUT_FIT_CHECK()                         \
    do {                                                 \
        if (!::testsupport::fitCheckSetOrSkip()) return; \
    } while (false)
