// FitFileEncoderOrvekGps: the ride encoder of the GPS head unit (RIDE_IMAGE_ORVEK_GPS). Its dates
// are packed BCD, read by the base; it adds the device settings, start positions, and the no-value
// marks of its samples, whose fields are left out of a record when they hold them.
#pragma once

#include "fitconv/FitFileEncoder.h"
#include "fitconv/IntervalTypeOrvekGps.h"

#include "platform/fit/DeviceSettingsMesg.h"

#include <vector>

class FitFileEncoderOrvekGps : public FitFileEncoder {
public:
    FitFileEncoderOrvekGps(uint16_t blockCount, FB::BrowserHostPtr* host);
    ~FitFileEncoderOrvekGps() override;

    using FitFileEncoder::writeFitFile;
    bool writeFitFile(const CommitGate& commit) override;

    // Decodes the entries 0 to N that lie in the pages received into a fresh interval list.
    void readIntervals() override;
    bool isIntervalWritten(const uint8_t* marker) override;
    // Marks interval n written; n must be below the list's size.
    fit::LapMesg getLapMessage(uint8_t n, uint32_t t) override;
    fit::RecordMesg getRecordMessage(const uint8_t* sample, uint32_t t) override;
    float getTotalTime() override;
    float getRideTime() override;
    float getTotalDistance() override;
    uint32_t getTotalWork() override;
    fit::DeviceSettingsMesg getDeviceSettingsMessage();

    const std::vector<INTERVAL_TYPE_ORVEK_GPS>& getIntervals() const { return m_intervals; }

protected:
    uint64_t getSlotCount() const override;
    const uint8_t* getSlot(uint64_t index) const override;
    SlotKind getSlotKind(const uint8_t* slot) const override;
    size_t getIntervalListSize() const override { return m_intervals.size(); }
    uint16_t getSerialNumberOffset() const override;
    void writeSettingsMessages(fit::Encode& encode) override;
    void setSessionStartPosition(fit::SessionMesg& session) override;

private:
    std::vector<INTERVAL_TYPE_ORVEK_GPS> m_intervals;
};
