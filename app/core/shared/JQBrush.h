#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/core/JQBrush.h"
#include "app/core/JQScene.h"
#include "app/core/shared/JQFragmentObject.h"
#include "draw/KJRect.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/VXGraphic4DeviceState.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

class cIVXBuffer;

namespace nVXGraphic4 {
class cITexture;
} // namespace nVXGraphic4

namespace nVXSceneGraph {
class cIRenderTargetTexture;
} // namespace nVXSceneGraph

namespace nPendra {

// The slot brush (see cIJQBrush): a render-target texture divided into numbered slots, one fragment per
// slot, rendered through the fragment's scene (or the brush's global scene) into the slot's rectangle, and
// drawn as a Draw2D brush or read back one slot at a time. The texture is borrowed from the UI controller's
// pool (through the application, cIJQAppFW) and given back when the brush goes; without one the brush
// makes its own. The base of the application's brushes, which fill the slots. Main thread only.
//
// The brush does not wire itself to the graphic system; a CurrentDeviceEvent of kind 1 delivered to it
// drops the state block, which the next use records again.
class cJQBrush : public nVXEvent::cAbstractBehaviorTypeT<cIJQBrush, nVXEvent::cRefSingleThreaded>,
                 public nVXGraphic4::cIBrush {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cIJQBrush, nVXEvent::cRefSingleThreaded>;

public:
    // The class's attributes: the behaviour type's two and the current-device event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    // A column or row count of 0 counts as 1.
    cJQBrush(float width, float height, int32_t columns, int32_t rows, int32_t horizontalGap,
             int32_t verticalGap);
    cJQBrush(const cJQBrush&) = delete;
    cJQBrush& operator=(const cJQBrush&) = delete;

    // cIJQBrush::kIID and the behaviour type's ids with the object, cIBrush::kIID with the brush sub-object.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBase::AddRef(); }
    uint32_t Release() override { return tBase::Release(); }
    uint32_t NumAttributes() const override;
    nVXEvent::tAttributeIDSequence AttributeIDs() const override;
    nVXEvent::cAttributeInfo AttributeInfo(uint32_t attribute) const override;
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    bool Init() override;
    void SetSize(int32_t width, int32_t height) override;
    void SetSlotRect(uint32_t slot, const cKJRect& rect) override;
    void GetSlotRect(uint32_t slot, cKJRect* rect) const override;
    int32_t GetSlotState(uint32_t slot) const override;
    // When Init cannot make the resources valid nothing is updated; the next call tries again.
    void UpdateAll() override;
    void UpdateSlot(uint32_t slot) override;
    int32_t Width() const override { return static_cast<int32_t>(mWidth); }
    int32_t Height() const override { return static_cast<int32_t>(mHeight); }
    nVXSceneGraph::cITransformNode* GlobalRoot() const override { return mGlobalRoot; }
    void SetGlobalRoot(nVXSceneGraph::cITransformNode* root) override { mGlobalRoot = root; }
    cIScene* GlobalScene() const override { return mGlobalScene; }
    void SetGlobalScene(cIScene* scene) override { mGlobalScene = scene; }
    nVXGraphic4::cIBrush* AsIBrush() override { return this; }
    void ClearImage(const nVXGraphic4::cColorARGB& color) override;
    void ClearSlots() override;
    void GetSlotBuffer(uint32_t slot, cIVXBuffer** out) override;
    bool GetForceComposite() const override { return mForceComposite; }
    void SetForceComposite(bool forceComposite) override { mForceComposite = forceComposite; }
    bool GetUseMKRFace() const override { return mUseMKRFace; }
    void SetUseMKRFace(bool useMKRFace) override { mUseMKRFace = useMKRFace; }
    nVXGraphic4::cColorARGB ClearColor() const override { return mClearColor; }

    ~cJQBrush() override;
    // Drops the state block; the texture stays.
    virtual void Shutdown();
    // A texture is held and the state block exists and is valid.
    virtual bool DeviceResourcesInitializedOK();
    nVXGraphic4::cIStateBlock* OnBrushSelected(nVXGraphic4::cIDraw2D* draw2D,
                                               nVXGraphic4::cIDevice* device) override;
    // The texture over the shape, opaque, at (x / width, y / height). False, before anything is reserved,
    // for fewer than three points or a brush of no size.
    bool Draw(nVXGraphic4::cIDraw2D* draw2D, tShapeType shape, int32_t count,
              const nVXNumerics::cVector2f* points, const float* values) override;

    // The texture's handle; null before Init.
    const nKJSceneGraph::cTextureHandleRef& TextureHandle() const { return mTexture; }
    size_t SlotCount() const { return mSlots.size(); }

protected:
    // Appends a fragment (owned from now on) as the next slot and makes the brush its parent.
    uint32_t AddSlot(std::unique_ptr<cIFragmentObject> fragment);
    // Puts a new fragment (owned from now on) in place of the slot's, which is deleted, and makes the brush
    // its parent. Nothing for a slot that does not exist.
    void ReplaceSlot(uint32_t slot, std::unique_ptr<cIFragmentObject> fragment);
    cIFragmentObject* Slot(uint32_t slot) const {
        return slot < mSlots.size() ? mSlots[slot].get() : nullptr;
    }

private:
    // The held render target, borrowed; null without a texture.
    nVXSceneGraph::cIRenderTargetTexture* RenderTarget() const;
    // Its device texture 0, borrowed.
    nVXGraphic4::cITexture* DeviceTexture() const;
    bool RecordStateBlock();
    // Renders the scene's viewer into the slot's rectangle; nothing for a rectangle wholly outside the
    // texture or turned inside out.
    void RenderSlot(uint32_t slot, cIScene* scene);

    uint32_t mColumns;
    uint32_t mRows;
    int32_t mHorizontalGap;
    int32_t mVerticalGap;
    float mWidth;
    float mHeight;
    cKJAutoRefCount<nVXGraphic4::cIStateBlock> mStateBlock;
    nKJSceneGraph::cTextureHandleRef mTexture;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mGlobalRoot;
    cKJAutoRefCount<cIScene> mGlobalScene;
    std::vector<std::unique_ptr<cIFragmentObject>> mSlots;
    bool mForceComposite = false;
    bool mUseMKRFace = false;
    nVXGraphic4::cColorARGB mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
};

// Reads the rectangle of the texture's level 0 into a new buffer of width x height (colour type 9, 32 bits),
// scaled to that size, handed out with a reference. False, leaving `out` untouched, when a step fails.
bool GrabImage(nVXGraphic4::cITexture* texture, int32_t width, int32_t height, const cKJRect& rect,
               cIVXBuffer** out);

} // namespace nPendra
