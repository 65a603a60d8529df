/*
 * Draws text by one of two routes, which DrawBegin picks and mSurfacePath remembers, so DrawChars
 * and DrawEnd rely on a DrawBegin for the same target. The surface route forwards to mFallback
 * with glyphs and clip shifted by the context's origin. The page route looks glyphs up in per-font
 * maps, adds missing ones to a page shared by the fonts and draws them as blits from it. Emptying
 * that page invalidates the stored positions of each font at once. On the page route the context
 * stays locked from DrawBegin until DrawEnd.
 */
#include "draw/VXDrawFontRenderer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

cVXDrawFontRenderer::cVXDrawFontRenderer() {
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(kBufferFontRendererCLSID, cIVXFontRenderer::kIID,
                                               reinterpret_cast<void**>(&mFallback))) {
        // Reset on failure so that the destructor does not release a stray pointer. Text on the
        // surface route then fails with false.
        mFallback = nullptr;
    }
}

cVXDrawFontRenderer::~cVXDrawFontRenderer() {
    if (mPage != nullptr) {
        mPage->Release();
    }
    if (mContext != nullptr) {
        mContext->Release();
    }
    if (mFallback != nullptr) {
        mFallback->Release();
    }
}

bool cVXDrawFontRenderer::QueryInterface(uint32_t iid, void** out) {
    // An unknown interface leaves *out untouched, so callers must go by the return value.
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
    // Tested before decrementing: a Release on a count of 0 deletes the object too, instead of
    // wrapping the unsigned count.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXDrawFontRenderer::Init(cIVXFont*) {
    return true;
}

bool cVXDrawFontRenderer::Shutdown(cIVXFont* font) {
    // The images' pixels stay on the page until the next flush.
    auto found = mGlyphImages.find(font);
    if (found != mGlyphImages.end()) {
        // mCurrentFont points into the map entry about to be erased, so it has to be dropped
        // first.
        if (mCurrentFont == &found->second) {
            mCurrentFont = nullptr;
        }
        mGlyphImages.erase(found);
    }
    return true;
}

bool cVXDrawFontRenderer::PrepChar(uint32_t, const uint8_t*, const cKJRect&, uint32_t) {
    return true;
}

// The new size is stored before the page is rebuilt, because CreateTexturePages reads it. The old
// page goes, and cached glyphs have to be made again.
void cVXDrawFontRenderer::SetGlyphCacheDimensionsHint(uint32_t width, uint32_t height) {
    mPageWidth = width;
    mPageHeight = height;
    CreateTexturePages();
}

void cVXDrawFontRenderer::CreateTexturePages() {
    if (mPage != nullptr) {
        mPage->Release();
        mPage = nullptr;
    }
    cIVXCOM* com = VXCOM();
    void* out = nullptr;
    if (com != nullptr && com->GetClassObject(kPageCLSID, cIVXBuffer::kIID, &out) && out != nullptr) {
        mPage = static_cast<cIVXBuffer*>(out);
        if (mPage->Init(mPageWidth, mPageHeight,
                        cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB4444)) &&
            mPage->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill)) {
            mPage->Fill(0);
            mPage->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
        }
    }
    // White with the coverage in the alpha field, for the colour type the page really has.
    uint32_t a = 8, r = 8, g = 8, b = 8;
    switch (mPage != nullptr ? mPage->GetColorType().colorType : cVXBufferColorType::kColorTypeUnknown) {
    case cVXBufferColorType::kColorTypeRGB555:
        a = 0, r = 5, g = 5, b = 5;
        break;
    case cVXBufferColorType::kColorTypeRGB565:
        a = 0, r = 5, g = 6, b = 5;
        break;
    case cVXBufferColorType::kColorTypeARGB1555:
        a = 1, r = 5, g = 5, b = 5;
        break;
    case cVXBufferColorType::kColorTypeARGB4444:
        a = 4, r = 4, g = 4, b = 4;
        break;
    default:
        break;
    }
    // The low bits are colour, all ones, and alpha sits above them. With 4-4-4-4, white is 0xFFF
    // and coverage 0x80 keeps its top 4 bits, 8, giving 0x8FFF. Without an alpha field the entries
    // are plain white.
    const uint32_t white = (1u << (r + g + b)) - 1;
    for (uint32_t k = 0; k < 256; ++k) {
        mPixelTable[k] = white | (a == 0 ? 0 : (k >> (8 - a)) << (r + g + b));
    }
    // Positions recorded so far belong to the previous page, so they are forgotten and packing
    // restarts at the top left.
    FlushTexturePages();
}

void cVXDrawFontRenderer::FlushTexturePages() {
    ++mFlushCount;
    mNextX = 0;
    mRowTop = 0;
    mRowHeight = 0;
    // The inner maps are cleared but not erased, so mCurrentFont stays valid when a flush happens
    // in the middle of drawing.
    for (auto& font : mGlyphImages) {
        font.second.clear();
    }
    if (mPage != nullptr && mPage->IsReady() && mPage->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill)) {
        mPage->Fill(0);
        mPage->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    }
}

// Packs glyphs left to right in rows running down the page. When the current row has no room it
// tries the next one, and when that fails too it empties the page if mayFlush allows, otherwise it
// reports kNoRoom.
cVXDrawFontRenderer::eImage cVXDrawFontRenderer::CreateCachedGlyphImg(cIVXFont* font, const sGlyphInfo& glyph,
                                                                      bool mayFlush,
                                                                      cCachedGlyphImgInfo& info) {
    // Negative sizes count as empty, which keeps the fit tests and copy loops below meaningful.
    const int32_t w = glyph.width > 0 ? glyph.width : 0;
    const int32_t h = glyph.height > 0 ? glyph.height : 0;
    const int64_t pageWidth = mPageWidth;
    const int64_t pageHeight = mPageHeight;
    // A glyph that would not fit even on an empty page is refused before anything is written.
    if (mPage == nullptr || int64_t{w} + 1 > pageWidth || int64_t{h} + 1 > pageHeight) {
        return eImage::kTooLarge;
    }
    // The extra 1 keeps a spare column and line after the glyph. On a 256-wide page with mNextX at
    // 250, a glyph 8 wide needs 259 and so moves to a new row.
    if (int64_t{mNextX} + w + 1 > pageWidth || int64_t{mRowTop} + h + 1 > pageHeight) {
        mNextX = 0;
        mRowTop += mRowHeight;
        if (int64_t{mRowTop} + h + 1 > pageHeight) {
            if (!mayFlush) {
                return eImage::kNoRoom;
            }
            FlushTexturePages();
        }
        mRowHeight = h;
    } else {
        mRowHeight = std::max(mRowHeight, h + 1);
    }
    // Taken after the fit tests, since a new row or a flush moves the packing position.
    info = cCachedGlyphImgInfo{mNextX, mRowTop};
    mCurrentFont = &mGlyphImages[font];
    (*mCurrentFont)[glyph.character] = info;

    const uint32_t flags = cIVXBuffer::kLockWrite | cIVXBuffer::kLockBltSource;
    if (!mPage->Lock(flags)) {
        return eImage::kMade;
    }
    auto* bits = static_cast<uint8_t*>(mPage->GetColorSurfaceBits());
    const int32_t stride = mPage->GetColorSurfaceStride();
    const uint32_t bytes = mPage->GetBitsPerPixel() / 8;
    if (bits != nullptr && glyph.coverage != nullptr && bytes >= 1 && bytes <= 4) {
        for (int32_t row = 0; row < h; ++row) {
            const uint8_t* from = glyph.coverage + static_cast<size_t>(row) * glyph.rowStep;
            // The offset is worked out in signed, pointer-sized arithmetic, so a negative stride
            // also addresses the right row.
            uint8_t* to =
                bits + static_cast<ptrdiff_t>(info.y + row) * stride + static_cast<ptrdiff_t>(info.x) * bytes;
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t pixel = mPixelTable[from[x]];
                uint8_t* p = to + static_cast<size_t>(x) * bytes;
                switch (bytes) {
                case 1:
                    *p = static_cast<uint8_t>(pixel);
                    break;
                case 2: {
                    const uint16_t v = static_cast<uint16_t>(pixel);
                    // Copied bytewise, so the destination needs no particular alignment.
                    std::memcpy(p, &v, 2);
                    break;
                }
                case 3:
                    p[0] = static_cast<uint8_t>(pixel);
                    p[1] = static_cast<uint8_t>(pixel >> 8);
                    p[2] = static_cast<uint8_t>(pixel >> 16);
                    break;
                default:
                    std::memcpy(p, &pixel, 4);
                    break;
                }
            }
        }
    }
    mNextX += w + 1;
    mPage->Unlock(flags);
    return eImage::kMade;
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
                // The new reference is taken before the old one is released: both may be the same
                // context, which could otherwise be destroyed here.
                context->AddRef();
            }
            if (mContext != nullptr) {
                mContext->Release();
            }
            mContext = context;
            // The context lock is deliberately not given back on this branch; DrawEnd does that.
            mSurfacePath = false;
        }
    }
    if (!mSurfacePath) {
        if (mContext == nullptr) {
            asBuffer->UnlockContext();
            mSurfacePath = true;
            return false;
        }
        if (mPage == nullptr) {
            CreateTexturePages();
        }
        // Creates an empty map on a font's first use. Pointers to unordered_map elements survive
        // rehashing, so this one holds until the entry is erased.
        mCurrentFont = &mGlyphImages[font];
        return true;
    }
    return mFallback != nullptr && mFallback->DrawBegin(font, target, mode);
}

bool cVXDrawFontRenderer::DrawEnd(cIVXFont* font, cIVXUnknown* target, eRenderingMode mode) {
    if (mSurfacePath) {
        return mFallback != nullptr && mFallback->DrawEnd(font, target, mode);
    }
    mCurrentFont = nullptr;
    cKJAutoRefCount<cIVXDrawContextAsBuffer> asBuffer;
    // The context lock from DrawBegin is returned through the same target, so both calls must get
    // the same one. The reference in mContext is kept until the next page-route DrawBegin or the
    // destructor.
    if (target != nullptr &&
        target->QueryInterface(cIVXDrawContextAsBuffer::kIID, asBuffer.AsPPVoidParam())) {
        asBuffer->UnlockContext();
    }
    return true;
}

bool cVXDrawFontRenderer::DrawCharsOnPage(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs,
                                          uint32_t count, eRenderingMode mode, const uint32_t* color,
                                          const cKJRect* clip) {
    cIVXDrawContext* context = mContext;
    if (context == nullptr || mPage == nullptr) {
        return false;
    }
    if (mCurrentFont == nullptr) {
        mCurrentFont = &mGlyphImages[font];
    }
    // A palette's text colour is its foreground, the last entry; its first is the background.
    uint8_t red = 0, green = 0, blue = 0;
    if (color != nullptr) {
        // Palette mode reads entry 127, so color must then point to at least 128 values. A null
        // color leaves the text black.
        const uint32_t native = mode == kRenderingModePalette ? color[127] : color[0];
        cKJAutoRefCount<cIVXDrawContextAsBuffer> asBuffer;
        cIVXBuffer* face = nullptr;
        if (target != nullptr &&
            target->QueryInterface(cIVXDrawContextAsBuffer::kIID, asBuffer.AsPPVoidParam())) {
            face = asBuffer->AsIVXBuffer();
        }
        if (face != nullptr) {
            face->ConvertNativeValueToRGB(native, red, green, blue);
        }
    }
    // Opaque text colour: red 255, green 128, blue 0 gives 0xFFFF8000. Modulating the white page
    // pixels by it yields the text colour, with the coverage left in alpha.
    context->SetColor(0xFF000000u | uint32_t{red} << 16 | uint32_t{green} << 8 | blue);
    context->PushTransform();
    if (clip != nullptr) {
        context->Clip(*clip);
    }
    context->PushState();
    context->SetAlphaBlend(3);
    context->SetBltModulate(true);

    mPending.clear();
    for (uint32_t i = 0; i < count; ++i) {
        mPending.push_back(&glyphs[i]);
    }
    // The two flags escalate only when a pass finds nothing to draw: first cached glyphs, then new
    // images, then a flush. With A cached and A, B, C pending, the first pass draws A, the second
    // finds nothing and sets create, and the third makes and draws B and C.
    bool create = false;
    bool flush = false;
    while (!mPending.empty()) {
        mBatch.clear();
        size_t kept = 0;
        for (size_t i = 0; i < mPending.size(); ++i) {
            const sGlyphInfo* glyph = mPending[i];
            bool joined = false;
            bool dropped = false;
            // Glyphs beyond a full batch stay pending: 100 cached glyphs are drawn as 64 and then
            // 36.
            if (mBatch.size() < kBatchSize) {
                auto found = mCurrentFont->find(glyph->character);
                if (found != mCurrentFont->end()) {
                    mBatch.emplace_back(glyph, found->second);
                    joined = true;
                } else if (create) {
                    // The page may still be the blit source from the previous batch, so it is
                    // detached before its pixels are written.
                    context->ClearBlt();
                    cCachedGlyphImgInfo info;
                    switch (CreateCachedGlyphImg(font, *glyph, flush, info)) {
                    case eImage::kMade:
                        mBatch.emplace_back(glyph, info);
                        joined = true;
                        // One flush per pass at most: a second would wipe images that are already
                        // in this batch but not yet drawn.
                        flush = false;
                        break;
                    case eImage::kTooLarge:
                        // A glyph too big for the page leaves the list undrawn; keeping it would
                        // gain nothing, since no later pass could place it.
                        dropped = true;
                        break;
                    case eImage::kNoRoom:
                        break;
                    }
                }
            }
            if (!joined && !dropped) {
                // Compacts in place and keeps the order. kept never passes i, so no unread entry
                // is overwritten.
                mPending[kept++] = glyph;
            }
        }
        mPending.resize(kept);
        if (!mBatch.empty()) {
            for (const auto& [glyph, info] : mBatch) {
                // Offset that brings the glyph's page position onto its destination: with left =
                // 100 and info.x = 30 it is 70, so page column 30 lands on column 100.
                context->SetBlt(mPage, static_cast<float>(glyph->destination.left - info.x),
                                static_cast<float>(glyph->destination.top - info.y), 1.0f, 1.0f);
                context->Fill(glyph->destination);
            }
            // Back to cached glyphs only, so pending glyphs that are now on the page get drawn
            // before anything can empty it.
            create = false;
            flush = false;
        } else if (!create) {
            create = true;
        } else if (!flush) {
            flush = true;
        } else {
            // Even creating with a flush allowed gave nothing to draw, so stopping here prevents
            // an endless loop.
            break;
        }
    }
    mPending.clear();
    mBatch.clear();

    context->ClearBlt();
    context->SetAlphaBlend(0);
    context->SetBltModulate(false);
    context->PopState();
    context->PopTransform();
    return true;
}

bool cVXDrawFontRenderer::DrawChars(cIVXFont* font, cIVXUnknown* target, const sGlyphInfo* glyphs,
                                    uint32_t count, eRenderingMode mode, const uint32_t* color,
                                    const cKJRect* clip) {
    if (!mSurfacePath) {
        return DrawCharsOnPage(font, target, glyphs, count, mode, color, clip);
    }
    if (mFallback == nullptr) {
        return false;
    }
    // With a zero origin nothing has to move, and the caller's array is passed on without a copy.
    if (mOrigin.x == 0 && mOrigin.y == 0) {
        return mFallback->DrawChars(font, target, glyphs, count, mode, color, clip);
    }
    // Opposite edges move by the same amount, so sizes are kept: with an origin x of 20, left 5
    // and right 13 become 25 and 33.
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
        // The clip has to move with the glyphs, or it would cut them in the wrong place. A null
        // clip is passed on as null.
        move(movedClip);
    }
    return mFallback->DrawChars(font, target, mMoved.data(), count, mode, color,
                                clip != nullptr ? &movedClip : nullptr);
}

VXCOM_DEFINE_FACTORY_PAIR(cVXDrawFontRenderer, cIVXFontRenderer, cVXDrawFontRenderer::kCLSID)
