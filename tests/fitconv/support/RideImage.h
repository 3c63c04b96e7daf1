// Ride images of both models built byte by byte for the tests, from the layouts the encoders read:
// the tests place each field at its offset here and compare what comes out of the FIT file with
// the values they placed.
#pragma once

#include "fitconv/FitFileEncoder.h"

#include <cstdint>
#include <vector>

namespace testsupport {

// second, minute, hour, day, month (1-12), two-digit year: as the image stores them (plain or BCD).
struct DateBytes {
    uint8_t second, minute, hour, day, month, year;
};

// Pages 0 to blockCount, zero unless set.
class RideImage {
public:
    explicit RideImage(uint16_t blockCount);

    uint16_t blockCount() const { return m_blockCount; }
    size_t size() const { return m_bytes.size(); }
    const uint8_t* page(size_t index) const { return m_bytes.data() + index * RIDE_BLOCK_SIZE; }
    const uint8_t* at(size_t offset) const { return m_bytes.data() + offset; }

    void put(size_t offset, uint64_t value, size_t width);  // little endian
    void putDate(size_t offset, const DateBytes& date);
    void fill(size_t offset, size_t count, uint8_t value);

    // Adds pages 0 to blockCount to the encoder in order; false when it refused one.
    bool feed(FitFileEncoder& encoder) const;

private:
    uint16_t m_blockCount;
    std::vector<uint8_t> m_bytes;
};

// First-generation layout (RIDE_IMAGE_ORVEK).
struct OrvekSample {
    uint8_t cadence;
    uint8_t heartRate;
    uint16_t speed;  // tenths of a km/h
    uint16_t power;
    uint16_t altitude;
    uint16_t temperature;  // tenths of a degree, two's complement
    uint32_t distance;     // mm
};

class OrvekImage : public RideImage {
public:
    using RideImage::RideImage;

    static size_t intervalOffset(size_t k) { return 0x40 + 84 * k + 4 * (k / 3); }
    static size_t slotOffset(size_t i) { return 0x2200 + 20 * i + 16 * (i / 12); }

    void setStart(const DateBytes& date) { putDate(0x02, date); }
    // total time, ride time (s), distance (mm), work, sample count
    void setTotals(uint32_t totalTime, uint32_t rideTime, uint32_t distance, uint32_t work, uint32_t samples);
    void setIntervalCount(uint8_t count) { put(0x0C, count, 1); }
    // entry k = 1 to N + 1
    void setInterval(size_t k, uint32_t totalTime, uint32_t rideTime, uint32_t distance, uint32_t work);
    void setSample(size_t slot, const OrvekSample& sample);
    void setTimeRecord(size_t slot, const DateBytes& date);
    void setMarker(size_t slot, uint8_t interval, uint32_t rideTime);
    void setSlotByte(size_t slot, uint8_t byte0) { put(slotOffset(slot), byte0, 1); }
};

// GPS layout (RIDE_IMAGE_ORVEK_GPS). Every sample slot starts empty (byte 0 = 0xFF).
struct GpsSample {
    uint8_t cadence;
    uint8_t smoothness;
    uint8_t heartRate;
    uint16_t power;
    uint16_t speed;  // tenths of a km/h
    uint16_t altitude;
    uint16_t temperature;  // tenths of a degree, two's complement
    int32_t latitude;      // degrees x 10^7
    int32_t longitude;
    uint64_t distance;  // mm
};

class GpsImage : public RideImage {
public:
    explicit GpsImage(uint16_t blockCount);

    static size_t intervalOffset(size_t i) { return 0xA0 + 32 * i; }
    static size_t slotOffset(size_t i) { return 0x1000 + 32 * i; }

    void setStart(const DateBytes& bcdDate) { putDate(0x02, bcdDate); }
    void setTotals(uint32_t totalTime, uint32_t rideTime, uint64_t distance, uint32_t work);
    void setIntervalCount(uint8_t count) { put(0x08, count, 1); }
    // entry i = 0 to N
    void setInterval(size_t i, uint32_t totalTime, uint32_t rideTime, uint32_t work, int32_t latitude,
                     int32_t longitude, uint64_t distance);
    void setSample(size_t slot, const GpsSample& sample);
    void setTimeRecord(size_t slot, const DateBytes& bcdDate);
    void setMarker(size_t slot, uint8_t interval, uint32_t rideTime);
    void setSlotByte(size_t slot, uint8_t byte0) { put(slotOffset(slot), byte0, 1); }
};

// A SYSTEM_INFO_HEADER with the serial number at its model's offset and the UTC-offset byte.
std::vector<uint8_t> systemInfoHeader(size_t serialOffset, uint32_t serial, uint8_t utcOffsetByte = 0);

}  // namespace testsupport
