#include <algorithm>
#include <climits>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "system/KJTimer.h"
#include "ui/core/VXFadeTmpWin.h"
#include "ui/core/VXWin.h"

// Drawing: the pass, the buffers and areas to draw to, private buffers and their transparency.

namespace {

cVXWin* AsBase(cIVXWin* window) {
    return dynamic_cast<cVXWin*>(window);
}

// The draw context of a buffer that draws through one (borrowed), or null.
cIVXDrawContext* ContextOf(cIVXBuffer* buffer) {
    cKJAutoRefCount<cIVXDrawContextAsBuffer> asBuffer;
    if (buffer == nullptr ||
        !buffer->QueryInterface(cIVXDrawContextAsBuffer::kIID, asBuffer.AsPPVoidParam())) {
        return nullptr;
    }
    return asBuffer->GetContext();
}

} // namespace

bool cVXWin::VXPaint() {
    return true;
}

bool cVXWin::PlotBegin() {
    cVXWinPlotContext context;
    return Plot(context);
}

bool cVXWin::Plot(cVXWinPlotContext& context) {
    const uint32_t first = context.GetCount();
    const bool drawn = PlotComposite(context);
    if (drawn) {
        PlotPresent(context);
    }
    cVXWin* parent = AsBase(mParent);
    // Delayed windows gathered below a window that draws into an ancestor's buffer wait for that ancestor.
    const bool leaveForAncestor =
        !GetFlag(kWinFlagDelayedPlot) && parent != nullptr && parent->mBufferFromWindowChain;
    if (!leaveForAncestor) {
        context.ExecuteDisplayList(first);
    }
    return drawn;
}

void cVXWin::SelectBlending(cIVXDrawContext* context, bool intoOwnBuffer) {
    const bool privateBuffer = intoOwnBuffer && GetFlag(kWinFlagPBuff);
    const bool blend = GetFlag(kWinFlagAlphaBlend) && !privateBuffer;
    if (GetFlag(kWinFlagBlendMode2)) {
        context->SetAlphaBlend(privateBuffer ? 0 : 2);
    } else {
        context->SetAlphaBlend(blend ? 1 : 0);
        context->SetAlphaMode(blend && GetFlag(kWinFlagPremulAlpha));
    }
    context->SetBltModulate(blend);
    context->SetColor(GetFlag(kWinFlagShade) && !privateBuffer ? mShadeColor : 0xFFFFFFFF);
}

bool cVXWin::PlotComposite(cVXWinPlotContext& context) {
    if (GetFlag(kWinFlagFadeEffects)) {
        if (!IsVisible() && !fade_in_progress()) {
            return false;
        }
        fade_advance();
    } else if (!IsVisible()) {
        return false;
    }

    cVXMessage plot{kWinMsgPlot, reinterpret_cast<uintptr_t>(&context), 0, 0};
    const bool wasWalking = mWalkingFilters;
    mWalkingFilters = true;
    bool filtered = false;
    for (size_t index = 0; index < mFilters.size() && !filtered; ++index) {
        cKJAutoRefCount<cIVXWinMessageFilter> filter = mFilters[index];
        filtered = filter->DoMessage(this, plot);
    }
    mWalkingFilters = wasWalking;
    if (!wasWalking) {
        ApplyPendingFilterRemovals();
    }
    if (filtered) {
        return true;
    }

    if (mInvalidated) {
        if (mPrivateBuffer != nullptr) {
            // A parentless window is drawn on every pass.
            if (mParent != nullptr) {
                mInvalidated = false;
            }
            if (GetFlag(kWinFlagPBuffErase)) {
                fill_private_buffer_with_transparent_color();
            }
        }
        if (!GetFlag(kWinFlagContainer)) {
            if (mDrawContext != nullptr) {
                context.SelectContext(mDrawContext);
                mDrawContext->OffsetAbsolute({mDrawOriginArea.left, mDrawOriginArea.top});
                mDrawContext->ClipReset();
                mDrawContext->ResetToDefaultState();
                SelectBlending(mDrawContext, true);
            }
            VXPaint();
        }
        if (mPrivateBuffer != nullptr) {
            mFlags |= kWinFlagPBuffDrawn;
        }
        tChildList* list = lock_child_list_read();
        for (auto child = list->windows.rbegin(); child != list->windows.rend(); ++child) {
            if (!(*child)->IsVisible()) {
                continue;
            }
            if ((*child)->GetFlag(kWinFlagDelayedPlot)) {
                context.AddToDisplayList(*child);
            } else {
                (*child)->Plot(context);
            }
        }
        unlock_child_list_read(list);
    } else if (mMayHoldDelayedPlot) {
        add_delayedplot_windows(context);
    }
    return true;
}

bool cVXWin::PlotPresent(cVXWinPlotContext& context) {
    if (mPrivateBuffer == nullptr) {
        return true;
    }
    cKJRect destination = mBlitArea;
    cIVXDrawContext* target = nullptr;
    if (GetFlag(kWinFlagDelayedPlot)) {
        // A delayed-plot window is presented straight on the screen buffer at its absolute area.
        cIVXGraphicSystem* graphics = KJ::GS();
        target = graphics != nullptr ? ContextOf(graphics->ActiveDrawBuffer()) : nullptr;
        destination = mAbsoluteArea;
    } else if (mParent != nullptr) {
        target = mParent->GetDrawContext();
    }
    if (target == nullptr) {
        return true;
    }
    context.SelectContext(target);
    target->ClipReset();
    target->OffsetAbsolute({0, 0});
    SelectBlending(target, false);
    cKJAutoRefCount<cIVXBufferShader> shader;
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    // A running fade's alpha reaches the screen through the buffer's shade.
    if (mPrivateBuffer->QueryInterface(cIVXBufferShader::kIID, shader.AsPPVoidParam()) &&
        shader->GetShadeColor(red, green, blue, alpha)) {
        const uint32_t colour = GetFlag(kWinFlagShade)
                                    ? (mShadeColor & 0x00FFFFFF)
                                    : (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue;
        target->SetColor((uint32_t(alpha) << 24) | colour);
    }
    target->Blt(mPrivateBuffer, mLocalArea, destination);
    return true;
}

bool cVXWin::add_delayedplot_windows(cVXWinPlotContext& context) {
    bool found = false;
    tChildList* list = lock_child_list_read();
    for (auto child = list->windows.rbegin(); child != list->windows.rend(); ++child) {
        if (!(*child)->IsVisible()) {
            continue;
        }
        if ((*child)->GetFlag(kWinFlagDelayedPlot)) {
            context.AddToDisplayList(*child);
            found = true;
        } else if (cVXWin* base = AsBase(*child); base != nullptr && base->mMayHoldDelayedPlot) {
            found = base->add_delayedplot_windows(context) || found;
        }
    }
    unlock_child_list_read(list);
    mMayHoldDelayedPlot = found;
    return mMayHoldDelayedPlot;
}

// Buffers and areas to draw to.

cIVXDrawContext* cVXWin::GetDrawContext() {
    return mDrawContext;
}

cIVXBuffer* cVXWin::GetBufferToDrawTo() {
    return mBufferToDrawTo;
}

bool cVXWin::SetBufferToDrawTo() {
    mBufferToDrawTo = mPrivateBuffer;
    mBufferFromWindowChain = mBufferToDrawTo != nullptr;
    if (mBufferToDrawTo == nullptr && !GetFlag(kWinFlagDelayedPlot)) {
        for (cIVXWin* ancestor = mParent; ancestor != nullptr; ancestor = ancestor->GetParentWin()) {
            if (cIVXBuffer* buffer = ancestor->GetPrivateBuffer()) {
                mBufferToDrawTo = buffer;
                mBufferFromWindowChain = true;
                break;
            }
            if (ancestor->GetFlag(kWinFlagDelayedPlot)) {
                break;
            }
        }
    }
    if (mBufferToDrawTo == nullptr) {
        cIVXGraphicSystem* graphics = KJ::GS();
        mBufferToDrawTo = graphics != nullptr ? graphics->ActiveDrawBuffer() : nullptr;
        mBufferFromWindowChain = false;
    }
    mDrawContext = ContextOf(mBufferToDrawTo);
    SetAreaToDrawToRecursive();
    return true;
}

bool cVXWin::SetBufferToDrawToRecursive() {
    SetBufferToDrawTo();
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        child->SetBufferToDrawToRecursive();
    }
    unlock_child_list_read(list);
    return true;
}

bool cVXWin::recalc_blt_area() {
    int64_t left = 0;
    int64_t top = 0;
    for (cIVXWin* window = this; window != nullptr;) {
        if (window->GetFlag(kWinFlagDelayedPlot)) {
            const cKJRect absolute = window->GetAreaAbsolute();
            left += absolute.left;
            top += absolute.top;
            break;
        }
        left += window->GetL();
        top += window->GetT();
        window = window->GetParentWin();
        if (window == nullptr || window->GetPrivateBuffer() != nullptr) {
            break;
        }
    }
    const int64_t width = GetW();
    const int64_t height = GetH();
    auto clamp32 = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    mBlitArea = {clamp32(left), clamp32(top), clamp32(left + width), clamp32(top + height)};
    return true;
}

bool cVXWin::SetAreaToDrawTo() {
    mLocalArea = {0, 0, GetW(), GetH()};
    recalc_blt_area();
    mDrawOriginArea = mPrivateBuffer != nullptr ? mLocalArea : mBlitArea;
    return true;
}

bool cVXWin::SetAreaToDrawToRecursive() {
    SetAreaToDrawTo();
    tChildList* list = lock_child_list_read();
    for (cIVXWin* child : list->windows) {
        child->SetAreaToDrawToRecursive();
    }
    unlock_child_list_read(list);
    return true;
}

const cKJRect& cVXWin::GetAreaToDrawTo() {
    return mLocalArea;
}

// Private buffers.

cIVXBuffer* cVXWin::GetPrivateBuffer() {
    return mPrivateBuffer;
}

bool cVXWin::PrivateBuffer(bool on) {
    for (cIVXWin* ancestor = mParent; on && ancestor != nullptr; ancestor = ancestor->GetParentWin()) {
        on = ancestor->IsVisible();
    }
    bool result = true;
    if (on) {
        mFlags |= kWinFlagPBuff;
        const bool sameSize = mPrivateBuffer != nullptr &&
                              mPrivateBuffer->GetBufferArea().Width() == GetW() &&
                              mPrivateBuffer->GetBufferArea().Height() == GetH();
        if (!sameSize) {
            result = create_private_buffer(GetW(), GetH());
            if (result) {
                if (GetFlag(kWinFlagPBuffTrans)) {
                    set_private_buffer_transparency(true);
                }
                if (GetFlag(kWinFlagPBuffErase)) {
                    fill_private_buffer_with_transparent_color();
                }
                SetAreaToDrawToRecursive();
            }
        }
    } else if (mPrivateBuffer != nullptr) {
        if (mPrivateBuffer->IsReady()) {
            cIVXVariant* mark = nullptr;
            const bool fadeWindow = GetParam(kParamFadeWindow, &mark);
            if (mark != nullptr) {
                mark->Release();
            }
            bool chainVisible = true;
            for (cIVXWin* ancestor = mParent; chainVisible && ancestor != nullptr;
                 ancestor = ancestor->GetParentWin()) {
                chainVisible = ancestor->IsVisible();
            }
            const bool fade =
                GetFlag(kWinFlagFadeEffects) && GetFlag(kWinFlagPBuffDrawn) && !fadeWindow && chainVisible;
            bool stolen = false;
            if (fade) {
                mFlags &= ~kWinFlagPBuffDrawn;
                cKJAutoRefCount<cVXFadeTmpWin> fader(new cVXFadeTmpWin(mWindowManager, mKeyboard));
                fader->SetFlag(kWinFlagAlphaBlend, true);
                stolen = fader->StealBuffer(this);
            }
            if (!stolen) {
                mPrivateBuffer->Shutdown();
            }
        }
        mPrivateBuffer = nullptr;
    }
    SetBufferToDrawToRecursive();
    child_private_buffers(IsVisible());
    InvalidateSelfAndParents();
    return result;
}

bool cVXWin::create_private_buffer(int32_t width, int32_t height) {
    // A script's oversized area must not ask for gigabytes.
    if ((width <= 0 && height <= 0) || width > kMaxPrivateBufferSide || height > kMaxPrivateBufferSide) {
        mPrivateBuffer = nullptr;
        return false;
    }
    cKJAutoRefCount<cIVXDrawSystem> drawSystem;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework != nullptr && framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID,
                                                            drawSystem.AsPPVoidParam())) {
        if (mPrivateBuffer != nullptr) {
            mPrivateBuffer->Shutdown();
        }
        return drawSystem->CreatePrivateBuffer(mPrivateBuffer.AsPPTypeParam(), width, height,
                                               cVXBufferColorType::kColorTypeAny);
    }
    if (mPrivateBuffer != nullptr) {
        mPrivateBuffer->Shutdown();
    } else {
        cIVXGraphicSystem* graphics = KJ::GS();
        if (graphics == nullptr || !graphics->CreateBuffer(mPrivateBuffer.AsPPTypeParam()) ||
            mPrivateBuffer == nullptr) {
            mPrivateBuffer = nullptr;
            return false;
        }
    }
    if (width <= 0 || height <= 0 ||
        !mPrivateBuffer->Init(uint32_t(width), uint32_t(height), {cVXBufferColorType::kColorTypeAny, 0})) {
        mPrivateBuffer = nullptr;
        return false;
    }
    return true;
}

bool cVXWin::child_private_buffers(bool visible) {
    bool all = true;
    tChildList* list = lock_child_list_read();
    const std::vector<cKJAutoRefCount<cIVXWin>> children(list->windows.begin(), list->windows.end());
    unlock_child_list_read(list);
    for (cIVXWin* child : children) {
        cVXWin* base = AsBase(child);
        if (!child->GetFlag(kWinFlagPBuff)) {
            if (base != nullptr) {
                all = base->child_private_buffers(visible) && all;
            }
        } else if (!visible) {
            all = child->PrivateBuffer(false) && all;
        } else if (child->IsVisible()) {
            all = child->PrivateBuffer(true) && all;
        } else if (base != nullptr) {
            all = base->child_private_buffers(false) && all;
        }
        if (visible) {
            child->VXWinMoveTo(child->GetL(), child->GetT());
        }
    }
    return all;
}

bool cVXWin::set_private_buffer_transparency(bool on) {
    if (mPrivateBuffer == nullptr) {
        return false;
    }
    if (!on) {
        mPrivateBuffer->RemoveTransparency();
        return true;
    }
    cIVXWinCtrlMgr* controls = KJ::WCM();
    if (controls == nullptr) {
        return false;
    }
    mPrivateBuffer->SetTransparency(controls->DefaultColor(kTransparentColorID));
    return true;
}

bool cVXWin::fill_private_buffer_with_transparent_color() {
    if (mPrivateBuffer == nullptr || !mPrivateBuffer->Lock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill)) {
        return false;
    }
    uint32_t key = 0;
    if (mPrivateBuffer->GetTransparentColor(key)) {
        mPrivateBuffer->Fill(key, mLocalArea);
    } else {
        cKJAutoRefCount<cIVXDrawContextAsBuffer> asBuffer;
        if (mPrivateBuffer->QueryInterface(cIVXDrawContextAsBuffer::kIID, asBuffer.AsPPVoidParam())) {
            if (cIVXDrawContext* context = asBuffer->LockContext()) {
                context->ResetToDefaultState();
                context->OffsetAbsolute({0, 0});
                context->ClipReset();
                context->ClearBlt();
                context->SetAlphaBlend(0);
                context->SetColor(0);
                context->Fill(mLocalArea);
                asBuffer->UnlockContext();
            }
        }
    }
    mPrivateBuffer->Unlock(cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill);
    return true;
}

bool cVXWin::is_point_transparent(int32_t x, int32_t y) {
    if (mPrivateBuffer == nullptr) {
        return false;
    }
    if (!mPrivateBuffer->Lock(cIVXBuffer::kLockReadPixels)) {
        return false;
    }
    bool transparent = false;
    if (mPrivateBuffer->GetTransparency()) {
        transparent = mPrivateBuffer->IsPixelTransparent(x, y);
    } else if (GetFlag(kWinFlagPremulAlpha)) {
        const uint32_t pixel = mPrivateBuffer->GetPixel(x, y);
        switch (mPrivateBuffer->GetColorType().colorType) {
        case cVXBufferColorType::kColorTypeA8:
            transparent = pixel == 0;
            break;
        case cVXBufferColorType::kColorTypeARGB1555:
            transparent = (pixel & 0x8000) == 0;
            break;
        case cVXBufferColorType::kColorTypeARGB4444:
            transparent = (pixel & 0xF000) == 0;
            break;
        case cVXBufferColorType::kColorTypeARGB8888:
            transparent = pixel < 0x01000000;
            break;
        default:
            break;
        }
    }
    mPrivateBuffer->Unlock(cIVXBuffer::kLockReadPixels);
    return transparent;
}

// Fades.

namespace {

cVXWin::tFadeClock sFadeClock = nullptr;

} // namespace

void cVXWin::SetFadeClock(tFadeClock clock) {
    sFadeClock = clock;
}

uint32_t cVXWin::FadeClock() {
    return sFadeClock != nullptr ? sFadeClock() : static_cast<uint32_t>(cKJTimer::NowMilliseconds());
}
