/*
 * Composes each frame and turns mouse and key input into camera or character movement.
 * ProcessCursorMessage and DoSceneKey mostly record state: the orbit switch, the drag, the held
 * turning keys and whether the windows are visible. Plot reads the turning keys and the visibility
 * on the next frame. VXPaint renders the scene ahead of the windows' own painting, while Plot
 * renders it directly when the windows are hidden. The fade and the dither share one drawing
 * helper and come after the windows and scene, so they cover both.
 */
#include "app/core/application/JQUIController.h"

#include <string>

#include "anim/resources/VXAnimServices.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "app/core/shared/JQTextureBrush.h"
#include "app/projects/support/JQImageFiles.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVAppCommon.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/device/VXGraphic4StateObjects.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "shell/KRNConvertTime.h"
#include "text/KJString.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/VXWinPlotContext.h"

// The frame of the UI controller: the cursor on the stage and the orbit camera, the scene's keys, and the
// composition of each frame (clear, background, windows or bare scene, fade, dither).
namespace nPendra {
namespace {

constexpr uint32_t kAnimManagerIID = 0x3AFEEF61;
constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr uint32_t kStageWindowID = 0xECBF632A;
constexpr uint32_t kTurnForwardButton = 0x50A;
constexpr uint32_t kTurnBackwardButton = 0x50B;
constexpr uint32_t kClearAll = 0xFFFF;
constexpr float kBrushDepth = 0.5F;
// Horizontal projection centre while the windows are shown; F9 sets it to 0 when it hides them.
constexpr float kCentreX = -0.34F;
// Radians per pixel: a move of 25 pixels turns the character by 0.25.
constexpr float kTurnPerPixel = 0.01F;
constexpr uint32_t kKeyF3 = 0x72;
constexpr uint32_t kKeyF5 = 0x74;
constexpr uint32_t kKeyF6 = 0x75;
constexpr uint32_t kKeyF7 = 0x76;
constexpr uint32_t kKeyF8 = 0x77;
constexpr uint32_t kKeyF9 = 0x78;
constexpr uint32_t kKeyComma = 0xBC;
constexpr uint32_t kKeyPeriod = 0xBE;
constexpr uint32_t kBodyPart = 8;
constexpr uint32_t kHeadPart = 2;

// Keeps the low 32 bits and reads them as signed, so a coordinate left of or above the origin
// stays negative: 0xFFFFFFFF becomes -1.
int32_t Word(uintptr_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// A button that the current screen does not have counts as not pressed, so callers need not know
// which screen is up.
bool ButtonPressed(cIVXWin* root, uint32_t id) {
    cKJAutoRefCount<cIVXWinBtn> button;
    return root->GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam()) && button != nullptr &&
           button->GetBtnFlag(cIVXWinBtn::kBtnFlagPressed);
}

// Asks the focused window for the text edit interface instead of comparing ids, so it works for a
// text field on whichever screen is up.
bool FocusIsTextEdit() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* focus = manager != nullptr ? manager->VXGetFocus() : nullptr;
    cKJAutoRefCount<cIVXUnknown> edit;
    return focus != nullptr && focus->QueryInterface(cIVXWinTextEdit::kIID, edit.AsPPVoidParam()) &&
           edit != nullptr;
}

// The result is borrowed: the reference taken by QueryInterface is dropped on return, so use the
// pointer only while the device holds the format. Null when the format is null or not an ARGB one.
const nVXGraphic4::cIPixelFormatARGB* AsARGB(const nVXGraphic4::cIPixelFormat* format) {
    if (format == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<nVXGraphic4::cIPixelFormatARGB> argb;
    if (!const_cast<nVXGraphic4::cIPixelFormat*>(format)->QueryInterface(nVXGraphic4::cIPixelFormatARGB::kIID,
                                                                         argb.AsPPVoidParam())) {
        return nullptr;
    }
    // The device keeps its formats.
    return argb;
}

} // namespace

bool cJQUIController::ProcessCursorMessage(cVXMessage& message) {
    const int32_t x = Word(message.mData1);
    const int32_t y = Word(message.mData2);
    const uint32_t flags = static_cast<uint32_t>(message.mData3);
    // Movement since the previous cursor message of whatever type. The stored position is replaced
    // before the switch, so a press at x 100 followed by a move to 110 gives dx 10.
    const int32_t dx = x - mLastCursor[0];
    const int32_t dy = y - mLastCursor[1];
    mLastCursor[0] = x;
    mLastCursor[1] = y;
    // With the windows hidden the whole area is stage. Otherwise the point must fall on the
    // controller, the stage window or the screen itself; a control in front of them keeps its
    // clicks.
    auto onStage = [&] {
        if (!mUIVisible) {
            return true;
        }
        cIVXWin* under = GetChildWindowFromCursorPoint(x, y);
        return under == static_cast<cIVXWin*>(this) ||
               (under != nullptr && under->GetID() == kStageWindowID) ||
               (under != nullptr && under == mScreen);
    };
    bool handled = false;
    switch (message.mType) {
    case kWinMsgMouseDownL:
    case kWinMsgMouseDownR:
        if (mOrbitCameraOn && onStage()) {
            // A second button pressed during a drag keeps the first starting point.
            if (!mDragging) {
                mDragging = true;
                mDragStart[0] = x;
                mDragStart[1] = y;
            }
            handled = true;
        }
        break;
    case kWinMsgMouseUpL:
    case kWinMsgMouseUpR:
        // Releasing either button ends the drag, even with the other still down. The message is
        // not marked handled, so the windows see the release too.
        mDragging = false;
        break;
    case kWinMsgMouseMove:
        // The stage is not tested again here, so a drag that began on it goes on over other
        // windows.
        if (mDragging) {
            nPreview::OrbitDrag(mOrbit, dx, dy, flags);
        }
        // While the orbit camera is on, moves are kept from the windows even without a drag. With
        // it off, a move on the stage with the first button held turns the character instead.
        if (mOrbitCameraOn) {
            handled = true;
        } else if ((flags & nPreview::kFirstButtonHeld) != 0 && onStage()) {
            SetRotateAmount(static_cast<float>(dx) * kTurnPerPixel);
            handled = true;
        }
        break;
    default:
        break;
    }
    return handled || cVXWin::ProcessCursorMessage(message);
}

bool cJQUIController::DoSceneKey(cVXMessage& message, bool& handled) {
    // The filter message wraps the key's own message: mData2 is its type, mData3 points to it, and
    // the key code is its first word.
    const auto* key = reinterpret_cast<const cVXMessage*>(message.mData3);
    if (key == nullptr) {
        return false;
    }
    const uint32_t code = static_cast<uint32_t>(key->mData1);
    nQVMKRCore::cIQVKivoOutfitData* preview = GetPreviewKivo();
    // The release clears the flag without asking about focus, so a key held while focus moves into
    // a text field does not leave the character turning.
    if (message.mData2 == kWinMsgKeyUp) {
        if (code == kKeyComma) {
            mTurnBackwardHeld = false;
        } else if (code == kKeyPeriod) {
            mTurnForwardHeld = false;
        } else {
            return false;
        }
        handled = true;
        return true;
    }
    if (message.mData2 != kWinMsgKeyDown) {
        return false;
    }
    switch (code) {
    case kKeyF3:
        // Changes the camera only when the character, object root, camera and stage all exist.
        // Without them the key still counts as handled.
        if (preview != nullptr && mObjectRoot != nullptr && mCamera != nullptr && mStage != nullptr) {
            mOrbitCameraOn = !mOrbitCameraOn;
            SetLookatTarget(preview->Age(), preview->Gender(), kBodyPart);
        }
        break;
    case kKeyF5:
        ShowStageShapes(!mStageShapesShown);
        break;
    case kKeyF6:
        if (preview != nullptr && mObjectRoot != nullptr) {
            BuildPreviewKivo(preview->ActiveCategory(), false, false);
        }
        break;
    case kKeyF7:
    case kKeyF8:
        if (preview != nullptr && mCamera != nullptr) {
            SetLookatTarget(preview->Age(), preview->Gender(), code == kKeyF7 ? kBodyPart : kHeadPart);
        }
        break;
    case kKeyF9:
        if (mCamera != nullptr) {
            mUIVisible = !mUIVisible;
            mCamera->SetCenterOfProjection(0, mUIVisible ? kCentreX : 0.0F, 0.0F);
        }
        break;
    case kKeyComma:
    case kKeyPeriod:
        // Typing in a text field is not turning the character.
        if (FocusIsTextEdit()) {
            // The base window gets the key as ordinary typing and its answer becomes ours; the
            // held flag stays untouched, so the character does not turn.
            handled = cVXWin::DoMessage(message);
            return true;
        }
        (code == kKeyComma ? mTurnBackwardHeld : mTurnForwardHeld) = true;
        break;
    default:
        return false;
    }
    handled = true;
    return true;
}

void cJQUIController::ShowStageShapes(bool shown) {
    mStageShapesShown = shown;
    // Shapes are only detached from their nodes. The list itself is not changed, so the next call
    // can attach the same shapes again.
    for (const tStageShapeRef& ref : mStageShapeRefs) {
        for (const auto& shape : ref.shapes) {
            if (shown) {
                ref.node->AddShape(shape);
            } else {
                ref.node->RemoveShape(shape);
            }
        }
    }
    // The file is read at each hiding, so an edited picture is picked up by pressing F5 twice.
    // Showing the shapes again leaves the background brush in place.
    if (!shown) {
        LoadUserBackground();
    }
}

void cJQUIController::LoadUserBackground() {
    cKJString folder;
    if (!QV::Dir(kUserDataRoot, &folder, true, false)) {
        return;
    }
    // The user's own file: it goes through the image loader's checks (a BMP of 1 to 8,192 pixels a side),
    // and one that does not load leaves the background as it was.
    const std::string path = std::string(folder.ToChar()) + "userBkg.bmp";
    cKJAutoRefCount<nVXGraphic4::cITexture> texture;
    if (!LoadImageFile(path.c_str(), texture.AsPPTypeParam()) || texture == nullptr) {
        return;
    }
    cKJAutoRefCount<cTextureBrush> brush(new cTextureBrush());
    // The old brush is replaced only once the new one has initialised, so a failure here keeps the
    // current background.
    if (brush->Init(texture)) {
        brush->SetAlpha(255);
        mBackgroundBrush = brush;
    }
}

// Needs a camera; both callers check for one. The window's draw context is suspended around the
// scene's rendering and must be resumed afterwards.
void cJQUIController::RenderPreviewScene() {
    cIVXDrawContext* context = GetDrawContext();
    if (context != nullptr) {
        context->Suspend();
    }
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimManagerFull> manager;
    // Animations advance before the render so the frame shows their new state, with the timer
    // updated ahead of them. Without a manager the scene is still rendered, just not advanced.
    if (mSceneRoot != nullptr && mSceneRoot->QIExtension(kAnimManagerIID, manager.AsPPVoidParam(), nullptr) &&
        manager != nullptr) {
        if (nVXSceneDBAnim::cIAnimTimerFull* timer = manager->AnimTimerFull()) {
            timer->UpdateFrameTime();
        }
        manager->AnimUpdate(true, true);
    }
    mCamera->RenderScene();
    if (context != nullptr) {
        context->Resume();
    }
}

bool cJQUIController::VXPaint() {
    if (mScreen != nullptr) {
        const cKJRect own = GetArea();
        const cKJRect screen = mScreen->GetArea();
        // Keeps the screen as large as the controller after a resize; SetSize is called only when
        // a dimension differs.
        if (screen.Width() != own.Width() || screen.Height() != own.Height()) {
            mScreen->SetSize(own.Width(), own.Height());
        }
    }
    if (mCamera != nullptr) {
        RenderPreviewScene();
    }
    return cVXWin::VXPaint();
}

void cJQUIController::DrawBrush(cTextureBrush* brush, int32_t width, int32_t height) {
    nVXGraphic4::cIDraw2D* draw = nKJGraphic4::Draw2D();
    if (draw == nullptr || brush == nullptr) {
        return;
    }
    // A negative size means the brush's own, chosen separately for width and height.
    const int32_t w = width < 0 ? brush->Width() : width;
    const int32_t h = height < 0 ? brush->Height() : height;
    draw->PushCoordSpace(cKJRect{0, 0, w, h}, false, kBrushDepth);
    draw->SelectBrush(brush);
    draw->FillRect(0, 0, w, h);
    // Deselecting the brush and popping the space restores the state for whatever is drawn next.
    draw->SelectBrush(nullptr);
    draw->PopCoordSpace();
}

const nVXGraphic4::cIPixelFormat* cJQUIController::BackbufferFormat() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    nVXGraphic4::cISurface* back = device != nullptr ? device->Backbuffer(0) : nullptr;
    return back != nullptr ? back->Format() : nullptr;
}

const nVXGraphic4::cIPixelFormat* cJQUIController::DisplayFormat() {
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    nVXGraphic4::cIDeviceEnum* devices = device != nullptr ? device->AsIDeviceEnum() : nullptr;
    return devices != nullptr ? devices->CurrentDisplayMode().format : nullptr;
}

// Only stores the brush. Plot stamps its start time on the first frame, so time spent building the
// new screen does not use up the fade.
void cJQUIController::StartFade(cTextureBrush* brush) {
    mFadeBrush = brush;
}

bool cJQUIController::Plot(cVXWinPlotContext& context) {
    // 1. The whole target cleared to opaque black.
    context.SelectContext(nullptr);
    nVXGraphic4::cIDevice* device = nKJGraphic4::CurrentDevice();
    if (device != nullptr) {
        if (nVXGraphic4::cIDeviceState* state = device->AsIDeviceState()) {
            state->SetStateObject(nVXGraphic4::cViewportState());
        }
        nVXGraphic4::cColorARGB black;
        black.a = 1.0F;
        device->ClearClipRect(kClearAll, black, 1.0F, 0);
    }
    // 2. The user's background.
    if (mBackgroundBrush != nullptr) {
        DrawBrush(mBackgroundBrush);
    }
    // 3. The turning of the character.
    const bool forward = ButtonPressed(this, kTurnForwardButton) || mTurnForwardHeld;
    const bool backward = ButtonPressed(this, kTurnBackwardButton) || mTurnBackwardHeld;
    // The velocity is fed back in on the next frame and used as an angle in radians per plotted
    // frame, so turning follows the frame count and not elapsed time.
    mRotateVelocity = nPreview::StepTurnVelocity(mRotateVelocity, forward, backward);
    // At rest the slot keeps its orientation: no tag search and no Euler round trip on an idle frame.
    if (mRotateVelocity != 0.0F) {
        SetRotateAmount(mRotateVelocity);
    }
    // 4. The windows, whose screen renders the scene; or the bare scene while they are hidden.
    bool result = true;
    if (mUIVisible) {
        result = cVXWin::Plot(context);
        // Drops the context left selected by the windows, so the fade and dither are drawn without
        // it.
        context.SelectContext(nullptr);
    } else if (mCamera != nullptr) {
        RenderPreviewScene();
    }
    // 5. The cross-fade of a mode switch, timed from its first frame.
    if (mFadeBrush != nullptr) {
        const uint32_t now = mTickClock ? mTickClock() : static_cast<uint32_t>(GetTickCount());
        // Comparing pointers stamps each newly started brush once; later frames measure from that
        // time.
        if (static_cast<const cTextureBrush*>(mFadeBrush) != mStampedFadeBrush) {
            mFadeBrush->SetTickCount(now);
            mStampedFadeBrush = mFadeBrush;
        }
        const float alpha = nPreview::FadeAlpha(now, mFadeBrush->TickCount());
        if (nPreview::FadeDone(alpha)) {
            mFadeBrush = nullptr;
            // Cleared along with the brush, so a later one allocated at the same address is not
            // taken for one already stamped.
            mStampedFadeBrush = nullptr;
        } else {
            mFadeBrush->SetAlpha(static_cast<long>(alpha));
            DrawBrush(mFadeBrush);
        }
    }
    // 6. The dither overlay where the display holds fewer colour bits than the back buffer. The depths are
    // worked out again only when the device hands out other formats (a mode change).
    mDitherDrawn = false;
    if (mDitherBrush != nullptr) {
        const nVXGraphic4::cIPixelFormat* backFormat = BackbufferFormat();
        const nVXGraphic4::cIPixelFormat* displayFormat = DisplayFormat();
        if (backFormat != mDitherFormats[0] || displayFormat != mDitherFormats[1]) {
            mDitherFormats[0] = backFormat;
            mDitherFormats[1] = displayFormat;
            const nVXGraphic4::cIPixelFormatARGB* back = AsARGB(backFormat);
            const nVXGraphic4::cIPixelFormatARGB* display = AsARGB(displayFormat);
            // Reset first, so a missing or non-ARGB format leaves no depths and the overlay is
            // skipped.
            mLastDitherDepths = {};
            if (back != nullptr && display != nullptr) {
                mLastDitherDepths = nPreview::DitherDepths(
                    static_cast<uint32_t>(back->NumRedBits()), static_cast<uint32_t>(back->NumGreenBits()),
                    static_cast<uint32_t>(back->NumBlueBits()), static_cast<uint32_t>(display->NumRedBits()),
                    static_cast<uint32_t>(display->NumGreenBits()),
                    static_cast<uint32_t>(display->NumBlueBits()));
            }
        }
        if (mLastDitherDepths.Any()) {
            // The brush's device resources are set up only when dithering is needed, and again
            // whenever they are found not ready.
            if (!mDitherBrush->DeviceResourcesInitializedOK()) {
                mDitherBrush->Init();
            }
            mDitherBrush->SetDitherDepth(static_cast<int32_t>(mLastDitherDepths.red),
                                         static_cast<int32_t>(mLastDitherDepths.green),
                                         static_cast<int32_t>(mLastDitherDepths.blue));
            nVXGraphic4::cISurface* target = device != nullptr ? device->Backbuffer(0) : nullptr;
            if (target != nullptr) {
                // The back buffer's size is passed explicitly so the overlay covers the whole
                // target and not just the brush's own size.
                DrawBrush(mDitherBrush, target->Width(), target->Height());
                mDitherDrawn = true;
            }
        }
    }
    return result;
}

} // namespace nPendra
