#include "fitconv/FirstErrorBuffer.h"

#include <cerrno>
#include <cstring>

namespace {

const std::streambuf::pos_type SEEK_FAILED = std::streambuf::pos_type(std::streambuf::off_type(-1));

}  // namespace

std::string FirstErrorBuffer::reasonOf(int errorNumber) {
    return errorNumber != 0 ? std::string(std::strerror(errorNumber))
                            : std::string("the file could not be written whole");
}

void FirstErrorBuffer::noteFailure(int errorNumber) {
    if (m_failed) return;
    m_failed = true;
    m_errorNumber = errorNumber;
}

// Each call clears errno first, so that what it holds after a failed call is that call's cause.

FirstErrorBuffer::int_type FirstErrorBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);  // nothing held here
    errno = 0;
    const int_type put = m_inner.sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(put, traits_type::eof())) noteFailure(errno);
    return put;
}

std::streamsize FirstErrorBuffer::xsputn(const char* bytes, std::streamsize count) {
    errno = 0;
    const std::streamsize put = m_inner.sputn(bytes, count);
    if (put < count) noteFailure(errno);
    return put;
}

// The end of the file is no failure; a read that set an error number is.

FirstErrorBuffer::int_type FirstErrorBuffer::underflow() {
    errno = 0;
    const int_type next = m_inner.sgetc();
    if (traits_type::eq_int_type(next, traits_type::eof()) && errno != 0) noteFailure(errno);
    return next;
}

FirstErrorBuffer::int_type FirstErrorBuffer::uflow() {
    errno = 0;
    const int_type next = m_inner.sbumpc();
    if (traits_type::eq_int_type(next, traits_type::eof()) && errno != 0) noteFailure(errno);
    return next;
}

std::streamsize FirstErrorBuffer::xsgetn(char* bytes, std::streamsize count) {
    errno = 0;
    const std::streamsize got = m_inner.sgetn(bytes, count);
    if (got < count && errno != 0) noteFailure(errno);
    return got;
}

int FirstErrorBuffer::sync() {
    errno = 0;
    const int result = m_inner.pubsync();
    if (result != 0) noteFailure(errno);
    return result;
}

// A file buffer writes out what it holds before it moves: the write's failure shows here.

FirstErrorBuffer::pos_type FirstErrorBuffer::seekoff(off_type offset, std::ios_base::seekdir from,
                                                     std::ios_base::openmode which) {
    errno = 0;
    const pos_type position = m_inner.pubseekoff(offset, from, which);
    if (position == SEEK_FAILED) noteFailure(errno);
    return position;
}

FirstErrorBuffer::pos_type FirstErrorBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
    errno = 0;
    const pos_type reached = m_inner.pubseekpos(position, which);
    if (reached == SEEK_FAILED) noteFailure(errno);
    return reached;
}
