#include "fitconv/Base64.h"

#include <boost/archive/iterators/base64_from_binary.hpp>
#include <boost/archive/iterators/transform_width.hpp>

#include <vector>

std::string toBase64(const uint8_t* bytes, size_t count) {
    using namespace boost::archive::iterators;
    typedef base64_from_binary<transform_width<const uint8_t*, 6, 8>> Base64Iterator;

    // The regrouping iterator may look at the byte after a final short group; two zero bytes
    // behind a copy keep that look inside the buffer and give the missing low bits as zeros.
    std::vector<uint8_t> padded(bytes, bytes + count);
    padded.resize(count + 2, 0);
    std::string text(Base64Iterator(padded.data()), Base64Iterator(padded.data() + count));
    // The iterators stop at the last character that carries data; the padding is ours to add.
    text.append((3 - count % 3) % 3, '=');
    return text;
}
