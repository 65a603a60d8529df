#include "scenegraph/util/KJSceneGraphTextOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nKJSceneGraph {

using nVXGraphic4::cColorARGBPacked;

namespace {

using tFontSystem = cKJSysServPtr<cIVXFontSys, cIVXFontSys::kIID, cIVXFontSys::kServiceID>;

// The billboard's procedural texture and its text strategy, both borrowed; null when the billboard has no
// texture, or its texture draws no text.
struct cTextTexture {
    nVXSceneGraph::cIProceduralTexture* texture = nullptr;
    cTextureTextUpdateStrategy* strategy = nullptr;
};

cTextTexture FindTextTexture(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    nVXSceneGraph::cITextureManager* manager = TextureManager();
    const cKJString textureName = TextOutputTextureName(parent, name);
    if (manager == nullptr || !manager->HasRegisteredTextureByName(textureName.Data())) {
        return {};
    }
    const uint32_t handle = manager->HandleForTexture(textureName.Data());
    nVXSceneGraph::cITexture* texture = manager->TextureFromHandle(handle);
    manager->ReleaseHandle(handle);
    cKJAutoRefCount<nVXSceneGraph::cIProceduralTexture> procedural;
    if (texture == nullptr ||
        !texture->QueryInterface(nVXSceneGraph::cIProceduralTexture::kIID, procedural.AsPPVoidParam()) ||
        procedural->UpdateStrategy() == nullptr) {
        return {};
    }
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy;
    if (!procedural->UpdateStrategy()->QueryInterface(cTextureTextUpdateStrategy::kIID,
                                                      strategy.AsPPVoidParam())) {
        return {};
    }
    // The texture manager holds the texture and the texture its strategy.
    return {procedural, strategy};
}

} // namespace

cTextureTextUpdateStrategy::cTextureTextUpdateStrategy(uint32_t height, uint32_t fontSize) {
    tFontSystem fonts;
    if (fonts != nullptr) {
        mFont = fonts->FontAcquire(cKJString("DebugFont"), 0, fontSize, 0, true);
    }
    uint32_t capacity = 1;
    if (mFont != nullptr) {
        mFont->SetAntialiasing(1);
        const int32_t lineHeight = mFont->GetLineHeight();
        // A font whose lines have no height cannot place them: it draws nothing.
        if (lineHeight > 0) {
            capacity = std::max(height / static_cast<uint32_t>(lineHeight), 1u);
            mDrawsText = true;
        }
    }
    mLines.resize(capacity);
}

cTextureTextUpdateStrategy::~cTextureTextUpdateStrategy() {
    if (mFont != nullptr) {
        mFont->Release();
    }
}

bool cTextureTextUpdateStrategy::QueryInterface(uint32_t iid, void** out) {
    if (iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cTextureUpdateStrategy::QueryInterface(iid, out);
}

void cTextureTextUpdateStrategy::ClearTextLines() {
    for (cLine& line : mLines) {
        line = cLine();
    }
    mNumLinesAdded = 0;
}

void cTextureTextUpdateStrategy::AddTextLine(cColorARGBPacked color, const char* text) {
    cLine& line = mLines[mNumLinesAdded % mLines.size()];
    color.a = 255;
    line.color = color;
    line.text = cKJString(text != nullptr ? text : "");
    ++mNumLinesAdded;
}

void cTextureTextUpdateStrategy::UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t, bool) {
    if (surface == nullptr) {
        return;
    }
    // The font renderer may take references on the buffer, so it lives on the heap.
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(new nKJGraphic4::cSurfaceLockAsVXBuffer(surface));
    auto* pixels = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    if (!buffer->IsLocked() || pixels == nullptr) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(buffer->Width()) * buffer->GetBytesPerPixel();
    for (uint32_t row = 0; row < buffer->Height(); ++row) {
        std::memset(pixels + static_cast<ptrdiff_t>(row) * buffer->GetColorSurfaceStride(), 0, rowBytes);
    }
    cKJAutoRefCount<nVXGraphic4::cIPixelFormatARGB> format;
    if (!mDrawsText || surface->Format() == nullptr ||
        !surface->Format()->QueryInterface(nVXGraphic4::cIPixelFormatARGB::kIID, format.AsPPVoidParam())) {
        return;
    }
    const int32_t step = mFont->CharHeight(nullptr, 0);
    if (step <= 0) {
        return;
    }
    const auto capacity = static_cast<uint32_t>(mLines.size());
    const uint32_t first = mNumLinesAdded >= capacity ? mNumLinesAdded - capacity : 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        const cLine& line = mLines[(first + i) % capacity];
        if (line.text.Strlen() == 0) {
            continue;
        }
        mFont->DrawTextLine(buffer, 0, static_cast<int32_t>(i) * step, line.text.Data(), line.text.Strlen(),
                            format->ConvertARGBToPixel(line.color), kDefaultFontColor, nullptr, nullptr);
    }
}

cKJString TextOutputTextureName(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    // The whole address: cut to 32 bits, two parents could share one texture.
    cKJString textureName;
    textureName.Sprintf("@@TextOutput_%lld_%s", static_cast<long long>(reinterpret_cast<intptr_t>(parent)),
                        name != nullptr ? name : "");
    return textureName;
}

void TextOutputMaterialClearTextLines(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    const cTextTexture found = FindTextTexture(parent, name);
    if (found.strategy != nullptr) {
        found.strategy->ClearTextLines();
        found.texture->Update();
    }
}

void TextOutputMaterialAddTextLine(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name,
                                   const cColorARGBPacked& color, const char* text) {
    const cTextTexture found = FindTextTexture(parent, name);
    if (found.strategy != nullptr) {
        found.strategy->AddTextLine(color, text);
        found.texture->Update();
    }
}

} // namespace nKJSceneGraph
