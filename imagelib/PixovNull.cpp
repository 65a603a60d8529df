/*
 * Provides a codec that handles nothing: detection scores 0 for any stream, and opening, reading
 * and writing fail at once without touching their arguments. Just the about function returns a
 * record, so the table can be called like that of a working codec.
 */
#include "imagelib/internal/PixovCodecs.h"

namespace {

GCODECINFO* NULL_about() {
    return nPixov::MakeAbout(
        {PixovFourCC('N', 'U', 'L', 'L'), 0x00, 0x08, 0, 0, 100, 0, 0, {}, "0", "Null", "Not", "Not Pixov"});
}
int32_t NULL_is(GSTREAM*) {
    return 0;
}
int32_t NULL_open(GINSTANCE**, GSTREAM*, const char*, bool) {
    return 0;
}
GINFO* NULL_info(GINSTANCE*, int32_t) {
    return nullptr;
}
int32_t NULL_read(GINSTANCE*, GINFO*, uint8_t*, int32_t) {
    return 0;
}
int32_t NULL_close(GINSTANCE*) {
    return 0;
}
int32_t NULL_wopen(GINSTANCE**, GSTREAM*, const char*, int32_t) {
    return 0;
}
int32_t NULL_write(GINSTANCE*, GINFO*, const uint8_t*, int32_t) {
    return 0;
}
int32_t NULL_wclose(GINSTANCE*) {
    return 0;
}

} // namespace

const sPixovCodec kPixovCodecNULL = {NULL_about, NULL_is,    NULL_open,  NULL_info,  NULL_read,
                                     NULL_close, NULL_wopen, NULL_write, NULL_wclose};
