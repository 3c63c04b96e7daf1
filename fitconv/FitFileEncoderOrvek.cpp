/*
 * Turns a first-generation ride image into FIT messages for the shared writer, whose writeMessages
 * calls these overrides. Dates are plain binary, so each date reader passes plainByte to the
 * base's fitTimeOf or fileNameOf. readIntervals must run before any lap is asked for: it fills
 * m_intervals, whose written flags getLapMessage sets and isIntervalWritten reads, so each
 * interval gives at most one lap. Totals come from the fixed block at 0x40, and the interval
 * entries and slots read are only those lying in the pages received.
 */
#include "fitconv/FitFileEncoderOrvek.h"

#include "fitconv/RideImageOrvek.h"
#include "fitconv/SlotRecords.h"

#include <cmath>

namespace {

// Identity decoder for date bytes, which this model stores as plain binary numbers.
int32_t plainByte(uint8_t value) { return value; }

}  // namespace

FitFileEncoderOrvek::FitFileEncoderOrvek(uint16_t blockCount, FB::BrowserHostPtr* host)
    : FitFileEncoder(blockCount, host) {
    // Room for one page more than the ride has; the line names the room, in pages of 4096 bytes.
    setPageRoom(size_t{blockCount} + 2);
    log(FB::variant_list_of("ORVEK 1: allocation was ")(blockCount + 2)(" x ")(static_cast<int>(RIDE_BLOCK_SIZE)));
}

FitFileEncoderOrvek::~FitFileEncoderOrvek() = default;

bool FitFileEncoderOrvek::writeFitFile(const CommitGate& commit) { return writeActivityFile(commit); }

uint32_t FitFileEncoderOrvek::getStartTime() { return fitTimeOf(rideBytes(RIDE_START_TIME_OFFSET), &plainByte); }

uint32_t FitFileEncoderOrvek::getRecordTime(const uint8_t* record) {
    // writeMessages sets its running time to this value, and the samples after it count up from
    // there by one each.
    return fitTimeOf(record + TIME_RECORD_FIELDS, &plainByte);
}

std::string FitFileEncoderOrvek::getFileName() { return fileNameOf(rideBytes(RIDE_START_TIME_OFFSET), &plainByte); }

void FitFileEncoderOrvek::readIntervals() {
    log(FB::variant_list_of("total ride time")(getTotalTime()));
    log(FB::variant_list_of("ride time")(getRideTime()));
    // Only one byte is read, so N is 0 to 255 and the table is asked for N + 1 entries.
    const auto count = static_cast<uint8_t>(readRideField(1, ORVEK_INTERVAL_COUNT_OFFSET));
    log(FB::variant_list_of("intervalCount = ")(count));
    m_intervalCount = count;

    // Entry k = i + 1 for i = 0 to N; entry 0 is where the ride totals lie.
    m_intervals.clear();
    // countReadable keeps only entries lying in the pages received. With N = 2, entries 1 to 3
    // start at 0x94, 0xE8 and 0x140, the last 4 bytes further on for the gap after each group of
    // three.
    const uint64_t readable = countReadable(uint64_t{count} + 1, ORVEK_INTERVAL_RECORD_SIZE,
                                            [](uint64_t i) { return orvekIntervalOffset(i + 1); });
    for (uint64_t i = 0; i < readable; ++i) {
        const uint8_t* entry = rideBytes(orvekIntervalOffset(i + 1));
        INTERVAL_TYPE_ORVEK interval{};
        interval.totalTime = static_cast<float>(readLittleEndian(4, entry + ORVEK_INTERVAL_TOTAL_TIME));
        interval.rideTime = static_cast<float>(readLittleEndian(4, entry + ORVEK_INTERVAL_RIDE_TIME));
        interval.work = static_cast<uint32_t>(readLittleEndian(4, entry + ORVEK_INTERVAL_WORK));
        // Millimetres become whole metres by integer division before any float is involved:
        // 1234567 mm gives 1234.
        interval.distance = static_cast<uint32_t>(readLittleEndian(4, entry + ORVEK_INTERVAL_DISTANCE) / 1000);
        interval.written = false;
        log(FB::variant_list_of("interval totaltime = ")(interval.totalTime));
        log(FB::variant_list_of("interval distance = ")(interval.distance));
        m_intervals.push_back(interval);
    }
}

bool FitFileEncoderOrvek::isIntervalWritten(const uint8_t* marker) {
    const uint8_t n = marker[MARKER_INTERVAL_NUMBER];
    log(FB::variant_list_of("checking interval number")(n));
    log(FB::variant_list_of("with interval ridetime")(readLittleEndian(4, marker + MARKER_RIDE_TIME)));
    // A number the list does not hold gets no lap.
    return n < m_intervals.size() ? m_intervals[n].written : true;
}

fit::LapMesg FitFileEncoderOrvek::getLapMessage(uint8_t n, uint32_t t) {
    fit::LapMesg lap = startLapMessage(t);
    // An n the list does not hold gets a lap with only the fields startLapMessage set.
    if (n >= m_intervals.size()) return lap;
    INTERVAL_TYPE_ORVEK& interval = m_intervals[n];
    // Marking it written makes isIntervalWritten skip later markers with this number; list index 0
    // is entry 1, whose lap writeMessages writes before the slots.
    interval.written = true;
    setLapTotals(lap, interval.totalTime, interval.rideTime, interval.distance, interval.work);
    return lap;
}

fit::RecordMesg FitFileEncoderOrvek::getRecordMessage(const uint8_t* sample, uint32_t t) {
    fit::RecordMesg record;
    record.SetTimestamp(t);
    const float distance = static_cast<float>(readLittleEndian(4, sample + ORVEK_SAMPLE_DISTANCE));
    // Millimetres to metres, rounded down: 12345 mm gives 12.
    record.SetDistance(std::floor(distance / 1000.0f));
    const float speed = static_cast<float>(readLittleEndian(2, sample + ORVEK_SAMPLE_SPEED)) / 10.0f;
    // Tenths of a km/h to m/s: 255 is 25.5 km/h, or about 7.08 m/s.
    record.SetSpeed(static_cast<float>(speed / 3.6));
    record.SetAltitude(static_cast<float>(readLittleEndian(2, sample + ORVEK_SAMPLE_ALTITUDE)));
    record.SetHeartRate(sample[ORVEK_SAMPLE_HEART_RATE]);
    record.SetCadence(sample[ORVEK_SAMPLE_CADENCE]);
    record.SetPower(static_cast<uint16_t>(readLittleEndian(2, sample + ORVEK_SAMPLE_POWER)));
    // The field read gives 0 to 65535; the sign of the two's-complement value comes from here.
    const auto tenths = static_cast<int16_t>(readLittleEndian(2, sample + ORVEK_SAMPLE_TEMPERATURE));
    // Integer division cuts toward zero: 0xFFE7 is -25 tenths and gives -2.
    record.SetTemperature(tenths / 10);
    return record;
}

float FitFileEncoderOrvek::getTotalTime() { return static_cast<float>(readRideField(4, ORVEK_TOTAL_TIME_OFFSET)); }

float FitFileEncoderOrvek::getRideTime() { return static_cast<float>(readRideField(4, ORVEK_RIDE_TIME_OFFSET)); }

float FitFileEncoderOrvek::getTotalDistance() {
    return static_cast<float>(readRideField(4, ORVEK_DISTANCE_OFFSET) / 1000);
}

uint32_t FitFileEncoderOrvek::getTotalWork() { return static_cast<uint32_t>(readRideField(4, ORVEK_WORK_OFFSET)); }

uint64_t FitFileEncoderOrvek::getSlotCount() const {
    const uint64_t stated = readRideField(4, ORVEK_SAMPLE_COUNT_OFFSET);
    // countReadable clips the stated sample count S to the slots lying in the pages received.
    return countReadable(stated, ORVEK_SAMPLE_RECORD_SIZE, &orvekSampleOffset);
}

const uint8_t* FitFileEncoderOrvek::getSlot(uint64_t index) const {
    // Slot 12 starts a new 256-byte group: 0x2200 + 240 + 16 gives 0x2300, twelve slots of 20
    // bytes filling 240 bytes and a 16-byte gap the rest.
    return rideBytes(static_cast<size_t>(orvekSampleOffset(index)));
}

FitFileEncoder::SlotKind FitFileEncoderOrvek::getSlotKind(const uint8_t* slot) const {
    // Kind 3 in the low two bits maps to NONE, which writeMessages skips without changing the
    // running time.
    switch (slot[0] & 0x03) {
    case ORVEK_SLOT_DATA_SAMPLE: return SlotKind::DATA_SAMPLE;
    case ORVEK_SLOT_TIME_RECORD: return SlotKind::TIME_RECORD;
    case ORVEK_SLOT_INTERVAL_MARKER: return SlotKind::INTERVAL_MARKER;
    default: return SlotKind::NONE;
    }
}

uint16_t FitFileEncoderOrvek::getSerialNumberOffset() const { return SYSTEM_INFO_ORVEK_SERIAL_NUMBER_OFFSET; }
