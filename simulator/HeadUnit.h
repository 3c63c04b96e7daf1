// A simulated head unit behind a simulated FTDI port: it reads the requests the host writes and
// answers them as a unit of its model does, at the pace of the serial line, misbehaving as its
// fault plan says.
//
// Answers carry the command byte and attribute of their request. A request with a wrong sum, an
// unknown command or a payload too short for its command is not answered; nor are the requests of
// a ride transfer that RideTransfer.h leaves unanswered. See InformationRecords.h for the
// information answers; a page answer's payload is the page number (2 bytes, little endian) and the
// 4096 page bytes.
#pragma once

#include "simulator/FaultPlan.h"
#include "simulator/HeadUnitModel.h"
#include "simulator/LinePace.h"
#include "simulator/RequestReader.h"
#include "simulator/RideDescription.h"
#include "simulator/RideTransfer.h"
#include "simulator/UnitRideImage.h"
#include "simulator/UnitSettings.h"

#include "platform/ftd2xx/SimulatedResponder.h"

#include <cstdint>
#include <mutex>
#include <vector>

namespace simulator {

class HeadUnit : public ftd2xx::SimulatedResponder {
public:
    // Lays the rides out as the model's ride images; throws std::invalid_argument for a ride the
    // model cannot store, or for more rides than a 16-bit ride number counts.
    HeadUnit(HeadUnitModel model, UnitSettings settings, const std::vector<RideDescription>& rides,
             FaultPlan faults = FaultPlan(), LinePace pace = serialLinePace());

    HeadUnitModel model() const { return m_model; }
    const UnitSettings& settings() const { return m_settings; }
    // The rides as the unit serves them, in the order of its ride list.
    const std::vector<RideImage>& rides() const { return m_rides; }
    // Well-formed requests received so far: the count the fault plan goes by.
    uint32_t requestCount() const;

    void onWrite(ftd2xx::SimulatedDevice& device, const std::vector<uint8_t>& bytes) override;
    void onControl(ftd2xx::SimulatedDevice& device, ftd2xx::Call call) override;

private:
    // Under m_mutex: answers one request, or leaves it unanswered.
    void handle(ftd2xx::SimulatedDevice& device, const Request& request);
    // Under m_mutex: the payload of a page answer, or none when the fault plan loses it.
    bool pagePayload(const PageToSend& page, std::vector<uint8_t>& payload);
    void send(ftd2xx::SimulatedDevice& device, const Request& request, const std::vector<uint8_t>& payload,
              bool rideList, bool damaged);

    const HeadUnitModel m_model;
    const UnitSettings m_settings;
    const std::vector<RideImage> m_rides;
    const FaultPlan m_faults;
    const LinePace m_pace;

    // Guards the request reader, the transfer and the counts, held while answers are scheduled so
    // that they leave in order; taken under the link's lock, a device's and the scheduler's under it.
    mutable std::mutex m_mutex;
    RequestReader m_reader;
    RideTransfer m_transfer;
    std::vector<PageDrop> m_dropsLeft;
    uint32_t m_requestCount = 0;
    double m_lineFreeAtMs = 0.0;
};

}  // namespace simulator
