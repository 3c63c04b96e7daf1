/*
 * Runs simulated head units end to end through the driver calls the system makes. Each test
 * registers a unit, opens a UnitLine to it by serial number and writes requests made by the
 * system's own builders. It reads the answers with readWireAnswer, the system's frame check and
 * its decoders. Tests cover both models' information answers, paged ride download and resume,
 * requests left unanswered, line pace, and planned silent, damaged, trickled and dropped answers.
 * They also cover device listing and the serial numbers the driver can list.
 */
#include "simulator/DefaultRides.h"
#include "simulator/HeadUnit.h"
#include "simulator/SimulatedUnits.h"

#include "tests/simulator/AnswerWire.h"
#include "tests/simulator/SystemCheck.h"
#include "tests/simulator/UnitLine.h"

#include "device/AntSensors.h"
#include "device/CommandFrame.h"
#include "device/FirmwareVersion.h"
#include "device/FreeSpace.h"
#include "device/RideSummaries.h"
#include "device/SystemInfo.h"
#include "device/UserInfo.h"
#include "tests/device/VariantPrint.h"

#include "platform/ftd2xx/UsbDevices.h"
#include "platform/ftd2xx/ftd2xx.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace simulator;

// The rate the win32 clock runs at during each fixture test; every wait and time below is in clock
// milliseconds.
constexpr double CLOCK_RATE = 20.0;
// Long enough for any answer the unit would give to have begun arriving, even at the line's pace.
constexpr double SILENCE_MS = 400.0;

class HeadUnitTest : public ::testing::Test {
protected:
    // While real USB devices are off, only simulated units are listed; TearDown turns them back on
    // for later tests.
    void SetUp() override { ftd2xx::setUsbDevicesEnabled(false); }
    void TearDown() override { ftd2xx::setUsbDevicesEnabled(true); }

    // Fields left unset keep UnitDescription's defaults; a unit made here has no faults and
    // immediatePace() unless told otherwise.
    static UnitDescription unitOf(HeadUnitModel model, const std::string& serial, FaultPlan faults = FaultPlan(),
                                  LinePace pace = immediatePace()) {
        UnitDescription unit;
        unit.model = model;
        unit.serialNumber = serial;
        unit.faults = std::move(faults);
        unit.pace = pace;
        return unit;
    }

    win32::ScopedClockRate m_rate{CLOCK_RATE};
};

// Writes a request and returns its answer as the system's frame check leaves it.
std::vector<uint8_t> exchange(UnitLine& line, const CommandFrame& request) {
    line.write(request);
    const std::optional<std::vector<uint8_t>> wire = line.readAnswer();
    // After a failure an empty frame comes back, so a caller's later .at(6) throws rather than
    // reading past the end.
    if (!wire) {
        ADD_FAILURE() << "no answer";
        return {};
    }
    const std::optional<std::vector<uint8_t>> checked = checkedBySystem(*wire);
    if (!checked) {
        ADD_FAILURE() << "the system's frame check refused the answer";
        return {};
    }
    return *checked;
}

// A decoder's result, or an empty one after a failure when the decoder refused the answer.
template <typename Result>
Result resultOf(const std::optional<FB::VariantMap>& decoded) {
    // Marks the failure and gives a default-constructed result, so the checks that follow fail on
    // it instead of stopping the test.
    if (!decoded) {
        ADD_FAILURE() << "the system's decoder refused the answer";
        return Result();
    }
    return decoded->at("result").convert_cast<Result>();
}

template <typename Decoder>
FB::VariantList listOf(Decoder decoder, const std::vector<uint8_t>& frame) {
    // List decoders return the map directly, with no refusal to check; `.template` is needed
    // because the result's type depends on Decoder.
    return decoder(frame.data(), static_cast<uint32_t>(frame.size()))
        .at("result")
        .template convert_cast<FB::VariantList>();
}

// Values a decoded record must hold, each of the type the system's decoder gives it.
typedef std::vector<std::pair<std::string, FB::variant>> Values;

void expectValues(const FB::VariantMap& record, const Values& values) {
    // Only the listed keys are compared, each as a variant of the listed type. Extra keys in the
    // record are ignored, and a missing one is a failure.
    for (const auto& [key, expected] : values) {
        const auto found = record.find(key);
        if (found == record.end())
            ADD_FAILURE() << "no " << key;
        else
            EXPECT_EQ(expected, found->second) << key;
    }
}

typedef std::optional<FB::VariantMap> (*RecordDecoder)(const uint8_t*, uint32_t);
typedef FB::VariantMap (*ListDecoder)(const uint8_t*, uint32_t);

// What the system reads from the information answers of a unit with default settings.
struct InformationCase {
    const char* name;
    HeadUnitModel model;
    const char* usbSerial;
    uint8_t modelCode;
    std::vector<FB::variant> firmware;  // the version texts
    uint64_t memoryPages;
    RecordDecoder systemInfo;
    Values settings;
    Values flags;
    ListDecoder sensors;
    size_t sensorCount;
    size_t sensorShown;
    Values sensor;
    ListDecoder rideList;
    // The summary values expected for one ride, from its description and the image the unit
    // serves.
    Values (*ride)(const RideDescription& described, const RideImage& served);
};

void PrintTo(const InformationCase& c, std::ostream* out) { *out << c.name; }

std::vector<InformationCase> informationCases() {
    return {
        {"Gps",
         HeadUnitModel::OrvekGps,
         "SIMGPS07",
         0x13,
         {"19", "23", "15"},
         3968,
         decodeSystemInfoOrvekGps,
         {
             {"deviceName", "Orvek GPS"},
             {"serialNumber", uint64_t{7}},  // the digits of the USB serial number
             {"utcOffset", uint8_t{10}},
             {"odometerDistance", uint64_t{38417250000}},
         },
         {{"setTimeFromGps", true}, {"debugMode", false}},
         decodeAntSensorsOrvekGps,
         3,
         2,
         {
             {"deviceType", uint8_t{11}},
             {"deviceName", "Power meter"},
             {"powerAutoZeroSetting", true},
             {"wheelCircumference", uint64_t{2096}},
         },
         decodeRideSummariesOrvekGps,
         [](const RideDescription& described, const RideImage& served) -> Values {
             // A two-digit year, and the page count of the image the unit holds.
             return {
                 {"startYear", int32_t{described.start.year % 100}},
                 {"startMinutes", int32_t{described.start.minute}},
                 {"rideDistance", uint64_t{described.samples.back().distance}},
                 {"detailDataBlocks", uint64_t{served.pageCount}},
             };
         }},
        {"Orvek1",
         HeadUnitModel::Orvek1,
         "SIM1-00042",
         0x12,
         {"18", "17", "12"},
         1984,
         decodeSystemInfoOrvek,
         {
             {"serialNumber", uint64_t{100042}},
             {"deviceName", "Orvek 1"},
             {"softwareVersion", uint8_t{17}},
         },
         {{"recordControl", true}},
         decodeAntSensorsOrvek,
         2,
         0,
         {
             {"bikerSensorType", true},
             {"zeroOffset", int64_t{512}},
             {"heartRateId", uint64_t{21874}},
         },
         decodeRideSummariesOrvek,
         [](const RideDescription& described, const RideImage& served) -> Values {
             // Plain bytes, not BCD.
             return {
                 {"startSeconds", uint8_t{described.start.second}},
                 {"startDay", uint8_t{described.start.day}},
                 {"rideDistance", uint64_t{described.samples.back().distance}},
                 {"detailDataBlocks", uint64_t{served.pageCount}},
             };
         }},
    };
}

class InformationAnswersTest : public HeadUnitTest, public ::testing::WithParamInterface<InformationCase> {};

TEST_P(InformationAnswersTest, EveryInformationRequestIsAnsweredAsTheSystemReadsIt) {
    const InformationCase& c = GetParam();
    SimulatedUnitRegistration unit(unitOf(c.model, c.usbSerial));
    UnitLine line(c.usbSerial);
    ASSERT_TRUE(line.isOpen());
    const HeadUnit& headUnit = unit.headUnit();

    const std::vector<uint8_t> version = exchange(line, buildVersionRequest());
    ASSERT_GE(version.size(), 7u);
    // The checked frame keeps its six header bytes (10 02, command, attribute, two length bytes),
    // so index 6 is the first payload byte.
    EXPECT_EQ(c.modelCode, version[6]) << "the model code opens the version answer";
    EXPECT_EQ(FB::variant(c.firmware), FB::variant(resultOf<FB::VariantList>(decodeFirmwareVersion(
                                           version.data(), static_cast<uint32_t>(version.size())))));

    const std::vector<uint8_t> space = exchange(line, buildFreeSpaceRequest());
    uint64_t used = 0;
    // Each ride takes pageCount + 1 pages, its numbered pages and the final one, so the free count
    // is the total less that sum over all rides.
    for (const RideImage& ride : headUnit.rides()) used += ride.pageCount + 1u;
    expectValues(resultOf<FB::VariantMap>(decodeFreeSpace(space.data(), static_cast<uint32_t>(space.size()))),
                 {{"total", c.memoryPages}, {"empty", c.memoryPages - used}});

    const std::vector<uint8_t> system = exchange(line, buildSystemInfoRequest());
    ASSERT_GE(system.size(), 6u + SYSTEM_INFO_HEADER_SIZE) << "the ride header is the first 92 payload bytes";
    const FB::VariantMap settings =
        resultOf<FB::VariantMap>(c.systemInfo(system.data(), static_cast<uint32_t>(system.size())));
    expectValues(settings, c.settings);
    expectValues(settings.at("flag").convert_cast<FB::VariantMap>(), c.flags);

    const std::vector<uint8_t> user = exchange(line, buildUserInfoRequest());
    expectValues(resultOf<FB::VariantMap>(decodeUserInfo(user.data(), static_cast<uint32_t>(user.size()))),
                 {{"userName", "Rider"}, {"systemMode", int32_t{2}}});

    const FB::VariantList sensors = listOf(c.sensors, exchange(line, buildAntInfoRequest()));
    ASSERT_EQ(c.sensorCount, sensors.size());
    // Only the sensor at sensorShown is compared field by field; the others are just counted.
    expectValues(sensors[c.sensorShown].convert_cast<FB::VariantMap>(), c.sensor);

    const FB::VariantList rides = listOf(c.rideList, exchange(line, buildRideSummaryRequest()));
    const std::vector<RideDescription> described = defaultRides(c.model);
    // The unit holds its model's default rides in the same order, so summary i matches described
    // ride i and served image i.
    ASSERT_EQ(described.size(), rides.size());
    for (size_t i = 0; i < rides.size(); ++i) {
        SCOPED_TRACE("ride " + std::to_string(i));
        expectValues(rides[i].convert_cast<FB::VariantMap>(), c.ride(described[i], headUnit.rides()[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(Models, InformationAnswersTest, ::testing::ValuesIn(informationCases()),
                         [](const ::testing::TestParamInfo<InformationCase>& info) {
                             return std::string(info.param.name);
                         });

// Page answers: the page number and the page's bytes, every page checked by both readers.
struct PageAnswer {
    uint16_t number = 0;
    std::vector<uint8_t> page;
};

// The payload is a little-endian page number followed by 4096 page bytes, and number 0xFFFF marks
// the ride's final page. A frame the system check refuses is a failure but is still read.
PageAnswer pageAnswer(UnitLine& line, const CommandFrame& request) {
    line.write(request);
    const std::optional<std::vector<uint8_t>> wire = line.readAnswer();
    if (!wire) {
        ADD_FAILURE() << "no page answer";
        return PageAnswer();
    }
    EXPECT_TRUE(checkedBySystem(*wire));
    const WireAnswer answer = *readWireAnswer(*wire);
    EXPECT_TRUE(answer.sumMatches());
    EXPECT_EQ(2u + 4096u, answer.payload.size());
    PageAnswer result;
    result.number = static_cast<uint16_t>(answer.payload.at(0) | answer.payload.at(1) << 8);
    result.page.assign(answer.payload.begin() + 2, answer.payload.end());
    return result;
}

// The 4096-byte page at `index` of the image; the final page sits at index pageCount.
std::vector<uint8_t> pageOf(const RideImage& ride, size_t index) {
    return std::vector<uint8_t>(ride.bytes.begin() + static_cast<std::ptrdiff_t>(index * 4096),
                                ride.bytes.begin() + static_cast<std::ptrdiff_t>((index + 1) * 4096));
}

class RideDownloadTest : public HeadUnitTest, public ::testing::WithParamInterface<HeadUnitModel> {};

TEST_P(RideDownloadTest, EveryRideComesPageByPageInOrderAndEndsWithTheMarkedPage) {
    SimulatedUnitRegistration unit(unitOf(GetParam(), "SIMRIDES"));
    UnitLine line("SIMRIDES");
    ASSERT_TRUE(line.isOpen());

    // Asking for page 0 starts a transfer. Each acknowledgement of a page number brings the next
    // page, until the page numbered 0xFFFF, whose bytes end the ride.
    for (uint16_t ride = 0; ride < unit.headUnit().rides().size(); ++ride) {
        const RideImage& image = unit.headUnit().rides()[ride];
        ASSERT_GT(image.pageCount, 1u);
        std::vector<uint8_t> received;
        PageAnswer answer = pageAnswer(line, buildRideDetailRequest(ride, 0));
        for (uint16_t expected = 0; answer.number != 0xFFFF; ++expected) {
            ASSERT_EQ(expected, answer.number);
            received.insert(received.end(), answer.page.begin(), answer.page.end());
            answer = pageAnswer(line, buildRideDetailAck(answer.number));
        }
        // The final page belongs to the ride too, so the joined pages must equal the whole image.
        received.insert(received.end(), answer.page.begin(), answer.page.end());
        EXPECT_EQ(image.bytes, received) << "ride " << ride;

        line.write(buildRideDetailEndAck());
        EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "the end of a transfer is not answered";
    }
}

TEST_P(RideDownloadTest, ResumesFromAnyStartPage) {
    SimulatedUnitRegistration unit(unitOf(GetParam(), "SIMRESUME"));
    UnitLine line("SIMRESUME");
    const RideImage& image = unit.headUnit().rides()[2];
    // The final page's index in the image; the numbered pages run from 0 to last - 1.
    const uint16_t last = image.pageCount;
    ASSERT_GE(last, 3u);

    PageAnswer answer = pageAnswer(line, buildRideDetailRequest(2, 2));
    EXPECT_EQ(2u, answer.number);
    EXPECT_EQ(pageOf(image, 2), answer.page);
    answer = pageAnswer(line, buildRideDetailAck(2));
    EXPECT_EQ(3u, answer.number);

    // Back to the start, as the host's restart asks.
    answer = pageAnswer(line, buildRideDetailRequest(2, 0));
    EXPECT_EQ(0u, answer.number);
    EXPECT_EQ(pageOf(image, 0), answer.page);

    // At or past the last numbered page the unit sends the final page.
    for (const uint16_t start : {last, static_cast<uint16_t>(0x7FFF)}) {
        answer = pageAnswer(line, buildRideDetailRequest(2, start));
        EXPECT_EQ(0xFFFFu, answer.number) << start;
        EXPECT_EQ(pageOf(image, last), answer.page);
    }
    // The page before the end is still numbered, and its acknowledgement brings the final page.
    answer = pageAnswer(line, buildRideDetailRequest(2, static_cast<uint16_t>(last - 1)));
    EXPECT_EQ(last - 1u, answer.number);
    answer = pageAnswer(line, buildRideDetailAck(static_cast<uint16_t>(last - 1)));
    EXPECT_EQ(0xFFFFu, answer.number);
}

INSTANTIATE_TEST_SUITE_P(Models, RideDownloadTest, ::testing::Values(HeadUnitModel::OrvekGps, HeadUnitModel::Orvek1),
                         [](const ::testing::TestParamInfo<HeadUnitModel>& info) {
                             return info.param == HeadUnitModel::OrvekGps ? std::string("Gps") : std::string("Orvek1");
                         });

TEST_F(HeadUnitTest, RequestsOutsideATransferGetNoAnswer) {
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMSTRAY"));
    UnitLine line("SIMSTRAY");

    line.write(buildRideDetailAck(0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "an acknowledgement with no transfer running";
    line.write(buildRideDetailRequest(3, 0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "a ride the unit does not have";
    // Written by hand as command 0x7E, attribute 0x20, zero length and the sum 7E + 20 + 00 + 00 =
    // 9E, so only the command is unknown.
    line.write({0x10, 0x02, 0x7E, 0x20, 0x00, 0x00, 0x9E});
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "an unknown command";

    // This request is answered and starts the transfer that the reopened port must not keep.
    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(0, 0)).number);
    line.close();
    UnitLine again("SIMSTRAY");
    ASSERT_TRUE(again.isOpen());
    again.write(buildRideDetailAck(0));
    EXPECT_TRUE(again.staysSilent(SILENCE_MS)) << "a transfer does not outlive the port";
    // Five requests were counted: the stray ack, the request for a missing ride, the unknown
    // command, the answered ride request and the ack on the new line. The well-formed ones that
    // got no answer count too.
    EXPECT_EQ(5u, unit.headUnit().requestCount()) << "every well-formed request is counted";
}

TEST_F(HeadUnitTest, AtTheLinesPaceAnAnswerTakesItsBytesTimeAndTheNextWaitsForIt) {
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMPACE", FaultPlan(), serialLinePace()));
    UnitLine line("SIMPACE");

    // A page, then at once the version: the version answer must queue behind the page on the line.
    const double written = line.write(buildRideDetailRequest(0, 0));
    line.write(buildVersionRequest());
    double arrived = 0.0;
    const std::optional<std::vector<uint8_t>> page = line.readAnswer(60000.0, &arrived);
    ASSERT_TRUE(page);
    EXPECT_TRUE(checkedBySystem(*page)) << "bytes of another answer got into the page";
    // A page answer is at least 6 + 2 + 4096 + 1 = 4105 wire bytes before stuffing, so at 5.76
    // bytes a millisecond it takes over 712 clock ms.
    EXPECT_GE(arrived - written, page->size() / SERIAL_LINE_BYTES_PER_MS) << "57600 baud: 5.76 bytes a millisecond";
    const std::optional<std::vector<uint8_t>> version = line.readAnswer(60000.0);
    ASSERT_TRUE(version);
    // 0x13 is the GPS model code that opens the version answer, as in the information test.
    EXPECT_EQ(0x13, readWireAnswer(*version)->payload.at(0));
}

TEST_F(HeadUnitTest, SilentRequestsAreNeitherAnsweredNorActedOn) {
    FaultPlan faults;
    // Counting requests from 1, as the comments below do: {2, 2} silences requests 2 and 3, and
    // {7, 0} silences every request from 7 on.
    faults.silent = {RequestRange{2, 2}, RequestRange{7, 0}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMSILENT", faults));
    UnitLine line("SIMSILENT");

    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(1, 0)).number);  // 1
    line.write(buildRideDetailAck(0));                                     // 2
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    line.write(buildVersionRequest());  // 3
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    // The unit never heard request 2: the transfer still stands at page 0.
    EXPECT_EQ(1u, pageAnswer(line, buildRideDetailAck(0)).number);  // 4
    EXPECT_EQ(0x13, exchange(line, buildVersionRequest()).at(6));   // 5
    EXPECT_EQ(2u, pageAnswer(line, buildRideDetailAck(1)).number);  // 6
    for (int i = 0; i < 3; ++i) {                                   // 7 on
        line.write(buildFreeSpaceRequest());
        EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    }
}

TEST_F(HeadUnitTest, DamagedAnswersFailTheSumCheckAndTheNextIsWhole) {
    FaultPlan faults;
    // Request 2, the ride request after the version exchange, gets the damaged answer.
    faults.damaged = {RequestRange{2, 1}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::Orvek1, "SIMDAMAGE", faults));
    UnitLine line("SIMDAMAGE");

    exchange(line, buildVersionRequest());
    line.write(buildRideDetailRequest(0, 0));
    const std::optional<std::vector<uint8_t>> damaged = line.readAnswer();
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(readWireAnswer(*damaged)->sumMatches());
    EXPECT_FALSE(checkedBySystem(*damaged));
    // The damage happened on the line: the unit sent page 0 and answers the resend again.
    const PageAnswer again = pageAnswer(line, buildRideDetailRequest(0, 0));
    EXPECT_EQ(0u, again.number);
    EXPECT_EQ(pageOf(unit.headUnit().rides()[0], 0), again.page);
}

TEST_F(HeadUnitTest, TrickledRideListArrivesWholeAfterItsGaps) {
    FaultPlan faults;
    // The list comes with gaps of 300 clock ms, and the test expects at least three of them before
    // its last byte.
    faults.rideListTrickle = Trickle{4, 300.0};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMSLOW", faults));
    UnitLine line("SIMSLOW");

    const double written = line.write(buildRideSummaryRequest());
    double arrived = 0.0;
    const std::optional<std::vector<uint8_t>> list = line.readAnswer(60000.0, &arrived);
    ASSERT_TRUE(list);
    EXPECT_TRUE(checkedBySystem(*list));
    EXPECT_GE(arrived - written, 3 * 300.0);
}

TEST_F(HeadUnitTest, DroppedPageIsLostUntilAskedForAgain) {
    FaultPlan faults;
    // As the steps below expect, page 1 of ride 2 is lost on its first two sendings and arrives on
    // the third.
    faults.droppedPages = {PageDrop{1, 2}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::OrvekGps, "SIMDROP", faults));
    UnitLine line("SIMDROP");
    const RideImage& image = unit.headUnit().rides()[2];

    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(2, 0)).number);
    // The ack of page 0 would bring page 1, which is dropped, so nothing arrives.
    line.write(buildRideDetailAck(0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    // The host's resend asks for the ride from the missing page on; lost a second time, then sent.
    line.write(buildRideDetailRequest(2, 1));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    const PageAnswer page = pageAnswer(line, buildRideDetailRequest(2, 1));
    EXPECT_EQ(1u, page.number);
    EXPECT_EQ(pageOf(image, 1), page.page);
    // After the lost page arrives, the transfer goes on as usual.
    EXPECT_EQ(2u, pageAnswer(line, buildRideDetailAck(1)).number);
}

TEST_F(HeadUnitTest, UnitsAreListedWithTheirSerialNumbersAndDescriptions) {
    SimulatedUnitRegistration gps(unitOf(HeadUnitModel::OrvekGps, "SIMLIST1"));
    SimulatedUnitRegistration first(unitOf(HeadUnitModel::Orvek1, "SIMLIST2"));

    // First the count of listed devices, then the list itself into a vector of that size.
    DWORD count = 0;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    ASSERT_EQ(FT_OK, FT_GetDeviceInfoList(nodes.data(), &count));
    std::map<std::string, std::string> listed;
    // Descriptions are keyed by serial number; a unit missing from the list reads as an empty
    // description and fails the comparison.
    for (DWORD i = 0; i < count; ++i) listed[nodes[i].SerialNumber] = nodes[i].Description;
    EXPECT_EQ(simulatedUnitDescription(HeadUnitModel::OrvekGps), listed["SIMLIST1"]);
    EXPECT_EQ(simulatedUnitDescription(HeadUnitModel::Orvek1), listed["SIMLIST2"]);
}

// The D2XX list node keeps a serial number in 16 chars with its terminating zero, so 15 characters
// is the most a listed serial can have. An empty serial is refused too.
TEST(SimulatedUnits, RefuseSerialNumbersTheDriverCannotList) {
    UnitDescription unit;
    unit.serialNumber = "";
    EXPECT_THROW(makeSimulatedUnit(unit), std::invalid_argument);
    unit.serialNumber = "SIXTEEN-CHARS-XX";
    EXPECT_THROW(makeSimulatedUnit(unit), std::invalid_argument);
    unit.serialNumber = "FIFTEEN-CHARS-X";
    unit.rides = std::vector<RideDescription>();
    EXPECT_NO_THROW(makeSimulatedUnit(unit));
}

}  // namespace
