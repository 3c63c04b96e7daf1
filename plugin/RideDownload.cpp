// The ride download: from readRideDetail(ride, pages) to onReadFinished with the Base64 text of
// the ride's FIT file, or onError. Every step after the first runs on the reader thread, inside
// the handler of the answer it works on.
//
// Page answer, after the frame check: the frame header, then a payload of the page number (2 bytes,
// little endian, 0xFFFF marks the final page) and the page; the header answer's payload is the
// ride header.
#include "plugin/KestovanOrvekPluginAPI.h"

#include "device/CommandFrame.h"
#include "device/FrameFormat.h"
#include "device/SystemInfo.h"
#include "fitconv/FitFileEncoder.h"
#include "fitconv/FitFileEncoderOrvek.h"
#include "fitconv/FitFileEncoderOrvekGps.h"

#include <functional>
#include <new>
#include <string>

namespace {
const uint32_t PAGE_NUMBER_OFFSET = FRAME_PAYLOAD_OFFSET;
const uint16_t PAGE_NUMBER_WIDTH = 2;
const uint32_t PAGE_DATA_OFFSET = PAGE_NUMBER_OFFSET + PAGE_NUMBER_WIDTH;
const uint32_t HEADER_OFFSET = FRAME_PAYLOAD_OFFSET;
// The console line of a download that ends for its pages begins so, and then says why.
const char* const RIDE_INCOMPLETE = "Ride incomplete, no FIT file written: ";
// Ranges of missing pages the line names; a device that skips page after page gets no longer line.
const size_t MISSING_RANGES_NAMED = 4;

std::string pageRange(size_t first, size_t last) {
    return first == last ? std::to_string(first) : std::to_string(first) + " to " + std::to_string(last);
}

// Why a download whose final page has come is not complete: the pages it expected, those of them
// that never came, and where the final page landed when that was before the page count.
std::string incompleteReason(const FitFileEncoder& encoder) {
    const size_t count = size_t{encoder.getBlockCount()} + 1;
    std::string reason = "pages " + pageRange(0, count - 1) + " expected";
    const std::vector<std::pair<size_t, size_t>> missing = encoder.getMissingPages(count);
    if (!missing.empty()) {
        const bool one = missing.size() == 1 && missing[0].first == missing[0].second;
        reason += one ? ", page " : ", pages ";
        for (size_t i = 0; i < missing.size() && i < MISSING_RANGES_NAMED; ++i)
            reason += (i ? ", " : "") + pageRange(missing[i].first, missing[i].second);
        if (missing.size() > MISSING_RANGES_NAMED) reason += " and more";
        reason += " missing";
    }
    const int32_t finalPage = encoder.getBlocksReceived() - 1;
    if (finalPage + 1 < static_cast<int32_t>(count))
        reason += ", the final page came as page " + std::to_string(finalPage);
    return reason;
}
}  // namespace

uint32_t KestovanOrvekPluginAPI::readRideDetail(uint16_t ride, uint16_t pages) {
    if (m_busy) return RESULT_BUSY;
    KestovanOrvekPluginPtr plugin = getPlugin();
    RequestClaim claim(*this, *plugin);
    m_ride = ride;
    m_pageCount = pages;
    m_nextPage = 0;
    if (failWithoutModel(*plugin)) return FT_OK;
    boost::shared_ptr<FitFileEncoder> encoder;
    try {
        if (plugin->deviceModel() == DEVICE_ORVEK_1)
            encoder.reset(new FitFileEncoderOrvek(pages, &m_host));
        else
            encoder.reset(new FitFileEncoderOrvekGps(pages, &m_host));
    } catch (const std::bad_alloc&) {
        encoder.reset();
    }
    if (!encoder) {
        raiseError(ERROR_READ_FAILED);
        return FT_OK;
    }
    plugin->link().underLock([&](const LinkLock&) { m_encoder = encoder; });
    sendPageRequest(claim, buildRideDetailRequest(ride, 0), &KestovanOrvekPlugin::handleRideDetailPage);
    return FT_OK;
}

CommandFrame KestovanOrvekPluginAPI::restartRideLocked(const LinkLock&) {
    m_nextPage = 0;
    return buildRideDetailRequest(m_ride, 0);
}

void KestovanOrvekPluginAPI::failRide(const RequestTicket& ticket) { raiseError(ticket, ERROR_READ_FAILED); }

void KestovanOrvekPluginAPI::proccessRideDetail(const RequestTicket& ticket, const uint8_t* frame, uint32_t length) {
    log(FB::variant_list_of("proccessRideDetail"));
    boost::shared_ptr<FitFileEncoder> encoder = stepEncoder(ticket);
    if (!encoder) return failRide(ticket);
    // A page answer too short to hold its page is damaged beyond a resend's help.
    if (length < PAGE_DATA_OFFSET + RIDE_BLOCK_SIZE) return failRide(ticket);
    const uint16_t page = static_cast<uint16_t>(readLittleEndian(PAGE_NUMBER_WIDTH, frame + PAGE_NUMBER_OFFSET));
    if (page != LAST_PAGE_NUMBER) {
        if (!storeRidePage(*encoder, frame + PAGE_DATA_OFFSET, page)) return failRide(ticket);
        // The counter belongs to the newest download: a cancelled one leaves it alone.
        if (!getPlugin()->link().commitIfCurrent(
                ticket, [&](const LinkLock&) { m_nextPage = static_cast<uint16_t>(page + 1); }))
            return;
        log(FB::variant_list_of("read fine on page")(page));
        requestNextRidePage(ticket, page);
    } else {
        if (!storeRidePage(*encoder, frame + PAGE_DATA_OFFSET, m_nextPage.load())) return failRide(ticket);
        log(FB::variant_list_of("read finished on page")(page));
        endRideTransfer(ticket);
    }
}

bool KestovanOrvekPluginAPI::storeRidePage(FitFileEncoder& encoder, const uint8_t* page, uint16_t index) {
    if (encoder.addData(page, static_cast<int16_t>(index))) return true;
    if (index >= encoder.getPageRoom())
        log(FB::variant_list_of(RIDE_INCOMPLETE)("page " + std::to_string(index) + " lies past the room, pages " +
                                                 pageRange(0, encoder.getPageRoom() - 1)));
    return false;
}

void KestovanOrvekPluginAPI::requestNextRidePage(const RequestTicket& ticket, uint16_t page) {
    KestovanOrvekPluginPtr plugin = getPlugin();
    // Resends ask the head unit to resume at the next page rather than repeat the acknowledgement.
    CommandFrame resume = buildRideDetailRequest(m_ride, m_nextPage);
    plugin->setAltRequest(ticket, &resume.length, resume.bytes);
    CommandFrame ack = buildRideDetailAck(page);
    FT_HANDLE handle = m_ftHandle;
    FB::VariantMap progress;
    progress["text"] = "reading from device";
    progress["progress"] = static_cast<int32_t>(m_pageCount) - static_cast<int32_t>(page);
    // Reported once the acknowledgement is written, while the download runs: the next page's step,
    // which may already have begun, does not make this report stale; the ride's final report does.
    plugin->sendRequest(ticket, &handle, &ack.length, ack.bytes, &KestovanOrvekPlugin::handleRideDetailPage,
                        [&](const LinkLock& lock) { reportProgressLocked(lock, progress); });
}

void KestovanOrvekPluginAPI::endRideTransfer(const RequestTicket& ticket) {
    KestovanOrvekPluginPtr plugin = getPlugin();
    CommandFrame end = buildRideDetailEndAck();
    plugin->link().writeDirect(ticket, m_ftHandle, end.bytes, end.length);
    requestRideHeader(ticket);
}

void KestovanOrvekPluginAPI::requestRideHeader(const RequestTicket& ticket) {
    KestovanOrvekPluginPtr plugin = getPlugin();
    CommandFrame frame = buildSystemInfoRequest();
    FT_HANDLE handle = m_ftHandle;
    plugin->sendRequest(ticket, &handle, &frame.length, frame.bytes, &KestovanOrvekPlugin::handleRideDetailHeader);
}

void KestovanOrvekPluginAPI::processRideHeader(const RequestTicket& ticket, const uint8_t* frame, uint32_t length) {
    boost::shared_ptr<FitFileEncoder> encoder = stepEncoder(ticket);
    if (!encoder || length < HEADER_OFFSET + SYSTEM_INFO_HEADER_SIZE) return failRide(ticket);
    encoder->setHeader(frame + HEADER_OFFSET);
    completeRideDetail(ticket);
}

void KestovanOrvekPluginAPI::completeRideDetail(const RequestTicket& ticket) {
    boost::shared_ptr<FitFileEncoder> encoder = stepEncoder(ticket);
    if (!encoder) return failRide(ticket);
    // Complete when the final page landed at or past the page count and no page is missing: a
    // ride with a hole would be converted from bytes the head unit never sent.
    const bool complete =
        static_cast<int32_t>(encoder->getBlockCount()) + 1 <= static_cast<int32_t>(encoder->getBlocksReceived()) &&
        encoder->hasAllPages();
    if (!complete) {
        log(FB::variant_list_of(RIDE_INCOMPLETE)(incompleteReason(*encoder)));
        return failRide(ticket);
    }
    // The file takes its name in the same hold of the link's lock that commits the final report.
    // A cancel, a close or a shutdown comes before it, and the cancelled ride's file never takes
    // its name, or after it, and drops only the event.
    KestovanOrvekPluginPtr plugin = getPlugin();
    const CommitGate commit = [&](const std::function<bool()>& takeName) {
        FB::VariantMap payload;
        payload["result"] = encoder->getBase64Data();
        return plugin->link().commitIfCurrent(ticket, [&](const LinkLock& lock) {
            if (!takeName()) return;  // the write fails, and the download with it
            finishLocked(lock, m_linkSerial, [this, payload] { fireOnReadFinished("onReadFinished", payload); });
        });
    };
    // False also when the download was cancelled first: failRide then finds nothing to end.
    if (!encoder->writeFitFile(commit)) return failRide(ticket);
}
