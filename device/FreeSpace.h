// FREE_SPACE_TYPE: the answer to CMD_GET_FREE_SPACE on both models.
#pragma once

#include "platform/firebreath/variant.h"

#include <optional>

#include <cstdint>

// {"result": {"empty", "total"}}, both uint64_t; none when the payload is short.
// frameLength: the header and payload bytes the frame check left (6 + N).
std::optional<FB::VariantMap> decodeFreeSpace(const uint8_t* frame, uint32_t frameLength);
