/*
 * Ties a font file, its glyph caches and a renderer into one font object. Init opens the file,
 * applies the stored size, reads name and style, and supplies a default renderer if none was set.
 * Size and scaling feed the size transformation; text measurements come from cached glyph details,
 * with spacing added when they are queried. Settings that alter cached glyphs clear both caches,
 * whereas SetSize refuses to work while they hold entries. Drawing is bracketed by counted lock
 * and unlock calls.
 */
#include "draw/fonts/VXFont.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/fonts/VXBufferFontRenderer.h"
#include "files/KJFile.h"
#include "text/KJTextEncoding.h"

namespace {

int32_t TruncatePixels(int32_t fixed16) {
    // Division rounds towards zero where a shift would round down: -98304, or -1.5 pixels, gives
    // -1 and not -2. Descenders are negative, so this affects the line height.
    return fixed16 / 65536;
}

// A 16.16 matrix entry; products beyond the 32-bit range are held at its ends.
int32_t MatrixEntry(uint32_t size, float scale) {
    // Size 12 at scale 1 gives 786432, which is 12.0 in 16.16.
    const double value = double(size) * double(scale * 65536.0f);
    return static_cast<int32_t>(std::clamp(value, 0.0, double(std::numeric_limits<int32_t>::max())));
}

} // namespace

cVXFont::cVXFont() : mFontData(std::make_unique<FontFusionFontData>()) {}

cVXFont::~cVXFont() {
    Shutdown();
    // A renderer given to a font that never initialised is still held.
    SetRenderer(nullptr);
}

bool cVXFont::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXFont::kIID) {
        return false;
    }
    *out = static_cast<cIVXFont*>(this);
    AddRef();
    return true;
}

uint32_t cVXFont::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cVXFont::Release() {
    if (mRefCount < 2) {
        // FinalRelease: Shutdown runs in the destructor.
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(--mRefCount);
}

bool cVXFont::Init() {
    // A repeated call changes nothing; a new file path takes effect only after Shutdown.
    if (mInitialised) {
        return true;
    }
    if (!mFilePath.empty() && cKJFile::FileExists(mFilePath) && mFontData->Init(mFilePath)) {
        // The size must follow the opening of the file, since SetSize merely records it while
        // there is no scaler. Size 0 means none was chosen yet, and the transformation is left for
        // a later SetSize.
        if (mSize == 0 || SetSize(mSize)) {
            cKJString name;
            mFontData->GetNameString(name, FontFusionFontData::kNameFamily);
            mName = name;
            // Bits the caller set survive; the rest are replaced by what the font file reports.
            mStyle = (mStyle & kStyleCallerBits) | static_cast<uint32_t>(mFontData->GetStyleFlags());
            mType = mFontData->IsFixedPitch() ? kTypeFixedPitch : kTypeProportional;
            mDefaultGlyph = mFontData->GetGlyphIndex(static_cast<uint16_t>(mDefaultChar));
            // A font without a family name counts as a failure, and its scaler is released below.
            mInitialised = !mName.empty();
        }
    }
    if (!mInitialised) {
        mFontData->Shutdown();
        return false;
    }
    // A renderer set before Init is kept.
    if (mRenderer == nullptr) {
        mRenderer = new cVXBufferFontRenderer();
        mRenderer->AddRef();
    }
    BuildAntialiasingLookupArray();
    return true;
}

bool cVXFont::Shutdown() {
    if (!mInitialised) {
        return true;
    }
    SetRenderer(nullptr);
    mMonochromeCache.Clear();
    mAntialiasedCache.Clear();
    mCurrentPalette = nullptr;
    mPalettes.clear();
    mFontData->Shutdown();
    mInitialised = false;
    return true;
}

void cVXFont::GetName(cIVXString& name) {
    name.Copy(mName);
}

uint32_t cVXFont::GetStyle() {
    return mStyle;
}

bool cVXFont::GetStyle(uint32_t bits) {
    // True only if all the requested bits are set; asking for none is true as well.
    return (mStyle & bits) == bits;
}

bool cVXFont::SetStyle(uint32_t bits, bool on) {
    // Bits outside the caller's mask are ignored, so the style read from the font can't be altered
    // here.
    bits &= kStyleCallerBits;
    mStyle = on ? (mStyle | bits) : (mStyle & ~bits);
    return true;
}

uint32_t cVXFont::GetType() {
    return mType;
}

uint32_t cVXFont::GetSize() {
    return mSize;
}

bool cVXFont::ApplyTransformation(bool updateLineMetrics) {
    FontFusionFontData::sMetrics metrics;
    if (!mFontData->NewTransformation(MatrixEntry(mSize, mScaleX), MatrixEntry(mSize, mScaleY), metrics)) {
        return false;
    }
    if (updateLineMetrics) {
        // Each metric is truncated on its own before adding. Line gap 2, ascender 15 and descender
        // -4 give 17 above the baseline and a line height of 21; the gap counts as space above the
        // text.
        mLineGap = TruncatePixels(metrics.lineGap);
        mSizeAboveBaseline = mLineGap + TruncatePixels(metrics.ascender);
        int32_t lineHeight = mSizeAboveBaseline - TruncatePixels(metrics.descender);
        // Hostile metrics can make the sum negative; a line is at least one pixel high.
        if (lineHeight <= 0) {
            lineHeight = 1;
        }
        const auto kind = mFontData->Kind();
        if (kind == FontFusionFontData::kKindType1 || kind == FontFusionFontData::kKindCFF) {
            // The second step tests the already raised height: 27 becomes 28 and stays, while 28
            // becomes 29 and then 30.
            lineHeight += 1;
            if (lineHeight > 28) {
                lineHeight += 1;
            }
        }
        mLineHeight = static_cast<uint32_t>(lineHeight);
    }
    return true;
}

bool cVXFont::SetSize(uint32_t size) {
    // Cached glyphs belong to the current size, so the size is fixed while either cache has
    // details. Clearing the caches, as SetScaling does, allows a change again.
    if (size == 0 || !mMonochromeCache.details.empty() || !mAntialiasedCache.details.empty()) {
        return false;
    }
    mSize = std::min(size, kMaximumSize);
    // Without a scaler the size is only stored, and Init applies it.
    if (!mFontData->HasScaler()) {
        return true;
    }
    return ApplyTransformation(true);
}

uint32_t cVXFont::GetFontColor() {
    return mFontColor;
}

uint32_t cVXFont::GetFontBackgroundColor() {
    return mBackgroundColor;
}

bool cVXFont::SetFontColor(uint32_t foreground, uint32_t background) {
    mFontColor = foreground;
    mBackgroundColor = background;
    return true;
}

int32_t cVXFont::GetAntialiasing() {
    return mAntialiasing;
}

bool cVXFont::SetAntialiasing(int32_t mode) {
    // Each mode draws from its own cache, so nothing is flushed.
    if (mode != 0) {
        mAntialiasing = mode;
    }
    return true;
}

float cVXFont::GetAntialiasingGammaCorrection() {
    return mGamma;
}

bool cVXFont::SetAntialiasingGammaCorrection(float gamma) {
    gamma = std::clamp(gamma, 0.0f, 10.0f);
    // The lookup array depends on gamma, so it is rebuilt only on a real change after clamping.
    if (gamma != mGamma) {
        mGamma = gamma;
        BuildAntialiasingLookupArray();
    }
    return true;
}

float cVXFont::GetAntialiasingSharpness() {
    return mSharpness;
}

bool cVXFont::SetAntialiasingSharpness(float sharpness) {
    sharpness = std::clamp(sharpness, -1.0f, 1.0f);
    if (sharpness != mSharpness) {
        mSharpness = sharpness;
        BuildAntialiasingLookupArray();
    }
    return true;
}

void cVXFont::GetFilePath(cIVXString& path) {
    path.Copy(mFilePath);
}

void cVXFont::SetFilePath(const cIVXString& path) {
    mFilePath = cKJString(path);
}

void cVXFont::GetScaling(float& x, float& y) {
    x = mScaleX;
    y = mScaleY;
}

bool cVXFont::SetScaling(float x, float y) {
    x = std::clamp(x, 0.01f, 1000.0f);
    y = std::clamp(y, 0.01f, 1000.0f);
    // Compared after clamping, so a repeated or equally clamped request keeps the caches.
    if (x == mScaleX && y == mScaleY) {
        return true;
    }
    mScaleX = x;
    mScaleY = y;
    mMonochromeCache.Clear();
    mAntialiasedCache.Clear();
    // The line metrics stay as SetSize computed them.
    return !mFontData->HasScaler() || ApplyTransformation(false);
}

void cVXFont::GetAdvanceScaling(float& x, float& y) {
    x = mAdvanceScale;
    y = 1.0f;
}

bool cVXFont::SetAdvanceScaling(float x, float) {
    x = std::clamp(x, 0.1f, 10.0f);
    if (x != mAdvanceScale) {
        mAdvanceScale = x;
        // GetAdvanceWidth applies no scale of its own, so advances cached under the old factor
        // must go. The vertical factor is ignored.
        mMonochromeCache.Clear();
        mAntialiasedCache.Clear();
    }
    return true;
}

void cVXFont::GetSpacingAdjustment(int32_t& horizontal, int32_t& vertical) {
    horizontal = mHorizontalSpacing;
    vertical = mVerticalSpacing;
}

bool cVXFont::SetSpacingAdjustment(int32_t horizontal, int32_t vertical) {
    // Spacing is added when a measurement is queried, so cached glyphs stay valid.
    mHorizontalSpacing = horizontal;
    mVerticalSpacing = vertical;
    return true;
}

int32_t cVXFont::GetLineHeight() {
    return static_cast<int32_t>(mLineHeight) + mVerticalSpacing;
}

int32_t cVXFont::CharHeight(const void*, uint32_t) {
    return static_cast<int32_t>(mLineHeight);
}

int32_t cVXFont::GetSizeAboveBaseline() {
    return mSizeAboveBaseline + mVerticalSpacing;
}

int32_t cVXFont::GetSizeBelowBaseline() {
    // Vertical spacing is in both terms and cancels out: a line height of 21 with 17 above leaves
    // 4 below at any spacing.
    return GetLineHeight() - GetSizeAboveBaseline();
}

int32_t cVXFont::CharWidth(const void* text, uint32_t length) {
    if (!mInitialised || length == 0) {
        return 0;
    }
    const CachedBitmapDataDetail* detail = GetCharData(ConvertCharToUnicode(text, length, nullptr));
    return detail->right - detail->left;
}

int32_t cVXFont::GetXOffset(const void* text, uint32_t length) {
    if (!mInitialised || length == 0) {
        return 0;
    }
    return GetCharData(ConvertCharToUnicode(text, length, nullptr))->xOffset;
}

int32_t cVXFont::GetAdvanceWidth(const void* text, uint32_t length) {
    if (!mInitialised || length == 0) {
        return 0;
    }
    return GetCharData(ConvertCharToUnicode(text, length, nullptr))->advance + mHorizontalSpacing;
}

cIVXFontRenderer* cVXFont::GetRenderer() {
    return mRenderer;
}

bool cVXFont::SetRenderer(cIVXFontRenderer* renderer) {
    if (renderer == mRenderer) {
        return true;
    }
    if (renderer != nullptr) {
        // The new renderer is referenced and initialised before the old one is let go. During both
        // callbacks GetRenderer still returns the old one.
        renderer->AddRef();
        renderer->Init(this);
    }
    if (mRenderer != nullptr) {
        mRenderer->Shutdown(this);
        mRenderer->Release();
    }
    mRenderer = renderer;
    return true;
}

cIVXFontRenderer::eRenderingMode cVXFont::AntialiasModeToRenderMode(int32_t antialiasing) {
    if (antialiasing == kAntialiasAgainstColor) {
        return cIVXFontRenderer::kRenderingModePalette;
    }
    if (antialiasing == kAntialiasAgainstBackground) {
        return cIVXFontRenderer::kRenderingModeBlend;
    }
    return cIVXFontRenderer::kRenderingModeMonochrome;
}

bool cVXFont::LockSurfaceForFontUse(cIVXUnknown* target) {
    // Only the outermost lock starts drawing; nested calls just count.
    if (mLockCount == 0 && mRenderer != nullptr) {
        mRenderer->DrawBegin(this, target, AntialiasModeToRenderMode(mAntialiasing));
    }
    ++mLockCount;
    return true;
}

bool cVXFont::UnlockSurfaceForFontUse(cIVXUnknown* target) {
    // The unlock that brings the count back to 0 ends drawing, so every unlock needs an earlier
    // lock.
    if (mLockCount == 1 && mRenderer != nullptr) {
        mRenderer->DrawEnd(this, target, AntialiasModeToRenderMode(mAntialiasing));
    }
    --mLockCount;
    return true;
}
