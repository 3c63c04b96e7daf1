/*
 * Tests the FIT file encoder base shared by both models. It covers how ride pages are stored as
 * they arrive, which pages count as missing, and when a ride is complete. It also covers the
 * Base64 helper, the static byte readers and the conversion of device dates into FIT start times
 * under a clock fixed with ScopedFixedTime. Inspectable exposes the stored ride image so a test
 * can see which copy of a page was kept. The EncoderTest fixture supplies m_host, whose console
 * lines the tests read back. Time tests first feed a built image into an encoder and only then ask
 * for times.
 */
#include "fitconv/Base64.h"
#include "fitconv/FitFileEncoderOrvek.h"
#include "fitconv/FitFileEncoderOrvekGps.h"
#include "platform/win32/CrtTime.h"

#include "tests/fitconv/support/EncoderFixture.h"
#include "tests/fitconv/support/FitTime.h"

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace {

using namespace testsupport;

// Shows the ride image that the encoder holds.
template <typename Encoder>
class Inspectable : public Encoder {
public:
    using Encoder::Encoder;
    // rideBytes(offset) points into the image counted from the start of page 0, so one offset
    // reaches any byte of any stored page.
    uint8_t imageByte(size_t offset) const { return *this->rideBytes(offset); }
};

// A page filled with one value; a shorter length makes a partial page.
std::vector<uint8_t> pageOf(uint8_t value, size_t length = RIDE_BLOCK_SIZE) {
    return std::vector<uint8_t>(length, value);
}

class EncoderPages : public EncoderTest {};

// getBlocksReceived follows the index of the last page added plus one, not the highest index.
// Pages 0, 1 and 2 give 3, then page 1 again gives 2. Re-adding page 1 overwrites its bytes while
// page 2 keeps its own.
TEST_F(EncoderPages, TheLastPageAddedSetsTheCount) {
    Inspectable<FitFileEncoderOrvekGps> encoder(3, &m_host);
    EXPECT_EQ(encoder.getBlocksReceived(), 0);
    for (int16_t index : {0, 1, 2}) EXPECT_TRUE(encoder.addData(pageOf(static_cast<uint8_t>(index + 1)).data(), index));
    EXPECT_TRUE(encoder.addData(pageOf(0x22).data(), 1));  // page 1 again

    EXPECT_EQ(encoder.getBlocksReceived(), 2);
    EXPECT_EQ(encoder.imageByte(RIDE_BLOCK_SIZE), 0x22);
    EXPECT_EQ(encoder.imageByte(2 * RIDE_BLOCK_SIZE - 1), 0x22);
    EXPECT_EQ(encoder.imageByte(2 * RIDE_BLOCK_SIZE), 3);

    const std::vector<FB::VariantList> lines = consoleLines("BASE: addData ");
    ASSERT_EQ(lines.size(), 4u);
    // Four addData calls give four log lines; the last one carries index 1.
    EXPECT_EQ(lines[3], FB::variant_list_of("BASE: addData ")(int16_t{1})(4096).list());
}

// With a page count of 4, GPS accepts indexes 0 to 4 and first generation accepts 0 to 5. When a
// page is rejected, the count stays at 1 from page 0; when it is stored, the count becomes index +
// 1.
TEST_F(EncoderPages, AnIndexOutsideThePagesIsNotStored) {
    // GPS pages: 0 to the page count; first generation: one more.
    const struct {
        const char* name;
        bool orvek;
        int16_t index;
        bool stored;
    } cases[] = {
        {"GPS last page", false, 4, true},
        {"GPS past the pages", false, 5, false},
        {"first generation extra page", true, 5, true},
        {"first generation past the pages", true, 6, false},
        {"negative", false, -1, false},
        {"largest index", true, 32767, false},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FitFileEncoder> encoder;
        if (c.orvek)
            encoder = std::make_unique<FitFileEncoderOrvek>(4, &m_host);
        else
            encoder = std::make_unique<FitFileEncoderOrvekGps>(4, &m_host);
        ASSERT_TRUE(encoder->addData(pageOf(1).data(), 0));
        EXPECT_EQ(encoder->addData(pageOf(2).data(), c.index), c.stored) << c.name;
        EXPECT_EQ(encoder->getBlocksReceived(), c.stored ? c.index + 1 : 1) << c.name;
    }
    FitFileEncoderOrvekGps encoder(4, &m_host);
    // Null page data is refused and leaves the count at 0.
    EXPECT_FALSE(encoder.addData(nullptr, 0));
    EXPECT_EQ(encoder.getBlocksReceived(), 0);
}

// hasAllPages checks every page from 0 to the page count, not the block count. With pages 0 and 2
// the count is already 3, yet the answer stays false until page 1 arrives.
TEST_F(EncoderPages, AllPagesMeansPageZeroToThePageCount) {
    FitFileEncoderOrvekGps gps(2, &m_host);
    EXPECT_FALSE(gps.hasAllPages());
    gps.addData(pageOf(1).data(), 0);
    gps.addData(pageOf(1).data(), 2);
    EXPECT_EQ(gps.getBlocksReceived(), 3);  // the count says complete, a page is still missing
    EXPECT_FALSE(gps.hasAllPages());
    gps.addData(pageOf(1).data(), 1);
    EXPECT_TRUE(gps.hasAllPages());

    FitFileEncoderOrvek orvek(1, &m_host);  // its extra page is not part of the ride
    orvek.addData(pageOf(1).data(), 0);
    orvek.addData(pageOf(1).data(), 1);
    EXPECT_TRUE(orvek.hasAllPages());
}

// The page count sets only the room: memory comes with the pages that arrive, in any order, and a
// page held apart past a missing one joins the image once the gap fills. Each arrival carries its
// own byte, so the image shows which copy of a page was kept.
TEST_F(EncoderPages, MemoryGrowsWithThePagesThatArrive) {
    // Inclusive page ranges: {1, 1} is page 1 alone, {3, 4} is pages 3 and 4.
    typedef std::vector<std::pair<size_t, size_t>> Ranges;
    const struct {
        const char* name;
        bool orvek;
        uint16_t pageCount;
        std::vector<int16_t> arrivals;
        size_t pagesHeld;  // distinct pages stored
        Ranges missing;    // of pages 0 to the page count
        bool allPages;
    } cases[] = {
        {"none yet, the largest room", true, 65535, {}, 0, {{0, 65535}}, false},
        {"a short ride, the largest room", true, 65535, {0, 1, 2, 3}, 4, {{4, 65535}}, false},
        {"a page far ahead", false, 65535, {30000}, 1, {{0, 29999}, {30001, 65535}}, false},
        {"a ride in order", false, 3, {0, 1, 2, 3}, 4, {}, true},
        {"backwards", false, 3, {3, 2, 1, 0}, 4, {}, true},
        {"a gap that fills last", false, 4, {0, 2, 3, 4, 1}, 5, {}, true},
        {"gaps left", false, 6, {0, 2, 5, 2}, 3, {{1, 1}, {3, 4}, {6, 6}}, false},
        {"again from page 0, as after a restart", false, 2, {0, 1, 0, 1, 2}, 3, {}, true},
        {"past the room", false, 2, {0, 3, 100}, 1, {{1, 2}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FitFileEncoder> encoder;
        std::function<uint8_t(size_t)> imageByte;
        if (c.orvek) {
            auto orvek = std::make_unique<Inspectable<FitFileEncoderOrvek>>(c.pageCount, &m_host);
            // The raw pointer is captured before ownership moves into encoder. imageByte is
            // reachable only through the Inspectable type, not through the FitFileEncoder base
            // pointer.
            imageByte = [raw = orvek.get()](size_t offset) { return raw->imageByte(offset); };
            encoder = std::move(orvek);
        } else {
            auto gps = std::make_unique<Inspectable<FitFileEncoderOrvekGps>>(c.pageCount, &m_host);
            imageByte = [raw = gps.get()](size_t offset) { return raw->imageByte(offset); };
            encoder = std::move(gps);
        }
        // Nothing is held before the first page, even when there is room for 65536 pages.
        EXPECT_EQ(encoder->getPageBytesHeld(), 0u);
        std::map<size_t, uint8_t> kept;  // page -> the byte of its last copy
        for (size_t i = 0; i < c.arrivals.size(); ++i) {
            const auto value = static_cast<uint8_t>(i + 1);
            const auto index = static_cast<size_t>(c.arrivals[i]);
            // Only accepted arrivals are recorded, and a later copy replaces the value of an
            // earlier one, matching what the image should hold.
            if (encoder->addData(pageOf(value).data(), c.arrivals[i])) kept[index] = value;
        }
        EXPECT_EQ(kept.size(), c.pagesHeld);
        // A row of pages may hold spare room for the next, never more than it holds.
        EXPECT_GE(encoder->getPageBytesHeld(), c.pagesHeld * RIDE_BLOCK_SIZE);
        // With no pages held, both bounds are zero.
        EXPECT_LE(encoder->getPageBytesHeld(), 2 * c.pagesHeld * RIDE_BLOCK_SIZE);
        for (const auto& page : kept) {
            // Checking the first and last byte of each page shows the whole page came from the
            // same arrival.
            EXPECT_EQ(imageByte(page.first * RIDE_BLOCK_SIZE), page.second) << "page " << page.first;
            EXPECT_EQ(imageByte((page.first + 1) * RIDE_BLOCK_SIZE - 1), page.second) << "page " << page.first;
        }
        // Scans pages 0 to pageCount, which is pageCount + 1 pages, 65536 for the largest room.
        EXPECT_EQ(encoder->getMissingPages(size_t{c.pageCount} + 1), c.missing);
        EXPECT_EQ(encoder->hasAllPages(), c.allPages);
    }
}

// The three-argument addData copies the 10 given bytes and zeroes the rest of the page, wiping the
// earlier 0x55 copy rather than keeping its tail.
TEST_F(EncoderPages, AShortPageIsStoredWithZerosAfterIt) {
    Inspectable<FitFileEncoderOrvekGps> encoder(1, &m_host);
    encoder.addData(pageOf(0x55).data(), 1);
    const std::vector<uint8_t> shortPage = pageOf(0x66, 10);
    EXPECT_TRUE(encoder.addData(shortPage.data(), 1, shortPage.size()));
    EXPECT_EQ(encoder.imageByte(RIDE_BLOCK_SIZE + 9), 0x66);
    EXPECT_EQ(encoder.imageByte(RIDE_BLOCK_SIZE + 10), 0x00);
    EXPECT_EQ(encoder.imageByte(2 * RIDE_BLOCK_SIZE - 1), 0x00);
}

// A page count of 7 logs 9 pages for first generation and 8 for GPS, the same room that
// AnIndexOutsideThePagesIsNotStored shows through its accepted indexes.
TEST_F(EncoderPages, TheConstructorsLogTheirAllocation) {
    FitFileEncoderOrvek orvek(7, &m_host);
    FitFileEncoderOrvekGps gps(7, &m_host);
    EXPECT_EQ(consoleLines("ORVEK 1: allocation was "),
              std::vector<FB::VariantList>{FB::variant_list_of("ORVEK 1: allocation was ")(9)(" x ")(4096).list()});
    EXPECT_EQ(consoleLines("ORVEK GPS: allocation was "),
              std::vector<FB::VariantList>{FB::variant_list_of("ORVEK GPS: allocation was ")(8)(" x ")(4096).list()});
}

// Each group of 3 bytes gives 4 characters. A final 1 byte gives 2 characters plus "==", and a
// final 2 bytes give 3 plus "=". 0xFB 0xFF brings out both '+' and '/'.
TEST(EncoderBase64, PadsTheLastGroupWithEqualSigns) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{}, ""},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
        {{'f', 'o', 'o', 'b', 'a', 'r'}, "Zm9vYmFy"},
        {{0xFB, 0xFF}, "+/8="},
        {{0x00}, "AA=="},
    };
    for (const auto& c : cases) EXPECT_EQ(toBase64(c.bytes.data(), c.bytes.size()), c.text);
}

class EncoderTime : public EncoderTest {
protected:
    // A GPS encoder (dates in packed BCD) with its start bytes set.
    uint32_t bcdStartTime(const DateBytes& date) {
        // A page count of 0 still holds page 0, whose start bytes feed() hands to the encoder
        // before getStartTime reads them.
        GpsImage image(0);
        image.setStart(date);
        FitFileEncoderOrvekGps encoder(0, &m_host);
        image.feed(encoder);
        return encoder.getStartTime();
    }
};

TEST_F(EncoderTime, TheEpochIsTheLastDayOf1989InLocalStandardTime) {
    FitFileEncoderOrvekGps encoder(0, &m_host);
    EXPECT_EQ(encoder.getFitEpoch(), 631062000u);  // 1989-12-30 23:00:00 UTC, midnight in Berlin
    // Midnight of BCD 31.12.89 is 0 seconds, so start times count from the same local midnight as
    // the epoch.
    EXPECT_EQ(bcdStartTime({0x00, 0x00, 0x00, 0x31, 0x12, 0x89}), 0u);
}

// A two-digit year above the current year's last two digits falls into the century before. In
// 2026, 27 gives 1927 while 26 gives 2026; in 2013, 14 gives 1914.
TEST_F(EncoderTime, ATwoDigitYearIsNeverInTheFuture) {
    const struct {
        int currentYear;
        uint8_t bcdYear;
        int year;
    } cases[] = {
        {2026, 0x26, 2026}, {2026, 0x27, 1927}, {2026, 0x00, 2000},
        {2013, 0x13, 2013}, {2013, 0x14, 1914}, {2099, 0x99, 2099},
    };
    for (const auto& c : cases) {
        // Fixes the clock the encoder reads for the current year, for the rest of this loop pass.
        win32::ScopedFixedTime now(unixSeconds(c.currentYear, 6, 1));
        EXPECT_EQ(bcdStartTime({0x05, 0x07, 0x09, 0x14, 0x03, c.bcdYear}), fitSeconds(c.year, 3, 14, 9, 7, 5))
            << c.currentYear << " " << c.year;
    }
}

TEST_F(EncoderTime, WallClockTimesAreCountedWithoutZoneOrDaylightSaving) {
    win32::ScopedFixedTime now(unixSeconds(2024, 6, 1));
    // The March and July starts both go through fitSeconds with no summer-time shift, although the
    // clock is fixed in June.
    EXPECT_EQ(bcdStartTime({0x05, 0x07, 0x09, 0x14, 0x03, 0x14}), fitSeconds(2014, 3, 14, 9, 7, 5));
    EXPECT_EQ(bcdStartTime({0x00, 0x00, 0x12, 0x01, 0x07, 0x14}), fitSeconds(2014, 7, 1, 12, 0, 0));
    // 02:30 on the spring-forward night does not exist in Berlin; the head unit's clock says so anyway.
    EXPECT_EQ(bcdStartTime({0x00, 0x30, 0x02, 0x30, 0x03, 0x14}), fitSeconds(2014, 3, 30, 2, 30, 0));
}

// The date bytes run seconds, minutes, hour, day, month, year. The file name is
// day-month-year_hour-minute-second with no zero padding. A time record in slot 0 holding the
// start date reads back as the start time.
TEST_F(EncoderTime, BothModelsReadTheirOwnDateBytes) {
    win32::ScopedFixedTime now(unixSeconds(2024, 6, 1));
    const struct {
        const char* name;
        bool bcd;
        DateBytes date;
        const char* fileName;
        uint32_t start;
    } cases[] = {
        {"GPS, BCD", true, {0x05, 0x07, 0x09, 0x14, 0x03, 0x14}, "14-3-14_9-7-5", fitSeconds(2014, 3, 14, 9, 7, 5)},
        {"GPS, zeros", true, {0x00, 0x00, 0x00, 0x01, 0x01, 0x00}, "1-1-0_0-0-0", fitSeconds(2000, 1, 1, 0, 0, 0)},
        {"first generation, plain", false, {9, 8, 7, 5, 3, 14}, "5-3-14_7-8-9", fitSeconds(2014, 3, 5, 7, 8, 9)},
        {"first generation, two digits",
         false,
         {59, 59, 23, 31, 12, 23},
         "31-12-23_23-59-59",
         fitSeconds(2023, 12, 31, 23, 59, 59)},
    };
    for (const auto& c : cases) {
        std::unique_ptr<FitFileEncoder> encoder;
        std::unique_ptr<RideImage> image;
        if (c.bcd) {
            auto gps = std::make_unique<GpsImage>(1);
            gps->setStart(c.date);
            gps->setTimeRecord(0, c.date);
            image = std::move(gps);
            encoder = std::make_unique<FitFileEncoderOrvekGps>(1, &m_host);
        } else {
            auto orvek = std::make_unique<OrvekImage>(2);
            orvek->setStart(c.date);
            orvek->setTimeRecord(0, c.date);
            image = std::move(orvek);
            encoder = std::make_unique<FitFileEncoderOrvek>(2, &m_host);
        }
        image->feed(*encoder);
        EXPECT_EQ(encoder->getFileName(), c.fileName) << c.name;
        EXPECT_EQ(encoder->getStartTime(), c.start) << c.name;
        // The two image layouts put slot 0 at different offsets, so each model reads its own.
        const size_t slot = c.bcd ? GpsImage::slotOffset(0) : OrvekImage::slotOffset(0);
        EXPECT_EQ(encoder->getRecordTime(image->at(slot)), c.start) << c.name;
    }
}

TEST_F(EncoderTime, ByteFieldCopiesReadAsTheDeviceRoutines) {
    const uint8_t high[] = {0x00, 0x00, 0x00, 0x80};
    const uint8_t ones[] = {0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t minusTen[] = {0xF6, 0xFF};
    // bcdToInt does not check its digits: 0xFF gives 15 * 10 + 15 = 165.
    EXPECT_EQ(FitFileEncoder::bcdToInt(0x59), 59);
    EXPECT_EQ(FitFileEncoder::bcdToInt(0xFF), 165);
    EXPECT_EQ(FitFileEncoder::readLittleEndian(4, high), 0x80000000u);
    EXPECT_EQ(FitFileEncoder::readLittleEndianSigned(4, ones), -1);
    // The 2-byte field is not sign-extended: F6 FF reads 65526, while four 0xFF bytes read -1.
    EXPECT_EQ(FitFileEncoder::readLittleEndianSigned(2, minusTen), 65526);
}

TEST_F(EncoderTest, TheBaseWritesNothing) {
    GpsImage image(0);
    FitFileEncoderOrvekGps encoder(0, &m_host);
    image.feed(encoder);
    encoder.setHeader(systemInfoHeader(20, 1).data());
    // Calls the base writeFitFile past any override. It returns false, writes nothing and leaves
    // no output folder, while the fed page still counts as one received block.
    EXPECT_FALSE(encoder.FitFileEncoder::writeFitFile(CommitGate()));
    EXPECT_EQ(encoder.getFitSize(), 0u);
    EXPECT_EQ(encoder.getBase64Data(), "");
    EXPECT_EQ(encoder.getBlocksReceived(), 1);
    EXPECT_FALSE(boost::filesystem::exists(outputFolder()));
}

}  // namespace
