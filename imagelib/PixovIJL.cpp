#include <initializer_list>

#include "imagelib/internal/PixovCodecs.h"
#include "imagelib/internal/PixovJpeg.h"
#include "shell/Win32Process.h"

// Codec 3 drives a vendor JPEG library loaded at run time by file name. No such library exists on this
// platform, so opening always fails and writing goes through codec 2; the loading sequence is kept so
// that a library offered through the Win32 emulation's module table would be found.

namespace {

constexpr uint32_t kIJLSignature = PixovFourCC('I', 'J', 'P', 'G');

struct sIntelLibrary {
    HMODULE module = nullptr;
    FARPROC init = nullptr;
    FARPROC read = nullptr;
    FARPROC write = nullptr;
    FARPROC free = nullptr;
};

sIntelLibrary gLibrary;
// 0 until the description is asked for, then -1: the library is reported unavailable.
int32_t gAvailability = 0;

void IJL_unloaddll() {
    if (gLibrary.module != nullptr) {
        FreeLibrary(gLibrary.module);
    }
    gLibrary = sIntelLibrary{};
}

bool IJL_loaddll() {
    if (gLibrary.module == nullptr) {
        for (const char* name : {"ijl15.dll", "ijl11.dll", "ijl10.dll"}) {
            gLibrary.module = LoadLibraryA(name);
            if (gLibrary.module != nullptr) {
                break;
            }
        }
        if (gLibrary.module == nullptr) {
            return false;
        }
    }
    gLibrary.init = GetProcAddress(gLibrary.module, "ijlInit");
    gLibrary.read = GetProcAddress(gLibrary.module, "ijlRead");
    gLibrary.write = GetProcAddress(gLibrary.module, "ijlWrite");
    gLibrary.free = GetProcAddress(gLibrary.module, "ijlFree");
    if (gLibrary.init == nullptr || gLibrary.read == nullptr || gLibrary.free == nullptr) {
        IJL_unloaddll();
        return false;
    }
    return true;
}

GCODECINFO* IJL_about() {
    GCODECINFO* about = nPixov::MakeAbout({kIJLSignature,
                                           0xD7,
                                           0xCD,
                                           0,
                                           0,
                                           80,
                                           PixovFourCC('.', 'j', 'p', 'g'),
                                           0,
                                           {".jpg", ".ijpg", ".ijl"},
                                           "1.19",
                                           "ijl",
                                           "iJPeg",
                                           "Intel JPeg"});
    gAvailability = -1;
    if (about != nullptr && gAvailability < 0) {
        about->flags1 = 0;
        about->flags2 &= 0x3F;
    }
    return about;
}

int32_t IJL_is(GSTREAM*) {
    return 0;
}

int32_t IJL_open(GINSTANCE** instance, GSTREAM*, const char*, bool) {
    // Without the library there is nothing that could decode the file, so it is not copied in.
    if (instance == nullptr || !IJL_loaddll()) {
        return 0;
    }
    // The vendor's decoding interface is not offered here: a library that loads still cannot be driven.
    IJL_unloaddll();
    return 0;
}

GINFO* IJL_info(GINSTANCE*, int32_t) {
    return nullptr;
}
int32_t IJL_read(GINSTANCE*, GINFO*, uint8_t*, int32_t) {
    return 0;
}

int32_t IJL_close(GINSTANCE* instance) {
    IJL_unloaddll();
    return nPixov::FreeInstance(instance);
}

int32_t IJL_wopen(GINSTANCE** instance, GSTREAM* stream, const char*, int32_t) {
    if (instance == nullptr) {
        return 0;
    }
    *instance = nPixov::MakeInstance(kIJLSignature, stream);
    return *instance != nullptr ? 1 : 0;
}

int32_t IJL_write(GINSTANCE* instance, GINFO* info, const uint8_t* pixels, int32_t pitch) {
    if (info == nullptr || info->bitsPerPixel != 32) {
        return 0;
    }
    return nPixov::JpegWrite(instance, info, pixels, pitch);
}

} // namespace

const sPixovCodec kPixovCodecIJL = {IJL_about, IJL_is,    IJL_open,  IJL_info, IJL_read,
                                    IJL_close, IJL_wopen, IJL_write, IJL_close};
