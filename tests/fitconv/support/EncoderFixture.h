// The set-up every encoder test shares: a test browser host whose console records the encoder's
// lines, a per-user data folder of its own (XDG_DATA_HOME) that the FIT files go to, and the
// Berlin time zone, whatever the machine's: the FIT epoch is midnight local standard time, so the
// expected timestamps hold in that zone only.
#pragma once

#include "fitconv/FitFileEncoder.h"
#include "platform/firebreath/testhost/TestBrowserHost.h"
#include "tests/fitconv/support/RideImage.h"
#include "tests/platform/fit/support/FitCheck.h"
#include "tests/platform/fit/support/FitWalker.h"
#include "tests/platform/fit/support/ScopedVariable.h"
#include "tests/platform/fit/support/TempDir.h"

#include <gtest/gtest.h>
#include <boost/filesystem/path.hpp>
#include <boost/make_shared.hpp>

#include <string>
#include <vector>

namespace testsupport {

// FIT global message numbers, for checking the order of messages.
enum FitMessage : uint16_t {
    FILE_ID = 0,
    DEVICE_SETTINGS = 2,
    SESSION = 18,
    LAP = 19,
    RECORD = 20,
    EVENT = 21,
    DEVICE_INFO = 23,
    ACTIVITY = 34,
    SOFTWARE = 35,
};

// One ride written to disk, walked byte by byte and, when the build has it, checked by the outside
// checker (the report is empty without one).
struct WrittenRide {
    std::string file;
    FitCheckReport report;
    WalkedFile walked;
};

class EncoderTest : public ::testing::Test {
protected:
    boost::filesystem::path outputFolder() const { return m_dataHome.path() / "Selvantrix"; }

    // Feeds the image and the header and writes the file; returns its path. Fails the test on the
    // way when a step fails.
    std::string writeFile(FitFileEncoder& encoder, const RideImage& image, const std::vector<uint8_t>& header) {
        EXPECT_TRUE(image.feed(encoder));
        encoder.setHeader(header.data());
        EXPECT_TRUE(encoder.writeFitFile());
        return (outputFolder() / (encoder.getFileName() + ".fit")).string();
    }

    // writeFile, then the file walked and, when the build has the outside checker, checked by it
    // (callers end with END_HERE_WITHOUT_FIT_CHECK() before they read the report).
    WrittenRide writeRide(FitFileEncoder& encoder, const RideImage& image, const std::vector<uint8_t>& header) {
        WrittenRide ride;
        ride.file = writeFile(encoder, image, header);
        ride.walked = walkFitFile(ride.file);
        if (fitCheckAvailable()) {
            ride.report = runFitCheck(ride.file);
            EXPECT_TRUE(ride.report.passed()) << ride.report.output;
        }
        return ride;
    }

    // The console lines whose first part is `text`, each as its parts.
    std::vector<FB::VariantList> consoleLines(const std::string& text) const {
        std::vector<FB::VariantList> lines;
        for (const FB::ConsoleCall& call : m_testHost->consoleCalls()) {
            const FB::VariantList parts = call.args.at(0).convert_cast<FB::VariantList>();
            if (!parts.empty() && parts[0].is_of_type<std::string>() && parts[0].convert_cast<std::string>() == text)
                lines.push_back(parts);
        }
        return lines;
    }

    ScopedTimeZone m_zone{"Europe/Berlin"};
    TempDir m_dataHome;
    ScopedVariable m_dataHomeVariable{"XDG_DATA_HOME", m_dataHome.path().string()};
    FB::TestBrowserHostPtr m_testHost = boost::make_shared<FB::TestBrowserHost>();
    FB::BrowserHostPtr m_host = m_testHost;
};

}  // namespace testsupport
