#include "platform/ftd2xx/FtTypes.h"
#include "platform/ftd2xx/ReceiveQueue.h"
#include "platform/win32/Event.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

// What a backend's receive thread and the caller's threads do to one queue, in the order given.
enum class Step {
    NoteMark,    // the receive thread notes the mark and reads the device
    PushMarked,  // ... and pushes what it read, with that mark
    PushPlain,   // bytes pushed with no mark, as a simulated device delivers them
    Purge,
    Stop,
    Restart,
};

struct PurgeCase {
    const char* name;
    std::vector<Step> steps;
    uint32_t waiting;  // bytes left to read at the end
};

void PrintTo(const PurgeCase& c, std::ostream* os) { *os << c.name; }

class ReceiveQueueTest : public ::testing::TestWithParam<PurgeCase> {};

TEST_P(ReceiveQueueTest, APurgeDropsWhatWasReadBeforeIt) {
    const std::vector<uint8_t> bytes = {0x10, 0x02, 0x01};
    ftd2xx::ReceiveQueue queue;
    auto event = std::make_shared<win32::Event>(true, false);
    queue.setNotification(FT_EVENT_RXCHAR, event);
    uint64_t mark = 0;
    for (const Step step : GetParam().steps) {
        switch (step) {
        case Step::NoteMark: mark = queue.readMark(); break;
        case Step::PushMarked: queue.push(bytes.data(), bytes.size(), mark); break;
        case Step::PushPlain: queue.push(bytes.data(), bytes.size()); break;
        case Step::Purge: queue.purge(); break;
        case Step::Stop: queue.stopInTask(); break;
        case Step::Restart: queue.restartInTask(); break;
        }
    }
    EXPECT_EQ(GetParam().waiting, queue.size());
    // Dropped bytes do not wake a reader either.
    EXPECT_EQ(GetParam().waiting > 0, event->wait(0));
}

using S = Step;
INSTANTIATE_TEST_SUITE_P(
    Purges, ReceiveQueueTest,
    ::testing::Values(
        PurgeCase{"ReadAndPushed", {S::NoteMark, S::PushMarked}, 3},
        PurgeCase{"PurgeBetweenReadAndPush", {S::NoteMark, S::Purge, S::PushMarked}, 0},
        PurgeCase{"PurgeBeforeTheRead", {S::Purge, S::NoteMark, S::PushMarked}, 3},
        PurgeCase{"NextReadAfterADroppedOne", {S::NoteMark, S::Purge, S::PushMarked, S::NoteMark, S::PushMarked}, 3},
        PurgeCase{"PurgeWhileStoppedThenPushed", {S::Stop, S::NoteMark, S::Purge, S::PushMarked, S::Restart}, 0},
        PurgeCase{"HeldBackBeforeThePurge", {S::Stop, S::NoteMark, S::PushMarked, S::Purge, S::Restart}, 0},
        PurgeCase{"UnmarkedBytesAfterThePurge", {S::NoteMark, S::Purge, S::PushPlain, S::PushMarked}, 3}),
    [](const ::testing::TestParamInfo<PurgeCase>& info) { return std::string(info.param.name); });

}  // namespace
