#include "KestovanOrvekPlugin.h"

#include "FrameCheck.h"
#include "KestovanOrvekPluginAPI.h"
#include "PageConsole.h"
#include "ptr_cast.h"

#include <boost/make_shared.hpp>

void KestovanOrvekPlugin::StaticInitialize() {}

void KestovanOrvekPlugin::StaticDeinitialize() {}

KestovanOrvekPlugin::KestovanOrvekPlugin() = default;

KestovanOrvekPlugin::~KestovanOrvekPlugin() {
    releaseRootJSAPI();
    if (m_host) m_host->freeRetainedObjects();
    // Shutdown has joined the readers already; a run that still holds the plugin cannot exist
    // here, except the one on this very thread, which is at its end.
    joinReaderThreads();
}

FB::JSAPIPtr KestovanOrvekPlugin::createJSAPI() {
    KestovanOrvekPluginPtr self = FB::ptr_cast<KestovanOrvekPlugin>(shared_from_this());
    return boost::make_shared<KestovanOrvekPluginAPI>(self, m_host);
}

void KestovanOrvekPlugin::onPluginReady() {}

bool KestovanOrvekPlugin::isWindowless() { return false; }

void KestovanOrvekPlugin::shutdown() {
    {
        std::lock_guard<std::mutex> lock(m_linkMutex);
        m_reading = false;
    }
    try {
        stopReading();
        {
            std::lock_guard<std::mutex> lock(m_linkMutex);
            if (!m_readerThreads.empty()) m_readerThreads.back().interrupt();
        }
        // The browser host is shut down before this hook runs, so a reader's log line fails at
        // once instead of waiting for this thread: the join ends with the reader's current wait.
        joinReaderThreads();
    } catch (const boost::thread_interrupted&) {
    }
    try {
        boost::shared_ptr<KestovanOrvekPluginAPI> api = scriptingObject();
        if (api) api->closeDevice();
    } catch (const std::exception&) {
    }
}

bool KestovanOrvekPlugin::HandleEvent(FB::PluginEvent* event, FB::PluginEventSource* source) {
    FB::PluginWindow* window = dynamic_cast<FB::PluginWindow*>(source);
    if (!window) return false;
    if (auto* e = dynamic_cast<FB::MouseDownEvent*>(event)) return onMouseDown(e, window);
    if (auto* e = dynamic_cast<FB::MouseUpEvent*>(event)) return onMouseUp(e, window);
    if (auto* e = dynamic_cast<FB::MouseMoveEvent*>(event)) return onMouseMove(e, window);
    if (auto* e = dynamic_cast<FB::AttachedEvent*>(event)) return onWindowAttached(e, window);
    if (auto* e = dynamic_cast<FB::DetachedEvent*>(event)) return onWindowDetached(e, window);
    return false;
}

// The plugin draws nothing and takes no input: every event is left to the browser.
bool KestovanOrvekPlugin::onMouseDown(FB::MouseDownEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onMouseUp(FB::MouseUpEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onMouseMove(FB::MouseMoveEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onWindowAttached(FB::AttachedEvent*, FB::PluginWindow*) { return false; }
bool KestovanOrvekPlugin::onWindowDetached(FB::DetachedEvent*, FB::PluginWindow*) { return false; }

void KestovanOrvekPlugin::log(FB::VariantList parts) { logToPageConsole(m_host, parts); }

void KestovanOrvekPlugin::logBytes(uint32_t count, const uint8_t* bytes, std::string prefix) {
    log(FB::variant_list_of(prefix)(byteDumpText(count, bytes)));
}

bool KestovanOrvekPlugin::checkFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength) {
    return checkAnswerFrame(length, buffer, unstuffedLength,
                            [this](const FB::VariantList& parts) { log(parts); });
}
