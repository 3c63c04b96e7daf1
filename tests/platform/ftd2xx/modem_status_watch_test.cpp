/*
 * Checks that ModemStatusWatch::poll turns a run of polled status words into the events each one
 * calls for. Each named run feeds its (status, events) pairs in order to one fresh watch, so an
 * expectation depends on what the earlier polls of that run left behind. The runs expect a change
 * in the bits of 0x00F0 to signal the modem event once. They expect any set bit of 0x1E00 to
 * signal the line event on every poll it stays set.
 */
#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/ModemStatusWatch.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t NONE = 0;
constexpr uint32_t MODEM = FT_EVENT_MODEM_STATUS;
constexpr uint32_t LINE = FT_EVENT_LINE_STATUS;

struct StatusRun {
    const char* name;
    std::vector<std::pair<uint16_t, uint32_t>> polls;  // polled status, events it calls for
};

void PrintTo(const StatusRun& run, std::ostream* os) { *os << run.name; }

class ModemStatusWatchTest : public ::testing::TestWithParam<StatusRun> {};

TEST_P(ModemStatusWatchTest, EachPollCallsForItsEvents) {
    ftd2xx::ModemStatusWatch watch;
    size_t index = 0;
    for (const auto& [status, events] : GetParam().polls) {
        // The index counts from 0, so a failure names the poll within its run.
        SCOPED_TRACE("poll " + std::to_string(index++));
        EXPECT_EQ(events, watch.poll(status));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Polls, ModemStatusWatchTest,
    ::testing::Values(
        // The lines the first poll finds are where they stand, not a change.
        StatusRun{"FirstPollSetsTheLinesToCompareWith", {{0x00F0, NONE}, {0x00F0, NONE}, {0x0070, MODEM}}},
        StatusRun{"EachModemLineChangeSignalsOnce",
                  {{0x0000, NONE}, {0x0010, MODEM}, {0x0010, NONE}, {0x0030, MODEM}, {0x00B0, MODEM}, {0x0000, MODEM}}},
        // The low nibble and the data-ready, transmitter-empty and FIFO-error bits are no event.
        StatusRun{"BitsOutsideTheLinesAndErrorsAreQuiet",
                  {{0x0001, NONE}, {0x000F, NONE}, {0xE100, NONE}, {0x0100, NONE}}},
        StatusRun{"EveryLineErrorSignalsOnEveryPoll",
                  {{0x0200, LINE}, {0x0200, LINE}, {0x0400, LINE}, {0x0800, LINE}, {0x1000, LINE}, {0x0000, NONE}}},
        StatusRun{"ChangeAndErrorTogether", {{0x0000, NONE}, {0x1080, MODEM | LINE}, {0x1080, LINE}}}),
    [](const ::testing::TestParamInfo<StatusRun>& info) { return std::string(info.param.name); });

}  // namespace
