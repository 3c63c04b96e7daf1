// USER_INFO_TYPE: the answer to CMD_GET_USER_INFO, one layout on both models.
#pragma once

#include "platform/firebreath/variant.h"

#include <optional>

#include <cstdint>

// {"result": map of the user settings}; "systemMode" is its byte AND 0x02, not shifted (0 or 2).
// None when the payload is short. frameLength: the header and payload bytes the frame check
// left (6 + N).
std::optional<FB::VariantMap> decodeUserInfo(const uint8_t* frame, uint32_t frameLength);
