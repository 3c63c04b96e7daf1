// FB::script_error: the one error type that is allowed to reach the page; the browser bridge turns
// it into a JavaScript exception carrying the same message.
#pragma once

#include <stdexcept>
#include <string>

namespace FB {

class script_error : public std::runtime_error {
public:
    explicit script_error(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace FB
