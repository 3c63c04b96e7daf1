// Sets or clears an environment variable for a test's scope and puts back what it found.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace testsupport {

class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_previous = old;
        assign(value);
    }
    ~ScopedVariable() { assign(m_previous); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    void assign(const std::optional<std::string>& value) {
        if (value)
            setenv(m_name.c_str(), value->c_str(), 1);
        else
            unsetenv(m_name.c_str());
    }

    std::string m_name;
    std::optional<std::string> m_previous;
};

// Local time in `zone` (a tz database name such as "Europe/Berlin") for a test's scope, whatever
// the zone of the machine or of the caller's environment. tzset() is called both ways because
// localtime_r() keeps using the zone it last read.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        m_variable.emplace("TZ", std::string(zone));
        tzset();
    }
    ~ScopedTimeZone() {
        m_variable.reset();
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<ScopedVariable> m_variable;
};

}  // namespace testsupport
