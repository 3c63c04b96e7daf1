/*
 * Checks how FIT message objects turn set values into stored field bytes. Each setter scales and
 * range-checks its value against the field's base type and stores it little-endian. A field keeps
 * the place where it was first set. Text setters store NUL-terminated UTF-8, cut to fit the field.
 * Tests look fields up by number with findField or walk fields() directly.
 */
#include "platform/fit/Mesg.h"
#include "platform/fit/ActivityMesg.h"
#include "platform/fit/LapMesg.h"
#include "platform/fit/RecordMesg.h"
#include "platform/fit/SoftwareMesg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// One row: a setter call, the field number it lands in, and the bytes that field must then hold.
struct StoredCase {
    const char* name;
    std::function<void(fit::RecordMesg&)> set;
    uint8_t field;
    Bytes stored;
};

// Values in profile units go in; (value + offset) x scale, cut toward zero, comes out, or the base
// type's invalid value when that does not fit.
TEST(FitMesg, StoresScaledValuesOrTheInvalidValue) {
    // Worked cases: speed 0.0019 x 1000 = 1.9, cut to 1; altitude (-500.1 + 500) x 5 = -0.5, cut
    // toward zero to 0 and so still fits, while -501 gives -5 and is invalid; 0x7F is the sint8
    // invalid value, so 126 is the top temperature stored.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const StoredCase cases[] = {
        {"speed scaled", [](fit::RecordMesg& m) { m.SetSpeed(2.5f); }, 6, {0xC4, 0x09}},
        {"speed cut toward zero", [](fit::RecordMesg& m) { m.SetSpeed(0.0019f); }, 6, {0x01, 0x00}},
        {"speed near the top of uint16", [](fit::RecordMesg& m) { m.SetSpeed(65.5f); }, 6, {0xDC, 0xFF}},
        {"speed beyond uint16", [](fit::RecordMesg& m) { m.SetSpeed(1820.0f); }, 6, {0xFF, 0xFF}},
        {"speed negative", [](fit::RecordMesg& m) { m.SetSpeed(-1.0f); }, 6, {0xFF, 0xFF}},
        {"speed NaN", [nan](fit::RecordMesg& m) { m.SetSpeed(nan); }, 6, {0xFF, 0xFF}},
        {"altitude offset", [](fit::RecordMesg& m) { m.SetAltitude(0.0f); }, 2, {0xC4, 0x09}},
        {"altitude lowest", [](fit::RecordMesg& m) { m.SetAltitude(-500.0f); }, 2, {0x00, 0x00}},
        {"altitude a fraction below the lowest", [](fit::RecordMesg& m) { m.SetAltitude(-500.1f); }, 2, {0x00, 0x00}},
        {"altitude below the lowest", [](fit::RecordMesg& m) { m.SetAltitude(-501.0f); }, 2, {0xFF, 0xFF}},
        {"altitude beyond uint16", [](fit::RecordMesg& m) { m.SetAltitude(32768.0f); }, 2, {0xFF, 0xFF}},
        {"temperature lowest", [](fit::RecordMesg& m) { m.SetTemperature(-128); }, 13, {0x80}},
        {"temperature highest", [](fit::RecordMesg& m) { m.SetTemperature(126); }, 13, {0x7E}},
        {"temperature below sint8", [](fit::RecordMesg& m) { m.SetTemperature(-129); }, 13, {0x7F}},
        {"temperature beyond sint8", [](fit::RecordMesg& m) { m.SetTemperature(300); }, 13, {0x7F}},
        {"distance scaled", [](fit::RecordMesg& m) { m.SetDistance(12345.0f); }, 5, {0x44, 0xD6, 0x12, 0x00}},
        {"distance beyond uint32", [](fit::RecordMesg& m) { m.SetDistance(5e7f); }, 5, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"smoothness scaled", [](fit::RecordMesg& m) { m.SetCombinedPedalSmoothness(12.0f); }, 47, {24}},
        {"smoothness beyond uint8", [](fit::RecordMesg& m) { m.SetCombinedPedalSmoothness(128.0f); }, 47, {0xFF}},
        {"position most southern",
         [](fit::RecordMesg& m) { m.SetPositionLat(INT32_MIN); },
         0,
         {0x00, 0x00, 0x00, 0x80}},
        {"heart rate unchanged", [](fit::RecordMesg& m) { m.SetHeartRate(254); }, 3, {0xFE}},
        {"power unchanged", [](fit::RecordMesg& m) { m.SetPower(0x1234); }, 7, {0x34, 0x12}},
    };
    for (const StoredCase& c : cases) {
        fit::RecordMesg record;
        c.set(record);
        const fit::Mesg::Field* field = record.findField(c.field);
        ASSERT_NE(field, nullptr) << c.name;
        EXPECT_EQ(field->bytes, c.stored) << c.name;
    }
}

// At scale 1000 the uint32 limit sits near 4294967 s: 4294967 stores 4294967000, while 4294968
// gives 4294968000, past 4294967295, and is stored invalid.
TEST(FitMesg, TimesAboveFourMillionSecondsDoNotFitTheScaledTimeFields) {
    fit::LapMesg lap;
    lap.SetTotalElapsedTime(4294967.0f);
    lap.SetTotalTimerTime(4294968.0f);
    EXPECT_EQ(lap.findField(7)->bytes, (Bytes{0xD8, 0xFE, 0xFF, 0xFF}));  // 4294967000
    EXPECT_EQ(lap.findField(8)->bytes, (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(FitMesg, KeepsFieldsInTheOrderTheyWereFirstSet) {
    fit::ActivityMesg activity;
    activity.SetNumSessions(1);
    activity.SetTimestamp(100);
    activity.SetTotalTimerTime(2.0f);
    activity.SetNumSessions(2);  // setting again keeps the place and takes the new value

    ASSERT_EQ(activity.fields().size(), 3u);
    EXPECT_EQ(activity.fields()[0].number, 1);
    EXPECT_EQ(activity.fields()[0].bytes, (Bytes{2, 0}));
    EXPECT_EQ(activity.fields()[1].number, 253);
    EXPECT_EQ(activity.fields()[2].number, 0);
    EXPECT_EQ(activity.globalNumber(), 34);
    EXPECT_EQ(activity.localNumber(), 0);
}

// Wide text is encoded as UTF-8 with a NUL appended, so empty text stores one byte, and a lone
// surrogate becomes U+FFFD.
TEST(FitMesg, WideTextBecomesNulTerminatedUtf8) {
    const struct {
        std::wstring text;
        Bytes stored;
    } cases[] = {
        {L"1.0.1.8", {'1', '.', '0', '.', '1', '.', '8', 0}},
        {L"", {0}},
        {L"\u00e9", {0xC3, 0xA9, 0}},
        {L"\u20ac", {0xE2, 0x82, 0xAC, 0}},
        {std::wstring(1, static_cast<wchar_t>(0xD800)), {0xEF, 0xBF, 0xBD, 0}},  // no character
    };
    for (const auto& c : cases) {
        fit::SoftwareMesg software;
        software.SetPartNumber(c.text);
        EXPECT_EQ(software.findField(5)->bytes, c.stored);
    }
}

// The field holds at most 255 bytes, its NUL included: 252 letters, one two-byte é and the NUL
// fill it exactly, so the second é is dropped; with 253 letters the é would need 256 and is
// dropped whole rather than split.
TEST(FitMesg, TextLongerThanAFieldIsCutAtACharacterBoundary) {
    fit::SoftwareMesg software;
    software.SetPartNumber(std::wstring(252, L'a') + L"\u00e9\u00e9");
    const Bytes& stored = software.findField(5)->bytes;
    ASSERT_EQ(stored.size(), 255u);  // 252 letters, one two-byte character, the NUL
    EXPECT_EQ(stored[252], 0xC3);
    EXPECT_EQ(stored[253], 0xA9);
    EXPECT_EQ(stored[254], 0x00);

    software.SetPartNumber(std::wstring(253, L'a') + L"\u00e9");
    EXPECT_EQ(software.findField(5)->bytes.size(), 254u);  // 253 letters and the NUL: no half character
}

}  // namespace
