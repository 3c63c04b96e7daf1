/*
 * Runs the outside FIT checker, a node script whose paths are fixed at configure time, on a
 * written file and returns its JSON report. fitCheckAvailable says whether a checker was
 * configured, and runFitCheck throws when none was. runFitCheck quotes each path for the shell,
 * reads the checker's standard output through a pipe, keeps the exit code and parses the output as
 * JSON. FitCheckReport's accessors then look up messages and counts by name in that JSON.
 */
#include "tests/platform/fit/support/FitCheck.h"

#include "generated/FitCheckPaths.h"

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

// Wraps text in single quotes, turning each quote inside into '\'' (close, escaped quote, reopen),
// so it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

// An empty configured path means no checker.
const char* configuredChecker() { return *CONFIGURED_FIT_CHECK ? CONFIGURED_FIT_CHECK : nullptr; }

}  // namespace

bool fitCheckAvailable() {
    if (configuredChecker()) return true;
    // call_once prints the notice only once, however many tests ask.
    static std::once_flag said;
    std::call_once(said, [] {
        std::fprintf(stderr,
                     "FIT checker: this build was configured without the outside FIT checker (FIT_CHECK empty), so "
                     "the steps that read FIT files back through it are left out; the rest of each test runs. "
                     "Install it with scripts/install-fitcheck.sh and configure with -DFIT_CHECK=<path of "
                     "fitcheck.mjs> to run them.\n");
    });
    return false;
}

const JsonValue& FitCheckReport::raw(const std::string& name, size_t index) const {
    return json["messages"][name][index]["raw"];
}

const JsonValue& FitCheckReport::decoded(const std::string& name, size_t index) const {
    return json["messages"][name][index]["value"];
}

// A name missing from counts gives a null value, which reads as zero.
size_t FitCheckReport::count(const std::string& name) const {
    const JsonValue& value = json["counts"][name];
    return value.isNull() ? 0 : static_cast<size_t>(value.number());
}

FitCheckReport runFitCheck(const std::string& file) {
    const char* checker = configuredChecker();
    if (!checker)
        throw std::runtime_error(
            "FIT_CHECK was not set at configure time: leave the step out unless fitCheckAvailable()");
    if (!std::ifstream(checker))
        throw std::runtime_error(std::string("FIT_CHECK names no file: ") + checker +
                                 " (install it with scripts/install-fitcheck.sh)");

    if (!*CONFIGURED_NODE)
        throw std::runtime_error("node was not found when this build was configured: the FIT checker cannot run");

    const std::string command =
        shellQuoted(CONFIGURED_NODE) + " " + shellQuoted(checker) + " --all " + shellQuoted(file);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot start the FIT checker");
    FitCheckReport report;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) report.output.append(buffer, got);
    const int status = pclose(pipe);
    // An exit by signal leaves exitCode -1; a nonzero exit does not throw here.
    report.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (report.output.empty()) throw std::runtime_error("the FIT checker printed no report for " + file);
    report.json = JsonValue::parse(report.output);
    return report;
}

}  // namespace testsupport
