// FitFileEncoderOrvek: the ride encoder of the first-generation head unit (RIDE_IMAGE_ORVEK). Its
// dates are plain binary bytes, so it reads the start time, the time records and the file name
// itself; every sample field is always written.
#pragma once

#include "fitconv/FitFileEncoder.h"
#include "fitconv/IntervalTypeOrvek.h"

#include <vector>

class FitFileEncoderOrvek : public FitFileEncoder {
public:
    FitFileEncoderOrvek(uint16_t blockCount, FB::BrowserHostPtr* host);
    ~FitFileEncoderOrvek() override;

    using FitFileEncoder::writeFitFile;
    bool writeFitFile(const CommitGate& commit) override;
    uint32_t getStartTime() override;
    uint32_t getRecordTime(const uint8_t* record) override;
    std::string getFileName() override;

    // Decodes the entries 1 to N + 1 that lie in the pages received into a fresh interval list.
    void readIntervals() override;
    bool isIntervalWritten(const uint8_t* marker) override;
    // Marks interval n written; n must be below the list's size.
    fit::LapMesg getLapMessage(uint8_t n, uint32_t t) override;
    fit::RecordMesg getRecordMessage(const uint8_t* sample, uint32_t t) override;
    float getTotalTime() override;
    float getRideTime() override;
    float getTotalDistance() override;
    uint32_t getTotalWork() override;

    const std::vector<INTERVAL_TYPE_ORVEK>& getIntervals() const { return m_intervals; }

protected:
    uint64_t getSlotCount() const override;
    const uint8_t* getSlot(uint64_t index) const override;
    SlotKind getSlotKind(const uint8_t* slot) const override;
    size_t getIntervalListSize() const override { return m_intervals.size(); }
    uint16_t getSerialNumberOffset() const override;

private:
    std::vector<INTERVAL_TYPE_ORVEK> m_intervals;
};
