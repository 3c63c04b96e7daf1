// The check of an answer frame from the head unit, which also un-stuffs it in place.
//
// An answer is laid out as FrameFormat.h shows. Unlike a request, every 0x10 after the first two
// bytes is doubled on the wire, the sum byte included. An answer with one payload byte 0x10:
//
//   10 02 00 20 01 00 10 10 31
//   DLE STX cmd attr len=1, payload 0x10 (doubled), sum 0x00+0x20+0x01+0x00+0x10 = 0x31
//
// One pass removes the doubles and counts each pair once. The last byte received is the sum of all
// that came before it (bytes behind a frame are added up with it). An answer is judged by what the
// pass found: a lone 0x10 followed by another byte is broken stuffing; fewer than the header, the
// N payload bytes and the sum means the frame is still arriving or was cut short. A lone 0x10 at
// the very end is a doubled sum half arrived, except in a frame of exactly 7 + N bytes, which
// holds nothing doubled and is taken as it stands.
//
// Neither the start bytes nor the command or attribute byte are compared with anything: an answer
// is not matched to its request, the sum alone decides. After a true result the first
// *unstuffedLength bytes of the buffer (6 + N) hold header and payload without doubles; what lies
// beyond them is left over from the received bytes. After a false one the buffer may be partly
// un-stuffed.
#pragma once

#include "platform/firebreath/variant.h"

#include <boost/function.hpp>

#include <cstdint>

// Receives one debug line as its list of parts.
typedef boost::function<void(const FB::VariantList&)> FrameLog;

// length: bytes received; buffer: those bytes, rewritten in place when doubles are removed.
// True when they hold one whole answer with a matching sum; *unstuffedLength (if not null) is then
// set to the count of header and payload bytes at the buffer's start. Lines go to log (if set):
//   "check I: wrong length of buffer; dataLength=", N (uint16_t), ", bytesReceived=", L (uint32_t)
//   "check II: ", expected sum (uint8_t), " ?= ", computed sum (uint8_t)
bool checkAnswerFrame(uint32_t length, uint8_t* buffer, uint32_t* unstuffedLength, const FrameLog& log);
