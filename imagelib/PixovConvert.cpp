#include "imagelib/internal/PixovConvert.h"

// The clones are chosen by a resolver that runs while the program is loaded, before a sanitizer's
// run time is ready, so sanitized builds keep the one default version.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define PIXOV_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PIXOV_SANITIZED 1
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(PIXOV_SANITIZED)
#define PIXOV_VECTOR_CLONES __attribute__((target_clones("default", "ssse3")))
#else
#define PIXOV_VECTOR_CLONES
#endif

namespace nPixov {

PIXOV_VECTOR_CLONES void ConvertBgrToArgb(const uint8_t* __restrict in, uint8_t* __restrict out,
                                          int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        out[4 * i] = 255;
        out[4 * i + 1] = in[3 * i + 2];
        out[4 * i + 2] = in[3 * i + 1];
        out[4 * i + 3] = in[3 * i];
    }
}

PIXOV_VECTOR_CLONES void ConvertRgbToArgb(const uint8_t* __restrict in, uint8_t* __restrict out,
                                          int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        out[4 * i] = 255;
        out[4 * i + 1] = in[3 * i];
        out[4 * i + 2] = in[3 * i + 1];
        out[4 * i + 3] = in[3 * i + 2];
    }
}

PIXOV_VECTOR_CLONES void ConvertRgbaToArgb(const uint8_t* __restrict in, uint8_t* __restrict out,
                                           int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        out[4 * i] = in[4 * i + 3];
        out[4 * i + 1] = in[4 * i];
        out[4 * i + 2] = in[4 * i + 1];
        out[4 * i + 3] = in[4 * i + 2];
    }
}

} // namespace nPixov
