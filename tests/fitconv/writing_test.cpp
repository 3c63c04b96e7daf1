#include "fitconv/Base64.h"
#include "fitconv/FitFileEncoderOrvek.h"
#include "fitconv/FitFileEncoderOrvekGps.h"
#include "platform/win32/CrtTime.h"

#include "tests/fitconv/support/Base64Text.h"
#include "tests/fitconv/support/EncoderFixture.h"
#include "tests/fitconv/support/FitTime.h"

#include <gtest/gtest.h>
#include <boost/filesystem/operations.hpp>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

using namespace testsupport;

constexpr uint32_t SERIAL = 0x01020304;
const std::string FILE_NAME = "14-3-14_9-7-5.fit";

// The largest file this process may write is lowered, as a full disk or a quota would stop a
// write, with the signal that would end the process ignored so that the write fails instead.
// Nothing in the test may print while it holds: the output may be a file too.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// No descriptor is left for a file this process opens.
class DescriptorsUsedUp {
public:
    DescriptorsUsedUp() {
        // UndefinedBehaviorSanitizer reads the object of a virtual call through a pipe the first
        // time it meets the object's type, and with no descriptor left reports a fault that is not
        // there. The writer asks an error code for its message when it fails: that is done once
        // here, while descriptors are free.
        std::generic_category().message(EMFILE);
        getrlimit(RLIMIT_NOFILE, &m_saved);
        // Every descriptor below the lowest free one is taken: a limit there leaves none.
        const int lowestFree = ::dup(0);
        ::close(lowestFree);
        rlimit lowered = m_saved;
        lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~DescriptorsUsedUp() { setrlimit(RLIMIT_NOFILE, &m_saved); }

private:
    rlimit m_saved{};
};

class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_saved(umask(mask)) {}
    ~ScopedUmask() { umask(m_saved); }

private:
    mode_t m_saved;
};

// A child process that lives until the test is over (or ends with it).
class LivingChild {
public:
    LivingChild() : m_pid(::fork()) {
        if (m_pid != 0) return;
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        for (;;) ::pause();
    }
    ~LivingChild() {
        if (m_pid <= 0) return;  // no child: and kill(-1) would reach every process
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    LivingChild(const LivingChild&) = delete;
    LivingChild& operator=(const LivingChild&) = delete;

    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid;
};

// The id of a process that has ended and been reaped.
pid_t goneProcessId() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    ::waitpid(pid, nullptr, 0);
    return pid;
}

mode_t modeOf(const boost::filesystem::path& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every name in the folder, hidden ones included, in order.
std::vector<std::string> folderEntries(const boost::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : boost::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FitWriting : public EncoderTest {
protected:
    static std::unique_ptr<FitFileEncoder> encoderOf(bool gps, uint16_t blockCount, FB::BrowserHostPtr* host) {
        if (gps) return std::make_unique<FitFileEncoderOrvekGps>(blockCount, host);
        return std::make_unique<FitFileEncoderOrvek>(blockCount, host);
    }

    // A GPS ride of one sample page, started on 14 March 2014 at 09:07:05.
    static GpsImage gpsRide() {
        GpsImage image(1);
        image.setStart({0x05, 0x07, 0x09, 0x14, 0x03, 0x14});
        return image;
    }
    static GpsSample sample(uint8_t heartRate) {
        return {80, 10, heartRate, 200, 300, 100, 200, 473769000, 85417000, 1000};
    }
};

TEST_F(FitWriting, AnEmptyRideHasTheFixedMessagesOnly) {
    const struct {
        const char* name;
        bool gps;
        std::vector<uint16_t> order;
    } cases[] = {
        {"first generation", false, {FILE_ID, SOFTWARE, DEVICE_INFO, EVENT, LAP, EVENT, SESSION, ACTIVITY}},
        {"GPS", true, {FILE_ID, SOFTWARE, DEVICE_SETTINGS, DEVICE_INFO, EVENT, LAP, EVENT, SESSION, ACTIVITY}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<RideImage> image;
        if (c.gps) {
            image = std::make_unique<GpsImage>(gpsRide());
        } else {
            auto orvek = std::make_unique<OrvekImage>(2);
            orvek->setStart({5, 7, 9, 14, 3, 14});
            image = std::move(orvek);
        }
        const std::unique_ptr<FitFileEncoder> encoder = encoderOf(c.gps, image->blockCount(), &m_host);
        EXPECT_EQ(encoder->getFitSize(), 0u);
        const WrittenRide ride = writeRide(*encoder, *image, systemInfoHeader(c.gps ? 20 : 0, SERIAL));

        EXPECT_EQ(ride.walked.order(), c.order);
        // The FIT size is the file on disk, and the page gets the file's bytes.
        EXPECT_EQ(ride.file, (outputFolder() / FILE_NAME).string());
        const std::vector<uint8_t> bytes = readFileBytes(ride.file);
        EXPECT_EQ(encoder->getFitSize(), bytes.size());
        EXPECT_EQ(encoder->getFitSize(), ride.walked.dataSize + 16);
        EXPECT_EQ(encoder->getBase64Data(), toBase64(bytes.data(), bytes.size()));

        if (!fitCheckAvailable()) continue;
        const uint32_t start = fitSeconds(2014, 3, 14, 9, 7, 5);
        for (const char* name : {"deviceInfo", "lap"}) EXPECT_EQ(ride.report.raw(name, 0)["timestamp"].number(), start);
        EXPECT_EQ(ride.report.raw("event", 0)["timestamp"].number(), start);
        EXPECT_EQ(ride.report.raw("event", 1)["timestamp"].number(), start + 1);
        EXPECT_EQ(ride.report.raw("session", 0)["timestamp"].number(), start + 1);
        EXPECT_EQ(ride.report.raw("activity", 0)["timestamp"].number(), start + 1);
    }
    EXPECT_EQ(consoleLines("low integrity level path found at ").at(0),
              FB::variant_list_of("low integrity level path found at ")(outputFolder().string()).list());
    EXPECT_EQ(consoleLines("file written to ").at(0),
              FB::variant_list_of("file written to ")((outputFolder() / FILE_NAME).string()).list());
}

// A marker before the first sample gets the ride start; records count on from the start; a time
// record as the last slot in use sets the end time to its own time + 1.
TEST_F(FitWriting, TimestampsFollowTheSlots) {
    GpsImage image = gpsRide();
    image.setIntervalCount(1);
    image.setMarker(0, 1, 60);
    for (size_t i = 1; i <= 3; ++i) image.setSample(i, sample(static_cast<uint8_t>(100 + i)));
    image.setTimeRecord(4, {0x30, 0x15, 0x11, 0x14, 0x03, 0x14});  // 11:15:30
    FitFileEncoderOrvekGps encoder(1, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(20, SERIAL));

    EXPECT_EQ(ride.walked.order(), (std::vector<uint16_t>{FILE_ID, SOFTWARE, DEVICE_SETTINGS, DEVICE_INFO, EVENT, LAP,
                                                          LAP, RECORD, RECORD, RECORD, EVENT, SESSION, ACTIVITY}));
    END_HERE_WITHOUT_FIT_CHECK();
    const uint32_t start = fitSeconds(2014, 3, 14, 9, 7, 5);
    const uint32_t end = fitSeconds(2014, 3, 14, 11, 15, 31);
    EXPECT_EQ(ride.report.raw("lap", 1)["timestamp"].number(), start);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ride.report.raw("record", i)["timestamp"].number(), start + 1 + i);
        EXPECT_EQ(ride.report.raw("record", i)["heartRate"].number(), 101 + i);
    }
    EXPECT_EQ(ride.report.raw("session", 0)["timestamp"].number(), end);
    EXPECT_EQ(ride.report.raw("activity", 0)["localTimestamp"].number(), end);
}

TEST_F(FitWriting, AnExistingFileOfTheSameNameIsReplaced) {
    boost::filesystem::create_directories(outputFolder());
    const std::string file = (outputFolder() / FILE_NAME).string();
    std::ofstream(file) << std::string(100000, 'x');
    ::chmod(file.c_str(), 0600);  // narrower than the umask makes a new file

    GpsImage image = gpsRide();
    image.setSample(0, sample(120));
    FitFileEncoderOrvekGps encoder(1, &m_host);
    const WrittenRide ride = writeRide(encoder, image, systemInfoHeader(20, SERIAL));
    EXPECT_EQ(ride.file, file);
    EXPECT_EQ(boost::filesystem::file_size(file), encoder.getFitSize());
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(folderEntries(outputFolder()), std::vector<std::string>{FILE_NAME});
    END_HERE_WITHOUT_FIT_CHECK();
    EXPECT_EQ(ride.report.raw("record", 0)["heartRate"].number(), 120);
}

// Downloading a ride again and failing half-way through the file must not cost the file that the
// earlier download wrote. The line says why, with the cause of the first failure wherever it hit:
// in a write, once the file stream's buffer (BUFSIZ) has filled, or in the writer's close, which
// puts out what the buffer still holds.
TEST_F(FitWriting, AFailedRewriteLeavesTheEarlierFileAsItWasAndSaysWhy) {
    const struct {
        const char* name;
        bool gps;
        uint16_t blockCount;
        size_t samples;
        bool pastBuffer;  // the file is larger than the stream's buffer
    } cases[] = {
        {"GPS, failing in a write", true, 3, 3 * 128, true},
        {"GPS, failing in the close", true, 1, 20, false},
        {"first generation, failing in a write", false, 5, 600, true},
        {"first generation, failing in the close", false, 2, 20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boost::filesystem::remove_all(outputFolder());
        m_testHost->clearConsole();
        std::unique_ptr<RideImage> image;
        if (c.gps) {
            auto gps = std::make_unique<GpsImage>(c.blockCount);
            gps->setStart({0x05, 0x07, 0x09, 0x14, 0x03, 0x14});
            for (size_t i = 0; i < c.samples; ++i) gps->setSample(i, sample(static_cast<uint8_t>(60 + i % 100)));
            image = std::move(gps);
        } else {
            auto orvek = std::make_unique<OrvekImage>(c.blockCount);
            orvek->setStart({5, 7, 9, 14, 3, 14});
            orvek->setTotals(600, 590, 2000000, 1000, static_cast<uint32_t>(c.samples));
            for (size_t i = 0; i < c.samples; ++i)
                orvek->setSample(i, {80, static_cast<uint8_t>(60 + i % 100), 250, 150, 300, 200, 1000});
            image = std::move(orvek);
        }
        const std::vector<uint8_t> header = systemInfoHeader(c.gps ? 20 : 0, SERIAL);
        const std::unique_ptr<FitFileEncoder> first = encoderOf(c.gps, c.blockCount, &m_host);
        const std::string file = writeFile(*first, *image, header);
        const std::vector<uint8_t> earlier = readFileBytes(file);
        ASSERT_EQ(earlier.size() > BUFSIZ, c.pastBuffer) << earlier.size();

        const std::unique_ptr<FitFileEncoder> again = encoderOf(c.gps, c.blockCount, &m_host);
        ASSERT_TRUE(image->feed(*again));
        again->setHeader(header.data());
        bool written = true;
        {
            FileSizeLimit diskFull(earlier.size() / 2);
            written = again->writeFitFile();
        }
        EXPECT_FALSE(written);
        const std::vector<FB::VariantList> told = consoleLines("Error writing the FIT file: ");
        ASSERT_EQ(told.size(), 1u);  // the page's developer learns why
        EXPECT_EQ(told[0].at(1).convert_cast<std::string>(), std::strerror(EFBIG));
        EXPECT_EQ(again->getFitSize(), 0u);
        EXPECT_EQ(again->getBase64Data(), "");
        EXPECT_EQ(readFileBytes(file), earlier);
        EXPECT_EQ(folderEntries(outputFolder()), std::vector<std::string>{FILE_NAME});
    }
}

// A staging file that cannot be opened is told in one line that reads on into its reason, as a
// page that joins the parts shows it, and leaves nothing.
TEST_F(FitWriting, AFileThatCannotBeOpenedIsToldInOneLine) {
    GpsImage image = gpsRide();
    FitFileEncoderOrvekGps encoder(1, &m_host);
    ASSERT_TRUE(image.feed(encoder));
    encoder.setHeader(systemInfoHeader(20, SERIAL).data());
    boost::filesystem::create_directories(outputFolder());
    bool written = true;
    {
        DescriptorsUsedUp noDescriptors;
        written = encoder.writeFitFile();
    }
    EXPECT_FALSE(written);
    const std::vector<FB::VariantList> told = consoleLines("Error opening testing file: ");
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(told[0].size(), 2u);
    EXPECT_EQ(told[0][0].convert_cast<std::string>() + told[0][1].convert_cast<std::string>(),
              std::string("Error opening testing file: ") + std::strerror(EMFILE));
    EXPECT_TRUE(consoleLines("Error writing the FIT file: ").empty());
    EXPECT_EQ(encoder.getFitSize(), 0u);
    EXPECT_TRUE(folderEntries(outputFolder()).empty());
}

// The file takes its name only through the caller's gate: the gate finds the bytes for the page
// ready and the earlier file of that name still in place. A gate that keeps the file from its name
// leaves the folder as it was, and that is no failure to tell.
TEST_F(FitWriting, TheFileTakesItsNameOnlyThroughTheGate) {
    const std::string file = (outputFolder() / FILE_NAME).string();
    const std::string earlier = "the file of an earlier download";
    for (const bool letThrough : {true, false}) {
        SCOPED_TRACE(letThrough ? "let through" : "kept from its name");
        boost::filesystem::create_directories(outputFolder());
        std::ofstream(file) << earlier;
        m_testHost->clearConsole();
        GpsImage image = gpsRide();
        image.setSample(0, sample(120));
        FitFileEncoderOrvekGps encoder(1, &m_host);
        ASSERT_TRUE(image.feed(encoder));
        encoder.setHeader(systemInfoHeader(20, SERIAL).data());

        std::string textAtGate;
        std::vector<uint8_t> onDiskAtGate;
        const bool written = encoder.writeFitFile([&](const std::function<bool()>& takeName) {
            textAtGate = encoder.getBase64Data();
            onDiskAtGate = readFileBytes(file);
            if (!letThrough) return false;
            EXPECT_TRUE(takeName());
            return true;
        });

        EXPECT_EQ(written, letThrough);
        EXPECT_EQ(std::string(onDiskAtGate.begin(), onDiskAtGate.end()), earlier);
        EXPECT_EQ(folderEntries(outputFolder()), std::vector<std::string>{FILE_NAME});  // no staging file
        const std::vector<uint8_t> onDisk = readFileBytes(file);
        if (letThrough) {
            EXPECT_EQ(onDisk, fromBase64(textAtGate));
            EXPECT_EQ(encoder.getBase64Data(), textAtGate);
            EXPECT_EQ(encoder.getFitSize(), onDisk.size());
        } else {
            EXPECT_FALSE(textAtGate.empty());
            EXPECT_EQ(std::string(onDisk.begin(), onDisk.end()), earlier);
            EXPECT_EQ(encoder.getFitSize(), 0u);
            EXPECT_EQ(encoder.getBase64Data(), "");
            EXPECT_TRUE(consoleLines("Error writing the FIT file: ").empty());
            EXPECT_TRUE(consoleLines("file written to ").empty());
        }
    }
}

// Two downloads whose rides started in the same second write the same name. The other one's file
// may take the name between this download's rename and anything it does afterwards: the page must
// still get the bytes this download wrote.
TEST_F(FitWriting, ThePageGetsItsOwnBytesWhenAnotherDownloadTakesTheNameAtOnce) {
    const std::vector<uint8_t> header = systemInfoHeader(20, SERIAL);
    GpsImage mine = gpsRide();
    mine.setSample(0, sample(120));
    GpsImage theirs = gpsRide();
    theirs.setSample(0, sample(170));
    FitFileEncoderOrvekGps first(1, &m_host);
    FitFileEncoderOrvekGps second(1, &m_host);
    ASSERT_TRUE(mine.feed(first));
    first.setHeader(header.data());
    ASSERT_TRUE(theirs.feed(second));
    second.setHeader(header.data());

    const std::string file = (outputFolder() / FILE_NAME).string();
    std::vector<uint8_t> firstWrote;
    bool secondWritten = false;
    // The first download's file has just taken its name: the second one's rename lands at once.
    m_testHost->setConsoleHook([&](const FB::VariantList& args) {
        const FB::VariantList parts = args.at(0).convert_cast<FB::VariantList>();
        if (parts.empty() || parts[0] != FB::variant("file written to ") || !firstWrote.empty()) return;
        firstWrote = readFileBytes(file);
        secondWritten = second.writeFitFile();
    });
    ASSERT_TRUE(first.writeFitFile());
    m_testHost->setConsoleHook(nullptr);

    ASSERT_TRUE(secondWritten);
    const std::vector<uint8_t> secondWrote = readFileBytes(file);
    ASSERT_FALSE(firstWrote.empty());
    ASSERT_NE(firstWrote, secondWrote);
    EXPECT_EQ(first.getBase64Data(), toBase64(firstWrote.data(), firstWrote.size()));
    EXPECT_EQ(second.getBase64Data(), toBase64(secondWrote.data(), secondWrote.size()));
}

// A browser killed while it wrote leaves its staging file. The next write into the folder removes
// those of processes that are gone, and nothing else: a living process's, a name that only looks
// alike, a link or what it points to, another user's file all stay.
TEST_F(FitWriting, TheNextWriteRemovesTheStagingFilesOfProcessesThatAreGone) {
    LivingChild child;
    ASSERT_GT(child.pid(), 0) << std::strerror(errno);
    const std::string gone = std::to_string(goneProcessId());
    const std::string other = "5-3-14_7-8-9.fit";  // another ride's name
    const auto staging = [](const std::string& finalName, const std::string& pid, const char* count) {
        return "." + finalName + "." + pid + "-" + count;
    };
    enum class Kind { PLAIN, LINK, FOLDER, OTHER_USERS };
    const struct Case {
        const char* what;
        std::string name;
        Kind kind;
        bool kept;
    } cases[] = {
        {"a gone process's, of another ride", staging(other, gone, "0"), Kind::PLAIN, false},
        {"a gone process's, of the ride being written", staging(FILE_NAME, gone, "12"), Kind::PLAIN, false},
        {"this process's", staging(other, std::to_string(::getpid()), "0"), Kind::PLAIN, true},
        {"a living child's", staging(other, std::to_string(child.pid()), "0"), Kind::PLAIN, true},
        {"process 1's (another user's, unless the test runs as root)", staging(other, "1", "0"), Kind::PLAIN, true},
        {"no count", "." + other + "." + gone, Kind::PLAIN, true},
        {"something after the count", staging(other, gone, "0") + ".part", Kind::PLAIN, true},
        {"a leading zero", staging(other, "0" + gone, "0"), Kind::PLAIN, true},
        {"an id past the largest a process can have", staging(other, "2147483648", "0"), Kind::PLAIN, true},
        {"not hidden", staging(other, gone, "0").substr(1), Kind::PLAIN, true},
        {"another extension", staging("5-3-14_7-8-9.txt", gone, "0"), Kind::PLAIN, true},
        {"not a ride's name", staging("notes.fit", gone, "0"), Kind::PLAIN, true},
        {"a four-digit year", staging("5-3-2014_7-8-9.fit", gone, "0"), Kind::PLAIN, true},
        {"a user's own dotfile", ".profile", Kind::PLAIN, true},
        {"a link", staging(other, gone, "1"), Kind::LINK, true},
        {"a folder", staging(other, gone, "2"), Kind::FOLDER, true},
        {"another user's", staging(other, gone, "3"), Kind::OTHER_USERS, true},
    };
    boost::filesystem::create_directories(outputFolder());
    const boost::filesystem::path linkTarget = outputFolder().parent_path() / "linked.fit";
    std::ofstream(linkTarget.string()) << "the link's target";
    std::vector<const Case*> made;
    for (const Case& c : cases) {
        const boost::filesystem::path path = outputFolder() / c.name;
        if (c.kind == Kind::OTHER_USERS && ::geteuid() != 0) {
            std::cerr << "Row \"" << c.what << "\" left out: only root can give a file to another user\n";
            continue;
        }
        if (c.kind == Kind::LINK)
            boost::filesystem::create_symlink(linkTarget, path);
        else if (c.kind == Kind::FOLDER)
            boost::filesystem::create_directory(path);
        else
            std::ofstream(path.string()) << "left by a writer";
        if (c.kind == Kind::OTHER_USERS) {
            ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0) << std::strerror(errno);
        }
        made.push_back(&c);
    }

    GpsImage image = gpsRide();
    FitFileEncoderOrvekGps encoder(1, &m_host);
    writeFile(encoder, image, systemInfoHeader(20, SERIAL));

    const std::vector<std::string> left = folderEntries(outputFolder());
    std::vector<std::string> expected{FILE_NAME};
    for (const Case* c : made) {
        EXPECT_EQ(std::count(left.begin(), left.end(), c->name), c->kept ? 1 : 0) << c->what << ": " << c->name;
        if (c->kept) expected.push_back(c->name);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
    const std::vector<uint8_t> target = readFileBytes(linkTarget.string());
    EXPECT_EQ(std::string(target.begin(), target.end()), "the link's target");
}

// A fresh account has neither XDG_DATA_HOME nor ~/.local/share.
TEST_F(FitWriting, AFreshAccountGetsTheWholeDataFolder) {
    TempDir home;
    ::chmod(home.path().c_str(), 0755);
    ScopedVariable dataHomeVariable("XDG_DATA_HOME", std::nullopt);
    ScopedVariable homeVariable("HOME", home.path().string());
    ScopedUmask umask(027);

    GpsImage image = gpsRide();
    FitFileEncoderOrvekGps encoder(1, &m_host);
    ASSERT_TRUE(image.feed(encoder));
    encoder.setHeader(systemInfoHeader(20, SERIAL).data());
    EXPECT_TRUE(encoder.writeFitFile());

    const boost::filesystem::path share = home.path() / ".local" / "share";
    const boost::filesystem::path file = share / "Selvantrix" / FILE_NAME;
    const std::vector<uint8_t> bytes = readFileBytes(file.string());
    EXPECT_EQ(encoder.getFitSize(), bytes.size());
    EXPECT_EQ(encoder.getBase64Data(), toBase64(bytes.data(), bytes.size()));
    // New folders are the user's alone; the file gets what a plain new file gets under the umask.
    EXPECT_EQ(modeOf(home.path()), 0755u);
    for (const auto& folder : {home.path() / ".local", share, share / "Selvantrix"})
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    EXPECT_EQ(modeOf(file), 0640u);
}

// Every failure is a failed download: no FIT size and no Base64 text.
TEST_F(FitWriting, AFileThatCannotBeWrittenIsAFailedDownload) {
    const std::vector<uint8_t> header = systemInfoHeader(20, SERIAL);
    typedef boost::filesystem::path Path;
    const struct {
        const char* name;
        std::function<void(const Path& folder)> prepare;
        bool withHeader;
        bool allPages;
        const char* logged;  // the line that tells the page's developer
    } cases[] = {
        {"a file where the folder should be", [](const Path& folder) { std::ofstream(folder.string()) << "x"; }, true,
         true, "Error writing the FIT file: "},
        {"a file where a parent should be",
         [](const Path& folder) {
             const Path plain = folder.parent_path() / "plain";
             std::ofstream(plain.string()) << "x";
             setenv("XDG_DATA_HOME", (plain / "data").c_str(), 1);
         },
         true, true, "Error writing the FIT file: "},
        {"no per-user data folder",
         [](const Path&) {
             unsetenv("XDG_DATA_HOME");
             unsetenv("HOME");
         },
         true, true, "Error writing the FIT file: "},
        {"a folder where the file should be",
         [](const Path& folder) { boost::filesystem::create_directories(folder / FILE_NAME); }, true, true,
         "Error writing the FIT file: "},
        {"a page missing", [](const Path&) {}, true, false, "Ride incomplete, no FIT file written"},
        {"no header", [](const Path&) {}, false, true, "Ride incomplete, no FIT file written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dataHome;
        ScopedVariable dataHomeVariable("XDG_DATA_HOME", dataHome.path().string());
        const char* home = std::getenv("HOME");
        ScopedVariable homeVariable("HOME", home ? std::optional<std::string>(home) : std::nullopt);
        c.prepare(dataHome.path() / "Selvantrix");
        m_testHost->clearConsole();

        GpsImage image = gpsRide();
        FitFileEncoderOrvekGps encoder(1, &m_host);
        encoder.addData(image.page(0), 0);
        if (c.allPages) encoder.addData(image.page(1), 1);
        if (c.withHeader) encoder.setHeader(header.data());

        EXPECT_FALSE(encoder.writeFitFile());
        EXPECT_EQ(encoder.getFitSize(), 0u);
        EXPECT_EQ(encoder.getBase64Data(), "");
        EXPECT_EQ(consoleLines(c.logged).size(), 1u);
    }
}

}  // namespace
