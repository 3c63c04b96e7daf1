// A stream buffer over another that remembers why the first of its calls failed. A stream tells
// only that it failed; by the time its writer reports the failure, errno may tell of a later call
// or of none at all.
#pragma once

#include <streambuf>
#include <string>

class FirstErrorBuffer : public std::streambuf {
public:
    explicit FirstErrorBuffer(std::streambuf& inner) : m_inner(inner) {}

    bool failed() const { return m_failed; }
    // Why the first failed call failed, as reasonOf tells it.
    std::string reason() const { return reasonOf(m_errorNumber); }
    // The system's text for an error number; for none (a short write or read, or a failure that set
    // no error number), that the file could not be written whole, rather than "Success".
    static std::string reasonOf(int errorNumber);
    // A failure seen outside the buffer (closing the file), kept unless one came first.
    void noteFailure(int errorNumber);

protected:
    // Unbuffered: every call goes straight on to the inner buffer.
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* bytes, std::streamsize count) override;
    int sync() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::streambuf& m_inner;
    bool m_failed = false;
    int m_errorNumber = 0;
};
