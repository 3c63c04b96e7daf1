#include "simulator/HeadUnit.h"

#include "simulator/AnswerFrame.h"
#include "simulator/InformationRecords.h"
#include "simulator/Transmission.h"
#include "simulator/UnitProtocol.h"
#include "simulator/UnitRideImageOrvek.h"
#include "simulator/UnitRideImageOrvekGps.h"

#include "platform/ftd2xx/SimulatedDevice.h"
#include "platform/win32/Clock.h"

#include <stdexcept>

namespace simulator {
namespace {

constexpr size_t RIDE_DETAIL_PAYLOAD = 6;
constexpr size_t RIDE_ACK_PAYLOAD = 2;

std::vector<RideImage> layOut(HeadUnitModel model, const std::vector<RideDescription>& rides) {
    if (rides.size() > 0xFFFF) throw std::invalid_argument("more rides than a ride number counts");
    std::vector<RideImage> images;
    images.reserve(rides.size());
    for (const RideDescription& ride : rides)
        images.push_back(model == HeadUnitModel::Orvek1 ? buildRideImageOrvek(ride) : buildRideImageOrvekGps(ride));
    return images;
}

std::vector<uint16_t> pageCounts(const std::vector<RideImage>& rides) {
    std::vector<uint16_t> counts;
    for (const RideImage& ride : rides) counts.push_back(ride.pageCount);
    return counts;
}

uint16_t word(const std::vector<uint8_t>& payload, size_t offset) {
    return static_cast<uint16_t>(payload[offset] | payload[offset + 1] << 8);
}

}  // namespace

HeadUnit::HeadUnit(HeadUnitModel model, UnitSettings settings, const std::vector<RideDescription>& rides,
                   FaultPlan faults, LinePace pace)
    : m_model(model),
      m_settings(std::move(settings)),
      m_rides(layOut(model, rides)),
      m_faults(std::move(faults)),
      m_pace(pace),
      m_transfer(pageCounts(m_rides)),
      m_dropsLeft(m_faults.droppedPages) {}

uint32_t HeadUnit::requestCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requestCount;
}

void HeadUnit::onWrite(ftd2xx::SimulatedDevice& device, const std::vector<uint8_t>& bytes) {
    // The lock is held while answers are scheduled, so that answers to requests written from two
    // threads reach the line in the order the unit took them.
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Request& request : m_reader.feed(bytes, win32::clockNowMs())) handle(device, request);
}

void HeadUnit::onControl(ftd2xx::SimulatedDevice&, ftd2xx::Call call) {
    // A new opening meets a unit that is not in the middle of anything; purges and resets of the
    // USB side do not reach the unit behind the chip.
    if (call != ftd2xx::Call::Open && call != ftd2xx::Call::Close) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reader.reset();
    m_transfer.stop();
    m_lineFreeAtMs = 0.0;
}

void HeadUnit::handle(ftd2xx::SimulatedDevice& device, const Request& request) {
    const uint32_t number = ++m_requestCount;
    if (coversRequest(m_faults.silent, number)) return;
    const bool damaged = coversRequest(m_faults.damaged, number);

    const RequestCommand command = static_cast<RequestCommand>(request.command);
    switch (command) {
    case RequestCommand::Version: send(device, request, versionPayload(m_model, m_settings), false, damaged); break;
    case RequestCommand::FreeSpace: send(device, request, freeSpacePayload(m_settings, m_rides), false, damaged); break;
    case RequestCommand::SystemInfo:
        send(device, request, systemInfoPayload(m_model, m_settings), false, damaged);
        break;
    case RequestCommand::UserInfo: send(device, request, userInfoPayload(m_settings), false, damaged); break;
    case RequestCommand::Sensors: send(device, request, sensorPayload(m_model, m_settings), false, damaged); break;
    case RequestCommand::RideList: send(device, request, rideListPayload(m_rides), true, damaged); break;
    case RequestCommand::RidePages:
    case RequestCommand::PageAck: {
        const bool detail = command == RequestCommand::RidePages;
        if (request.payload.size() < (detail ? RIDE_DETAIL_PAYLOAD : RIDE_ACK_PAYLOAD)) break;
        const std::optional<PageToSend> page =
            detail ? m_transfer.request(word(request.payload, 0), word(request.payload, 4))
                   : m_transfer.acknowledge(word(request.payload, 0));
        std::vector<uint8_t> payload;
        if (page && pagePayload(*page, payload)) send(device, request, payload, false, damaged);
        break;
    }
    default: break;
    }
}

bool HeadUnit::pagePayload(const PageToSend& page, std::vector<uint8_t>& payload) {
    for (PageDrop& drop : m_dropsLeft) {
        if (drop.page == page.index && drop.times > 0) {
            --drop.times;
            return false;
        }
    }
    const std::vector<uint8_t>& image = m_rides[page.ride].bytes;
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(page.index * RIDE_PAGE_SIZE);
    payload.reserve(2 + RIDE_PAGE_SIZE);
    payload.push_back(static_cast<uint8_t>(page.number & 0xFF));
    payload.push_back(static_cast<uint8_t>(page.number >> 8));
    payload.insert(payload.end(), first, first + static_cast<std::ptrdiff_t>(RIDE_PAGE_SIZE));
    return true;
}

void HeadUnit::send(ftd2xx::SimulatedDevice& device, const Request& request, const std::vector<uint8_t>& payload,
                    bool rideList, bool damaged) {
    const std::vector<uint8_t> wire = damaged ? buildDamagedAnswerFrame(request.command, request.attribute, payload)
                                              : buildAnswerFrame(request.command, request.attribute, payload);
    const std::optional<Trickle> trickle = rideList ? m_faults.rideListTrickle : std::nullopt;
    const double before = win32::clockNowMs();
    const Transmission plan = planTransmission(wire.size(), m_pace, trickle, before, m_lineFreeAtMs);
    device.deliverAfter(plan.delayMs, wire, plan.pieces, plan.gapMs);
    // The device counts the delay from its own reading of the clock, a little after ours: the
    // line is certainly free once the plan's end has passed by as much as the clock moved during
    // the call. The next answer starts no sooner, so two answers never mix on the line.
    m_lineFreeAtMs = plan.endMs + (win32::clockNowMs() - before);
}

}  // namespace simulator
