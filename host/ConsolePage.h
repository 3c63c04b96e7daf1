// A web page that prints what the page says: console messages and alerts, one line each, so that
// a test run's output shows the page's own account of itself.
#pragma once

#include <QWebPage>

class ConsolePage : public QWebPage {
public:
    using QWebPage::QWebPage;

protected:
    void javaScriptConsoleMessage(const QString& message, int line, const QString& source) override;
    void javaScriptAlert(QWebFrame* frame, const QString& message) override;
};
