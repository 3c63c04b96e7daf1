// testbrowser PAGE.html [--plugin-folder DIR]... [--timeout MS] [--query TEXT]
//
// Opens the page with plugins switched on and prints its console. With --plugin-folder the page
// gets the plugins of the folders named (an empty folder: none) and no others; without it, those
// of QtWebKit's own folders, as any QtWebKit browser does (~/.mozilla/plugins, ~/.netscape/plugins,
// /usr/lib/mozilla/plugins, /usr/local/lib/mozilla/plugins and more, then MOZ_PLUGIN_PATH and
// QTWEBKIT_PLUGIN_PATH). The page reports its verdict through its title: the browser exits 0 on
// "DONE:PASS", 1 on "DONE:FAIL" and 2 when neither came in time. The page is deleted before the
// browser exits, so every plugin instance on it is destroyed the way a closing tab destroys it.
// TEXT becomes the query of the page's URL (location.search without its "?"): what the page is to
// compare with but cannot learn itself, such as the version the build wrote.
#include "host/ConsolePage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

#include <cstdio>
#include <cstdlib>

namespace {

const int EXIT_PASS = 0;
const int EXIT_FAIL = 1;
const int EXIT_TIMEOUT = 2;
const int EXIT_USAGE = 3;

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QString page;
    QString query;
    QStringList pluginFolders;
    int timeoutMs = 60000;
    for (int i = 1; i < argc; ++i) {
        const QString arg = argv[i];
        if (arg == "--timeout" && i + 1 < argc)
            timeoutMs = std::atoi(argv[++i]);
        else if (arg == "--query" && i + 1 < argc)
            query = argv[++i];
        else if (arg == "--plugin-folder" && i + 1 < argc) {
            const QFileInfo folder(argv[++i]);
            // A folder that is not there would leave the page without plugins and say nothing.
            if (!folder.isDir()) {
                std::fprintf(stderr, "testbrowser: no plugin folder %s\n", qPrintable(folder.filePath()));
                return EXIT_USAGE;
            }
            pluginFolders << folder.absoluteFilePath();
        } else
            page = arg;
    }
    if (page.isEmpty() || !QFileInfo(page).exists()) {
        std::fprintf(stderr, "usage: testbrowser PAGE.html [--plugin-folder DIR]... [--timeout MS] [--query TEXT]\n");
        return EXIT_USAGE;
    }

    if (!pluginFolders.isEmpty()) {
        // Before any page: the first use of QtWebKit's plugin database, which this call is, reads its
        // own folders (and MOZ_PLUGIN_PATH, QTWEBKIT_PLUGIN_PATH) once. It loads every module there
        // to ask its name and MIME types (NP_GetValue, NP_GetMIMEDescription; the module's load-time
        // code runs) but initialises none (no NP_Initialize), and keeps them mapped until exit. The
        // call then puts the folders given in their place and reads those: a page finds, lists in
        // navigator.plugins and starts only their plugins. So a module installed elsewhere, of this
        // build or another, never reaches a page; one that crashes while it loads still ends the
        // browser, as it would end any QtWebKit browser.
        QWebSettings::setPluginSearchPaths(pluginFolders);
        std::printf("BROWSER: plugins from %s only\n", qPrintable(pluginFolders.join(QDir::listSeparator())));
        std::fflush(stdout);
    }

    QWebSettings* settings = QWebSettings::globalSettings();
    settings->setAttribute(QWebSettings::PluginsEnabled, true);  // off by default in QtWebKit
    settings->setAttribute(QWebSettings::JavascriptEnabled, true);

    QWebView view;
    auto* webPage = new ConsolePage(&view);
    view.setPage(webPage);
    view.resize(800, 600);
    view.show();

    int exitCode = EXIT_TIMEOUT;
    bool finished = false;
    QTimer timeout;
    timeout.setSingleShot(true);
    auto finish = [&](int code) {
        if (finished) return;
        finished = true;
        timeout.stop();
        exitCode = code;
        app.exit(code);
    };
    QObject::connect(&view, &QWebView::titleChanged, [&](const QString& title) {
        std::printf("TITLE: %s\n", qPrintable(title));
        std::fflush(stdout);
        // Leave the page's own script first: the verdict is acted on from the event loop.
        if (title == "DONE:PASS")
            QTimer::singleShot(0, [&] { finish(EXIT_PASS); });
        else if (title == "DONE:FAIL")
            QTimer::singleShot(0, [&] { finish(EXIT_FAIL); });
    });
    QObject::connect(&view, &QWebView::loadFinished, [](bool ok) {
        std::printf("BROWSER: page loaded, ok=%d\n", ok);
        std::fflush(stdout);
    });
    QObject::connect(&timeout, &QTimer::timeout, [&] {
        std::printf("BROWSER: time-out after %d ms\n", timeoutMs);
        finish(EXIT_TIMEOUT);
    });
    timeout.start(timeoutMs);
    QUrl url = QUrl::fromLocalFile(QFileInfo(page).absoluteFilePath());
    if (!query.isEmpty()) url.setQuery(query);
    view.load(url);
    app.exec();

    delete webPage;  // destroys the plugin instances on the page
    std::printf("BROWSER: exit %d\n", exitCode);
    return exitCode;
}
