/*
 * Implements a port over one libftdi context. The constructor starts a receive thread that takes
 * the context lock for one bus read and, now and then, a status poll, then pushes the result into
 * the receive queue outside the lock. Caller methods either run one libftdi call through onContext
 * under that same lock, or check the open flag and go straight to the queue. Because reads and
 * purges share the lock, a purge can drop bytes that were read but not yet queued. close clears
 * the flag, joins the thread, closes the queue and only then drops the context.
 */
#include "platform/ftd2xx/FtdiPort.h"

#include "platform/ftd2xx/FtdiPortSettings.h"
#include "platform/ftd2xx/ModemStatusWatch.h"

#include <libusb.h>

#include <chrono>
#include <vector>

namespace ftd2xx {
namespace {

// The modem status is polled at most once per interval, so most turns of the loop hold the lock
// for a single read.
constexpr auto STATUS_POLL_INTERVAL = std::chrono::milliseconds(50);
// After an empty read the thread pauses briefly so callers can take the context lock; after a
// failed read it waits longer before it tries again.
constexpr auto IDLE_PAUSE = std::chrono::milliseconds(1);
constexpr auto ERROR_PAUSE = std::chrono::milliseconds(20);

}  // namespace

FtdiPort::FtdiPort(std::string key, FtdiContext context)
    : m_key(std::move(key)), m_context(std::move(context)), m_receiver(&FtdiPort::receive, this) {}

FtdiPort::~FtdiPort() { close(); }

template <typename F>
FT_STATUS FtdiPort::onContext(FT_STATUS failure, F call) {
    std::lock_guard<std::mutex> lock(m_contextMutex);
    if (!m_context) return FT_INVALID_HANDLE;
    // Only a negative libftdi result counts as a failure; zero or a positive count gives FT_OK.
    return call(m_context.get()) < 0 ? failure : FT_OK;
}

void FtdiPort::receive() {
    std::vector<uint8_t> buffer(4096);
    ModemStatusWatch statusWatch;
    auto nextPoll = std::chrono::steady_clock::now();
    // Ends once close clears the flag; close joins this thread before the context goes away.
    while (m_open) {
        int got = 0;
        uint64_t readMark = 0;
        int polled = -1;
        uint16_t status = 0;
        {
            std::lock_guard<std::mutex> lock(m_contextMutex);
            if (!m_context) break;
            // A purge may come between this read and the push below; the mark lets it drop
            // these bytes too.
            readMark = m_queue.readMark();
            // Returns after the chip's latency timer when nothing came, so the lock is short.
            got = ftdi_read_data(m_context.get(), buffer.data(), static_cast<int>(buffer.size()));
            // nextPoll starts at the loop's first instant, so the first turn always polls; each
            // later poll comes 50 ms or more after the previous one.
            if (std::chrono::steady_clock::now() >= nextPoll) {
                unsigned short raw = 0;
                polled = ftdi_poll_modem_status(m_context.get(), &raw);
                status = raw;
                nextPoll = std::chrono::steady_clock::now() + STATUS_POLL_INTERVAL;
            }
        }
        if (got > 0) m_queue.push(buffer.data(), static_cast<size_t>(got), readMark);
        // Only a successful poll feeds the watch, which is local to this thread, so the first poll
        // only records the lines; each reported bit becomes its own status event with no data.
        if (polled == 0) {
            const uint32_t events = statusWatch.poll(status);
            for (const uint32_t event : {FT_EVENT_MODEM_STATUS, FT_EVENT_LINE_STATUS}) {
                if ((events & event) != 0) m_queue.signalStatus(event);
            }
        }
        // Example: got 0 sleeps 1 ms, got -1 sleeps 20 ms, and any bytes loop straight back to
        // read.
        if (got <= 0) std::this_thread::sleep_for(got < 0 ? ERROR_PAUSE : IDLE_PAUSE);
    }
}

FT_STATUS FtdiPort::setBaudRate(uint32_t baudRate) {
    return onContext(FT_INVALID_BAUD_RATE,
                     [&](ftdi_context* c) { return ftdi_set_baudrate(c, static_cast<int>(baudRate)); });
}

FT_STATUS FtdiPort::setDataCharacteristics(uint8_t wordLength, uint8_t stopBits, uint8_t parity) {
    const FtdiLineProperty line = ftdiLineProperty(wordLength, stopBits, parity);
    return onContext(FT_IO_ERROR,
                     [&](ftdi_context* c) { return ftdi_set_line_property(c, line.bits, line.stopBits, line.parity); });
}

FT_STATUS FtdiPort::setUsbParameters(uint32_t inTransferSize, uint32_t outTransferSize) {
    return onContext(FT_IO_ERROR, [&](ftdi_context* c) {
        const int in = ftdi_read_data_set_chunksize(c, inTransferSize);
        // The out chunk size is set only when the in one succeeded; the first failure is returned.
        return in < 0 ? in : ftdi_write_data_set_chunksize(c, outTransferSize);
    });
}

FT_STATUS FtdiPort::setTimeouts(uint32_t readTimeoutMs, uint32_t writeTimeoutMs) {
    return onContext(FT_IO_ERROR, [&](ftdi_context* c) {
        // Cannot fail while the context is open. The read timeout is kept for the queue's read,
        // and the write timeout goes into the context itself.
        m_readTimeoutMs = readTimeoutMs;
        c->usb_write_timeout = usbWriteTimeoutMs(writeTimeoutMs);
        return 0;
    });
}

FT_STATUS FtdiPort::purge(uint32_t mask) {
    return onContext(FT_IO_ERROR, [&](ftdi_context* c) {
        int result = 0;
        if ((mask & FT_PURGE_RX) != 0) {
            // The queue purge and the chip flush run under the lock the receive thread reads
            // under, so a read already in hand carries an outdated mark and its bytes are dropped.
            m_queue.purge();
            result = ftdi_tciflush(c);
        }
        // TX is flushed only when the RX step did not fail; a mask of 0 does nothing and returns
        // FT_OK.
        if (result >= 0 && (mask & FT_PURGE_TX) != 0) result = ftdi_tcoflush(c);
        return result;
    });
}

FT_STATUS FtdiPort::setEventNotification(uint32_t mask, std::shared_ptr<win32::Event> event) {
    // Queue-only calls check the open flag instead of taking the context lock, since the queue
    // guards itself.
    if (!m_open) return FT_INVALID_HANDLE;
    m_queue.setNotification(mask, std::move(event));
    return FT_OK;
}

FT_STATUS FtdiPort::getQueueStatus(uint32_t& rxBytes) {
    rxBytes = 0;
    if (!m_open) return FT_INVALID_HANDLE;
    rxBytes = m_queue.size();
    return FT_OK;
}

FT_STATUS FtdiPort::read(uint8_t* buffer, uint32_t count, uint32_t& bytesRead) {
    bytesRead = 0;
    if (!m_open) return FT_INVALID_HANDLE;
    bytesRead = m_queue.read(buffer, count, m_readTimeoutMs);
    return FT_OK;
}

FT_STATUS FtdiPort::write(const uint8_t* bytes, uint32_t count, uint32_t& bytesWritten) {
    bytesWritten = 0;
    // A count above the int range is refused before the lock is taken, leaving bytesWritten at 0.
    if (count > LIBFTDI_LARGEST_COUNT) return FT_INVALID_PARAMETER;
    return onContext(FT_IO_ERROR, [&](ftdi_context* c) {
        const int written = ftdi_write_data(c, bytes, static_cast<int>(count));
        // A short write still gives FT_OK with the smaller count; a negative result leaves 0 and
        // gives FT_IO_ERROR.
        if (written > 0) bytesWritten = static_cast<uint32_t>(written);
        return written;
    });
}

FT_STATUS FtdiPort::stopInTask() {
    if (!m_open) return FT_INVALID_HANDLE;
    m_queue.stopInTask();
    return FT_OK;
}

FT_STATUS FtdiPort::restartInTask() {
    if (!m_open) return FT_INVALID_HANDLE;
    m_queue.restartInTask();
    return FT_OK;
}

FT_STATUS FtdiPort::resetDevice() {
    return onContext(FT_IO_ERROR, [](ftdi_context* c) { return ftdi_usb_reset(c); });
}

FT_STATUS FtdiPort::resetPort() {
    return onContext(FT_IO_ERROR, [](ftdi_context* c) { return libusb_reset_device(c->usb_dev); });
}

FT_STATUS FtdiPort::cyclePort() {
    // The device leaves and rejoins the bus; the caller closes this handle and opens anew.
    return resetPort();
}

FT_STATUS FtdiPort::close() {
    // The exchange lets only one close go through; a second call, such as the destructor's after
    // an explicit close, returns FT_INVALID_HANDLE.
    if (!m_open.exchange(false)) return FT_INVALID_HANDLE;
    // Joined before the queue closes and the context goes, since the thread uses both.
    if (m_receiver.joinable()) m_receiver.join();
    m_queue.close();
    FtdiContext closing;
    {
        std::lock_guard<std::mutex> lock(m_contextMutex);
        // Moved out under the lock so no call can be using it. It is freed when `closing` leaves
        // scope after the lock is released, and later onContext calls see null.
        closing = std::move(m_context);
    }
    return FT_OK;
}

}  // namespace ftd2xx
