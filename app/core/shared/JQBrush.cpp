/*
 * Draws the scenes of a set of fragments into the cells of one render-target texture. UpdateAll
 * makes sure the device resources exist and then runs UpdateSlot for each slot, which ticks the
 * fragment, advances its animation and lets RenderSlot aim the scene's viewer at the slot's
 * rectangle. A global scene, when there is one, is drawn for every ready slot in place of the
 * fragments' own. After a device is created or reset the state block is dropped, and the next
 * update runs Init again.
 */
#include "app/core/shared/JQBrush.h"

#include <algorithm>

#include "app/core/JQAppFW.h"
#include "app/core/JQSceneFactoryService.h"
#include "app/core/JQUIController.h"
#include "anim/runtime/VXAnimManager.h"
#include "anim/runtime/VXAnimTimer.h"
#include "app/core/shared/internal/JQApplicationAccess.h"
#include "app/core/shared/internal/JQFragmentAnimation.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/geometry/VXSGViewerRefNode.h"

namespace nPendra {
namespace {

using tSceneFactory = cKJSysServPtr<cIJQSceneFactoryService, cIJQSceneFactoryService::kIID,
                                    cIJQSceneFactoryService::kServiceID>;

// The counts are divisors in GetSlotRect, so zero and negative ones become 1.
uint32_t AtLeastOne(int32_t count) {
    return count > 0 ? static_cast<uint32_t>(count) : 1u;
}

// Only a rectangle without width and without height is empty; one that lacks just one of them
// counts as set.
bool Empty(const cKJRect& rect) {
    return rect.left == rect.right && rect.top == rect.bottom;
}

} // namespace

cIJQUIController* ApplicationUIController() {
    cIVXFrameWork* framework = KJGetFramework();
    cIVXApp* application = framework != nullptr ? framework->Application() : nullptr;
    cKJAutoRefCount<cIJQAppFW> app;
    if (application == nullptr || !application->QueryInterface(cIJQAppFW::kIID, app.AsPPVoidParam()) ||
        app == nullptr) {
        return nullptr;
    }
    // The application reference taken above ends on return, and none is added for the controller,
    // so callers only borrow it.
    return app->GetUIController();
}

cJQBrush::cJQBrush(float width, float height, int32_t columns, int32_t rows, int32_t horizontalGap,
                   int32_t verticalGap)
    : mColumns(AtLeastOne(columns)), mRows(AtLeastOne(rows)), mHorizontalGap(horizontalGap),
      mVerticalGap(verticalGap), mWidth(width), mHeight(height) {}

cJQBrush::~cJQBrush() {
    // The fragments go first, as they were given this brush as their parent and it should still be
    // whole while they are destroyed.
    ClearSlots();
    if (!mTexture.IsNullHandle()) {
        if (cIJQUIController* controller = ApplicationUIController()) {
            // The controller gets the render target back while the handle is still valid; Release
            // then ends the brush's own hold.
            controller->PutRenderTarget(mTexture);
        }
        mTexture.Release();
    }
    if (mGlobalScene != nullptr) {
        // The character is taken out before the scene goes back to the factory, so the scene is
        // not returned with it.
        nFragmentAnimation::TearDownCharacter(mGlobalScene->GetSceneNode(), mGlobalRoot);
        tSceneFactory factory;
        if (factory != nullptr) {
            factory->ReturnScene(mGlobalScene);
        }
    }
    mGlobalRoot = nullptr;
    mGlobalScene = nullptr;
    mStateBlock = nullptr;
}

// Each answer is cast to the interface asked for before it becomes a void pointer, because the
// bases may lie at different addresses within the object. The caller owns the reference added.
bool cJQBrush::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == nVXGraphic4::cIBrush::kIID) {
        *out = static_cast<nVXGraphic4::cIBrush*>(this);
        AddRef();
        return true;
    }
    if (out != nullptr && iid == cIJQBrush::kIID) {
        *out = static_cast<cIJQBrush*>(this);
        AddRef();
        return true;
    }
    return tBase::QueryInterface(iid, out);
}

uint32_t cJQBrush::NumAttributes() const {
    return static_cast<uint32_t>(cAttributes::Map().size());
}

nVXEvent::tAttributeIDSequence cJQBrush::AttributeIDs() const {
    cKJAutoRefCount<nVXEvent::cAttributeIDIterator::tIDVector> ids(
        new nVXEvent::cAttributeIDIterator::tIDVector());
    for (const auto& entry : cAttributes::Map()) {
        ids->push_back(entry.first);
    }
    return nVXEvent::AttributeIDSequence(ids);
}

nVXEvent::cAttributeInfo cJQBrush::AttributeInfo(uint32_t attribute) const {
    const nVXEvent::tAttributeMap& map = cAttributes::Map();
    auto found = map.find(attribute);
    // An unknown attribute gives a default-made info, not an error.
    return found != map.end() ? found->second : nVXEvent::cAttributeInfo();
}

void cJQBrush::HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                                  nVXEvent::cIAbstractBehaviorType* sender) {
    tBase::HandleNotification(attribute, index, body, sender);
    // The type id is compared before the cast, so `kind` is read only from a real device event.
    if (attribute == cAttributes::CurrentDeviceEvent().id &&
        body.TypeID() == nVXGraphic4::cDeviceEvent::kTypeID &&
        static_cast<const nVXGraphic4::cDeviceEvent&>(body).kind ==
            nVXGraphic4::cDeviceEvent::kCreatedOrReset) {
        Shutdown();
    }
}

void cJQBrush::Shutdown() {
    // Dropping the state block alone is enough to make DeviceResourcesInitializedOK false, which
    // sends the next update through Init. The texture handle stays.
    mStateBlock = nullptr;
}

bool cJQBrush::DeviceResourcesInitializedOK() {
    return !mTexture.IsNullHandle() && mStateBlock != nullptr && mStateBlock->IsInitialized();
}

void cJQBrush::SetSize(int32_t width, int32_t height) {
    mWidth = static_cast<float>(width);
    mHeight = static_cast<float>(height);
    // Init's result is not needed here: while the resources are not valid, each update tries
    // again.
    Init();
}

uint32_t cJQBrush::AddSlot(std::unique_ptr<cIFragmentObject> fragment) {
    fragment->SetParent(this);
    mSlots.push_back(std::move(fragment));
    // The index is the slot's number for the other methods; ReplaceSlot keeps it, and ClearSlots
    // starts the count again at 0.
    return static_cast<uint32_t>(mSlots.size() - 1);
}

void cJQBrush::ReplaceSlot(uint32_t slot, std::unique_ptr<cIFragmentObject> fragment) {
    if (slot >= mSlots.size()) {
        // The brush owns the fragment passed in, so one for a slot that does not exist is
        // destroyed here.
        return;
    }
    fragment->SetParent(this);
    mSlots[slot] = std::move(fragment);
}

void cJQBrush::SetSlotRect(uint32_t slot, const cKJRect& rect) {
    if (cIFragmentObject* fragment = Slot(slot)) {
        fragment->SetRect(rect);
    }
}

// The fragment's own rectangle wins; the grid cell is worked out only when the result is still
// empty. Without a fragment the caller's rectangle is what gets tested, so pass a zeroed one to
// get the cell.
void cJQBrush::GetSlotRect(uint32_t slot, cKJRect* rect) const {
    if (rect == nullptr) {
        return;
    }
    if (const cIFragmentObject* fragment = Slot(slot)) {
        *rect = fragment->SlotRect();
    }
    if (!Empty(*rect)) {
        return;
    }
    // Unsigned arithmetic: the remainders of the division are split on both sides to centre the grid.
    const auto width = static_cast<uint32_t>(Width());
    const auto height = static_cast<uint32_t>(Height());
    const uint32_t cellWidth = width / mColumns;
    const uint32_t cellHeight = height / mRows;
    const uint32_t column = slot % mColumns;
    const uint32_t row = slot / mColumns;
    // For 200 by 100 pixels, 3 columns, 2 rows and gaps of 4, cells are 66 by 50. Slot 4 is column
    // 1, row 1: left is 2 / 2 + 66 = 67, top 50, right 129 and bottom 96. The gaps come off the
    // right and bottom edges only, so they do not move the cells. Slot 6 would start at 100, below
    // the texture, and RenderSlot skips it.
    const uint32_t left = (width - mColumns * cellWidth) / 2 + column * cellWidth;
    const uint32_t top = (height - mRows * cellHeight) / 2 + row * cellHeight;
    rect->left = static_cast<int32_t>(left);
    rect->top = static_cast<int32_t>(top);
    rect->right = static_cast<int32_t>(left + cellWidth - static_cast<uint32_t>(mHorizontalGap));
    rect->bottom = static_cast<int32_t>(top + cellHeight - static_cast<uint32_t>(mVerticalGap));
}

int32_t cJQBrush::GetSlotState(uint32_t slot) const {
    const cIFragmentObject* fragment = Slot(slot);
    return fragment != nullptr ? fragment->State() : kSlotEmpty;
}

void cJQBrush::ClearSlots() {
    mSlots.clear();
}

void cJQBrush::UpdateAll() {
    if (!DeviceResourcesInitializedOK() && !Init()) {
        // Nothing can be rendered yet; the next update tries again (UpdateSlot comes back here only while
        // the resources are not valid, so the two never call each other in a loop).
        return;
    }
    for (uint32_t slot = 0; slot < mSlots.size(); ++slot) {
        UpdateSlot(slot);
    }
}

void cJQBrush::UpdateSlot(uint32_t slot) {
    if (!DeviceResourcesInitializedOK()) {
        // UpdateAll draws this slot along with the others once Init succeeds, so nothing is left
        // to do here.
        UpdateAll();
        return;
    }
    cIFragmentObject* fragment = Slot(slot);
    if (fragment == nullptr || fragment->State() == kSlotEmpty) {
        return;
    }
    fragment->Tick(0);
    // The state is read again because the tick can change it; only a ready fragment is animated
    // and drawn.
    if (fragment->State() != kSlotReady) {
        return;
    }
    fragment->UpdateAnim();
    cIScene* scene = mGlobalScene != nullptr ? static_cast<cIScene*>(mGlobalScene) : fragment->Scene();
    if (scene != nullptr) {
        if (nVXSceneDBAnim::cIAnimManagerFull* manager =
                nFragmentAnimation::AnimManager(scene->GetSceneNode())) {
            if (nVXSceneDBAnim::cIAnimTimerFull* timer = manager->AnimTimerFull()) {
                // The timer moves on before AnimUpdate, so that the animation is worked out for
                // the current frame time.
                timer->UpdateFrameTime();
            }
            manager->AnimUpdate(true, true);
        }
        RenderSlot(slot, scene);
    }
    // Runs for each ready fragment, even when there was no scene to draw.
    fragment->PostUpdate();
}

void cJQBrush::RenderSlot(uint32_t slot, cIScene* scene) {
    nVXSceneGraph::cIViewerRefNode* viewer = scene->GetViewerRef();
    const float width = mWidth;
    const float height = mHeight;
    // Width and height are divisors for the viewport below, so a brush without a size stops here.
    if (viewer == nullptr || width <= 0.0f || height <= 0.0f) {
        return;
    }
    // Starts zeroed, so that GetSlotRect falls back to the grid cell.
    cKJRect rect{};
    GetSlotRect(slot, &rect);
    // A rectangle turned inside out or wholly outside the texture would give the device a negative or
    // out-of-range viewport; one partly outside is cut to the texture.
    if (rect.right < rect.left || rect.bottom < rect.top) {
        return;
    }
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, Width());
    rect.bottom = std::min(rect.bottom, Height());
    if (rect.right <= rect.left || rect.bottom <= rect.top) {
        return;
    }
    nFragmentAnimation::SetClearValues(scene, mClearColor);
    // Target and viewport are set anew for each slot, since slots may share the global scene's
    // viewer or each have their own.
    viewer->SetRenderTargetTexture(mTexture.Handle());
    // The viewport is given as fractions of the texture: left 67, top 50, right 129, bottom 96 in
    // 200 by 100 become 0.335, 0.5, 0.31 and 0.46.
    viewer->SetViewportRect(0, static_cast<float>(rect.left) / width, static_cast<float>(rect.top) / height,
                            static_cast<float>(rect.right - rect.left) / width,
                            static_cast<float>(rect.bottom - rect.top) / height);
    viewer->RenderScene();
}

} // namespace nPendra
