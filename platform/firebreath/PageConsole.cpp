#include "platform/firebreath/PageConsole.h"

#include <exception>

void writePageConsole(const FB::BrowserHostPtr& host, const FB::VariantList& parts) {
    if (!host) return;
    FB::DOM::WindowPtr window = host->getDOMWindow();
    if (!window) return;
    {
        FB::JSObjectPtr windowObject = window->getJSObject();
        if (!windowObject || !windowObject->HasProperty("console")) return;
    }
    FB::JSObjectPtr console = window->getProperty<FB::JSObjectPtr>("console");
    if (!console) return;
    // One argument: the parts list itself, so the page receives one array.
    console->Invoke("log", FB::VariantList{FB::variant(parts)});
}

void logToPageConsole(const FB::BrowserHostPtr& host, const FB::VariantList& parts) {
    try {
        writePageConsole(host, parts);
    } catch (const std::exception&) {
        // A lost debug line is harmless; an error escaping here could end the reader thread.
    }
}

std::string byteDumpText(uint32_t count, const uint8_t* bytes) {
    std::string text;
    text.reserve(static_cast<size_t>(count) * 4);
    for (uint32_t i = 0; i < count; ++i) {
        text += std::to_string(static_cast<unsigned>(bytes[i]));
        text += ' ';
    }
    return text;
}
