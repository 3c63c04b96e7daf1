// The scripting object of the bridge's test plugin: a method or property per value and error path
// the bridge must carry.
#pragma once

#include "platform/firebreath/BrowserHost.h"
#include "platform/firebreath/JSAPIAuto.h"

#include <string>

class TestScriptingApi : public FB::JSAPIAuto {
public:
    explicit TestScriptingApi(FB::BrowserHostPtr host);

    FB::variant echo(const FB::variant& value);    // hands the value back as the plugin saw it
    std::string typeOf(const FB::variant& value);  // the FB::variant type the page's value became
    FB::variant make(const std::string& kind);     // a value made on the plugin's side
    double sum(const FB::VariantList& numbers);    // takes a page array as a list
    void fail();                                   // FB::script_error
    void failPlainly();                            // a std::exception that is no script error
    void fire(const std::string& name);            // fires the page name with "on" in front
    void fireFromThread(const std::string& name);  // the same from another thread
    // From another thread, as a request's last steps: `progress` fired, then a step queued for the
    // main thread that calls the listeners of `done` at once.
    void progressThenDone(const std::string& progress, const std::string& done);

    std::string getText() { return m_text; }
    void setText(const std::string& text) { m_text = text; }
    std::string getVersion() { return "1.0.1.8"; }

private:
    FB::BrowserHostPtr m_host;
    std::string m_text;
};
