// The page console: the system's only diagnostic output.
//
// A message is a list of parts (texts and numbers, in order). It reaches the page as one call of
// window.console.log whose single argument is the whole list, so the page sees one array and the
// parts are never joined into one text. Off the browser's main thread the page calls are carried
// over to it while the caller waits; once the host has shut down they fail at once.
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/variant.h"

#include <cstdint>
#include <string>

// Writes one message. Without a window, or a window without "console", nothing is written.
// Errors on the way (host shut down, console that throws) reach the caller.
void writePageConsole(const FB::BrowserHostPtr& host, const FB::VariantList& parts);

// The same, but an error of the standard exception family is dropped: the caller goes on as if the
// message had been written. Log lines from the reader thread must never end that thread.
void logToPageConsole(const FB::BrowserHostPtr& host, const FB::VariantList& parts);

// The dump text of a byte run: each byte as a decimal number followed by one blank.
std::string byteDumpText(uint32_t count, const uint8_t* bytes);
