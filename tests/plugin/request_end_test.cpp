// The end of a request as the page meets it: the handler of its final event finds the flag clear
// and may start the next request there; an ended request's events never reach the page once a
// newer one has begun; and a host that takes nothing more does not leave the flag set.
#include "tests/plugin/PluginHarness.h"

#include "platform/firebreath/script_error.h"

using ftd2xx::Call;
using ftd2xx::SimulatedReply;

namespace {

// A page function that does what a page's handler does, inside the call that delivers the event.
class HandlerAction : public FB::JSObject {
public:
    explicit HandlerAction(std::function<void()> action) : m_action(std::move(action)) {}

    bool HasProperty(const std::string&) const override { return false; }
    FB::variant GetProperty(const std::string&) const override { return FB::variant(); }
    FB::variant Invoke(const std::string&, const FB::VariantList&) override {
        if (m_action) {
            const std::function<void()> action = std::move(m_action);
            m_action = nullptr;  // once, as a page's handler that chains one request
            action();
        }
        return FB::variant();
    }
    bool InvokeAsync(const std::string&, const FB::VariantList&, const AsyncFailure&) override {
        ADD_FAILURE() << "a request's event is delivered by a main-thread step, not queued per listener";
        return false;
    }

private:
    std::function<void()> m_action;
};

}  // namespace

class RequestEnd : public PluginHarness {
protected:
    // Runs `action` inside the first handler call of the event `name`, before the page's recorder.
    void inHandlerOf(const std::string& name, std::function<void()> action) {
        api->registerEventMethod("on" + name, boost::make_shared<HandlerAction>(std::move(action)));
        api->unregisterEventMethod("on" + name, listeners[name]);
        api->registerEventMethod("on" + name, listeners[name]);
    }
};

// A page chains its next request in the handler: connect, then a request; a request, then the
// next; and after an error, raised by the link or inside the page's own call, the next try.
TEST_F(RequestEnd, ARequestStartedInTheHandlerOfTheFinalEventIsTaken) {
    struct Row {
        const char* name;
        const char* finalEvent;
        std::function<void()> prepare;  // up to the request whose end is chained
        std::function<uint32_t(KestovanOrvekPluginAPI&)> start;
    };
    const Row rows[] = {
        {"after the connect", "onDeviceConnected",
         [this] { responder->enqueue(SimulatedReply::answer(versionAnswer(DEVICE_ORVEK_GPS))); },
         [](KestovanOrvekPluginAPI& api) { return api.connectDevice(TEST_SERIAL); }},
        {"after an answer", "onReadFinished",
         [this] {
             connect();
             responder->enqueue(SimulatedReply::answer(versionAnswer(DEVICE_ORVEK_GPS)));
         },
         [](KestovanOrvekPluginAPI& api) { return api.getFirmwareVersion(); }},
        {"after the link gave up", "onError",
         [this] {
             connect();
             for (int write = 0; write < 4; ++write) responder->enqueue(SimulatedReply::silence());
         },
         [](KestovanOrvekPluginAPI& api) { return api.getUserInfo(); }},
        {"after an error raised inside the page's call", "onError",
         [this] {
             connect();
             responder->enqueue(SimulatedReply::silence());  // the next connect goes unanswered
             ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);
             ASSERT_TRUE(host->pumpUntil([&] { return !api->isBusy(); }));
         },
         [](KestovanOrvekPluginAPI& api) { return api.getSystemInfo(); }},  // no model known
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        row.prepare();
        if (HasFatalFailure()) return;
        const size_t finalsBefore = events(row.finalEvent).size();
        const size_t answersBefore = events("onReadFinished").size();
        std::optional<bool> busyInHandler;
        std::optional<uint32_t> chained;
        inHandlerOf(row.finalEvent, [&] {
            busyInHandler = api->isBusy();
            responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
            chained = api->getFreeSpace();
        });

        // The first row's connect is the first of the plugin object's life, which waits only 3 s.
        ASSERT_TRUE(runOnStoppedClock(
            *host, [&] { ASSERT_EQ(row.start(*api), 0u); },
            [&] { return events(row.finalEvent).size() > finalsBefore; }));
        ASSERT_TRUE(chained.has_value());
        EXPECT_EQ(busyInHandler, std::optional<bool>(false));
        EXPECT_EQ(*chained, 0u);
        // The chained request runs to its own answer.
        ASSERT_TRUE(host->pumpUntil([&] { return events("onReadFinished").size() > answersBefore; }));
        FB::VariantMap result = payload("onReadFinished", answersBefore).convert_cast<FB::VariantMap>();
        EXPECT_EQ(result.count("result"), 1u);
        EXPECT_EQ(device->writes().back(), wireOf(buildFreeSpaceRequest()));
    }
}

// Whatever the page does between the commit of a request's answer and the step that would deliver
// it, the answer of the ended request never reaches the page.
TEST_F(RequestEnd, TheAnswerOfARequestThePageEndedBeforeItsDeliveryIsDropped) {
    struct Row {
        const char* name;
        std::function<void()> endAndGoOn;
        const char* nextEvent;  // of the request begun instead; none: nothing follows
    };
    const Row rows[] = {
        {"cancelled", [this] { api->cancelReading(); }, nullptr},
        {"cancelled, then the next request",
         [this] {
             api->cancelReading();
             responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
             EXPECT_EQ(api->getFreeSpace(), 0u);
         },
         "onReadFinished"},
        {"closed, then connected again",
         [this] {
             api->closeDevice();
             responder->enqueue(SimulatedReply::answer(versionAnswer(DEVICE_ORVEK_GPS)));
             EXPECT_EQ(api->connectDevice(TEST_SERIAL), 0u);
         },
         "onDeviceConnected"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (&row != &rows[0]) startOver();
        connect(DEVICE_ORVEK_GPS);
        // Without a console the reader's log lines queue nothing: the one queued call is the step
        // that delivers the answer.
        host->setWindowMode(FB::TestBrowserHost::WindowMode::NoWindow);
        responder->enqueue(SimulatedReply::answer(versionAnswer(DEVICE_ORVEK_GPS)));
        ASSERT_EQ(api->getFirmwareVersion(), 0u);
        ASSERT_TRUE(host->waitUntilQueued(1));
        EXPECT_TRUE(api->isBusy());  // a request of the page would be refused until the step runs

        row.endAndGoOn();
        if (row.nextEvent) {
            ASSERT_TRUE(waitForEvent(row.nextEvent));
        }
        pumpFor(2 * RESPONSE_TIMEOUT_MS);
        // Had the firmware answer been delivered, it would have come first.
        const auto answers = events("onReadFinished");
        if (row.nextEvent && std::string(row.nextEvent) == "onReadFinished") {
            ASSERT_EQ(answers.size(), 1u);
            FB::VariantMap result = answers[0].args.at(1).convert_cast<FB::VariantMap>();
            EXPECT_EQ(result["result"].convert_cast<FB::VariantMap>().count("empty"), 1u);  // the free space
        } else {
            EXPECT_TRUE(answers.empty());
        }
        EXPECT_TRUE(events("onError").empty());
        EXPECT_FALSE(api->isBusy());
    }
}

// The "no answer" of a connect cancelled during its wait is still told, unless a newer request
// has taken the flag meanwhile: here a connect whose open fails, which sends nothing, so the old
// request is still the link's latest when its wait runs out. The failed connect keeps its flag.
TEST_F(RequestEnd, TheNoAnswerOfACancelledConnectLeavesANewerRequestAlone) {
    ASSERT_EQ(api->connectDevice(TEST_SERIAL), 0u);  // never answered
    api->cancelReading();
    EXPECT_NE(api->connectDevice("NOSUCHUNIT"), 0u);
    EXPECT_TRUE(api->isBusy());
    ASSERT_TRUE(host->pumpUntil([&] { return consoleLines("Device not responding") == 1; }));
    pumpFor(RESPONSE_TIMEOUT_MS);  // the old run has raised its error by now
    EXPECT_TRUE(events("onError").empty());
    EXPECT_TRUE(api->isBusy());
    EXPECT_EQ(api->getFirmwareVersion(), RESULT_BUSY);
    api->cancelReading();
    EXPECT_FALSE(api->isBusy());
}

// Progress queued for a request that was then cancelled and followed by a new one stays unheard.
TEST_F(RequestEnd, ProgressOfAnEndedRequestIsDroppedOnceANewOneHasBegun) {
    connect(DEVICE_ORVEK_1);
    responder->enqueue(SimulatedReply::silence());
    responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
    ASSERT_EQ(api->readRideSummary(), 0u);  // its progress is queued inside the call
    api->cancelReading();
    ASSERT_EQ(api->getFreeSpace(), 0u);
    ASSERT_TRUE(waitForEvent("onReadFinished"));
    EXPECT_TRUE(events("onReadProgress").empty());
}

// The browser host has shut down, so no step can be queued: an error raised inside the page's call
// ends its request at once, the encoder with it, rather than leaving the flag set for good.
TEST_F(RequestEnd, OnAHostThatTakesNothingMoreARequestEndsAtOnce) {
    const std::pair<const char*, std::function<uint32_t(KestovanOrvekPluginAPI&)>> calls[] = {
        {"getSystemInfo", [](KestovanOrvekPluginAPI& api) { return api.getSystemInfo(); }},
        {"readRideDetail", [](KestovanOrvekPluginAPI& api) { return api.readRideDetail(1, 1); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        if (&call != &calls[0]) startOver();
        host->shutdown();
        ASSERT_EQ(call.second(*api), 0u);  // no model known: a failed read
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());
        EXPECT_TRUE(events("onError").empty());
    }
}

namespace {

// A unit whose every write fails with an exception, as the call's own write would when memory runs
// out.
class ThrowingUnit : public ftd2xx::SimulatedResponder {
public:
    void onWrite(ftd2xx::SimulatedDevice&, const std::vector<uint8_t>&) override { throw std::bad_alloc(); }
};

}  // namespace

// A page call that leaves by an exception after it took the flag (its write ran out of memory; a
// reader thread that cannot start leaves the same way) gives the flag back: the page learns of the
// failure from the call's exception, no event follows, and the next request is taken.
TEST_F(RequestEnd, APageCallThatThrowsGivesTheFlagBack) {
    const std::pair<const char*, std::function<uint32_t(KestovanOrvekPluginAPI&)>> calls[] = {
        {"getFreeSpace", [](KestovanOrvekPluginAPI& api) { return api.getFreeSpace(); }},
        {"readRideDetail", [](KestovanOrvekPluginAPI& api) { return api.readRideDetail(1, 1); }},
        {"connectDevice", [](KestovanOrvekPluginAPI& api) { return api.connectDevice(TEST_SERIAL); }},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(call.first);
        if (&call != &calls[0]) startOver();
        connect(DEVICE_ORVEK_GPS);
        device->setResponder(std::make_shared<ThrowingUnit>());
        EXPECT_THROW(call.second(*api), std::bad_alloc);
        EXPECT_FALSE(api->isBusy());
        EXPECT_FALSE(api->hasEncoder());

        device->setResponder(responder);
        responder->enqueue(SimulatedReply::answer(freeSpaceAnswer()));
        ASSERT_EQ(api->getFreeSpace(), 0u);
        ASSERT_TRUE(waitForEvent("onReadFinished"));
        pumpFor(RESPONSE_TIMEOUT_MS + QUEUE_POLL_MS);  // the failed request's run has met its silence
        EXPECT_EQ(events("onReadFinished").size(), 1u);
        EXPECT_TRUE(events("onError").empty());
        EXPECT_EQ(events("onDeviceConnected").size(), 1u);  // the harness's connect alone
    }
}
