#include "DefaultRides.h"
#include "HeadUnit.h"
#include "SimulatedUnits.h"

#include "AnswerWire.h"
#include "SystemCheck.h"
#include "UnitLine.h"

#include "AntSensors.h"
#include "CommandFrame.h"
#include "FirmwareVersion.h"
#include "FreeSpace.h"
#include "RideSummaries.h"
#include "SystemInfo.h"
#include "UserInfo.h"

#include "Clock.h"
#include "UsbDevices.h"
#include "ftd2xx.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using namespace simulator;

constexpr double CLOCK_RATE = 20.0;
// Long enough for any answer the unit would give to have begun arriving, even at the line's pace.
constexpr double SILENCE_MS = 400.0;

class HeadUnitTest : public ::testing::Test {
protected:
    void SetUp() override { ftd2xx::setUsbDevicesEnabled(false); }
    void TearDown() override { ftd2xx::setUsbDevicesEnabled(true); }

    static UNIT_DESCRIPTION unitOf(HeadUnitModel model, const std::string& serial, FAULT_PLAN faults = FAULT_PLAN(),
                                   LINE_PACE pace = immediatePace())
    {
        UNIT_DESCRIPTION unit;
        unit.model = model;
        unit.serialNumber = serial;
        unit.faults = std::move(faults);
        unit.pace = pace;
        return unit;
    }

    win32::ScopedClockRate m_rate{CLOCK_RATE};
};

// Writes a request and returns its answer as the system's frame check leaves it.
std::vector<uint8_t> exchange(UnitLine& line, const CommandFrame& request)
{
    line.write(request);
    const std::optional<std::vector<uint8_t>> wire = line.readAnswer();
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

FB::VariantMap resultMap(const FB::VariantMap& decoded)
{
    return decoded.at("result").convert_cast<FB::VariantMap>();
}

FB::VariantList resultList(const FB::VariantMap& decoded)
{
    return decoded.at("result").convert_cast<FB::VariantList>();
}

template <typename T>
T valueOf(const FB::VariantMap& map, const std::string& key)
{
    return map.at(key).convert_cast<T>();
}

template <typename Decoded, typename Decoder>
Decoded decode(Decoder decoder, const std::vector<uint8_t>& frame)
{
    return decoder(frame.data(), static_cast<uint32_t>(frame.size()));
}

TEST_F(HeadUnitTest, GpsUnitAnswersEveryInformationRequestAsTheSystemReadsIt)
{
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMGPS07"));
    UnitLine line("SIMGPS07");
    ASSERT_TRUE(line.isOpen());
    const HeadUnit& headUnit = unit.headUnit();

    const std::vector<uint8_t> version = exchange(line, buildVersionRequest());
    ASSERT_GE(version.size(), 7u);
    EXPECT_EQ(0x13, version[6]) << "the model code opens the version answer";
    const FB::VariantList texts = resultList(*decodeFirmwareVersion(version.data(), static_cast<uint32_t>(version.size())));
    EXPECT_EQ("19", texts.at(0).convert_cast<std::string>());
    EXPECT_EQ("23", texts.at(1).convert_cast<std::string>());
    EXPECT_EQ("15", texts.at(2).convert_cast<std::string>());

    const std::vector<uint8_t> space = exchange(line, buildFreeSpaceRequest());
    const FB::VariantMap free = resultMap(*decodeFreeSpace(space.data(), static_cast<uint32_t>(space.size())));
    uint64_t used = 0;
    for (const RIDE_IMAGE& ride : headUnit.rides())
        used += ride.pageCount + 1u;
    EXPECT_EQ(3968u, valueOf<uint64_t>(free, "total"));
    EXPECT_EQ(3968u - used, valueOf<uint64_t>(free, "empty"));

    const std::vector<uint8_t> system = exchange(line, buildSystemInfoRequest());
    ASSERT_GE(system.size(), 6u + SYSTEM_INFO_HEADER_SIZE) << "the ride header is the first 92 payload bytes";
    const FB::VariantMap settings = resultMap(*decodeSystemInfoOrvekGps(system.data(), static_cast<uint32_t>(system.size())));
    EXPECT_EQ("Orvek GPS", valueOf<std::string>(settings, "deviceName"));
    EXPECT_EQ(7u, valueOf<uint64_t>(settings, "serialNumber")) << "the digits of the USB serial number";
    EXPECT_EQ(10u, valueOf<uint8_t>(settings, "utcOffset"));
    EXPECT_EQ(38417250000u, valueOf<uint64_t>(settings, "odometerDistance"));
    const FB::VariantMap flags = valueOf<FB::VariantMap>(settings, "flag");
    EXPECT_TRUE(valueOf<bool>(flags, "setTimeFromGps"));
    EXPECT_FALSE(valueOf<bool>(flags, "debugMode"));

    const std::vector<uint8_t> userFrame = exchange(line, buildUserInfoRequest());
    const FB::VariantMap user = resultMap(*decodeUserInfo(userFrame.data(), static_cast<uint32_t>(userFrame.size())));
    EXPECT_EQ("Rider", valueOf<std::string>(user, "userName"));
    EXPECT_EQ(2, valueOf<int32_t>(user, "systemMode"));

    const FB::VariantList sensors = resultList(decode<FB::VariantMap>(decodeAntSensorsOrvekGps, exchange(line, buildAntInfoRequest())));
    ASSERT_EQ(3u, sensors.size());
    const FB::VariantMap power = sensors[2].convert_cast<FB::VariantMap>();
    EXPECT_EQ(11u, valueOf<uint8_t>(power, "deviceType"));
    EXPECT_EQ("Power meter", valueOf<std::string>(power, "deviceName"));
    EXPECT_TRUE(valueOf<bool>(power, "powerAutoZeroSetting"));
    EXPECT_EQ(2096u, valueOf<uint64_t>(power, "wheelCircumference"));

    const FB::VariantList rides = resultList(decode<FB::VariantMap>(decodeRideSummariesOrvekGps, exchange(line, buildRideSummaryRequest())));
    const std::vector<RIDE_DESCRIPTION> described = defaultRides(HeadUnitModel::ORVEK_GPS);
    ASSERT_EQ(described.size(), rides.size());
    for (size_t i = 0; i < rides.size(); ++i) {
        const FB::VariantMap ride = rides[i].convert_cast<FB::VariantMap>();
        EXPECT_EQ(described[i].start.year % 100, valueOf<int32_t>(ride, "startYear"));
        EXPECT_EQ(described[i].start.minute, valueOf<int32_t>(ride, "startMinutes"));
        EXPECT_EQ(described[i].samples.back().distance, valueOf<uint64_t>(ride, "rideDistance"));
        EXPECT_EQ(headUnit.rides()[i].pageCount, valueOf<uint64_t>(ride, "detailDataBlocks"));
    }
}

TEST_F(HeadUnitTest, FirstGenerationUnitAnswersEveryInformationRequestAsTheSystemReadsIt)
{
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_1, "SIM1-00042"));
    UnitLine line("SIM1-00042");
    ASSERT_TRUE(line.isOpen());

    EXPECT_EQ(0x12, exchange(line, buildVersionRequest()).at(6));

    const std::vector<uint8_t> system = exchange(line, buildSystemInfoRequest());
    ASSERT_GE(system.size(), 6u + SYSTEM_INFO_HEADER_SIZE);
    const FB::VariantMap settings = resultMap(*decodeSystemInfoOrvek(system.data(), static_cast<uint32_t>(system.size())));
    EXPECT_EQ(100042u, valueOf<uint64_t>(settings, "serialNumber"));
    EXPECT_EQ("Orvek 1", valueOf<std::string>(settings, "deviceName"));
    EXPECT_EQ(17u, valueOf<uint8_t>(settings, "softwareVersion"));
    EXPECT_TRUE(valueOf<bool>(valueOf<FB::VariantMap>(settings, "flag"), "recordControl"));

    const FB::VariantList bikes = resultList(decode<FB::VariantMap>(decodeAntSensorsOrvek, exchange(line, buildAntInfoRequest())));
    ASSERT_EQ(2u, bikes.size());
    const FB::VariantMap first = bikes[0].convert_cast<FB::VariantMap>();
    EXPECT_TRUE(valueOf<bool>(first, "bikerSensorType"));
    EXPECT_EQ(512, valueOf<int64_t>(first, "zeroOffset"));
    EXPECT_EQ(21874u, valueOf<uint64_t>(first, "heartRateId"));

    const FB::VariantList rides = resultList(decode<FB::VariantMap>(decodeRideSummariesOrvek, exchange(line, buildRideSummaryRequest())));
    const std::vector<RIDE_DESCRIPTION> described = defaultRides(HeadUnitModel::ORVEK_1);
    ASSERT_EQ(described.size(), rides.size());
    for (size_t i = 0; i < rides.size(); ++i) {
        const FB::VariantMap ride = rides[i].convert_cast<FB::VariantMap>();
        EXPECT_EQ(described[i].start.second, valueOf<uint8_t>(ride, "startSeconds")) << "plain bytes, not BCD";
        EXPECT_EQ(described[i].start.day, valueOf<uint8_t>(ride, "startDay"));
        EXPECT_EQ(unit.headUnit().rides()[i].pageCount, valueOf<uint64_t>(ride, "detailDataBlocks"));
    }
}

// Page answers: the page number and the page's bytes, every page checked by both readers.
struct PAGE_ANSWER {
    uint16_t number = 0;
    std::vector<uint8_t> page;
};

PAGE_ANSWER pageAnswer(UnitLine& line, const CommandFrame& request)
{
    line.write(request);
    const std::optional<std::vector<uint8_t>> wire = line.readAnswer();
    if (!wire) {
        ADD_FAILURE() << "no page answer";
        return PAGE_ANSWER();
    }
    EXPECT_TRUE(checkedBySystem(*wire));
    const WIRE_ANSWER answer = *readWireAnswer(*wire);
    EXPECT_TRUE(answer.sumMatches());
    EXPECT_EQ(2u + 4096u, answer.payload.size());
    PAGE_ANSWER result;
    result.number = static_cast<uint16_t>(answer.payload.at(0) | answer.payload.at(1) << 8);
    result.page.assign(answer.payload.begin() + 2, answer.payload.end());
    return result;
}

std::vector<uint8_t> pageOf(const RIDE_IMAGE& ride, size_t index)
{
    return std::vector<uint8_t>(ride.bytes.begin() + static_cast<std::ptrdiff_t>(index * 4096),
                                ride.bytes.begin() + static_cast<std::ptrdiff_t>((index + 1) * 4096));
}

class RideDownloadTest : public HeadUnitTest, public ::testing::WithParamInterface<HeadUnitModel> {};

TEST_P(RideDownloadTest, EveryRideComesPageByPageInOrderAndEndsWithTheMarkedPage)
{
    SimulatedUnitRegistration unit(unitOf(GetParam(), "SIMRIDES"));
    UnitLine line("SIMRIDES");
    ASSERT_TRUE(line.isOpen());

    for (uint16_t ride = 0; ride < unit.headUnit().rides().size(); ++ride) {
        const RIDE_IMAGE& image = unit.headUnit().rides()[ride];
        ASSERT_GT(image.pageCount, 1u);
        std::vector<uint8_t> received;
        PAGE_ANSWER answer = pageAnswer(line, buildRideDetailRequest(ride, 0));
        for (uint16_t expected = 0; answer.number != 0xFFFF; ++expected) {
            ASSERT_EQ(expected, answer.number);
            received.insert(received.end(), answer.page.begin(), answer.page.end());
            answer = pageAnswer(line, buildRideDetailAck(answer.number));
        }
        received.insert(received.end(), answer.page.begin(), answer.page.end());
        EXPECT_EQ(image.bytes, received) << "ride " << ride;

        line.write(buildRideDetailEndAck());
        EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "the end of a transfer is not answered";
    }
}

TEST_P(RideDownloadTest, ResumesFromAnyStartPage)
{
    SimulatedUnitRegistration unit(unitOf(GetParam(), "SIMRESUME"));
    UnitLine line("SIMRESUME");
    const RIDE_IMAGE& image = unit.headUnit().rides()[2];
    const uint16_t last = image.pageCount;
    ASSERT_GE(last, 3u);

    PAGE_ANSWER answer = pageAnswer(line, buildRideDetailRequest(2, 2));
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
    answer = pageAnswer(line, buildRideDetailRequest(2, static_cast<uint16_t>(last - 1)));
    EXPECT_EQ(last - 1u, answer.number);
    answer = pageAnswer(line, buildRideDetailAck(static_cast<uint16_t>(last - 1)));
    EXPECT_EQ(0xFFFFu, answer.number);
}

INSTANTIATE_TEST_SUITE_P(Models, RideDownloadTest, ::testing::Values(HeadUnitModel::ORVEK_GPS, HeadUnitModel::ORVEK_1),
                         [](const ::testing::TestParamInfo<HeadUnitModel>& info) {
                             return info.param == HeadUnitModel::ORVEK_GPS ? std::string("Gps") : std::string("Orvek1");
                         });

TEST_F(HeadUnitTest, RequestsOutsideATransferGetNoAnswer)
{
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMSTRAY"));
    UnitLine line("SIMSTRAY");

    line.write(buildRideDetailAck(0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "an acknowledgement with no transfer running";
    line.write(buildRideDetailRequest(3, 0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "a ride the unit does not have";
    line.write({0x10, 0x02, 0x7E, 0x20, 0x00, 0x00, 0x9E});
    EXPECT_TRUE(line.staysSilent(SILENCE_MS)) << "an unknown command";

    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(0, 0)).number);
    line.close();
    UnitLine again("SIMSTRAY");
    ASSERT_TRUE(again.isOpen());
    again.write(buildRideDetailAck(0));
    EXPECT_TRUE(again.staysSilent(SILENCE_MS)) << "a transfer does not outlive the port";
    EXPECT_EQ(5u, unit.headUnit().requestCount()) << "every well-formed request is counted";
}

TEST_F(HeadUnitTest, AtTheLinesPaceAnAnswerTakesItsBytesTimeAndTheNextWaitsForIt)
{
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMPACE", FAULT_PLAN(), serialLinePace()));
    UnitLine line("SIMPACE");

    // A page, then at once the version: the version answer must queue behind the page on the line.
    const double written = line.write(buildRideDetailRequest(0, 0));
    line.write(buildVersionRequest());
    double arrived = 0.0;
    const std::optional<std::vector<uint8_t>> page = line.readAnswer(60000.0, &arrived);
    ASSERT_TRUE(page);
    EXPECT_TRUE(checkedBySystem(*page)) << "bytes of another answer got into the page";
    EXPECT_GE(arrived - written, page->size() / SERIAL_LINE_BYTES_PER_MS) << "57600 baud: 5.76 bytes a millisecond";
    const std::optional<std::vector<uint8_t>> version = line.readAnswer(60000.0);
    ASSERT_TRUE(version);
    EXPECT_EQ(0x13, readWireAnswer(*version)->payload.at(0));
}

TEST_F(HeadUnitTest, SilentRequestsAreNeitherAnsweredNorActedOn)
{
    FAULT_PLAN faults;
    faults.silent = {REQUEST_RANGE{2, 2}, REQUEST_RANGE{7, 0}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMSILENT", faults));
    UnitLine line("SIMSILENT");

    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(1, 0)).number);   // 1
    line.write(buildRideDetailAck(0));                                      // 2
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    line.write(buildVersionRequest());                                      // 3
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    // The unit never heard request 2: the transfer still stands at page 0.
    EXPECT_EQ(1u, pageAnswer(line, buildRideDetailAck(0)).number);          // 4
    EXPECT_EQ(0x13, exchange(line, buildVersionRequest()).at(6));          // 5
    EXPECT_EQ(2u, pageAnswer(line, buildRideDetailAck(1)).number);          // 6
    for (int i = 0; i < 3; ++i) {                                           // 7 on
        line.write(buildFreeSpaceRequest());
        EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    }
}

TEST_F(HeadUnitTest, DamagedAnswersFailTheSumCheckAndTheNextIsWhole)
{
    FAULT_PLAN faults;
    faults.damaged = {REQUEST_RANGE{2, 1}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_1, "SIMDAMAGE", faults));
    UnitLine line("SIMDAMAGE");

    exchange(line, buildVersionRequest());
    line.write(buildRideDetailRequest(0, 0));
    const std::optional<std::vector<uint8_t>> damaged = line.readAnswer();
    ASSERT_TRUE(damaged);
    EXPECT_FALSE(readWireAnswer(*damaged)->sumMatches());
    EXPECT_FALSE(checkedBySystem(*damaged));
    // The damage happened on the line: the unit sent page 0 and answers the resend again.
    const PAGE_ANSWER again = pageAnswer(line, buildRideDetailRequest(0, 0));
    EXPECT_EQ(0u, again.number);
    EXPECT_EQ(pageOf(unit.headUnit().rides()[0], 0), again.page);
}

TEST_F(HeadUnitTest, TrickledRideListArrivesWholeAfterItsGaps)
{
    FAULT_PLAN faults;
    faults.rideListTrickle = TRICKLE{4, 300.0};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMSLOW", faults));
    UnitLine line("SIMSLOW");

    const double written = line.write(buildRideSummaryRequest());
    double arrived = 0.0;
    const std::optional<std::vector<uint8_t>> list = line.readAnswer(60000.0, &arrived);
    ASSERT_TRUE(list);
    EXPECT_TRUE(checkedBySystem(*list));
    EXPECT_GE(arrived - written, 3 * 300.0);
}

TEST_F(HeadUnitTest, DroppedPageIsLostUntilAskedForAgain)
{
    FAULT_PLAN faults;
    faults.droppedPages = {PAGE_DROP{1, 2}};
    SimulatedUnitRegistration unit(unitOf(HeadUnitModel::ORVEK_GPS, "SIMDROP", faults));
    UnitLine line("SIMDROP");
    const RIDE_IMAGE& image = unit.headUnit().rides()[2];

    EXPECT_EQ(0u, pageAnswer(line, buildRideDetailRequest(2, 0)).number);
    line.write(buildRideDetailAck(0));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    // The host's resend asks for the ride from the missing page on; lost a second time, then sent.
    line.write(buildRideDetailRequest(2, 1));
    EXPECT_TRUE(line.staysSilent(SILENCE_MS));
    const PAGE_ANSWER page = pageAnswer(line, buildRideDetailRequest(2, 1));
    EXPECT_EQ(1u, page.number);
    EXPECT_EQ(pageOf(image, 1), page.page);
    EXPECT_EQ(2u, pageAnswer(line, buildRideDetailAck(1)).number);
}

TEST_F(HeadUnitTest, UnitsAreListedWithTheirSerialNumbersAndDescriptions)
{
    SimulatedUnitRegistration gps(unitOf(HeadUnitModel::ORVEK_GPS, "SIMLIST1"));
    SimulatedUnitRegistration first(unitOf(HeadUnitModel::ORVEK_1, "SIMLIST2"));

    DWORD count = 0;
    ASSERT_EQ(FT_OK, FT_CreateDeviceInfoList(&count));
    std::vector<FT_DEVICE_LIST_INFO_NODE> nodes(count);
    ASSERT_EQ(FT_OK, FT_GetDeviceInfoList(nodes.data(), &count));
    std::map<std::string, std::string> listed;
    for (DWORD i = 0; i < count; ++i)
        listed[nodes[i].SerialNumber] = nodes[i].Description;
    EXPECT_EQ(simulatedUnitDescription(HeadUnitModel::ORVEK_GPS), listed["SIMLIST1"]);
    EXPECT_EQ(simulatedUnitDescription(HeadUnitModel::ORVEK_1), listed["SIMLIST2"]);
}

TEST(SimulatedUnits, RefuseSerialNumbersTheDriverCannotList)
{
    UNIT_DESCRIPTION unit;
    unit.serialNumber = "";
    EXPECT_THROW(makeSimulatedUnit(unit), std::invalid_argument);
    unit.serialNumber = "SIXTEEN-CHARS-XX";
    EXPECT_THROW(makeSimulatedUnit(unit), std::invalid_argument);
    unit.serialNumber = "FIFTEEN-CHARS-X";
    unit.rides = std::vector<RIDE_DESCRIPTION>();
    EXPECT_NO_THROW(makeSimulatedUnit(unit));
}

}  // namespace
