#pragma once

// An open FTDI device on the USB bus. A receive thread moves the bytes the chip sends into the
// port's queue (signalling the registered event, as the driver does) and watches the modem and
// line status; every libftdi call on the context is made under one lock, since a libftdi
// context is not safe to share between threads.

#include "platform/ftd2xx/FtdiContext.h"
#include "platform/ftd2xx/Port.h"
#include "platform/ftd2xx/ReceiveQueue.h"

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace ftd2xx {

class FtdiPort : public Port {
public:
    FtdiPort(std::string key, FtdiContext context);
    ~FtdiPort() override;
    FtdiPort(const FtdiPort&) = delete;
    FtdiPort& operator=(const FtdiPort&) = delete;

    const std::string& deviceKey() const override { return m_key; }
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
    FT_STATUS close() override;

private:
    void receive();
    // Runs `call` on the open context under the lock; FT_INVALID_HANDLE once closed, else
    // `failure` when libftdi reports an error (a negative result).
    template <typename F>
    FT_STATUS onContext(FT_STATUS failure, F call);

    const std::string m_key;
    // Guards every libftdi call on the port's context, which is not safe to share between threads;
    // taken under the link's lock and by the receive thread, the receive queue's lock under it.
    std::mutex m_contextMutex;
    FtdiContext m_context;
    ReceiveQueue m_queue;
    std::atomic<uint32_t> m_readTimeoutMs{0};
    std::atomic<bool> m_open{true};
    std::thread m_receiver;  // last: it uses every member above
};

}  // namespace ftd2xx
