#include "draw/VXDrawFontRenderer.h"

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

cVXDrawFontRenderer::cVXDrawFontRenderer() {
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(kBufferFontRendererCLSID, cIVXFontRenderer::kIID,
                                               reinterpret_cast<void**>(&mFallback))) {
        mFallback = nullptr;
    }
}

cVXDrawFontRenderer::~cVXDrawFontRenderer() {
    if (mContext != nullptr) {
        mContext->Release();
    }
    if (mFallback != nullptr) {
        mFallback->Release();
    }
}

bool cVXDrawFontRenderer::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXUnknown::kIID && iid != cIVXFontRenderer::kIID) {
        return false;
    }
    *out = static_cast<cIVXFontRenderer*>(this);
    AddRef();
    return true;
}

uint32_t cVXDrawFontRenderer::AddRef() {
    return ++mRefCount;
}

uint32_t cVXDrawFontRenderer::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXDrawFontRenderer::Init(cIVXFont*) {
    return true;
}

bool cVXDrawFontRenderer::Shutdown(cIVXFont*) {
    return true;
}

bool cVXDrawFontRenderer::PrepChar(uint32_t, const uint8_t*, const cKJRect&, uint32_t) {
    return true;
}

void cVXDrawFontRenderer::SetGlyphCacheDimensionsHint(uint32_t width, uint32_t height) {
    mPageWidth = width;
    mPageHeight = height;
}

bool cVXDrawFontRenderer::DrawBegin(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) {
    mSurfacePath = true;
    mOrigin = cKJPoint{};
    cKJAutoRefCount<cIVXDrawContextAsBuffer> asBuffer;
    if (target != nullptr &&
        target->QueryInterface(cIVXDrawContextAsBuffer::kIID, asBuffer.AsPPVoidParam())) {
        cIVXDrawContext* context = asBuffer->LockContext();
        cVXBufferSurfaceDesc desc;
        if (context != nullptr && context->Lock(desc, true)) {
            // Memory the buffer renderer can write; the probe's lock is given back at once.
            mOrigin = context->GetOrigin();
            context->Unlock();
            asBuffer->UnlockContext();
        } else {
            if (context != nullptr) {
                context->Unlock();
                context->AddRef();
            }
            if (mContext != nullptr) {
                mContext->Release();
            }
            mContext = context;
            mSurfacePath = false;
        }
    }
    if (!mSurfacePath) {
        // The device path draws from a texture page of glyph images, which this renderer does not keep.
        asBuffer->UnlockContext();
        return false;
    }
    return mFallback != nullptr && mFallback->DrawBegin(font, target, mode);
}

bool cVXDrawFontRenderer::DrawEnd(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) {
    if (mSurfacePath) {
        return mFallback != nullptr && mFallback->DrawEnd(font, target, mode);
    }
    return true;
}

bool cVXDrawFontRenderer::DrawChars(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs,
                                    uint32_t count, eRenderingMode mode, const uint32_t* color,
                                    const cKJRect* clip) {
    if (!mSurfacePath || mFallback == nullptr) {
        return false;
    }
    if (mOrigin.x == 0 && mOrigin.y == 0) {
        return mFallback->DrawChars(font, target, glyphs, count, mode, color, clip);
    }
    auto move = [&](cKJRect& rect) {
        rect.left += mOrigin.x;
        rect.right += mOrigin.x;
        rect.top += mOrigin.y;
        rect.bottom += mOrigin.y;
    };
    mMoved.assign(glyphs, glyphs + count);
    for (sGlyphInfo& glyph : mMoved) {
        move(glyph.destination);
    }
    cKJRect movedClip;
    if (clip != nullptr) {
        movedClip = *clip;
        move(movedClip);
    }
    return mFallback->DrawChars(font, target, mMoved.data(), count, mode, color,
                                clip != nullptr ? &movedClip : nullptr);
}

VXCOM_DEFINE_FACTORY_PAIR(cVXDrawFontRenderer, cIVXFontRenderer, cVXDrawFontRenderer::kCLSID)
