/*
 * Prints the page's console messages and alerts to standard output, one tagged line each.
 */
#include "host/ConsolePage.h"

#include <cstdio>

void ConsolePage::javaScriptConsoleMessage(const QString& message, int line, const QString& source) {
    std::printf("CONSOLE: %s  [%s:%d]\n", qPrintable(message), qPrintable(source), line);
    // Flushed at once, so lines already printed survive a later crash.
    std::fflush(stdout);
}

void ConsolePage::javaScriptAlert(QWebFrame*, const QString& message) {
    std::printf("ALERT: %s\n", qPrintable(message));
    std::fflush(stdout);
}
