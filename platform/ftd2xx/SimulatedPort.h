#pragma once

// The port of one opening of a SimulatedDevice. Every call goes through the device, which
// applies scripted failures and logs it; a port whose session has ended refuses every call.

#include "platform/ftd2xx/CallRecord.h"
#include "platform/ftd2xx/Port.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace ftd2xx {

class ReceiveQueue;
class SimulatedDevice;

class SimulatedPort : public Port {
public:
    SimulatedPort(std::shared_ptr<SimulatedDevice> device, uint64_t session, std::shared_ptr<ReceiveQueue> queue);
    ~SimulatedPort() override;

    const std::string& deviceKey() const override;
    FT_STATUS setBaudRate(uint32_t baudRate) override;
    FT_STATUS setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) override;
    FT_STATUS setUsbParameters(uint32_t inTransferSize, uint32_t outTransferSize) override;
    FT_STATUS setTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) override;
    FT_STATUS purge(uint32_t mask) override;
    FT_STATUS setEventNotification(uint32_t mask, std::shared_ptr<win32::Event> event) override;
    FT_STATUS getQueueStatus(uint32_t& rxBytes) override;
    FT_STATUS read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) override;
    FT_STATUS write(const uint8_t* bytes, uint32_t count, uint32_t& bytesWritten) override;
    FT_STATUS stopInTask() override;
    FT_STATUS restartInTask() override;
    FT_STATUS resetDevice() override;
    FT_STATUS resetPort() override;
    FT_STATUS cyclePort() override;
    // A scripted failure of the close is answered, but the port closes all the same: a handle
    // the caller believes gone must not keep the device busy.
    FT_STATUS close() override;

private:
    // A call whose only effect is to be logged (and to reach the responder when asked).
    FT_STATUS simple(Call call, std::vector<uint32_t> arguments, bool control);

    const std::shared_ptr<SimulatedDevice> m_device;
    const uint64_t m_session;
    const std::shared_ptr<ReceiveQueue> m_queue;
    std::atomic<uint32_t> m_readTimeoutMs{0};
};

}  // namespace ftd2xx
