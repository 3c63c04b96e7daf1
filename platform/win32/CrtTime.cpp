#include "platform/win32/CrtTime.h"

#include <limits>
#include <mutex>

namespace win32 {
namespace {

// Every reader goes through one lock, so a fixed time and the flag that enables it are always seen
// together.
struct FixedTime {
    // Guards the fixed time and its flag; taken with no other lock held.
    std::mutex mutex;
    bool fixed = false;
    int64_t seconds = 0;
};

FixedTime& fixedTime() {
    static FixedTime state;
    return state;
}

}  // namespace

int64_t crtTime() {
    FixedTime& state = fixedTime();
    {
        std::lock_guard<std::mutex> lock(state.mutex);
        if (state.fixed) return state.seconds;
    }
    return static_cast<int64_t>(std::time(nullptr));
}

int32_t crtCurrentYear() {
    std::tm local{};
    if (!crtLocalTime(crtTime(), local)) return 1970;
    return static_cast<int32_t>(local.tm_year) + 1900;
}

bool crtLocalTime(int64_t seconds, std::tm& local) {
    if (seconds < std::numeric_limits<std::time_t>::min() || seconds > std::numeric_limits<std::time_t>::max())
        return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return localtime_r(&t, &local) != nullptr;
}

int64_t crtMakeTime(std::tm& local) { return static_cast<int64_t>(std::mktime(&local)); }

ScopedFixedTime::ScopedFixedTime(int64_t seconds) {
    FixedTime& state = fixedTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    m_wasFixed = state.fixed;
    m_previous = state.seconds;
    state.fixed = true;
    state.seconds = seconds;
}

ScopedFixedTime::~ScopedFixedTime() {
    FixedTime& state = fixedTime();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.fixed = m_wasFixed;
    state.seconds = m_previous;
}

}  // namespace win32
