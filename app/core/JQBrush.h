#pragma once

#include <cstdint>

#include "draw/KJRect.h"
#include "draw/draw2d/VXGraphic4Brush.h"
#include "event/VXAbstractBehaviorType.h"
#include "graphics/resources/VXGraphic4Color.h"

class cIVXBuffer;

namespace nVXSceneGraph {
class cITransformNode;
} // namespace nVXSceneGraph

namespace nPendra {

class cIScene;

// A slot brush: renders characters and character parts into a render-target texture divided into numbered
// slots, one fragment per slot. The texture is drawn in the 2D layer through the brush's Draw2D brush
// (AsIBrush) or read back one slot at a time into a pixel buffer (GetSlotBuffer). Slots number row by row
// over a grid of columns and rows; a slot given a rectangle of its own keeps it.
//
// The behaviour type is a virtual base: the object is known to the connection manager by its one
// behaviour-type sub-object. The device resources (texture and state block) are made on first use.
class cIJQBrush : public virtual nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x6C9FB57B;

    // The thumbnail camera a slot is framed with. Cameras whose name depends on the age take the age of the
    // slot's outfit; a value not listed frames the entire character, as kCameraEntireKivo.
    enum tCameraSetting : int32_t {
        kCameraClothesTops = 0,
        kCameraClothesBottoms = 1,
        kCameraClothesFullBody = 2,
        kCameraEntireKivo = 3,
        kCameraBellyRing = 4,
        kCameraNecklace = 5,
        kCameraFaceEarring = 6,
        kCameraFaceNoseRing = 7,
        kCameraFaceNose = 8,
        kCameraFaceEyes = 9,
        kCameraFaceEyesAndNose = 10,
        kCameraFaceBrow = 11,
        kCameraFaceLips = 12,
        kCameraFaceChin = 13,
        kCameraFaceLipsAndChin = 14,
        kCameraFaceHair = 15,
        kCameraFaceArchetype = 16,
        kCameraFaceFullFace = 17,
        // The saved character's thumbnail: the adult full-body camera for a slot with its own scene.
        kCameraSavedKivo = 18,
    };

    // What GetSlotState reports: the state of the slot's fragment. A slot is rendered only when ready.
    enum tSlotState : int32_t {
        kSlotEmpty = 0,
        kSlotSetUp = 1,
        kSlotBuilding = 2,
        kSlotDressing = 3,
        kSlotReady = 4,
    };

    // (Re)creates the device resources: the render-target texture, cleared to the clear colour, and the
    // state block the brush draws with. True when they are valid afterwards.
    virtual bool Init() = 0;
    // Sets the texture size in pixels, then calls Init.
    virtual void SetSize(int32_t width, int32_t height) = 0;
    // Gives the slot a rectangle of its own; an empty one returns it to its grid cell. Nothing for a slot
    // that does not exist.
    virtual void SetSlotRect(uint32_t slot, const cKJRect& rect) = 0;
    // The slot's rectangle in texture pixels: its own one, or its grid cell when that is empty (left equals
    // right and top equals bottom). For a slot that does not exist, `rect` starts from what the caller
    // passed.
    virtual void GetSlotRect(uint32_t slot, cKJRect* rect) const = 0;
    // A tSlotState value; kSlotEmpty for a slot that does not exist.
    virtual int32_t GetSlotState(uint32_t slot) const = 0;
    // Makes the device resources when they are not valid, then updates every slot from 0 upwards.
    virtual void UpdateAll() = 0;
    // Advances the slot's fragment one step and, once it is ready, renders it into its rectangle; the
    // pixels of the other slots stay as they are.
    virtual void UpdateSlot(uint32_t slot) = 0;
    // The texture size, truncated to whole pixels.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The character root shared by all slots, or null; borrowed. The setter holds a reference on the new
    // root and drops the old one.
    virtual nVXSceneGraph::cITransformNode* GlobalRoot() const = 0;
    virtual void SetGlobalRoot(nVXSceneGraph::cITransformNode* root) = 0;
    // The scene shared by all slots, lent by the scene factory, or null; borrowed. The setter holds a
    // reference on the new scene and drops the old one.
    virtual cIScene* GlobalScene() const = 0;
    virtual void SetGlobalScene(cIScene* scene) = 0;
    // The Draw2D brush that draws the texture; borrowed.
    virtual nVXGraphic4::cIBrush* AsIBrush() = 0;
    // Makes `color` the clear colour and clears the whole texture to it (creating the texture first when
    // there is none).
    virtual void ClearImage(const nVXGraphic4::cColorARGB& color) = 0;
    // Deletes every slot's fragment and leaves the brush without slots.
    virtual void ClearSlots() = 0;
    // Reads the slot's rectangle back, scaled to the size of the whole texture, into a new buffer handed
    // out with a reference. `out` is left untouched when it cannot be read.
    virtual void GetSlotBuffer(uint32_t slot, cIVXBuffer** out) = 0;
    // Whether the character core composites shapes and face materials when the slots are built.
    virtual bool GetForceComposite() const = 0;
    virtual void SetForceComposite(bool forceComposite) = 0;
    // Whether the slots build the face through the character-creation face system.
    virtual bool GetUseMKRFace() const = 0;
    virtual void SetUseMKRFace(bool useMKRFace) = 0;
    // The colour slots and the texture are cleared to; transparent black at first.
    virtual nVXGraphic4::cColorARGB ClearColor() const = 0;

protected:
    ~cIJQBrush() = default;
};

} // namespace nPendra
