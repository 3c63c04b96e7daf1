// FitFileEncoder: the base of the ride encoders, one per head-unit model.
//
// The scripting object makes one encoder per ride download, hands it each ride-detail page
// (addData) and then the system-information header (setHeader), has it write the FIT activity file
// (writeFitFile, which leaves the moment the file takes its name to the caller) and takes the file
// as Base64 (getBase64Data).
//
// The base holds the ride image (page i at i x RIDE_BLOCK_SIZE), the header copy, the reading of the
// ride's date bytes as FIT times and as the file name, the Base64 text, and the writing road that
// both models share. Each model supplies its layout: where its intervals, totals and sample slots
// lie and how a slot becomes a record or a lap.
//
// The page count sets only the room, the most pages the encoder takes. Memory is taken for the
// pages that arrive: the leading ones in a row, any past a missing page apart until it comes. So a
// page count far beyond the ride costs nothing.
//
// Everything a reader takes from the ride image stays inside the pages that arrived: counts stated
// by the image are cut to the slots and entries that lie wholly inside them.
#pragma once

#include "device/SystemInfo.h"
#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/variant.h"

#include "platform/fit/ActivityMesg.h"
#include "platform/fit/DeviceInfoMesg.h"
#include "platform/fit/Encode.h"
#include "platform/fit/EventMesg.h"
#include "platform/fit/FileIdMesg.h"
#include "platform/fit/LapMesg.h"
#include "platform/fit/RecordMesg.h"
#include "platform/fit/SessionMesg.h"
#include "platform/fit/SoftwareMesg.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

constexpr size_t RIDE_BLOCK_SIZE = 4096;
// Ride-image bytes 2 to 7: second, minute, hour, day, month (1 to 12), two-digit year.
constexpr size_t RIDE_START_TIME_OFFSET = 0x02;
// Header and CRC around the data of a FIT file.
constexpr uint32_t FIT_FILE_OVERHEAD = 16;
constexpr uint16_t FIT_MANUFACTURER_ID = 9;
constexpr uint16_t FIT_PRODUCT_ID = 1;
extern const char* const OUTPUT_FOLDER_NAME;
extern const wchar_t* const SOFTWARE_PART_NUMBER;

class StagedFile;

// Decides whether the written file takes its final name. Called once the file is whole, on disk
// and read back (getFitSize and getBase64Data give it already), with `takeName`, which renames the
// file and answers whether it took the name: one rename, with no sync, so the caller may run it
// under its own lock, together with what must happen in the same instant. The file system may
// still make the rename wait (its journal, a network folder), and the lock is held meanwhile. The
// gate answers whether it ran `takeName`; when it did not, the file goes unnamed.
typedef std::function<bool(const std::function<bool()>& takeName)> CommitGate;

class FitFileEncoder {
public:
    FitFileEncoder(uint16_t blockCount, FB::BrowserHostPtr* host);
    virtual ~FitFileEncoder();
    FitFileEncoder(const FitFileEncoder&) = delete;
    FitFileEncoder& operator=(const FitFileEncoder&) = delete;

    // Writes the FIT file into the output folder and keeps, for getBase64Data, the bytes this call
    // wrote (read back before the file takes its name, which another download may take next). The
    // file takes its name through `commit`; without one, as soon as it is whole. False, with
    // nothing to hand out and a console line saying why, when it cannot: pages or header missing,
    // no folder, no file, a writer that cannot finish the file (a full disk: the first failure's
    // cause), a short read-back or a failed rename. False and silent when the gate did not let the
    // file take its name: nothing of it is left. The base has no layout and writes nothing.
    virtual bool writeFitFile(const CommitGate& commit);
    bool writeFitFile() { return writeFitFile(CommitGate()); }
    // RIDE_START_TIME as a FIT time; the base reads the date bytes as packed BCD.
    virtual uint32_t getStartTime();
    // The FIT time of a TIME_RECORD slot (bytes 1 to 6 as RIDE_START_TIME).
    virtual uint32_t getRecordTime(const uint8_t* record);
    // The output file's name without its extension, e.g. "14-3-14_9-7-5".
    virtual std::string getFileName();

    // Stores one page at its index. An index outside the room, a missing page, or one that finds
    // no memory, is not stored and leaves the counters alone: the result says whether the page was
    // taken. A page shorter than RIDE_BLOCK_SIZE (`length`) is stored with zeros after it.
    bool addData(const uint8_t* page, int16_t index, size_t length = RIDE_BLOCK_SIZE);
    // Keeps a copy of the SYSTEM_INFO_HEADER; a shorter header (`length`) is kept with zeros after it.
    void setHeader(const uint8_t* header, size_t length = SYSTEM_INFO_HEADER_SIZE);
    // Index of the last page added + 1 (0 before the first).
    int16_t getBlocksReceived() const { return m_blocksReceived; }
    uint16_t getBlockCount() const { return m_blockCount; }
    // The room: addData takes the pages 0 to getPageRoom() - 1.
    size_t getPageRoom() const { return m_pageRoom; }
    // The bytes the encoder holds for ride pages: they grow with the pages that arrive, never
    // beyond the room.
    size_t getPageBytesHeld() const;
    // True when pages 0 to the page count have all arrived.
    bool hasAllPages() const;
    // The pages among 0 to `count` - 1 that have not arrived, as ranges of first and last page, in
    // order.
    std::vector<std::pair<size_t, size_t>> getMissingPages(size_t count) const;
    // Size of the FIT file that writeFitFile wrote and read back; 0 until then.
    uint32_t getFitSize() const { return m_fitSize; }
    std::string getBase64Data() const;
    // FIT_EPOCH: 1989-12-31 00:00:00 local standard time, as seconds since 1970 (low 32 bits).
    uint32_t getFitEpoch() const;

    static int32_t bcdToInt(uint8_t value);
    static uint64_t readLittleEndian(uint16_t width, const uint8_t* bytes);
    static int64_t readLittleEndianSigned(uint16_t width, const uint8_t* bytes);

    // The messages that do not come from the samples.
    fit::FileIdMesg getFileIdMessage();
    fit::SoftwareMesg getSoftwareMessage();
    fit::DeviceInfoMesg getDeviceInfoMessage(uint32_t timestamp);
    fit::EventMesg getTimerStartEventMessage(uint32_t timestamp);
    fit::EventMesg getSessionStopEventMessage(uint32_t timestamp);
    fit::SessionMesg getSessionMessage(uint32_t timestamp);
    fit::ActivityMesg getActivityMessage(uint32_t timestamp);
    // The lap of the interval that an INTERVAL_MARKER slot names.
    fit::LapMesg getMarkerLapMessage(const uint8_t* marker, uint32_t t);

protected:
    enum class SlotKind { DATA_SAMPLE, TIME_RECORD, INTERVAL_MARKER, NONE };

    // Sets the room to `pages` pages; it takes no memory.
    void setPageRoom(size_t pages) { m_pageRoom = pages; }
    // Bytes of the ride image that lie in pages which arrived, counted from page 0 up to the first
    // page missing.
    size_t getReadableSize() const { return m_rideData.size(); }
    // The ride image byte at `offset`, inside the room. Up to getReadableSize() the pages lie in a
    // row; past it the bytes are good to the end of the page, and a page that has not arrived
    // reads as zeros (page 0's fixed fields before it comes, too).
    const uint8_t* rideBytes(size_t offset) const;
    const uint8_t* headerBytes(size_t offset) const { return m_header.get() + offset; }
    // A little-endian field of the ride image at a fixed offset, read as rideBytes reads; 0 outside
    // the room.
    uint64_t readRideField(uint16_t width, size_t offset) const;
    // How many records of `recordSize` bytes at offsetOf(0), offsetOf(1), ... lie wholly in the
    // readable pages, never more than `stated`.
    template <typename OffsetOf>
    uint64_t countReadable(uint64_t stated, size_t recordSize, OffsetOf offsetOf) const {
        uint64_t count = 0;
        while (count < stated && offsetOf(count) + recordSize <= getReadableSize()) ++count;
        return count;
    }

    void log(FB::VariantList parts);

    // The writing road of both models, run by their writeFitFile.
    bool writeActivityFile(const CommitGate& commit);

    // Both models read their date bytes the same way, only the decoding of a byte differs.
    typedef int32_t (*DateByteDecoder)(uint8_t);
    uint32_t fitTimeOf(const uint8_t* fields, DateByteDecoder decode);
    std::string fileNameOf(const uint8_t* fields, DateByteDecoder decode);

    // Timestamp and start time, then the interval's totals: the lap fields in the order both models
    // set them; a model may add its start position between the two steps.
    static fit::LapMesg startLapMessage(uint32_t t);
    static void setLapTotals(fit::LapMesg& lap, float totalTime, float rideTime, uint32_t distance, uint32_t work);

    // What each model supplies to the road.
    virtual void readIntervals() = 0;
    virtual bool isIntervalWritten(const uint8_t* marker) = 0;
    virtual fit::LapMesg getLapMessage(uint8_t n, uint32_t t) = 0;
    virtual fit::RecordMesg getRecordMessage(const uint8_t* sample, uint32_t t) = 0;
    virtual uint64_t getSlotCount() const = 0;
    virtual const uint8_t* getSlot(uint64_t index) const = 0;
    virtual SlotKind getSlotKind(const uint8_t* slot) const = 0;
    virtual size_t getIntervalListSize() const = 0;
    virtual float getTotalTime() = 0;
    virtual float getRideTime() = 0;
    virtual float getTotalDistance() = 0;
    virtual uint32_t getTotalWork() = 0;
    virtual uint16_t getSerialNumberOffset() const = 0;
    // Messages of the model between software and device_info; none in the base.
    virtual void writeSettingsMessages(fit::Encode& encode);
    // Fields of the session between start_time and sport; none in the base.
    virtual void setSessionStartPosition(fit::SessionMesg& session);

    std::fstream m_fstream;
    std::vector<uint8_t> m_rideData;  // the pages from 0 on that all arrived, in a row
    std::unique_ptr<uint8_t[]> m_header;
    uint16_t m_blockCount;
    int16_t m_blocksReceived = 0;
    uint32_t m_fitSize = 0;
    int16_t m_intervalCount = 0;
    FB::BrowserHostPtr* m_host;

private:
    // The steps of the writing road; each that fails logs why (one console line) and answers false.
    // The file, named once whole and read back.
    bool writeStagedFile(const CommitGate& commit);
    // Writes the file at `path`; its FIT size, none when it could not be written whole.
    std::optional<uint32_t> encodeFile(const std::string& path);
    // The messages of the ride, in order.
    void writeMessages(fit::Encode& encode);
    // Reads the `fitSize` bytes of the file at `path` into what getBase64Data hands out.
    bool readBack(const std::string& path, uint32_t fitSize);
    // Puts the file on disk and lets `commit` give it its name.
    bool commitFile(StagedFile& staged, const CommitGate& commit);
    // Puts the page at `index` in the image, or apart when a page before it is missing; throws
    // std::bad_alloc, with nothing stored, when memory runs out.
    void storePage(size_t index, const uint8_t* page, size_t length);
    bool openFailed(const std::string& reason);
    bool writeFailed(const std::string& reason);
    uint32_t getSerialNumber() const;

    size_t m_pageRoom = 0;  // the most pages the encoder takes
    // Pages that arrived past a missing one, by index, each RIDE_BLOCK_SIZE bytes; they join
    // m_rideData when the pages before them have come.
    std::map<size_t, std::vector<uint8_t>> m_pagesApart;
    std::vector<uint8_t> m_fitData;  // the FIT file as read back
};
