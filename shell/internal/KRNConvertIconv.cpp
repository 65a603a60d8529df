/*
 * Runs a whole text through iconv in one call, growing a private buffer as needed and handing it
 * to the caller only once everything has converted.
 */
#include "shell/internal/KRNConvertIconv.h"

#include <cerrno>

#include <iconv.h>

namespace KRN::internal {

bool ConvertWithIconv(const char* toCode, const char* fromCode, const void* input, size_t length,
                      std::string& output) {
    iconv_t converter = iconv_open(toCode, fromCode);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string converted;
    // A first guess, 56 bytes for 10 of input; E2BIG below doubles it.
    converted.resize(length * 4 + 16);
    char* in = const_cast<char*>(static_cast<const char*>(input));
    size_t inLeft = length;
    size_t done = 0;
    bool ok = true;
    while (inLeft > 0) {
        // Recomputed on each pass, since resize may move the buffer; `in` and `inLeft` keep their
        // place, so conversion resumes where it stopped.
        char* out = converted.data() + done;
        size_t outLeft = converted.size() - done;
        const size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
        done = converted.size() - outLeft;
        if (result != static_cast<size_t>(-1))
            break;
        // Malformed or cut-off input ends here.
        if (errno != E2BIG) {
            ok = false;
            break;
        }
        converted.resize(converted.size() * 2);
    }
    // Encodings with shift states end with a reset sequence.
    if (ok) {
        char* out = converted.data() + done;
        size_t outLeft = converted.size() - done;
        if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
            ok = false;
        done = converted.size() - outLeft;
    }
    iconv_close(converter);
    if (!ok)
        return false;
    converted.resize(done);
    output = std::move(converted);
    return true;
}

} // namespace KRN::internal
