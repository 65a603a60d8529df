// The drag-and-drop manager as the drag image window: following the pointer, the target search, the
// source image capture, showing and hiding, and the end of a drag.

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "ui/core/VXWinDragAndDropManager.h"

namespace {

cIVXWin* AsWin(cVXWinDragAndDropManager* manager) {
    return static_cast<cIVXWin*>(static_cast<cVXWin*>(manager));
}

} // namespace

bool cVXWinDragAndDropManager::SetDestWinForDragAndDropManager(cIVXWin*, uint32_t, void* child,
                                                               cIVXWin* manager) {
    if (child == nullptr || manager == nullptr) {
        return false;
    }
    auto* self = static_cast<cVXWinDragAndDropManager*>(static_cast<cVXWin*>(manager));
    DragData* data = self->mDragData;
    if (data == nullptr) {
        return false;
    }
    auto* window = static_cast<cIVXWin*>(child);
    // Most children of a walk lie beside the point: their absolute area answers that in one call, before the
    // window's own point test (which also looks into containers).
    cKJRect area;
    window->GetAreaAbsolute(area);
    if (data->currentX < area.left || data->currentX >= area.right || data->currentY < area.top ||
        data->currentY >= area.bottom) {
        return true;
    }
    if (window == data->source || window == manager || !window->GetFlag(kWinFlagVisible) ||
        window->GetFlag(kWinFlagIgnoreMouse) ||
        !window->IsPointInWindowScreenCoordinates(data->currentX, data->currentY)) {
        return true;
    }
    window->AddRef();
    if (data->target != nullptr) {
        data->target->Release();
    }
    data->target = window;
    // A qualifying descendant replaces its ancestor; the walk then goes on with the later siblings.
    window->EnumChildren(cIVXWin::kIID, SetDestWinForDragAndDropManager, manager);
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseMove(int32_t x, int32_t y, uint32_t) {
    if (!IsDragging()) {
        CancelDrag();
        return true;
    }
    if (mDragData->pending) {
        return true;
    }
    EndImageCapture();
    cIVXBuffer* image = mDragData->imageSelector == 1 ? mDragData->image1 : mDragData->image0;
    if (image != nullptr) {
        const cKJRect& size = image->GetBufferArea();
        const cKJRect area = GetArea();
        if (size.Width() != area.Width() || size.Height() != area.Height()) {
            SetSize(size.Width(), size.Height());
        }
    }
    // The pointer in screen coordinates, taken before the window moves under it.
    int32_t screenX = x;
    int32_t screenY = y;
    WindowToScreenCoordinates(screenX, screenY);
    const cKJRect area = GetArea();
    const cKJRect source = mDragData->source != nullptr ? mDragData->source->GetArea() : cKJRect{};
    // A source without width or height keeps the grabbed point unscaled.
    const float scaleX = source.Width() != 0 ? float(area.Width()) / float(source.Width()) : 1.0f;
    const float scaleY = source.Height() != 0 ? float(area.Height()) / float(source.Height()) : 1.0f;
    const auto hotX = static_cast<int32_t>(float(mDragData->grabX) * scaleX);
    const auto hotY = static_cast<int32_t>(float(mDragData->grabY) * scaleY);
    if (x - hotX != 0 || y - hotY != 0) {
        VXWinOffset(x - hotX, y - hotY);
    }
    mDragData->currentX = screenX;
    mDragData->currentY = screenY;

    // The previous target stays referenced until the messages about it are sent.
    cIVXWin* previous = mDragData->target;
    mDragData->target = nullptr;
    for (cIVXWin* window = mDragData->source != nullptr ? mDragData->source->GetParentWin() : nullptr;
         window != nullptr && mDragData->target == nullptr; window = window->GetParentWin()) {
        window->EnumChildren(cIVXWin::kIID, SetDestWinForDragAndDropManager, AsWin(this));
    }
    cIVXWin* target = mDragData->target;
    if (previous != nullptr && previous != target) {
        SendDragMessage(previous, mDragData->source, kMsgDragLeave);
    }
    if (target != nullptr && target != previous) {
        SendDragMessage(target, mDragData->source, kMsgDragEnter);
    }
    if (mDragData->source != nullptr) {
        SendDragMessage(mDragData->target, mDragData->source, kMsgDragOver);
    }
    if (previous != nullptr) {
        previous->Release();
    }
    return true;
}

void cVXWinDragAndDropManager::StartImageCapture() {
    cIVXWin* source = mDragData->source;
    if (source == nullptr || (mDragData->image0 != nullptr && mDragData->image1 != nullptr)) {
        return;
    }
    // The source renders into a private buffer until the capture ends.
    mSavedPrivateBuffer = source->GetFlag(kWinFlagPBuff);
    source->SetFlag(kWinFlagPBuff, true);
}

void cVXWinDragAndDropManager::EndImageCapture() {
    cIVXWin* source = mDragData->source;
    if (source == nullptr || (mDragData->image0 != nullptr && mDragData->image1 != nullptr)) {
        return;
    }
    cKJAutoRefCount<cIVXBuffer> image;
    cIVXCOM* com = VXCOM();
    cIVXBuffer* buffer = source->GetPrivateBuffer();
    if (buffer != nullptr && com != nullptr &&
        com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, image.AsPPVoidParam())) {
        const cKJRect from = buffer->GetBufferArea();
        if (image->Init(static_cast<uint32_t>(from.Width()), static_cast<uint32_t>(from.Height()),
                        cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)) &&
            image->Lock(cIVXBuffer::kLockFill | cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite)) {
            uint32_t key = 0;
            if (image->GetTransparentColor(key)) {
                image->Fill(key);
            }
            image->Blt(buffer, from, image->GetBufferArea());
            image->Unlock(cIVXBuffer::kLockFill | cIVXBuffer::kLockBlt | cIVXBuffer::kLockWrite);
            if (mDragData->image0 == nullptr) {
                image->AddRef();
                mDragData->image0 = image;
            }
            if (mDragData->image1 == nullptr) {
                image->AddRef();
                mDragData->image1 = image;
            }
        }
    }
    source->SetFlag(kWinFlagPBuff, mSavedPrivateBuffer);
}

void cVXWinDragAndDropManager::ShowDragWindow() {
    cIVXWin* main = GetMainWindow();
    if (mDragData == nullptr || main == nullptr || main->ChildExists(AsWin(this))) {
        return;
    }
    int32_t x = mDragData->grabX;
    int32_t y = mDragData->grabY;
    if (mDragData->source != nullptr) {
        mDragData->source->WindowToWindowCoordinates(main, x, y);
    }
    VXWinMoveTo(x, y);
    if (mDragData->image0 != nullptr) {
        const cKJRect& size = mDragData->image0->GetBufferArea();
        SetSize(size.Width(), size.Height());
    } else {
        SetSize(kDefaultSize, kDefaultSize);
    }
    main->ChildAdd(AsWin(this));
}

void cVXWinDragAndDropManager::HideDragWindow() {
    if (cIVXWin* parent = GetParentWin()) {
        // The parent's reference goes; the caller's keeps the window alive.
        AddRef();
        parent->ChildRemove(AsWin(this));
        SetParentWin(nullptr);
        Release();
    }
}

bool cVXWinDragAndDropManager::VXPaint() {
    if (!IsDragging()) {
        HideDragWindow();
        return true;
    }
    cIVXBuffer* image = mDragData->imageSelector == 1 ? mDragData->image1 : mDragData->image0;
    cIVXDrawContext* context = GetDrawContext();
    if (image != nullptr && context != nullptr) {
        const cKJRect& from = image->GetBufferArea();
        const cKJRect& to = GetAreaToDrawTo();
        context->Blt(image, from, cKJRect{to.left, to.top, to.left + from.Width(), to.top + from.Height()});
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseUpL(int32_t, int32_t, uint32_t) {
    if (IsDragging() && mDragData->button == kDragButtonLeft) {
        mDragData->pending ? CancelDrag() : Drop();
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseUpR(int32_t, int32_t, uint32_t) {
    if (IsDragging() && mDragData->button == kDragButtonRight) {
        mDragData->pending ? CancelDrag() : Drop();
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseDownL(int32_t, int32_t, uint32_t) {
    if (IsDragging()) {
        CancelDrag();
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseDownR(int32_t, int32_t, uint32_t) {
    if (IsDragging()) {
        CancelDrag();
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnKeyDown(uint32_t key, uint32_t) {
    if (key == kKeyEscape && IsDragging()) {
        CancelDrag();
    }
    // The drag window keeps every key while it has the focus.
    return true;
}

bool cVXWinDragAndDropManager::VXOnCaptureChanged(cIVXWin*, cIVXWin* next) {
    if (next != AsWin(this) && IsDragging()) {
        CancelDrag();
    }
    return true;
}

bool cVXWinDragAndDropManager::VXOnMouseWheel(int32_t x, int32_t y, uint32_t flags, int32_t delta) {
    return cVXWin::VXOnMouseWheel(x, y, flags, delta);
}
