// Reading records out of a checked answer frame without ever passing the bytes that hold it.
//
// frameLength is the count of header and payload bytes that the frame check left un-stuffed at the
// frame's start (6 + N). The payload a decoder may read is what lies within both the length the
// frame announces and frameLength.
#pragma once

#include "device/RecordLayout.h"
#include "platform/firebreath/variant.h"

#include <optional>

#include <cstdint>

// The count of payload bytes that are both announced and held.
uint32_t answerPayloadSize(const uint8_t* frame, uint32_t frameLength);

// {"result": map of the record at the payload's start}, or none when the payload is shorter than
// the layout: an answer cut short cannot be decoded.
std::optional<FB::VariantMap> decodeFixedAnswer(const RecordLayout& layout, const uint8_t* frame, uint32_t frameLength);

// {"result": list of one map per whole record}. The announced length counts as a signed 16-bit
// number, so 0x8000 and more give an empty list; a record that is not wholly held is left out.
FB::VariantMap decodeRecordList(const RecordLayout& layout, const uint8_t* frame, uint32_t frameLength);
