// The writing road of both models: the file under a staging name beside its final one, its
// messages in order, the read-back of the finished file for the page, made from its staging file,
// and then the commit: the file is put on disk, and takes its final name if the caller's gate lets it.
//
// Messages: file_id, software, the model's settings, device_info, timer-start event, the lap of
// interval 0, then per sample slot a record or a marker's lap, then session-stop event, session and
// activity. Every message uses local number 0. device_info, the timer start and the first lap carry
// the ride start; each record the running time after its increment; the end messages carry the
// running time after the last slot + 1.
#include "fitconv/FitFileEncoder.h"

#include "fitconv/FirstErrorBuffer.h"
#include "fitconv/StagedFile.h"
#include "platform/firebreath/SystemPaths.h"
#include "platform/win32/CrtTime.h"
#include "platform/win32/PrivateFolders.h"

#include <boost/filesystem/path.hpp>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <istream>
#include <regex>
#include <string>
#include <system_error>

namespace {

// The names fileNameOf gives (six decoded bytes, each up to three digits) with the extension.
bool isRideFileName(const std::string& name) {
    static const std::regex RIDE_FILE_NAME([] {
        const std::string number = "(0|[1-9][0-9]{0,2})";
        return number + "-" + number + "-" + number + "_" + number + "-" + number + "-" + number + "\\.fit";
    }());
    return std::regex_match(name, RIDE_FILE_NAME);
}

}  // namespace

bool FitFileEncoder::writeActivityFile(const CommitGate& commit) {
    bool written = false;
    try {
        written = writeStagedFile(commit);
    } catch (const std::exception& error) {
        // The folder lookup and creation report by exceptions; a download must end in onError,
        // never in a reader thread ended by one.
        if (m_fstream.is_open()) m_fstream.close();
        m_fstream.clear();
        written = writeFailed(error.what());
    }
    if (!written) {
        m_fitData.clear();
        m_fitSize = 0;
    }
    return written;
}

bool FitFileEncoder::writeStagedFile(const CommitGate& commit) {
    if (!hasAllPages() || !m_header) {
        log(FB::variant_list_of("Ride incomplete, no FIT file written"));
        return false;
    }
    const boost::filesystem::path folder(FB::System::getLocalAppDataPath(OUTPUT_FOLDER_NAME));
    log(FB::variant_list_of("low integrity level path found at ")(folder.string()));
    win32::createPrivateFolders(folder);
    // What a browser killed while it wrote a ride left in the folder goes now.
    StagedFile::removeAbandoned(folder, &isRideFileName);
    const boost::filesystem::path file = folder / (getFileName() + ".fit");

    // The file of an earlier download of this ride stays as it is until the new one is whole.
    StagedFile staged(file);
    if (!staged.isCreated()) return openFailed(staged.createError().message());
    const std::optional<uint32_t> fitSize = encodeFile(staged.path());
    if (!fitSize) return false;
    // The page gets the bytes this download wrote, read back from its own staging file before it
    // takes the final name: once renamed, the name may already hold another download's file (two
    // units, or two pages, with rides that started in the same second).
    if (!readBack(staged.path(), *fitSize) || !commitFile(staged, commit)) return false;
    log(FB::variant_list_of("file written to ")(file.string()));
    return true;
}

std::optional<uint32_t> FitFileEncoder::encodeFile(const std::string& path) {
    errno = 0;
    m_fstream.open(path, std::ios::in | std::ios::out | std::ios::binary | std::ios::trunc);
    if (!m_fstream.is_open()) {
        openFailed(FirstErrorBuffer::reasonOf(errno));
        return std::nullopt;
    }
    // The writer learns only that a write failed, and the first failure may lie long before its
    // close: the buffer keeps its cause.
    FirstErrorBuffer noting(*m_fstream.rdbuf());
    std::iostream stream(&noting);
    fit::Encode encode;
    encode.Open(stream);
    writeMessages(encode);
    const bool encoded = encode.Close();
    errno = 0;
    m_fstream.close();
    if (m_fstream.fail()) noting.noteFailure(errno);
    m_fstream.clear();
    if (!encoded || noting.failed()) {
        writeFailed(noting.reason());
        return std::nullopt;
    }

    const uint64_t fitSize = uint64_t{encode.getDataSize()} + FIT_FILE_OVERHEAD;
    if (fitSize > UINT32_MAX) {
        writeFailed("the file is too large");
        return std::nullopt;
    }
    return static_cast<uint32_t>(fitSize);
}

void FitFileEncoder::writeMessages(fit::Encode& encode) {
    const uint32_t rideStart = getStartTime();
    uint32_t t = rideStart;
    readIntervals();

    encode.Write(getFileIdMessage());
    encode.Write(getSoftwareMessage());
    writeSettingsMessages(encode);
    encode.Write(getDeviceInfoMessage(rideStart));
    encode.Write(getTimerStartEventMessage(rideStart));
    if (getIntervalListSize() > 0) encode.Write(getLapMessage(0, t));

    const uint64_t slotCount = getSlotCount();
    for (uint64_t i = 0; i < slotCount; ++i) {
        const uint8_t* slot = getSlot(i);
        switch (getSlotKind(slot)) {
        case SlotKind::DATA_SAMPLE:
            ++t;
            encode.Write(getRecordMessage(slot, t));
            break;
        case SlotKind::TIME_RECORD: t = getRecordTime(slot); break;
        case SlotKind::INTERVAL_MARKER:
            if (!isIntervalWritten(slot)) encode.Write(getMarkerLapMessage(slot, t));
            break;
        case SlotKind::NONE: break;
        }
    }

    ++t;
    encode.Write(getSessionStopEventMessage(t));
    encode.Write(getSessionMessage(t));
    encode.Write(getActivityMessage(t));
}

bool FitFileEncoder::readBack(const std::string& path, uint32_t fitSize) {
    errno = 0;
    m_fstream.open(path, std::ios::in | std::ios::binary);
    if (!m_fstream.is_open()) return writeFailed(FirstErrorBuffer::reasonOf(errno));
    std::vector<uint8_t> fitData(fitSize);
    m_fstream.read(reinterpret_cast<char*>(fitData.data()), static_cast<std::streamsize>(fitData.size()));
    const bool whole = m_fstream.gcount() == static_cast<std::streamsize>(fitData.size());
    m_fstream.close();
    m_fstream.clear();
    if (!whole) return writeFailed("the file could not be read back whole");
    m_fitData = std::move(fitData);
    m_fitSize = fitSize;
    return true;
}

bool FitFileEncoder::commitFile(StagedFile& staged, const CommitGate& commit) {
    // The syncs come before the gate and after it: the gate may hold a lock around the rename
    // alone, which only the file system may still make wait.
    if (const std::error_code error = staged.sync()) return writeFailed(error.message());
    std::error_code renameError;
    const std::function<bool()> takeName = [&] {
        renameError = staged.takeName();
        return !renameError;
    };
    if (!commit)
        takeName();
    else if (!commit(takeName))
        return false;  // the caller no longer wants the file: no failure to tell
    if (renameError) return writeFailed(renameError.message());
    staged.syncName();
    return true;
}

bool FitFileEncoder::openFailed(const std::string& reason) {
    log(FB::variant_list_of("Error opening testing file: ")(reason));
    return false;
}

bool FitFileEncoder::writeFailed(const std::string& reason) {
    log(FB::variant_list_of("Error writing the FIT file: ")(reason));
    return false;
}

namespace {

// The fields both events set first, in their order.
fit::EventMesg eventMessage(uint32_t timestamp, uint8_t event, uint8_t eventType, uint8_t eventGroup) {
    fit::EventMesg mesg;
    mesg.SetTimestamp(timestamp);
    mesg.SetEvent(event);
    mesg.SetEventType(eventType);
    mesg.SetEventGroup(eventGroup);
    return mesg;
}

}  // namespace

uint32_t FitFileEncoder::getSerialNumber() const {
    if (!m_header) return 0;
    return static_cast<uint32_t>(
        readLittleEndian(SYSTEM_INFO_SERIAL_NUMBER_WIDTH, headerBytes(getSerialNumberOffset())));
}

fit::FileIdMesg FitFileEncoder::getFileIdMessage() {
    fit::FileIdMesg fileId;
    fileId.SetManufacturer(FIT_MANUFACTURER_ID);
    fileId.SetProduct(FIT_PRODUCT_ID);
    fileId.SetSerialNumber(getSerialNumber());
    fileId.SetType(fit::FILE_ACTIVITY);
    fileId.SetTimeCreated(static_cast<uint32_t>(static_cast<uint64_t>(win32::crtTime()) - getFitEpoch()));
    return fileId;
}

fit::SoftwareMesg FitFileEncoder::getSoftwareMessage() {
    fit::SoftwareMesg software;
    software.SetPartNumber(SOFTWARE_PART_NUMBER);
    return software;
}

fit::DeviceInfoMesg FitFileEncoder::getDeviceInfoMessage(uint32_t timestamp) {
    fit::DeviceInfoMesg deviceInfo;
    deviceInfo.SetTimestamp(timestamp);
    deviceInfo.SetDeviceIndex(fit::DEVICE_INDEX_CREATOR);
    deviceInfo.SetDeviceType(1);
    deviceInfo.SetManufacturer(FIT_MANUFACTURER_ID);
    deviceInfo.SetSerialNumber(getSerialNumber());
    return deviceInfo;
}

fit::EventMesg FitFileEncoder::getTimerStartEventMessage(uint32_t timestamp) {
    fit::EventMesg event = eventMessage(timestamp, fit::EVENT_TIMER, fit::EVENT_TYPE_START, 0);
    event.SetTimerTrigger(fit::TIMER_TRIGGER_AUTO);
    return event;
}

fit::EventMesg FitFileEncoder::getSessionStopEventMessage(uint32_t timestamp) {
    fit::EventMesg event = eventMessage(timestamp, fit::EVENT_SESSION, fit::EVENT_TYPE_STOP_DISABLE_ALL, 1);
    event.SetData(1);
    return event;
}

fit::SessionMesg FitFileEncoder::getSessionMessage(uint32_t timestamp) {
    fit::SessionMesg session;
    session.SetTimestamp(timestamp);
    session.SetStartTime(getStartTime());
    setSessionStartPosition(session);
    session.SetSport(fit::SPORT_CYCLING);
    session.SetTotalElapsedTime(getTotalTime());
    session.SetTotalTimerTime(getRideTime());
    session.SetTotalDistance(getTotalDistance());
    session.SetTotalWork(getTotalWork());
    return session;
}

fit::ActivityMesg FitFileEncoder::getActivityMessage(uint32_t timestamp) {
    fit::ActivityMesg activity;
    activity.SetNumSessions(1);
    activity.SetTimestamp(timestamp);
    activity.SetTotalTimerTime(getRideTime());
    activity.SetType(fit::ACTIVITY_MANUAL);
    activity.SetEvent(fit::EVENT_ACTIVITY);
    activity.SetEventType(fit::EVENT_TYPE_STOP);
    activity.SetLocalTimestamp(timestamp);
    return activity;
}
