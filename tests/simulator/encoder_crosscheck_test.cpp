// The unit's ride images read by the system's own ride encoders: each ride goes page by page and
// with the unit's system-information header into the encoder of its model, the FIT file is checked
// by the outside checker, and what the file holds is compared with the ride as it was described,
// not with the image, so that the unit's layout and the encoders' reading check each other.

#include "fitconv/FitFileEncoderOrvek.h"
#include "fitconv/FitFileEncoderOrvekGps.h"
#include "fitconv/Position.h"
#include "platform/win32/CrtTime.h"

#include "tests/fitconv/support/EncoderFixture.h"
#include "tests/fitconv/support/Expectations.h"
#include "tests/fitconv/support/FitTime.h"
#include "tests/fitconv/support/StoredValues.h"

#include "simulator/DefaultRides.h"
#include "simulator/InformationRecords.h"
#include "simulator/RideTimeline.h"
#include "simulator/UnitRideImageOrvek.h"
#include "simulator/UnitRideImageOrvekGps.h"
#include "simulator/UnitSettings.h"

#include "tests/simulator/RideBytes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace testsupport;
using simulator::HeadUnitModel;
using simulator::RideDescription;
using simulator::RideSample;

// Given to the unit's default settings and expected back as the serial number in the file's fileId
// message.
constexpr uint32_t SERIAL = 4711;

// The unit's clock at each data sample, and at each interval's first sample less one: the FIT
// times the encoder gives them, counted from the ride's start.
struct RideClock {
    std::vector<uint32_t> samples;
    std::vector<uint32_t> intervalStarts;
    uint32_t end = 0;
};

// Walks the samples once. The time marks for sample i replace the clock before that sample, an
// interval starting at i records the clock before the sample, and each sample then adds one
// second. Marks left after the last sample still move the end, which is one second past the final
// clock. For smallRide this gives samples at 1, 2, 3, 101 and 102, intervals at 0 and 2, and the
// end at 103.
RideClock clockOf(const RideDescription& ride) {
    RideClock clock;
    // The first interval begins with the ride, before any sample.
    clock.intervalStarts.push_back(0);
    uint32_t now = 0;
    size_t mark = 0;
    size_t interval = 0;
    for (uint32_t i = 0; i < ride.samples.size(); ++i) {
        for (; mark < ride.timeMarks.size() && ride.timeMarks[mark].beforeSample == i; ++mark)
            now = ride.timeMarks[mark].secondsFromStart;
        if (interval < ride.intervalStarts.size() && ride.intervalStarts[interval] == i) {
            clock.intervalStarts.push_back(now);
            ++interval;
        }
        clock.samples.push_back(++now);
    }
    for (; mark < ride.timeMarks.size(); ++mark) now = ride.timeMarks[mark].secondsFromStart;
    clock.end = now + 1;
    return clock;
}

// A reading the ride lacks is expected as ABSENT from the GPS encoder and as 0 from the other.
double stored(const std::optional<uint8_t>& value, bool gps) { return value ? *value : (gps ? ABSENT : 0); }

class EncoderCrossCheck : public EncoderTest, public ::testing::WithParamInterface<HeadUnitModel> {
protected:
    bool gps() const { return GetParam() == HeadUnitModel::OrvekGps; }

    // Builds the ride's image in its model's layout and feeds it page by page to that model's
    // encoder, with the unit's system-information payload as header. It writes and walks the FIT
    // file and runs the FIT check, then compares records, laps and session with the description
    // and its timeline.
    void checkRide(const RideDescription& ride) {
        const simulator::RideImage image =
            gps() ? simulator::buildRideImageOrvekGps(ride) : simulator::buildRideImageOrvek(ride);
        const simulator::RideTimeline timeline = simulator::buildRideTimeline(ride);
        const simulator::UnitSettings settings = simulator::defaultUnitSettings(GetParam(), SERIAL);
        const std::vector<uint8_t> header = simulator::systemInfoPayload(GetParam(), settings);

        std::unique_ptr<FitFileEncoder> encoder;
        if (gps())
            encoder = std::make_unique<FitFileEncoderOrvekGps>(image.pageCount, &m_host);
        else
            encoder = std::make_unique<FitFileEncoderOrvek>(image.pageCount, &m_host);
        // The image holds pageCount + 1 blocks of RIDE_BLOCK_SIZE bytes, the numbered pages and
        // the final one, so the loop includes pageCount.
        for (size_t page = 0; page <= image.pageCount; ++page)
            ASSERT_TRUE(encoder->addData(image.bytes.data() + page * RIDE_BLOCK_SIZE, static_cast<int16_t>(page)));
        ASSERT_TRUE(encoder->hasAllPages());
        encoder->setHeader(header.data());

        const simulator::CalendarTime& s = ride.start;
        // Day-month-two-digit-year_hour-minute-second without zero padding: smallRide's start
        // gives 28-2-24_23-59-58.
        EXPECT_EQ(std::to_string(s.day) + "-" + std::to_string(s.month) + "-" + std::to_string(s.year % 100) + "_" +
                      std::to_string(s.hour) + "-" + std::to_string(s.minute) + "-" + std::to_string(s.second),
                  encoder->getFileName());
        ASSERT_TRUE(encoder->writeFitFile());
        const std::string file = (outputFolder() / (encoder->getFileName() + ".fit")).string();
        const WalkedFile walked = walkFitFile(file);
        if (gps()) {
            ASSERT_GE(walked.messages.size(), 3u);
            EXPECT_EQ(DEVICE_SETTINGS, walked.messages[2].globalNumber);
            EXPECT_EQ(1u, walked.messages[2].unsignedValue(1)) << "utc_offset: the unit's ten tenths of an hour";
        }

        END_HERE_WITHOUT_FIT_CHECK();
        const FitCheckReport report = runFitCheck(file);
        ASSERT_TRUE(report.passed()) << report.output;

        // Record, lap and session times are this FIT time of the start plus the offsets clockOf
        // counts.
        const uint32_t start = fitSeconds(s.year, s.month, s.day, s.hour, s.minute, s.second);
        const RideClock clock = clockOf(ride);
        EXPECT_EQ(SERIAL, report.raw("fileId", 0)["serialNumber"].number());

        // One record per sample, in sample order.
        ASSERT_EQ(ride.samples.size(), report.count("record"));
        for (size_t i = 0; i < ride.samples.size(); ++i) {
            SCOPED_TRACE("sample " + std::to_string(i));
            const RideSample& sample = ride.samples[i];
            const JsonValue& record = report.raw("record", i);
            EXPECT_EQ(start + clock.samples[i], record["timestamp"].number());
            // Millimetres are cut to whole metres by integer division, so 6944 becomes 6.
            expectStored(record, "distance", storedDistance(sample.distance / 1000));
            expectStored(record, "speed", storedSpeed(sample.speed));
            expectStored(record, "heartRate", stored(sample.heartRate, gps()));
            expectStored(record, "cadence", stored(sample.cadence, gps()));
            expectStored(record, "power", sample.power ? *sample.power : (gps() ? ABSENT : 0));
            expectStored(record, "altitude",
                         sample.altitude ? storedAltitude(*sample.altitude) : (gps() ? ABSENT : storedAltitude(0)));
            if (sample.temperature) {
                // Integer division truncates toward zero, so -25 is expected as -2.
                EXPECT_EQ(*sample.temperature / 10, record["temperature"].number());
            }
            if (gps()) {
                // Smoothness is expected at twice the described value.
                expectStored(record, "combinedPedalSmoothness",
                             sample.pedalSmoothness ? 2.0 * *sample.pedalSmoothness : ABSENT);
                expectPosition(record, "positionLat",
                               sample.position ? positionToSemicircles(sample.position->latitude) : NO_POSITION);
                expectPosition(record, "positionLong",
                               sample.position ? positionToSemicircles(sample.position->longitude) : NO_POSITION);
            }
        }

        std::vector<ExpectedLap> laps;
        // One lap per timeline interval, starting at the clock clockOf gave that interval. Times
        // and distances come from the interval's totals, with times multiplied by 1000.
        for (size_t k = 0; k < timeline.intervals.size(); ++k) {
            const simulator::IntervalTotals& interval = timeline.intervals[k];
            ExpectedLap lap{start + clock.intervalStarts[k], interval.totals.totalTime * 1000.0,
                            interval.totals.rideTime * 1000.0, storedDistance(interval.totals.distance / 1000),
                            static_cast<double>(interval.totals.work)};
            // Only the GPS model with a first fix in the interval expects a lap position.
            if (gps() && interval.startPosition) {
                lap.latitude = positionToSemicircles(interval.startPosition->latitude);
                lap.longitude = positionToSemicircles(interval.startPosition->longitude);
            }
            laps.push_back(lap);
        }
        expectLaps(report, laps);

        const JsonValue& session = report.raw("session", 0);
        // Ends one second after the last clock value, 103 seconds after the start for smallRide.
        EXPECT_EQ(start + clock.end, session["timestamp"].number());
        EXPECT_EQ(start, session["startTime"].number());
        EXPECT_EQ(timeline.totals.totalTime * 1000.0, session["totalElapsedTime"].number());
        EXPECT_EQ(timeline.totals.rideTime * 1000.0, session["totalTimerTime"].number());
        EXPECT_EQ(storedDistance(timeline.totals.distance / 1000), session["totalDistance"].number());
        EXPECT_EQ(timeline.totals.work, session["totalWork"].number());
        // The session starts where the first lap does.
        if (gps()) expectPosition(session, "startPositionLat", laps[0].latitude);
    }

    win32::ScopedFixedTime m_now{unixSeconds(2025, 1, 15)};
};

TEST_P(EncoderCrossCheck, DefaultRidesComeOutAsDescribed) {
    for (const RideDescription& ride : simulator::defaultRides(GetParam())) checkRide(ride);
}

// smallRide has a sample with only speed and distance, a second interval, and a time mark that
// moves the clock 97 seconds ahead across midnight into 29 February.
TEST_P(EncoderCrossCheck, RideWithMissingReadingsAndAPauseAcrossMidnightComesOutAsDescribed) { checkRide(smallRide()); }

INSTANTIATE_TEST_SUITE_P(Models, EncoderCrossCheck, ::testing::Values(HeadUnitModel::OrvekGps, HeadUnitModel::Orvek1),
                         [](const ::testing::TestParamInfo<HeadUnitModel>& info) {
                             return info.param == HeadUnitModel::OrvekGps ? std::string("Gps") : std::string("Orvek1");
                         });

}  // namespace
