// The response handlers: the connect answer names the model, each information answer goes
// through the decoder of its request and of that model, and an answer too short for a fixed
// record ends its request as a failed read.
#include "tests/plugin/PluginHarness.h"

#include "device/AntSensors.h"
#include "device/FirmwareVersion.h"
#include "device/FreeSpace.h"
#include "device/RideSummaries.h"
#include "device/SystemInfo.h"
#include "device/UserInfo.h"
#include "tests/device/VariantPrint.h"

#include <optional>

using ftd2xx::SimulatedReply;

namespace {

std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + 7 * i);
    return bytes;
}

typedef std::optional<FB::VariantMap> (*FixedDecoder)(const uint8_t*, uint32_t);
typedef FB::VariantMap (*ListDecoder)(const uint8_t*, uint32_t);

FB::variant decoded(FixedDecoder decoder, const std::vector<uint8_t>& content) {
    const auto map = decoder(content.data(), static_cast<uint32_t>(content.size()));
    return map ? FB::variant(*map) : FB::variant();
}

FB::variant decoded(ListDecoder decoder, const std::vector<uint8_t>& content) {
    return FB::variant(decoder(content.data(), static_cast<uint32_t>(content.size())));
}

// One information request with the answer a unit gives it, and what each model's decoder makes
// of that answer (the same for both where the layout is shared).
struct Request {
    const char* name;
    uint32_t (KestovanOrvekPluginAPI::*method)();
    CommandFrame frame;
    std::vector<uint8_t> content;
    FB::variant firstGeneration;
    FB::variant gps;
};

std::vector<Request> requests() {
    std::vector<Request> list;
    auto add = [&](const char* name, uint32_t (KestovanOrvekPluginAPI::*method)(), CommandFrame frame,
                   std::vector<uint8_t> payload, auto orvekDecoder, auto gpsDecoder) {
        const std::vector<uint8_t> content = answerContent(payload, frame.bytes[FRAME_COMMAND_OFFSET]);
        list.push_back({name, method, frame, content, decoded(orvekDecoder, content), decoded(gpsDecoder, content)});
    };
    std::vector<uint8_t> systemInfo = pattern(60, 0x41);
    systemInfo[30] = 0xA5;  // flags
    std::vector<uint8_t> userInfo = pattern(133, 0x10);
    add("getFirmwareVersion", &KestovanOrvekPluginAPI::getFirmwareVersion, buildVersionRequest(),
        {0x13, 0x0C, 0x02, 0xFF, 0x00}, decodeFirmwareVersion, decodeFirmwareVersion);
    add("getFreeSpace", &KestovanOrvekPluginAPI::getFreeSpace, buildFreeSpaceRequest(), {0x10, 0x27, 0x20, 0x4E},
        decodeFreeSpace, decodeFreeSpace);
    add("getSystemInfo", &KestovanOrvekPluginAPI::getSystemInfo, buildSystemInfoRequest(), systemInfo,
        decodeSystemInfoOrvek, decodeSystemInfoOrvekGps);
    add("getUserInfo", &KestovanOrvekPluginAPI::getUserInfo, buildUserInfoRequest(), userInfo, decodeUserInfo,
        decodeUserInfo);
    add("getAntInfo", &KestovanOrvekPluginAPI::getAntInfo, buildAntInfoRequest(), pattern(56, 0x03),
        decodeAntSensorsOrvek, decodeAntSensorsOrvekGps);
    add("readRideSummary", &KestovanOrvekPluginAPI::readRideSummary, buildRideSummaryRequest(), pattern(80, 0x21),
        decodeRideSummariesOrvek, decodeRideSummariesOrvekGps);
    return list;
}

}  // namespace

class ResponseHandlers : public PluginHarness {
protected:
    // Sends the request, has the unit answer it, and returns the event's payload.
    FB::variant ask(uint32_t (KestovanOrvekPluginAPI::*method)(), const std::vector<uint8_t>& wire,
                    const char* event = "onReadFinished") {
        responder->enqueue(SimulatedReply::answer(wire));
        const size_t before = events(event).size();
        EXPECT_EQ(((*api).*method)(), 0u);
        if (!waitForEvent(event, before + 1)) return FB::variant();
        EXPECT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
        return payload(event, before);
    }
};

TEST_F(ResponseHandlers, TheFirstPayloadByteOfTheConnectAnswerNamesTheModel) {
    struct Row {
        const char* name;
        std::vector<uint8_t> answer;
        uint16_t model;
    };
    const Row rows[] = {
        {"0x12", versionAnswer(0x12), DEVICE_ORVEK_1},
        {"0x13", versionAnswer(0x13), DEVICE_ORVEK_GPS},
        {"0x00", versionAnswer(0x00), DEVICE_ORVEK_GPS},
        {"0x11", versionAnswer(0x11), DEVICE_ORVEK_GPS},
        {"0x14", versionAnswer(0x14), DEVICE_ORVEK_GPS},
        {"0xFF", versionAnswer(0xFF), DEVICE_ORVEK_GPS},
        // With no payload the byte read is the sum: 0x00 + 0x12 + 0 + 0, then 0x00 + 0x20 + 0 + 0.
        {"no payload, sum 0x12", answerWire(answerContent({}, 0x00, 0x12)), DEVICE_ORVEK_1},
        {"no payload, sum 0x20", answerWire(answerContent({}, 0x00, 0x20)), DEVICE_ORVEK_GPS},
    };
    EXPECT_EQ(plugin->deviceModel(), 0);
    EXPECT_FALSE(plugin->connected());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        connectWith(row.answer);
        EXPECT_EQ(plugin->deviceModel(), row.model);
        EXPECT_TRUE(plugin->connected());
        EXPECT_EQ(FB::variant(payload("onDeviceConnected", events("onDeviceConnected").size() - 1)),
                  FB::variant(FB::VariantMap{{"result", FB::variant("connected")}}));
    }
}

// Each request writes its command and reports what its decoder reads from the answer: the
// first-generation decoders after a first-generation connect answer, the GPS ones after any other.
// Before any connect answer no model is known: the requests whose layouts differ between the
// models end with a failed read without writing, the others are read as ever.
TEST_F(ResponseHandlers, EachAnswerGoesThroughTheDecoderOfItsRequestAndModel) {
    struct Row {
        const char* name;
        std::vector<uint8_t> models;  // connect answers in order; none: the connect met silence
        bool firstGeneration;
    };
    const Row rows[] = {
        {"no connect answer", {}, false},
        {"first generation", {0x12}, true},
        {"GPS", {0x13}, false},
        {"first generation, then GPS", {0x12, 0x13}, false},
        {"GPS, then first generation", {0x13, 0x12}, true},
    };
    const std::vector<Request> list = requests();
    for (const Request& request : list) {
        ASSERT_FALSE(request.gps.empty()) << request.name;  // the answers hold whole records
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        if (row.models.empty()) {
            ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
            ASSERT_TRUE(waitForEvent("onError"));
        }
        for (uint8_t model : row.models) connectWith(versionAnswer(model));
        size_t failedForTheModel = 0;
        for (const Request& request : list) {
            SCOPED_TRACE(request.name);
            device->clearCalls();
            if (row.models.empty() && request.firstGeneration != request.gps) {
                const size_t errors = events("onError").size();
                EXPECT_EQ(((*api).*request.method)(), 0u);
                ASSERT_TRUE(waitForEvent("onError", errors + 1));
                EXPECT_EQ(payload("onError", errors), FB::variant(int16_t(ERROR_READ_FAILED)));
                EXPECT_TRUE(device->writes().empty());
                ++failedForTheModel;
                continue;
            }
            const FB::variant expected = row.firstGeneration ? request.firstGeneration : request.gps;
            EXPECT_EQ(ask(request.method, answerWire(request.content)), expected);
            EXPECT_EQ(device->writes(), std::vector<std::vector<uint8_t>>{wireOf(request.frame)});
        }
        EXPECT_EQ(events("onError").size(), row.models.empty() ? 1u + failedForTheModel : 0u);
    }
    // The layouts that differ between the models give different results for the same answer.
    for (const Request& request : list) {
        const std::string name = request.name;
        if (name == "getSystemInfo" || name == "getAntInfo" || name == "readRideSummary") {
            EXPECT_NE(request.firstGeneration, request.gps) << name;
        }
    }
}

// Answers too short for a fixed record end the request with onError 2; lists take the whole
// records they hold; the command byte of an answer is not looked at.
TEST_F(ResponseHandlers, AnswersAreReadWithinTheirLength) {
    connectWith(versionAnswer(0x13));
    struct Row {
        const char* name;
        uint32_t (KestovanOrvekPluginAPI::*method)();
        std::vector<uint8_t> payload;
        FB::variant expected;  // empty: onError 2
    };
    const std::vector<uint8_t> oneAndAHalfSensors = pattern(ANT_SENSOR_SIZE_ORVEK_GPS + 14, 0x03);
    const std::vector<uint8_t> oneAndAHalfRides = pattern(RIDE_SUMMARY_SIZE_ORVEK_GPS + 10, 0x21);
    const Row rows[] = {
        {"firmware version, four bytes", &KestovanOrvekPluginAPI::getFirmwareVersion, {0x13, 0x0C, 0x02, 0xFF}, {}},
        {"free space, three bytes", &KestovanOrvekPluginAPI::getFreeSpace, {0x01, 0x02, 0x03}, {}},
        {"free space, none", &KestovanOrvekPluginAPI::getFreeSpace, {}, {}},
        {"user information, 132 bytes", &KestovanOrvekPluginAPI::getUserInfo, pattern(132, 0x10), {}},
        {"GPS system information, 59 bytes", &KestovanOrvekPluginAPI::getSystemInfo, pattern(59, 0x41), {}},
        {"one sensor and a half", &KestovanOrvekPluginAPI::getAntInfo, oneAndAHalfSensors,
         decoded(decodeAntSensorsOrvekGps, answerContent(oneAndAHalfSensors, CMD_GET_ANT_INFO))},
        {"one ride and a half", &KestovanOrvekPluginAPI::readRideSummary, oneAndAHalfRides,
         decoded(decodeRideSummariesOrvekGps, answerContent(oneAndAHalfRides, CMD_GET_RIDE_SUMMARY))},
        {"free space under another command byte",
         &KestovanOrvekPluginAPI::getFreeSpace,
         {0x10, 0x27, 0x20, 0x4E},
         decoded(decodeFreeSpace, answerContent({0x10, 0x27, 0x20, 0x4E}, CMD_GET_FREE_SPACE))},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const bool fails = row.expected.empty();
        const std::vector<uint8_t> wire = answerWire(answerContent(row.payload, 0x13));
        const FB::variant got = ask(row.method, wire, fails ? "onError" : "onReadFinished");
        if (fails) {
            EXPECT_EQ(got, FB::variant(int16_t(ERROR_READ_FAILED)));
        } else {
            EXPECT_EQ(got, row.expected);
            const FB::variant result = got.convert_cast<FB::VariantMap>()["result"];
            if (result.is_of_type<FB::VariantList>()) {
                EXPECT_EQ(result.convert_cast<FB::VariantList>().size(), 1u);  // the whole record only
            }
        }
        EXPECT_FALSE(api->isBusy());
    }
    EXPECT_EQ(events("onReadFinished").size(), 3u);
    // The first generation's system information is shorter: 31 bytes are a whole record there.
    connectWith(versionAnswer(0x12));
    EXPECT_EQ(ask(&KestovanOrvekPluginAPI::getSystemInfo, answerWire(answerContent(pattern(31, 0x41), 0x03))),
              decoded(decodeSystemInfoOrvek, answerContent(pattern(31, 0x41), 0x03)));
    EXPECT_EQ(
        ask(&KestovanOrvekPluginAPI::getSystemInfo, answerWire(answerContent(pattern(30, 0x41), 0x03)), "onError"),
        FB::variant(int16_t(ERROR_READ_FAILED)));
}
