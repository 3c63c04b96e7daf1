/*
 * Builds ride images in memory: RideImage owns one zeroed buffer of pages 0 to blockCount and
 * writes little-endian fields into it. OrvekImage and GpsImage place totals, interval entries and
 * typed slots at their layouts' offsets. feed then hands the pages to an encoder in order.
 */
#include "tests/fitconv/support/RideImage.h"

namespace testsupport {

// The buffer holds blockCount + 1 whole pages of zeros.
RideImage::RideImage(uint16_t blockCount)
    : m_blockCount(blockCount), m_bytes((size_t{blockCount} + 1) * RIDE_BLOCK_SIZE, 0) {}

void RideImage::put(size_t offset, uint64_t value, size_t width) {
    // at() throws for an offset past the buffer, so a misplaced field stops the test instead of
    // writing beyond it.
    for (size_t i = 0; i < width; ++i) m_bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

void RideImage::putDate(size_t offset, const DateBytes& date) {
    // Byte order in the image is second first and year last.
    const uint8_t fields[] = {date.second, date.minute, date.hour, date.day, date.month, date.year};
    for (size_t i = 0; i < 6; ++i) put(offset + i, fields[i], 1);
}

void RideImage::fill(size_t offset, size_t count, uint8_t value) {
    for (size_t i = 0; i < count; ++i) m_bytes.at(offset + i) = value;
}

bool RideImage::feed(FitFileEncoder& encoder) const {
    for (size_t p = 0; p <= m_blockCount; ++p)
        if (!encoder.addData(page(p), static_cast<int16_t>(p))) return false;
    return true;
}

void OrvekImage::setTotals(uint32_t totalTime, uint32_t rideTime, uint32_t distance, uint32_t work, uint32_t samples) {
    // These five fields start at 0x40, the place intervalOffset(0) would give, so interval entries
    // are numbered from 1.
    put(0x40, totalTime, 4);
    put(0x44, rideTime, 4);
    put(0x48, distance, 4);
    put(0x4C, work, 4);
    put(0x50, samples, 4);
}

void OrvekImage::setInterval(size_t k, uint32_t totalTime, uint32_t rideTime, uint32_t distance, uint32_t work) {
    const size_t entry = intervalOffset(k);
    put(entry, totalTime, 4);
    put(entry + 4, rideTime, 4);
    put(entry + 8, distance, 4);
    put(entry + 12, work, 4);
}

void OrvekImage::setSample(size_t slot, const OrvekSample& sample) {
    const size_t at = slotOffset(slot);
    // An Orvek slot is 20 bytes: kind at byte 0, cadence at byte 2 and heart rate at byte 3. Bytes
    // 1, 8 and 9 are left as they were.
    put(at, 0, 1);  // kind 0: data sample
    put(at + 2, sample.cadence, 1);
    put(at + 3, sample.heartRate, 1);
    put(at + 4, sample.speed, 2);
    put(at + 6, sample.power, 2);
    put(at + 10, sample.altitude, 2);
    put(at + 12, sample.temperature, 2);
    put(at + 16, sample.distance, 4);
}

void OrvekImage::setTimeRecord(size_t slot, const DateBytes& date) {
    // Kind 1 is followed by the six date bytes at 1 to 6.
    put(slotOffset(slot), 1, 1);
    putDate(slotOffset(slot) + 1, date);
}

void OrvekImage::setMarker(size_t slot, uint8_t interval, uint32_t rideTime) {
    // Kind 2 holds the interval number at byte 1 and the ride time at bytes 4 to 7.
    put(slotOffset(slot), 2, 1);
    put(slotOffset(slot) + 1, interval, 1);
    put(slotOffset(slot) + 4, rideTime, 4);
}

GpsImage::GpsImage(uint16_t blockCount) : RideImage(blockCount) {
    // An empty GPS slot is marked by 0xFF in byte 0, for blockCount x 128 slots.
    for (size_t i = 0; i < size_t{blockCount} * 128; ++i) setSlotByte(i, 0xFF);
}

void GpsImage::setTotals(uint32_t totalTime, uint32_t rideTime, uint64_t distance, uint32_t work) {
    put(0x48, work, 4);
    put(0x7C, totalTime, 4);
    put(0x80, rideTime, 4);
    put(0x94, distance, 8);
}

void GpsImage::setInterval(size_t i, uint32_t totalTime, uint32_t rideTime, uint32_t work, int32_t latitude,
                           int32_t longitude, uint64_t distance) {
    const size_t entry = intervalOffset(i);
    put(entry, totalTime, 4);
    put(entry + 4, rideTime, 4);
    put(entry + 8, work, 4);
    // Negative coordinates are stored in two's complement through the unsigned cast.
    put(entry + 12, static_cast<uint32_t>(latitude), 4);
    put(entry + 16, static_cast<uint32_t>(longitude), 4);
    put(entry + 20, distance, 8);
}

void GpsImage::setSample(size_t slot, const GpsSample& sample) {
    const size_t at = slotOffset(slot);
    put(at, 0, 1);  // kind 0: data sample
    put(at + 1, sample.cadence, 1);
    put(at + 2, sample.smoothness, 1);
    put(at + 4, sample.heartRate, 1);
    put(at + 6, sample.power, 2);
    put(at + 10, sample.speed, 2);
    put(at + 12, sample.altitude, 2);
    put(at + 14, sample.temperature, 2);
    put(at + 16, static_cast<uint32_t>(sample.latitude), 4);
    put(at + 20, static_cast<uint32_t>(sample.longitude), 4);
    put(at + 24, sample.distance, 8);
}

void GpsImage::setTimeRecord(size_t slot, const DateBytes& bcdDate) {
    put(slotOffset(slot), 1, 1);
    putDate(slotOffset(slot) + 1, bcdDate);
}

void GpsImage::setMarker(size_t slot, uint8_t interval, uint32_t rideTime) {
    // The GPS marker uses kind 3, where the Orvek layout uses 2.
    put(slotOffset(slot), 3, 1);
    put(slotOffset(slot) + 1, interval, 1);
    put(slotOffset(slot) + 4, rideTime, 4);
}

std::vector<uint8_t> systemInfoHeader(size_t serialOffset, uint32_t serial, uint8_t utcOffsetByte) {
    // The header is 92 zero bytes. The serial goes little endian at serialOffset, and the
    // UTC-offset byte at 26.
    std::vector<uint8_t> header(92, 0);
    for (size_t i = 0; i < 4; ++i) header[serialOffset + i] = static_cast<uint8_t>(serial >> (8 * i));
    header[26] = utcOffsetByte;
    return header;
}

}  // namespace testsupport
