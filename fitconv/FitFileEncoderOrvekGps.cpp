/*
 * Turns a GPS head unit's ride image into FIT messages for the shared writer, whose writeMessages
 * calls these overrides; date decoding is left to the base. readIntervals must run first: it fills
 * m_intervals, whose written flags getLapMessage sets and isIntervalWritten reads so each interval
 * gives at most one lap, and whose first entry also gives the session its start position. Sample
 * fields holding the model's no-value marks are left unset in each record, and positions equal to
 * POSITION_NONE are never converted.
 */
#include "fitconv/FitFileEncoderOrvekGps.h"

#include "fitconv/Position.h"
#include "fitconv/RideImageOrvekGps.h"
#include "fitconv/SlotRecords.h"

namespace {

// An interval entry stores 0 where it has no start position.
int32_t startPosition(const uint8_t* field) {
    const auto value = static_cast<int32_t>(FitFileEncoder::readLittleEndianSigned(4, field));
    // Mapping 0 to POSITION_NONE lets getLapMessage and setSessionStartPosition test interval
    // positions against the same mark the samples use.
    return value == 0 ? POSITION_NONE : value;
}

}  // namespace

FitFileEncoderOrvekGps::FitFileEncoderOrvekGps(uint16_t blockCount, FB::BrowserHostPtr* host)
    : FitFileEncoder(blockCount, host) {
    // The line names the room, in pages of 4096 bytes.
    setPageRoom(size_t{blockCount} + 1);
    log(FB::variant_list_of("ORVEK GPS: allocation was ")(blockCount + 1)(" x ")(static_cast<int>(RIDE_BLOCK_SIZE)));
}

FitFileEncoderOrvekGps::~FitFileEncoderOrvekGps() = default;

bool FitFileEncoderOrvekGps::writeFitFile(const CommitGate& commit) { return writeActivityFile(commit); }

void FitFileEncoderOrvekGps::readIntervals() {
    // Only one byte is read, so N is 0 to 255, and entries 0 to N, N + 1 in all, are asked for.
    const auto count = static_cast<uint8_t>(readRideField(1, ORVEK_GPS_INTERVAL_COUNT_OFFSET));
    log(FB::variant_list_of("intervalCount = ")(count));
    m_intervalCount = count;

    m_intervals.clear();
    const uint64_t readable =
        countReadable(uint64_t{count} + 1, ORVEK_GPS_INTERVAL_RECORD_SIZE, &orvekGpsIntervalOffset);
    for (uint64_t i = 0; i < readable; ++i) {
        // Entry i is list index i here, so index 0, whose lap writeMessages writes before the
        // slots, is entry 0.
        const uint8_t* entry = rideBytes(orvekGpsIntervalOffset(i));
        INTERVAL_TYPE_ORVEK_GPS interval{};
        interval.totalTime = static_cast<float>(readLittleEndian(4, entry + ORVEK_GPS_INTERVAL_TOTAL_TIME));
        interval.rideTime = static_cast<float>(readLittleEndian(4, entry + ORVEK_GPS_INTERVAL_RIDE_TIME));
        interval.work = static_cast<uint32_t>(readLittleEndian(4, entry + ORVEK_GPS_INTERVAL_WORK));
        interval.startPositionLat = startPosition(entry + ORVEK_GPS_INTERVAL_LATITUDE);
        interval.startPositionLong = startPosition(entry + ORVEK_GPS_INTERVAL_LONGITUDE);
        // The cast keeps the low 32 bits of the 8-byte millimetre count, then integer division
        // gives whole metres: 1234567 mm gives 1234.
        const auto distance = static_cast<uint32_t>(readLittleEndian(8, entry + ORVEK_GPS_INTERVAL_DISTANCE));
        interval.distance = distance / 1000;
        interval.written = false;
        m_intervals.push_back(interval);
    }
}

bool FitFileEncoderOrvekGps::isIntervalWritten(const uint8_t* marker) {
    const uint8_t n = marker[MARKER_INTERVAL_NUMBER];
    // A number the list does not hold gets no lap.
    return n < m_intervals.size() ? m_intervals[n].written : true;
}

fit::LapMesg FitFileEncoderOrvekGps::getLapMessage(uint8_t n, uint32_t t) {
    fit::LapMesg lap = startLapMessage(t);
    // An n the list does not hold gets a lap with only the fields startLapMessage set.
    if (n >= m_intervals.size()) return lap;
    INTERVAL_TYPE_ORVEK_GPS& interval = m_intervals[n];
    // Marked as it is built, so a later marker with this number finds it written and writeMessages
    // adds no second lap.
    interval.written = true;
    if (interval.startPositionLat != POSITION_NONE)
        lap.SetStartPositionLat(positionToSemicircles(interval.startPositionLat));
    if (interval.startPositionLong != POSITION_NONE)
        lap.SetStartPositionLong(positionToSemicircles(interval.startPositionLong));
    setLapTotals(lap, interval.totalTime, interval.rideTime, interval.distance, interval.work);
    return lap;
}

fit::RecordMesg FitFileEncoderOrvekGps::getRecordMessage(const uint8_t* sample, uint32_t t) {
    fit::RecordMesg record;
    record.SetTimestamp(t);
    // Integer division to whole metres comes before the float conversion.
    record.SetDistance(static_cast<float>(readLittleEndian(8, sample + ORVEK_GPS_SAMPLE_DISTANCE) / 1000));

    const auto latitude = static_cast<int32_t>(readLittleEndianSigned(4, sample + ORVEK_GPS_SAMPLE_LATITUDE));
    // Degrees x 10^7 to semicircles: 450000000, which is 45 degrees, gives 536870912.
    if (latitude != POSITION_NONE) record.SetPositionLat(positionToSemicircles(latitude));
    const auto longitude = static_cast<int32_t>(readLittleEndianSigned(4, sample + ORVEK_GPS_SAMPLE_LONGITUDE));
    if (longitude != POSITION_NONE) record.SetPositionLong(positionToSemicircles(longitude));

    const uint64_t speed = readLittleEndian(2, sample + ORVEK_GPS_SAMPLE_SPEED);
    // Tenths of a km/h to m/s: 255 gives 25.5 km/h, about 7.08 m/s.
    if (speed != NO_WORD_VALUE) record.SetSpeed(static_cast<float>(static_cast<float>(speed) / 10.0f / 3.6));
    const uint64_t altitude = readLittleEndian(2, sample + ORVEK_GPS_SAMPLE_ALTITUDE);
    if (altitude != NO_SIGNED_WORD_VALUE) record.SetAltitude(static_cast<float>(altitude));
    if (sample[ORVEK_GPS_SAMPLE_HEART_RATE] != NO_BYTE_VALUE) record.SetHeartRate(sample[ORVEK_GPS_SAMPLE_HEART_RATE]);
    if (sample[ORVEK_GPS_SAMPLE_CADENCE] != NO_BYTE_VALUE) record.SetCadence(sample[ORVEK_GPS_SAMPLE_CADENCE]);
    const uint64_t power = readLittleEndian(2, sample + ORVEK_GPS_SAMPLE_POWER);
    if (power != NO_WORD_VALUE) record.SetPower(static_cast<uint16_t>(power));
    // The later division truncates toward zero: 0xFFE7 is -25 tenths and gives -2.
    const uint64_t temperature = readLittleEndian(2, sample + ORVEK_GPS_SAMPLE_TEMPERATURE);
    // The field read gives 0 to 65535; the sign of the two's-complement value comes from here.
    if (temperature != NO_SIGNED_WORD_VALUE) record.SetTemperature(static_cast<int16_t>(temperature) / 10);
    // The smoothness byte is written as it stands, only widened to a float.
    if (sample[ORVEK_GPS_SAMPLE_SMOOTHNESS] != NO_BYTE_VALUE)
        record.SetCombinedPedalSmoothness(static_cast<float>(sample[ORVEK_GPS_SAMPLE_SMOOTHNESS]));
    return record;
}

float FitFileEncoderOrvekGps::getTotalTime() {
    return static_cast<float>(readRideField(4, ORVEK_GPS_TOTAL_TIME_OFFSET));
}

float FitFileEncoderOrvekGps::getRideTime() { return static_cast<float>(readRideField(4, ORVEK_GPS_RIDE_TIME_OFFSET)); }

float FitFileEncoderOrvekGps::getTotalDistance() {
    return static_cast<float>(readRideField(8, ORVEK_GPS_DISTANCE_OFFSET) / 1000);
}

uint32_t FitFileEncoderOrvekGps::getTotalWork() {
    return static_cast<uint32_t>(readRideField(4, ORVEK_GPS_WORK_OFFSET));
}

fit::DeviceSettingsMesg FitFileEncoderOrvekGps::getDeviceSettingsMessage() {
    fit::DeviceSettingsMesg settings;
    // Bit 7 of the setting is kept apart from its value and not used.
    const uint32_t utcOffset = m_header ? (*headerBytes(SYSTEM_INFO_ORVEK_GPS_UTC_OFFSET_BYTE) & 0x7F) / 10 : 0;
    settings.SetUtcOffset(utcOffset);
    log(FB::variant_list_of("getDeviceSettingsMessage utcOffset:")(utcOffset));
    return settings;
}

uint64_t FitFileEncoderOrvekGps::getSlotCount() const {
    // No sample count is stored, so every slot of every block is a candidate, clipped to those in
    // the pages received; slots holding ORVEK_GPS_EMPTY_SLOT then come back as NONE.
    return countReadable(uint64_t{m_blockCount} * ORVEK_GPS_SAMPLES_PER_BLOCK, ORVEK_GPS_SAMPLE_RECORD_SIZE,
                         &orvekGpsSampleOffset);
}

const uint8_t* FitFileEncoderOrvekGps::getSlot(uint64_t index) const {
    return rideBytes(static_cast<size_t>(orvekGpsSampleOffset(index)));
}

FitFileEncoder::SlotKind FitFileEncoderOrvekGps::getSlotKind(const uint8_t* slot) const {
    // Tested before the low bits, so an empty slot never counts as the kind its low two bits would
    // give.
    if (slot[0] == ORVEK_GPS_EMPTY_SLOT) return SlotKind::NONE;
    switch (slot[0] & 0x03) {
    case ORVEK_GPS_SLOT_DATA_SAMPLE: return SlotKind::DATA_SAMPLE;
    case ORVEK_GPS_SLOT_TIME_RECORD: return SlotKind::TIME_RECORD;
    case ORVEK_GPS_SLOT_INTERVAL_MARKER: return SlotKind::INTERVAL_MARKER;
    default: return SlotKind::NONE;
    }
}

uint16_t FitFileEncoderOrvekGps::getSerialNumberOffset() const { return SYSTEM_INFO_ORVEK_GPS_SERIAL_NUMBER_OFFSET; }

// writeMessages calls this after the software message and before device_info, so the settings
// message comes third.
void FitFileEncoderOrvekGps::writeSettingsMessages(fit::Encode& encode) { encode.Write(getDeviceSettingsMessage()); }

void FitFileEncoderOrvekGps::setSessionStartPosition(fit::SessionMesg& session) {
    // The session's start position is that of interval entry 0; with no entries read, none is set.
    if (m_intervals.empty()) return;
    const INTERVAL_TYPE_ORVEK_GPS& first = m_intervals.front();
    if (first.startPositionLat != POSITION_NONE)
        session.SetStartPositionLat(positionToSemicircles(first.startPositionLat));
    if (first.startPositionLong != POSITION_NONE)
        session.SetStartPositionLong(positionToSemicircles(first.startPositionLong));
}
