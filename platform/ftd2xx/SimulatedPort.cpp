/*
 * Serves one opening of a simulated device: each method passes its session, its arguments and a
 * small action to the device's perform. The actions work on the receive queue shared with the
 * device and add results (byte counts, data) to the call record. Writes, purges, resets and close
 * reach the responder only after they succeed. The read time-out set by setTimeouts is kept in an
 * atomic and applied by read.
 */
#include "platform/ftd2xx/SimulatedPort.h"

#include "platform/ftd2xx/ReceiveQueue.h"
#include "platform/ftd2xx/SimulatedDevice.h"

namespace ftd2xx {

SimulatedPort::SimulatedPort(std::shared_ptr<SimulatedDevice> device, uint64_t session,
                             std::shared_ptr<ReceiveQueue> queue)
    : m_device(std::move(device)), m_session(session), m_queue(std::move(queue)) {}

SimulatedPort::~SimulatedPort() {
    // A port dropped without FT_Close (the driver shutting down) still frees the device.
    m_device->endSession(m_session);
}

const std::string& SimulatedPort::deviceKey() const { return m_device->m_info.key; }

FT_STATUS SimulatedPort::simple(Call call, std::vector<uint32_t> arguments, bool control) {
    const FT_STATUS status =
        m_device->perform(m_session, call, std::move(arguments), [](CallRecord&) { return FT_OK; });
    // Only calls flagged as control reach the responder, and only when they succeed.
    if (control && status == FT_OK) m_device->tellResponder(call, {});
    return status;
}

FT_STATUS SimulatedPort::setBaudRate(uint32_t baudRate) { return simple(Call::SetBaudRate, {baudRate}, false); }

FT_STATUS SimulatedPort::setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    return simple(Call::SetDataCharacteristics, {wordLength, stopBits, parity}, false);
}

FT_STATUS SimulatedPort::setUsbParameters(uint32_t inTransferSize, uint32_t outTransferSize) {
    return simple(Call::SetUsbParameters, {inTransferSize, outTransferSize}, false);
}

FT_STATUS SimulatedPort::setTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
    // Only the read time-out is kept; the write time-out is logged and otherwise unused.
    return m_device->perform(m_session, Call::SetTimeouts, {readTimeoutMs, writeTimeoutMs}, [&](CallRecord&) {
        m_readTimeoutMs = readTimeoutMs;
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::purge(uint32_t mask) {
    const FT_STATUS status = m_device->perform(m_session, Call::Purge, {mask}, [&](CallRecord&) {
        // Only an RX purge empties the receive queue, but the responder is told of any successful
        // purge.
        if ((mask & FT_PURGE_RX) != 0) m_queue->purge();
        return FT_OK;
    });
    if (status == FT_OK) m_device->tellResponder(Call::Purge, {});
    return status;
}

FT_STATUS SimulatedPort::setEventNotification(uint32_t mask, std::shared_ptr<win32::Event> event) {
    return m_device->perform(m_session, Call::SetEventNotification, {mask}, [&](CallRecord&) {
        m_queue->setNotification(mask, std::move(event));
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::getQueueStatus(uint32_t& rxBytes) {
    // Zeroed first, so a refused or failed call reports 0 bytes.
    rxBytes = 0;
    return m_device->perform(m_session, Call::GetQueueStatus, {}, [&](CallRecord& record) {
        rxBytes = m_queue->size();
        record.arguments.push_back(rxBytes);
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
    bytesRead = 0;
    return m_device->perform(m_session, Call::Read, {count}, [&](CallRecord& record) {
        // Blocks for up to the read time-out outside the device lock; the count read and the bytes
        // are added to the record.
        bytesRead = m_queue->read(buffer, count, m_readTimeoutMs);
        record.arguments.push_back(bytesRead);
        record.bytes.assign(buffer, buffer + bytesRead);
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::write(const uint8_t* bytes, uint32_t count, uint32_t& bytesWritten) {
    bytesWritten = 0;
    std::vector<uint8_t> written;
    const FT_STATUS status = m_device->perform(m_session, Call::Write, {count}, [&](CallRecord& record) {
        // A write is always accepted whole, so bytesWritten equals count; the copy is kept for the
        // responder, which is told after the write is logged.
        written.assign(bytes, bytes + count);
        bytesWritten = count;
        record.arguments.push_back(count);
        record.bytes = written;
        return FT_OK;
    });
    if (status == FT_OK) m_device->tellResponder(Call::Write, written);
    return status;
}

FT_STATUS SimulatedPort::stopInTask() {
    return m_device->perform(m_session, Call::StopInTask, {}, [&](CallRecord&) {
        m_queue->stopInTask();
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::restartInTask() {
    return m_device->perform(m_session, Call::RestartInTask, {}, [&](CallRecord&) {
        m_queue->restartInTask();
        return FT_OK;
    });
}

FT_STATUS SimulatedPort::resetDevice() { return simple(Call::ResetDevice, {}, true); }

FT_STATUS SimulatedPort::resetPort() { return simple(Call::ResetPort, {}, true); }

FT_STATUS SimulatedPort::cyclePort() { return simple(Call::CyclePort, {}, true); }

FT_STATUS SimulatedPort::close() {
    const FT_STATUS status = m_device->perform(m_session, Call::Close, {}, [](CallRecord&) { return FT_OK; });
    // The session ends whatever perform returned, and the responder hears of it only if this call
    // ended it; a second close gets FT_INVALID_HANDLE and no notice.
    if (m_device->endSession(m_session)) m_device->tellResponder(Call::Close, {});
    return status;
}

}  // namespace ftd2xx
