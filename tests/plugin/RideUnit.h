// A head unit that serves one stored ride the way the download asks for it: a ride-detail request
// is answered with its start page, each acknowledgement with the page after it, the system
// information request with the header. Pages 0 to n - 1 of the ride go out with their numbers,
// page n as the final page (number 0xFFFF); nothing answers the acknowledgement of the final page.
// A test can replace the answer to any write (counted from 0) with silence or bytes of its own.
#pragma once

#include "device/CommandFrame.h"
#include "fitconv/FitFileEncoder.h"
#include "platform/ftd2xx/SimulatedDevice.h"
#include "platform/ftd2xx/SimulatedResponder.h"
#include "tests/device/AnswerFrames.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

// One ride page as the head unit answers it: the page number, then `data`.
inline std::vector<uint8_t> pageAnswer(uint16_t number, const uint8_t* data, size_t size = RIDE_BLOCK_SIZE) {
    std::vector<uint8_t> payload = {static_cast<uint8_t>(number & 0xFF), static_cast<uint8_t>(number >> 8)};
    payload.insert(payload.end(), data, data + size);
    return answerWire(answerContent(payload, CMD_GET_RIDE_DETAIL));
}

inline std::vector<uint8_t> headerAnswer(const std::vector<uint8_t>& payload) {
    return answerWire(answerContent(payload, CMD_GET_SYSTEM_INFO));
}

class RideUnit : public ftd2xx::SimulatedResponder {
public:
    // `pages` holds the ride's numbered pages and then its final page, RIDE_BLOCK_SIZE bytes each.
    RideUnit(std::vector<uint8_t> pages, std::vector<uint8_t> header)
        : m_pages(std::move(pages)), m_header(std::move(header)) {}

    // The answer to write number `write` (0: the first write after this unit took over).
    void replaceAnswer(size_t write, ftd2xx::SimulatedReply reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replaced[write] = std::move(reply);
    }

    size_t writes() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

    void onWrite(ftd2xx::SimulatedDevice& device, const std::vector<uint8_t>& bytes) override {
        ftd2xx::SimulatedReply reply;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const size_t write = m_writes++;
            auto replaced = m_replaced.find(write);
            if (replaced != m_replaced.end())
                reply = replaced->second;
            else
                reply = answerTo(unstuffed(bytes));
        }
        device.deliverReply(reply);
    }

private:
    // Header and payload of a request without its doubles; the sum byte is left off.
    static std::vector<uint8_t> unstuffed(const std::vector<uint8_t>& wire) {
        std::vector<uint8_t> content(wire.begin(), wire.begin() + std::min<size_t>(2, wire.size()));
        for (size_t i = 2; i + 1 < wire.size(); ++i) {
            content.push_back(wire[i]);
            if (wire[i] == FRAME_DLE && wire[i + 1] == FRAME_DLE) ++i;
        }
        return content;
    }

    static uint16_t word(const std::vector<uint8_t>& content, size_t offset) {
        return offset + 1 < content.size() ? static_cast<uint16_t>(content[offset] | content[offset + 1] << 8) : 0;
    }

    ftd2xx::SimulatedReply answerTo(const std::vector<uint8_t>& request) const {
        if (request.size() < FRAME_HEADER_SIZE) return ftd2xx::SimulatedReply::silence();
        switch (request[FRAME_COMMAND_OFFSET]) {
        case CMD_GET_RIDE_DETAIL:  // ride, a fixed word, start page
            return page(word(request, FRAME_PAYLOAD_OFFSET + 4));
        case CMD_RIDE_DETAIL_ACK: {
            const uint16_t acknowledged = word(request, FRAME_PAYLOAD_OFFSET);
            if (acknowledged == LAST_PAGE_NUMBER) return ftd2xx::SimulatedReply::silence();
            return page(static_cast<uint16_t>(acknowledged + 1));
        }
        case CMD_GET_SYSTEM_INFO: return ftd2xx::SimulatedReply::answer(headerAnswer(m_header));
        default: return ftd2xx::SimulatedReply::silence();
        }
    }

    ftd2xx::SimulatedReply page(uint16_t index) const {
        const size_t count = m_pages.size() / RIDE_BLOCK_SIZE;
        if (size_t{index} >= count) return ftd2xx::SimulatedReply::silence();
        const uint16_t number = size_t{index} + 1 == count ? LAST_PAGE_NUMBER : index;
        return ftd2xx::SimulatedReply::answer(pageAnswer(number, m_pages.data() + index * RIDE_BLOCK_SIZE));
    }

    const std::vector<uint8_t> m_pages;
    const std::vector<uint8_t> m_header;
    mutable std::mutex m_mutex;
    size_t m_writes = 0;
    std::map<size_t, ftd2xx::SimulatedReply> m_replaced;
};
