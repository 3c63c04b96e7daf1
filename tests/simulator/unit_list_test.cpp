/*
 * Turns unit-list text into UnitDescriptions and registers those units from an environment
 * variable. The text is a series of entries separated by semicolons, each written as model:serial
 * with optional key=value settings after commas; empty entries and surrounding blanks are skipped.
 * Refused text throws invalid_argument, and the message names the rule that was broken. The last
 * test sends requests to a registered unit over a UnitLine to show that its settings take effect.
 */
#include "simulator/EnvironmentUnits.h"
#include "simulator/UnitListParser.h"

#include "tests/simulator/UnitLine.h"

#include "platform/ftd2xx/SimulatedDeviceRegistry.h"
#include "platform/ftd2xx/UsbDevices.h"
#include "platform/win32/Clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace simulator;

TEST(UnitListParser, NamesModelsAndSerialNumbersWithDefaults) {
    // The blank entry, the empty one and the trailing semicolon give no units, and the spaces
    // around the first entry are trimmed.
    const std::vector<UnitDescription> units = parseSimulatedUnits(" gps:SIM00001 ; ;orvek1:SIM-2.b_c;");
    ASSERT_EQ(2u, units.size());
    EXPECT_EQ(HeadUnitModel::OrvekGps, units[0].model);
    EXPECT_EQ("SIM00001", units[0].serialNumber);
    EXPECT_EQ(HeadUnitModel::Orvek1, units[1].model);
    EXPECT_EQ("SIM-2.b_c", units[1].serialNumber);
    for (const UnitDescription& unit : units) {
        // An unset rides value means the model's default rides are used.
        EXPECT_FALSE(unit.rides) << "the default rides";
        EXPECT_DOUBLE_EQ(SERIAL_LINE_BYTES_PER_MS, unit.pace.bytesPerMs);
        EXPECT_TRUE(unit.faults.silent.empty() && unit.faults.damaged.empty() && unit.faults.droppedPages.empty());
        EXPECT_FALSE(unit.faults.rideListTrickle);
    }
    EXPECT_TRUE(parseSimulatedUnits("").empty());
}

TEST(UnitListParser, ReadsRidesPaceAndEveryFault) {
    const std::vector<UnitDescription> units = parseSimulatedUnits(
        "gps:A,rides=0,pace=fast;gps:B,rides=2,pace=2.5;"
        "orvek1:C, silent=3, silent=5-7,silent=9-,damage=2-2,trickle=4x800,drop=1,drop=3x2");
    ASSERT_EQ(3u, units.size());
    ASSERT_TRUE(units[0].rides);
    EXPECT_TRUE(units[0].rides->empty());
    // pace=fast gives a zero byte rate, while a number is taken as a multiple of the serial rate.
    EXPECT_DOUBLE_EQ(0.0, units[0].pace.bytesPerMs);
    ASSERT_TRUE(units[1].rides);
    EXPECT_EQ(2u, units[1].rides->size());
    EXPECT_DOUBLE_EQ(2.5 * SERIAL_LINE_BYTES_PER_MS, units[1].pace.bytesPerMs);

    const FaultPlan& faults = units[2].faults;
    ASSERT_EQ(3u, faults.silent.size());
    const std::vector<std::pair<uint32_t, uint32_t>> silent = {{faults.silent[0].first, faults.silent[0].count},
                                                               {faults.silent[1].first, faults.silent[1].count},
                                                               {faults.silent[2].first, faults.silent[2].count}};
    // silent=3 covers one request, 5-7 covers three and 9- is stored with count 0, which means it
    // has no end.
    EXPECT_EQ((std::vector<std::pair<uint32_t, uint32_t>>{{3, 1}, {5, 3}, {9, 0}}), silent);
    ASSERT_EQ(1u, faults.damaged.size());
    EXPECT_EQ(2u, faults.damaged[0].first);
    // A range that starts and ends on the same request covers just that one request.
    EXPECT_EQ(1u, faults.damaged[0].count);
    ASSERT_TRUE(faults.rideListTrickle);
    EXPECT_EQ(4u, faults.rideListTrickle->pieces);
    EXPECT_DOUBLE_EQ(800.0, faults.rideListTrickle->gapMs);
    ASSERT_EQ(2u, faults.droppedPages.size());
    EXPECT_EQ(1u, faults.droppedPages[0].page);
    // A drop without an "x" count loses the page once.
    EXPECT_EQ(1u, faults.droppedPages[0].times);
    EXPECT_EQ(3u, faults.droppedPages[1].page);
    EXPECT_EQ(2u, faults.droppedPages[1].times);

    EXPECT_TRUE(coversRequest(faults.silent, 6));
    EXPECT_FALSE(coversRequest(faults.silent, 8));
    // The open range from 9 covers even a request number near the top of uint32_t.
    EXPECT_TRUE(coversRequest(faults.silent, 4000000000u));
}

TEST(UnitListParser, RefusesTextOutsideTheSyntaxAndSaysWhy) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Each refusal must say why it was refused, so the test looks for the phrase inside the
    // exception text.
    const std::vector<Case> cases = {
        {"gps", "model:serial"},
        {"garmin:X", "neither gps nor orvek1"},
        {"gps:", "serial number"},
        {"gps:SIXTEEN-CHARS-XX", "serial number"},
        {"gps:A B", "serial number"},
        {"gps:S1,rides", "key=value"},
        {"gps:S1,rides=x", "not a count"},
        {"gps:S1,rides=-1", "not a count"},
        {"gps:S1,rides=101", "above 100"},
        {"gps:S1,pace=0.5", "at least 1"},
        {"gps:S1,pace=slow", "not a number"},
        {"gps:S1,silent=0", "counted from 1"},
        {"gps:S1,silent=5-3", "ends before"},
        {"gps:S1,trickle=4", "pieces x gap"},
        {"gps:S1,trickle=0x10", "at least one piece"},
        {"gps:S1,drop=70000", "above"},
        {"gps:S1,colour=red", "not known"},
        {"gps:S1,rides=1,rides=2", "given twice"},
        {"gps:S1;orvek1:S1", "given twice"},
    };
    for (const Case& c : cases) {
        try {
            parseSimulatedUnits(c.text);
            // The text reaches this line only if nothing was thrown, and then the case fails.
            ADD_FAILURE() << c.text << " was taken";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string::npos, std::string(error.what()).find(c.why)) << c.text << ": " << error.what();
        }
    }
}

// Turns off real USB devices so that only the simulated registry is seen. TearDown removes every
// serial these tests register, so a unit from one test does not remain for the next.
class EnvironmentUnitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ftd2xx::setUsbDevicesEnabled(false);
        unsetenv(SIMULATED_UNITS_VARIABLE);
    }
    void TearDown() override {
        unsetenv(SIMULATED_UNITS_VARIABLE);
        for (const char* serial : {"ENV00001", "ENV00002", "ENV00003", "ENV00004"})
            ftd2xx::SimulatedDeviceRegistry::remove(serial);
        ftd2xx::setUsbDevicesEnabled(true);
    }
};

TEST_F(EnvironmentUnitsTest, WithoutTheVariableNothingIsRegistered) {
    const size_t before = ftd2xx::SimulatedDeviceRegistry::devices().size();
    // The return value counts the units this call added, so it is 0 when the variable is unset.
    EXPECT_EQ(0u, registerSimulatedUnitsFromEnvironment());
    EXPECT_EQ(before, ftd2xx::SimulatedDeviceRegistry::devices().size());
}

TEST_F(EnvironmentUnitsTest, RegistersEachUnitOnceHoweverOftenItIsCalled) {
    setenv(SIMULATED_UNITS_VARIABLE, "gps:ENV00001;orvek1:ENV00002", 1);
    EXPECT_EQ(2u, registerSimulatedUnitsFromEnvironment());
    const auto gps = ftd2xx::SimulatedDeviceRegistry::find("ENV00001");
    ASSERT_TRUE(gps);
    EXPECT_EQ(simulatedUnitDescription(HeadUnitModel::OrvekGps), gps->info().description);
    ASSERT_TRUE(ftd2xx::SimulatedDeviceRegistry::find("ENV00002"));

    EXPECT_EQ(0u, registerSimulatedUnitsFromEnvironment());
    // A second call adds nothing and keeps the same registered object instead of replacing it.
    EXPECT_EQ(gps, ftd2xx::SimulatedDeviceRegistry::find("ENV00001")) << "the unit in place is kept";
    ftd2xx::SimulatedDeviceRegistry::remove("ENV00002");
    EXPECT_EQ(1u, registerSimulatedUnitsFromEnvironment()) << "a unit taken away comes back";
}

TEST_F(EnvironmentUnitsTest, RefusedTextRegistersNone) {
    setenv(SIMULATED_UNITS_VARIABLE, "gps:ENV00003;bogus", 1);
    // One refused entry stops the whole list, so even the valid unit before it is not registered.
    // The environment call returns 0 here where registerSimulatedUnits throws.
    EXPECT_EQ(0u, registerSimulatedUnitsFromEnvironment());
    EXPECT_FALSE(ftd2xx::SimulatedDeviceRegistry::find("ENV00003"));
    EXPECT_THROW(registerSimulatedUnits("gps:ENV00003;bogus"), std::invalid_argument);
}

TEST_F(EnvironmentUnitsTest, TheUnitPlaysItsPaceAndFaults) {
    // Runs the clock fast so that the wait for silence takes little real time.
    win32::ScopedClockRate rate(20.0);
    setenv(SIMULATED_UNITS_VARIABLE, "orvek1:ENV00004,pace=fast,rides=1,silent=1", 1);
    ASSERT_EQ(1u, registerSimulatedUnitsFromEnvironment());
    UnitLine line("ENV00004");
    ASSERT_TRUE(line.isOpen());
    line.write(buildVersionRequest());
    // silent=1 leaves the first request without an answer.
    EXPECT_TRUE(line.staysSilent(400.0));
    line.write(buildRideSummaryRequest());
    const std::optional<std::vector<uint8_t>> wire = line.readAnswer();
    ASSERT_TRUE(wire);
    // rides=1 gives a one-ride list, which is a single 16-byte record on this model.
    EXPECT_EQ(16u, readWireAnswer(*wire)->payload.size()) << "one first-generation ride record";
}

}  // namespace
