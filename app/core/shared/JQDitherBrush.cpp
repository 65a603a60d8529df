/*
 * Builds a small 16-bit texture of grey dither levels and draws it as a repeating pattern whose
 * strength is set for each colour channel. Init fills the texture from the table and records the
 * state block; SetDitherDepth turns three exponents into a colour, which Draw passes along with
 * the points. Init has to succeed before there is a texture to draw.
 */
#include "app/core/shared/JQTextureBrush.h"

#include "framework/VXCOM.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nPendra {
namespace {

constexpr uint32_t kTextureCLSID = 0xBB892198;
constexpr uint8_t kModulate = 3;
constexpr uint8_t kBlendOne = 1;

// The ordered-dither table: grey levels 0 to 15, each 4 x 4 block holding every level once.
constexpr uint16_t kTable[4][4] = {
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
};

// The level in each of the three 5-bit channels of X1R5G5B5.
constexpr uint16_t Grey(uint16_t level) {
    // Level 15 gives 15360 + 480 + 15 = 15855. A level must stay below 32, or it would spill into
    // the neighbouring channel.
    return static_cast<uint16_t>(level * 1024 + level * 32 + level);
}

uint8_t PowerOfTwoByte(int32_t exponent) {
    // The controller passes 0 to 3; bytes above 128 do not exist.
    if (exponent < 0 || exponent > 7) {
        return exponent < 0 ? 1 : 128;
    }
    return static_cast<uint8_t>(1u << exponent);
}

} // namespace

// The pattern repeats every four pixels both ways, with y choosing the row: (5, 2) reads
// kTable[2][1], which is 11.
uint16_t cDitherBrush::Level(uint32_t x, uint32_t y) {
    return kTable[y % 4][x % 4];
}

// Both members are emptied first and the texture is stored only once filled, so a failed call
// leaves the brush with neither.
bool cDitherBrush::Init() {
    mTexture = nullptr;
    mStateBlock = nullptr;
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<nVXGraphic4::cITexture> texture;
    if (com == nullptr ||
        !com->GetClassObject(kTextureCLSID, nVXGraphic4::cITexture::kIID, texture.AsPPVoidParam()) ||
        texture == nullptr) {
        return false;
    }
    nVXGraphic4::cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    nVXGraphic4::cIPixelFormat* format =
        formats != nullptr ? formats->PixelFormatARGB(16, 0, 5, 5, 5) : nullptr;
    if (format == nullptr || !texture->Init(nKJGraphic4::CurrentDevice(), kSize, kSize, format, 0, 1.0f,
                                            nVXGraphic4::cITexture::kManaged)) {
        return false;
    }
    nVXGraphic4::cILockableSurface* surface = texture->LockableMipSurface(0);
    nVXGraphic4::cSurfaceLock lock;
    if (surface == nullptr || !surface->Lock(lock, false) || lock.pixels == nullptr) {
        return false;
    }
    // The pitch counts bytes, so the row's address is worked out on the byte pointer before the
    // cast to 16-bit pixels.
    for (int32_t row = 0; row < kSize; ++row) {
        auto* pixels = reinterpret_cast<uint16_t*>(lock.pixels + static_cast<intptr_t>(row) * lock.pitch);
        for (int32_t column = 0; column < kSize; ++column) {
            pixels[column] = Grey(Level(static_cast<uint32_t>(column), static_cast<uint32_t>(row)));
        }
    }
    surface->Unlock(lock);
    mTexture = texture;
    RecordStateBlock(kModulate, kBlendOne, kBlendOne);
    return true;
}

// Exponents 0, 3 and 7 give 1, 8 and 128; those outside 0 to 7 take the nearest end. Draw reads
// the colour afresh, so no new Init is needed.
void cDitherBrush::SetDitherDepth(int32_t red, int32_t green, int32_t blue) {
    mDitherColor.r = PowerOfTwoByte(red);
    mDitherColor.g = PowerOfTwoByte(green);
    mDitherColor.b = PowerOfTwoByte(blue);
}

bool cDitherBrush::Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType, int32_t count,
                        const nVXNumerics::cVector2f* points, const float*) {
    nVXGraphic4::cColorARGBPacked color = mDitherColor;
    color.a = 0xFF;
    return DrawFan(draw2D, count, points, color, true);
}

} // namespace nPendra
