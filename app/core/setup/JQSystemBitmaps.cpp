/*
 * Turns an image name into a resource key, has the image factory make a buffer from that resource
 * and hands it to the control manager, which is touched only once the image exists.
 */
#include "app/core/setup/JQWindowControlSetup.h"

#include <cstdio>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "imagelib/VXPixov.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

bool wcm_init_bmp(cIVXWinCtrlMgr* controls, cIVXPixovFactory* images, const char* imageName,
                  uint32_t bitmapId) {
    unsigned int instance = 0;
    // The scan stops at the first character that is no hexadecimal digit: "1a2b.bmp" gives
    // instance 0x1A2B.
    if (controls == nullptr || images == nullptr || imageName == nullptr ||
        std::sscanf(imageName, "%x", &instance) != 1) {
        return false;
    }
    cKJAutoRefCount<cIVXBuffer> image;
    if (!images->CreateFromResource(cVXPersistResourceKey(kSystemImageType, kSystemImageGroup, instance),
                                    kSystemImageCodec, image.AsPPTypeParam(), kSystemImageFormat) ||
        image == nullptr) {
        return false;
    }
    controls->SetSystemBMP(bitmapId, image);
    return true;
}

} // namespace nPendra
