/*
 * Runs a drag from the press in a registered window to its drop or cancel. As message filter of
 * those windows it arms a pending drag on a left press, and a far enough move turns it into a
 * started one, with messages to source and target and the capture on the drag window. All steps
 * share one record, mDragData, whose type 0 means no drag. Init has to come first, since it
 * creates the record, and Shutdown deletes it.
 */
#include "ui/core/VXWinDragAndDropManager.h"

#include <algorithm>
#include <cstdlib>

#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXMessage.h"
#include "framework/VXWinMgr.h"

namespace {

template <class T> void Hold(T*& field, T* value) {
    // The new reference first: `value` may be the one `field` holds.
    if (value != nullptr) {
        value->AddRef();
    }
    if (field != nullptr) {
        field->Release();
    }
    field = value;
}

template <class T> void LetGo(T*& field) {
    T* held = field;
    // The field is cleared before the release, so code run by the object's destruction does not
    // find the old pointer.
    field = nullptr;
    if (held != nullptr) {
        held->Release();
    }
}

int32_t Signed16(uintptr_t word) {
    // Only the low 16 bits count, as a signed number: 0xFFFB becomes -5, a point left of or above
    // the window.
    return static_cast<int16_t>(static_cast<uint16_t>(word));
}

} // namespace

cIVXWinDragAndDropManager::DragData::~DragData() {
    // Records made on the stack, as in StartDrag and the filter, give back their references here.
    LetGo(image1);
    LetGo(image0);
    LetGo(target);
    LetGo(source);
}

cVXWinDragAndDropManager::cVXWinDragAndDropManager() : cKJSystemService(kServiceID, kPriority, kPriority) {}

cVXWinDragAndDropManager::~cVXWinDragAndDropManager() {
    delete mDragData;
}

bool cVXWinDragAndDropManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWin::kIID) {
        *out = static_cast<cIVXWin*>(static_cast<cVXWin*>(this));
    } else if (iid == cIVXSystemService::kIID) {
        *out = static_cast<cIVXSystemService*>(this);
    } else if (iid == cIVXWinDragAndDropManager::kIID) {
        *out = static_cast<cIVXWinDragAndDropManager*>(this);
    } else if (iid == cIVXWinMessageFilter::kIID) {
        *out = static_cast<cIVXWinMessageFilter*>(this);
    } else {
        // Other ids are refused without asking cVXWin, and *out keeps its value.
        return false;
    }
    AddRef();
    return true;
}

uint32_t cVXWinDragAndDropManager::AddRef() {
    // Two bases bring a reference count; AddRef and Release both use the service's, so the object
    // has just one.
    return cKJSystemService::AddRef();
}

uint32_t cVXWinDragAndDropManager::Release() {
    return cKJSystemService::Release();
}

bool cVXWinDragAndDropManager::Init() {
    // The flag and the record are set together, which is why methods that check mInitialised use
    // mDragData without a null check. After a Shutdown, Init builds a new record.
    if (mDragData == nullptr) {
        mInitialised = true;
        mDragData = new DragData();
    }
    SetFlag(kWinFlagPBuffErase | kWinFlagPBuffTrans | kWinFlagAlphaBlend, true);
    return cVXWin::Init();
}

bool cVXWinDragAndDropManager::Shutdown() {
    if (!mInitialised) {
        return false;
    }
    // Cleared first, so that StartDrag, CancelDrag and Drop refuse calls that arrive during the
    // rest of the shutdown.
    mInitialised = false;
    // A shut-down drag window must not keep the capture: it would take every mouse message.
    if (mWindowManager != nullptr && mWindowManager->VXGetCapture() == static_cast<cVXWin*>(this)) {
        mWindowManager->VXReleaseCapture(this);
    }
    HideDragWindow();
    delete mDragData;
    mDragData = nullptr;
    // The filters stay attached to the windows; they pass every message once the list is empty.
    mProxies.clear();
    cVXWin::Shutdown();
    if (mWindowManager != nullptr) {
        // The manager forgets the window before the window forgets the manager.
        mWindowManager->CleanUpWindowReferences(this);
        mWindowManager->RemoveWindowFromValidList(this);
    }
    mWindowManager = nullptr;
    return true;
}

void cVXWinDragAndDropManager::CopyDragData(DragData& to, const DragData& from) {
    if (&to == &from) {
        return;
    }
    to.type = from.type;
    to.payload = from.payload;
    Hold(to.source, from.source);
    to.grabX = from.grabX;
    to.grabY = from.grabY;
    Hold(to.target, from.target);
    to.currentX = from.currentX;
    to.currentY = from.currentY;
    Hold(to.image0, from.image0);
    Hold(to.image1, from.image1);
    to.imageSelector = from.imageSelector;
    to.pending = from.pending;
    to.button = from.button;
}

void cVXWinDragAndDropManager::ClearDragData() {
    if (mDragData == nullptr) {
        return;
    }
    mDragData->type = 0;
    LetGo(mDragData->source);
    LetGo(mDragData->target);
    LetGo(mDragData->image0);
    LetGo(mDragData->image1);
}

bool cVXWinDragAndDropManager::StartDrag(DragData* data, bool pending) {
    if (!mInitialised) {
        return false;
    }
    // A copy first: the caller may pass the manager's own record, which the cancel clears.
    DragData wanted;
    if (data != nullptr) {
        CopyDragData(wanted, *data);
    }
    CancelDrag();
    // Null data or type 0 therefore acts as a plain cancel and still answers true.
    if (data != nullptr && wanted.type != 0) {
        CopyDragData(*mDragData, wanted);
        mDragData->pending = pending;
        if (!pending) {
            ShowDragWindow();
        }
    }
    return true;
}

bool cVXWinDragAndDropManager::CancelDrag() {
    if (!mInitialised) {
        return false;
    }
    if (IsDragging()) {
        // A pending drag has sent no start message, so its end is not announced either.
        if (!mDragData->pending) {
            SendDragMessage(mDragData->target, mDragData->source, kMsgDragCancel);
        }
        ClearDragData();
    }
    // The record is already cleared here, so code reacting to the lost capture finds IsDragging
    // false. The cast gives the window part of this object, the pointer that the manager's answer
    // is compared with.
    if (mWindowManager != nullptr && mWindowManager->VXGetCapture() == static_cast<cVXWin*>(this)) {
        mWindowManager->VXReleaseCapture(this);
    }
    return true;
}

bool cVXWinDragAndDropManager::Drop() {
    if (!mInitialised) {
        return false;
    }
    // Sent before the clearing, because the receivers read the payload and windows from the
    // record. With no source or target nothing is sent.
    SendDragMessage(mDragData->target, mDragData->source, kMsgDragDrop);
    ClearDragData();
    return true;
}

bool cVXWinDragAndDropManager::IsDragging() const {
    return mDragData != nullptr && mDragData->type != 0;
}

cIVXWinDragAndDropManager::DragData* cVXWinDragAndDropManager::GetDragData() {
    return mDragData;
}

void cVXWinDragAndDropManager::SetDragData(DragData* data) {
    if (mDragData != nullptr && data != nullptr) {
        CopyDragData(*mDragData, *data);
    }
}

void cVXWinDragAndDropManager::CreateDragData(DragData* record, uint32_t type, cKJVariant& payload,
                                              cIVXWin* source, int32_t button, int32_t x, int32_t y,
                                              cIVXBuffer* image0, cIVXBuffer* image1) {
    if (record == nullptr) {
        return;
    }
    record->type = type;
    record->payload = payload;
    // Hold and LetGo release what the record held before, so a used record can be filled again.
    Hold(record->source, source);
    record->button = static_cast<uint32_t>(button);
    record->grabX = x;
    record->grabY = y;
    LetGo(record->target);
    record->currentX = 0;
    record->currentY = 0;
    Hold(record->image0, image0);
    Hold(record->image1, image1);
    record->imageSelector = 0;
    record->pending = false;
}

bool cVXWinDragAndDropManager::IsProxy(cIVXWin* window) const {
    return std::any_of(mProxies.begin(), mProxies.end(),
                       [window](const cKJAutoRefCount<cIVXWin>& proxy) { return proxy == window; });
}

bool cVXWinDragAndDropManager::AddDropSourceProxy(cIVXWin* window, bool add) {
    if (window == nullptr) {
        // Removing a null window counts as done; adding one fails.
        return !add;
    }
    const auto found =
        std::find_if(mProxies.begin(), mProxies.end(),
                     [window](const cKJAutoRefCount<cIVXWin>& proxy) { return proxy == window; });
    if (add) {
        if (found != mProxies.end()) {
            return true;
        }
        window->AddMessageFilter(this);
        mProxies.emplace_back(window);
        return false;
    }
    if (found != mProxies.end()) {
        window->RemoveMessageFilter(this);
        mProxies.erase(found);
    }
    return true;
}

bool cVXWinDragAndDropManager::AddDropSourceProxy(uint32_t id, cIVXWin* parent, bool add) {
    if (parent == nullptr) {
        parent = GetMainWindow();
    }
    cIVXWin* child = parent != nullptr ? parent->GetChildWindowFromIDRecursive(id) : nullptr;
    // When adding, false means either that no such child exists or that it was newly registered.
    return child != nullptr && AddDropSourceProxy(child, add);
}

bool cVXWinDragAndDropManager::DoMessage(cIVXWin* window, cVXMessage& message) {
    // False lets the message go on to the window. This also covers windows that still carry the
    // filter after Shutdown has emptied the list.
    if (window == nullptr || !IsProxy(window)) {
        return false;
    }
    switch (message.mType) {
    case kWinMsgKeyDown:
        if (IsDragging()) {
            CancelDrag();
        }
        return false;
    case kWinMsgMouseDownL: {
        DragData armed;
        cKJVariant payload(static_cast<cIVXUnknown*>(window));
        CreateDragData(&armed, kDragTypeWindow, payload, window, static_cast<int32_t>(kDragButtonLeft),
                       Signed16(message.mData1), Signed16(message.mData2), nullptr, nullptr);
        // Only armed: the press still reaches the window, so an ordinary click works as usual.
        // StartDrag copies the record, so the local one may go out of scope.
        StartDrag(&armed, true);
        return false;
    }
    case kWinMsgMouseUpL:
        CancelDrag();
        return false;
    case kWinMsgMouseMove:
        break;
    default:
        return false;
    }
    if (!IsDragging() || !mDragData->pending) {
        return false;
    }
    if (mDragData->source != window) {
        // A move in another proxy window: the drag goes on without image or capture until it is cancelled.
        mDragData->pending = false;
        return false;
    }
    int32_t x = Signed16(message.mData1);
    int32_t y = Signed16(message.mData2);
    window->WindowToScreenCoordinates(x, y);
    int32_t grabX = mDragData->grabX;
    int32_t grabY = mDragData->grabY;
    // Both points are compared on the screen, since the grab point is kept in the source's
    // coordinates. With the window at (100, 50), a grab at (10, 10) is (110, 60); a pointer at
    // (113, 60) is 3 away and still waits, while (114, 60) starts the drag.
    mDragData->source->WindowToScreenCoordinates(grabX, grabY);
    if (std::abs(x - grabX) <= kStartThreshold && std::abs(y - grabY) <= kStartThreshold) {
        return false;
    }
    // Cleared before the message goes out, so a receiver that cancels in answer to it gets the
    // cancel message as well.
    mDragData->pending = false;
    // Goes out before the drag window is shown, so the source can still put its images into the
    // record.
    SendDragMessage(mDragData->target, mDragData->source, kMsgDragStart);
    StartImageCapture();
    ShowDragWindow();
    SetFocus();
    VXSetCapture();
    // The one case where the filter keeps a message from the window.
    return true;
}

void cVXWinDragAndDropManager::SendDragMessage(cIVXWin* target, cIVXWin* source, uint32_t type) {
    if (target == nullptr && source == nullptr) {
        return;
    }
    // The record must exist here. Going through intptr_t keeps the sign of negative screen
    // coordinates.
    const cVXMessage message{type, reinterpret_cast<uintptr_t>(mDragData),
                             static_cast<uintptr_t>(static_cast<intptr_t>(mDragData->currentX)),
                             static_cast<uintptr_t>(static_cast<intptr_t>(mDragData->currentY))};
    cIVXWinMgr* manager = KJ::WM();
    for (cIVXWin* window : {target, source}) {
        // Checked just before each send, because the target's handler may have closed the source.
        // A window that is both target and source gets the message twice.
        if (window == nullptr || manager == nullptr || !manager->IsWindowValid(window)) {
            continue;
        }
        cIVXMessageTarget* receiver = nullptr;
        if (window->QueryInterface(cIVXMessageTarget::kIID, reinterpret_cast<void**>(&receiver))) {
            // Each receiver gets its own copy, so changes made by the target do not reach the
            // source.
            cVXMessage copy = message;
            receiver->DoMessage(copy);
            receiver->Release();
        }
    }
}
