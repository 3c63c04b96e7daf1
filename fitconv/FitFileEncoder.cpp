#include "fitconv/FitFileEncoder.h"

#include "device/ByteFields.h"
#include "fitconv/Base64.h"
#include "fitconv/SlotRecords.h"
#include "generated/PluginVersion.h"
#include "platform/firebreath/PageConsole.h"
#include "platform/win32/CrtTime.h"

#include <algorithm>
#include <ctime>
#include <new>

const char* const OUTPUT_FOLDER_NAME = "Selvantrix";
const wchar_t* const SOFTWARE_PART_NUMBER = PLUGIN_VERSION_WIDE;

namespace {

// RIDE_START_TIME and TIME_RECORD fields, in the order they lie.
enum DateField { SECOND, MINUTE, HOUR, DAY, MONTH, YEAR };

// What a page reads as until it arrives.
const uint8_t NO_PAGE[RIDE_BLOCK_SIZE] = {};

// The first `length` bytes of a page at `target`, zeros after them.
void copyPage(uint8_t* target, const uint8_t* page, size_t length) {
    std::copy_n(page, length, target);
    std::fill(target + length, target + RIDE_BLOCK_SIZE, uint8_t{0});
}

}  // namespace

FitFileEncoder::FitFileEncoder(uint16_t blockCount, FB::BrowserHostPtr* host)
    : m_blockCount(blockCount), m_host(host) {}

FitFileEncoder::~FitFileEncoder() = default;

bool FitFileEncoder::writeFitFile(const CommitGate&) { return false; }

uint32_t FitFileEncoder::getStartTime() { return fitTimeOf(rideBytes(RIDE_START_TIME_OFFSET), &bcdToInt); }

uint32_t FitFileEncoder::getRecordTime(const uint8_t* record) {
    return fitTimeOf(record + TIME_RECORD_FIELDS, &bcdToInt);
}

std::string FitFileEncoder::getFileName() { return fileNameOf(rideBytes(RIDE_START_TIME_OFFSET), &bcdToInt); }

bool FitFileEncoder::addData(const uint8_t* page, int16_t index, size_t length) {
    if (!page || index < 0 || static_cast<size_t>(index) >= m_pageRoom) return false;
    // Pages come from the device: running out of memory must fail the download, not the browser.
    try {
        storePage(static_cast<size_t>(index), page, std::min(length, RIDE_BLOCK_SIZE));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_blocksReceived = static_cast<int16_t>(index + 1);
    log(FB::variant_list_of("BASE: addData ")(index)(static_cast<int>(RIDE_BLOCK_SIZE)));
    return true;
}

void FitFileEncoder::storePage(size_t index, const uint8_t* page, size_t length) {
    const size_t leading = m_rideData.size() / RIDE_BLOCK_SIZE;
    if (index < leading) return copyPage(m_rideData.data() + index * RIDE_BLOCK_SIZE, page, length);
    if (index > leading) {
        std::vector<uint8_t> apart(RIDE_BLOCK_SIZE);
        copyPage(apart.data(), page, length);
        m_pagesApart[index] = std::move(apart);
        return;
    }
    // The missing page came: it and the pages apart that follow it join the image in one step.
    size_t joining = 1;
    while (m_pagesApart.count(index + joining)) ++joining;
    const size_t size = m_rideData.size() + joining * RIDE_BLOCK_SIZE;
    // Doubling keeps a ride that arrives page by page from being copied page by page; the room
    // bounds it.
    if (size > m_rideData.capacity())
        m_rideData.reserve(std::min(std::max(size, 2 * m_rideData.capacity()), m_pageRoom * RIDE_BLOCK_SIZE));
    m_rideData.resize(size);
    copyPage(m_rideData.data() + index * RIDE_BLOCK_SIZE, page, length);
    for (size_t next = index + 1; next < index + joining; ++next) {
        const auto apart = m_pagesApart.find(next);
        std::copy_n(apart->second.data(), RIDE_BLOCK_SIZE, m_rideData.data() + next * RIDE_BLOCK_SIZE);
        m_pagesApart.erase(apart);
    }
}

const uint8_t* FitFileEncoder::rideBytes(size_t offset) const {
    if (offset < m_rideData.size()) return m_rideData.data() + offset;
    const auto apart = m_pagesApart.find(offset / RIDE_BLOCK_SIZE);
    const uint8_t* page = apart != m_pagesApart.end() ? apart->second.data() : NO_PAGE;
    return page + offset % RIDE_BLOCK_SIZE;
}

size_t FitFileEncoder::getPageBytesHeld() const {
    return m_rideData.capacity() + m_pagesApart.size() * RIDE_BLOCK_SIZE;
}

void FitFileEncoder::setHeader(const uint8_t* header, size_t length) {
    m_header.reset(new uint8_t[SYSTEM_INFO_HEADER_SIZE]());
    if (header) std::copy_n(header, std::min<size_t>(length, SYSTEM_INFO_HEADER_SIZE), m_header.get());
}

bool FitFileEncoder::hasAllPages() const { return m_rideData.size() >= (size_t{m_blockCount} + 1) * RIDE_BLOCK_SIZE; }

std::vector<std::pair<size_t, size_t>> FitFileEncoder::getMissingPages(size_t count) const {
    std::vector<std::pair<size_t, size_t>> missing;
    size_t next = m_rideData.size() / RIDE_BLOCK_SIZE;  // the first page not yet seen to have arrived
    for (const auto& apart : m_pagesApart) {
        if (apart.first >= count) break;
        if (apart.first > next) missing.emplace_back(next, apart.first - 1);
        next = apart.first + 1;
    }
    if (next < count) missing.emplace_back(next, count - 1);
    return missing;
}

std::string FitFileEncoder::getBase64Data() const { return toBase64(m_fitData.data(), m_fitSize); }

uint32_t FitFileEncoder::getFitEpoch() const {
    std::tm epoch{};
    epoch.tm_mday = 31;
    epoch.tm_mon = 11;
    epoch.tm_year = 89;
    epoch.tm_isdst = 0;
    return static_cast<uint32_t>(win32::crtMakeTime(epoch));
}

int32_t FitFileEncoder::bcdToInt(uint8_t value) { return bcdToDecimal(value); }

uint64_t FitFileEncoder::readLittleEndian(uint16_t width, const uint8_t* bytes) {
    return readRecordField(width, bytes);
}

int64_t FitFileEncoder::readLittleEndianSigned(uint16_t width, const uint8_t* bytes) {
    return readRecordFieldSigned(width, bytes);
}

fit::LapMesg FitFileEncoder::getMarkerLapMessage(const uint8_t* marker, uint32_t t) {
    log(FB::variant_list_of("interval ridetime = ")(readLittleEndian(4, marker + MARKER_RIDE_TIME)));
    return getLapMessage(marker[MARKER_INTERVAL_NUMBER], t);
}

uint64_t FitFileEncoder::readRideField(uint16_t width, size_t offset) const {
    if (offset + width > m_pageRoom * RIDE_BLOCK_SIZE) return 0;
    // Byte by byte: past the leading pages a field may lie across two pages.
    uint8_t field[sizeof(uint64_t)] = {};
    const size_t count = std::min<size_t>(width, sizeof field);
    for (size_t i = 0; i < count; ++i) field[i] = *rideBytes(offset + i);
    return readLittleEndian(static_cast<uint16_t>(count), field);
}

void FitFileEncoder::log(FB::VariantList parts) {
    if (!m_host) return;
    logToPageConsole(*m_host, parts);
}

uint32_t FitFileEncoder::fitTimeOf(const uint8_t* fields, DateByteDecoder decode) {
    std::tm local{};
    local.tm_sec = decode(fields[SECOND]);
    local.tm_min = decode(fields[MINUTE]);
    local.tm_hour = decode(fields[HOUR]);
    local.tm_mday = decode(fields[DAY]);
    local.tm_mon = decode(fields[MONTH]) - 1;
    local.tm_isdst = 0;
    // A two-digit year belongs to this century unless that would put it in the future.
    const int32_t twoDigitYear = decode(fields[YEAR]);
    local.tm_year = win32::crtCurrentYear() - twoDigitYear >= 2000 ? twoDigitYear + 100 : twoDigitYear;
    // Both instants are local standard time, so the difference is the head unit's wall-clock time
    // counted from the FIT epoch, with no shift for the zone or for daylight saving.
    const int64_t seconds = win32::crtMakeTime(local);
    return static_cast<uint32_t>(static_cast<uint64_t>(seconds) - getFitEpoch());
}

std::string FitFileEncoder::fileNameOf(const uint8_t* fields, DateByteDecoder decode) {
    auto text = [&](DateField field) { return std::to_string(decode(fields[field])); };
    return text(DAY) + "-" + text(MONTH) + "-" + text(YEAR) + "_" + text(HOUR) + "-" + text(MINUTE) + "-" +
           text(SECOND);
}

fit::LapMesg FitFileEncoder::startLapMessage(uint32_t t) {
    fit::LapMesg lap;
    lap.SetTimestamp(t);
    lap.SetStartTime(t);
    return lap;
}

void FitFileEncoder::setLapTotals(fit::LapMesg& lap, float totalTime, float rideTime, uint32_t distance,
                                  uint32_t work) {
    // A stored 0xFFFFFFFF reads as 2^32 in a float: the device had no elapsed time for the interval.
    if (totalTime != 4294967296.0f) lap.SetTotalElapsedTime(totalTime);
    lap.SetTotalTimerTime(rideTime);
    lap.SetTotalDistance(static_cast<float>(distance));
    lap.SetTotalWork(work);
}

void FitFileEncoder::writeSettingsMessages(fit::Encode&) {}

void FitFileEncoder::setSessionStartPosition(fit::SessionMesg&) {}
