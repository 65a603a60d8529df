#pragma once

#include <cstdint>
#include <vector>

#include "draw/KJPoint.h"
#include "draw/KJRect.h"
#include "draw/VXDrawSystem.h"
#include "draw/draw2d/VXDrawContextRenderToHardware.h"
#include "draw/draw2d/VXGraphic4Brush.h"
#include "draw/VXBuffer.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4Page.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "graphics/resources/VXGraphic4Color.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "graphics/resources/VXGraphic4VertexArrays.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

// The Draw2D object: 2D drawing straight onto the graphics device, in a stack of coordinate spaces, with
// shapes filled by brushes and images blitted from tiles; it is also the device layer of the hardware
// engine and that engine's factory for the back buffer. Each image has a pixel buffer in system memory
// (its backing store) and a copy cut into tiles packed onto square texture pages of three classes (alpha
// only, 16-bit, 32-bit). Handles are indices into the records, with a reference count; freed handles are
// reused last in, first out. The layout can be rebuilt at any time from the backing stores (compaction),
// after device loss or when freed tiles left holes.
//
// As a behaviour object it receives the graphic system's current-device event: a device set up makes the
// device resources (and repacks every image onto it), a device shutting down frees them; image records and
// their backing stores survive both. The last Release cuts its wires before the object goes.
namespace nVXGraphic4 {

class cDraw2D : public nVXEvent::cAbstractBehaviorTypeT<cIDraw2D, nVXEvent::cRefSingleThreaded>,
                public cVXDrawContextRenderToHardware,
                public cIVXDrawContextEngineFactory {
    using tBehavior = nVXEvent::cAbstractBehaviorTypeT<cIDraw2D, nVXEvent::cRefSingleThreaded>;

public:
    // The interface's table: the behaviour type's and the current-device event it receives.
    using cAttributes = cIDraw2D::cAttributes;
    // The shared descriptor of the current-device event.
    static const nVXEvent::cAttributeInfo& CurrentDeviceEvent() { return nEvents::kCurrentDeviceEvent; }

    // The other bases have ids of their own.
    static constexpr uint32_t kIID = cIDraw2D::kIID;
    // Page classes; kNoTiles marks a record without tiles.
    enum : int32_t { kPageAlpha = 0, kPage16 = 1, kPage32 = 2, kNoTiles = 3 };
    static constexpr int32_t kPageSize = 256;

    struct cTile {
        uint32_t page = 0;
        int32_t slot = -1;
    };

    struct cImageInfo {
        uint32_t refCount = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        // 0 alpha only, below 24 16-bit pages, 24 or more 32-bit pages.
        uint32_t bitsPerPixel = 0;
        uint32_t alphaBits = 0;
        // 0: the record owns its backing store; 1: the store is a buffer owned elsewhere.
        uint8_t backedByBuffer = 0;
        // One reference only when owned.
        cIVXBuffer* backingStore = nullptr;
        cColorARGBPacked colorKey{};
        uint32_t tilesAcross = 0;
        uint32_t tilesDown = 0;
        int32_t pageClass = kNoTiles;
        std::vector<cTile> tiles;
        uint8_t borderX = 0;
        uint8_t borderY = 0;
        // Host side: the handle is on the free list. Such a handle, like one out of range, acts as the
        // null handle.
        bool free = false;
    };

    struct cImagePages {
        std::vector<nKJGraphic4::cPage> pages;
        std::vector<cKJAutoRefCount<cITexture>> textures;
    };

    // One entry of the coordinate-space stack: translation and clip in target pixels, and the z of
    // everything drawn in it.
    struct cCoordSpaceClipRegion {
        int32_t x = 0;
        int32_t y = 0;
        cKJRect clip;
        float depth = 0.5f;
    };

    cDraw2D();
    cDraw2D(const cDraw2D&) = delete;
    cDraw2D& operator=(const cDraw2D&) = delete;
    virtual ~cDraw2D();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return tBehavior::AddRef(); }
    uint32_t Release() override { return tBehavior::Release(); }

    // The behaviour type: the current-device event's state 1 (set up) makes the device resources, state 3
    // (shutting down) frees them; every other state (4, lost) and every other event only reaches the base.
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    // The engine for draw contexts on the device's back buffer (this object's engine facet); every
    // other target is refused and `engine` left alone.
    bool CreateEngine(cIVXUnknown* target, cIVXDrawContextEngine** engine) override;
    // Reads the draw system's blending preference and the device state's change counter.
    void Resume() override;

    // Brushes and shapes. Positions are relative to the top coordinate space; shapes hand the selected
    // brush its points and per-point values, and draw nothing without a brush or while the clip is empty.
    void SelectBrush(const cIBrush* brush) override;
    const cIBrush* SelectedBrush() const override { return mBrush; }
    void PushCoordSpace(int32_t x, int32_t y, const cKJRect& clip, bool relative, float depth) override;
    void PushCoordSpace(int32_t x, int32_t y, bool relative, float depth) override;
    void PushCoordSpace(const cKJRect& clip, bool relative, float depth) override;
    void PopCoordSpace() override;
    int32_t CoordSpaceStackDepth() const override { return static_cast<int32_t>(mCoordSpaces.size()); }
    cKJPoint CoordSpaceTranslation() const override;
    cKJRect CoordSpaceClippingRegion() const override;
    bool IsClipEmpty() const { return mEmptyClip != 0; }
    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, float width) override;
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height) override;
    void FillPolygon3(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2) override;
    void FillPolygon4(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3,
                      int32_t y3) override;
    // Drops the brush, applies the mode's state block and sets the texture factor to alpha (0 to 1).
    void SetBlitMode(tBlitMode mode, float alpha) override;
    // Vertex and index space for brushes in the dynamic device arrays: false, with nothing reserved,
    // past the limits of the interface or without the arrays.
    bool ReserveVertexData(uint32_t vertices, uint32_t indices, float** positions, cColorARGBPacked** colors,
                           float** uvs, uint16_t** index) override;
    // Draws the last reservation as an indexed triangle list.
    bool DrawTriangleList() override;
    // Image blits, one draw per tile.
    void Blit(int32_t x, int32_t y, uint32_t image) override;
    void Blit(int32_t x, int32_t y, uint32_t image, const cKJRect& source) override;
    void Blit(const cKJRect& dest, uint32_t image) override;
    void Blit(const cKJRect& dest, uint32_t image, const cKJRect& source) override;
    cIDynamicVertexComponentArray* VertexArray() const { return mVertexArray; }
    // The 2D device state brushes start their own state blocks from: defaults, no depth or culling, alpha
    // blending, and the Draw2D program, declaration and arrays.
    void SetDefaultStateForBrushInit() override;
    // Applies the top coordinate space to the device: viewport, clipping, depth range and the two
    // vertex-program constants that map coordinate-space positions to the viewport.
    void SetCoordSpaceState();

    // Images.
    uint32_t CreateImage(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t alphaBits) override;
    void UpdateImage(uint32_t image, const void* pixels, const cIPixelFormat* format, uint32_t width,
                     uint32_t height, int32_t pitch, const cColorARGBPacked& key) override;
    void CompactImages() override;
    void DoDelayedCompact() override;
    void DuplicateImageHandle(uint32_t image) override;
    void ReleaseImageHandle(uint32_t image) override;
    tImageDesc ImageInfo(uint32_t image) const override;

    // Used by the buffer caches.
    uint32_t AllocateImageHandle();
    void FreeImageHandle(uint32_t image);
    bool AllocateImageTiles(cImageInfo& record, bool allowNewPages);
    bool DeallocateImageTiles(cImageInfo& record);
    void UpdateImageTilesFromBackingStore(cImageInfo& record);
    // The record of a live handle, or null (null handle, out of range, freed).
    cImageInfo* ImageRecord(uint32_t image);
    const cImageInfo* ImageRecord(uint32_t image) const;
    const cImagePages& Pages(int32_t pageClass) const { return mPages[pageClass]; }
    bool DelayedCompactPending() const { return mDelayedCompact != 0; }

    // The device the images live on: taken from the graphic system's current device, with all tiles
    // rebuilt on it; dropped with every page texture (records and allocators stay).
    void InitDeviceResources();
    void ShutdownDeviceResources();
    cIDevice* Device() const { return mDevice; }

protected:
    // The engine's device layer.
    bool HWInit() override;
    void HWShutdown() override {}
    void HWUpdateState() override;
    void HWSetViewport(const cKJRect& rect) override;
    void HWSetTransform(const float* matrix) override;
    bool HWSetImage(cIVXBuffer* buffer) override;
    void HWGetImageFragments(std::vector<cImageTexture>& textures,
                             std::vector<cImageFragment>& fragments) override;
    void HWSetTexture(uint32_t index, bool scaled, bool unused) override;
    void HWDrawTriangleList(const cVertex* vertices, uint32_t count) override;
    void HWDrawQuadList(const cVertex* vertices, uint32_t count) override;

private:
    void BlitTile(const cImageInfo& record, size_t tile, float x0, float y0, float x1, float y1, float u0,
                  float v0, float u1, float v1);
    void DrawEngineVertices(const cVertex* vertices, uint32_t count, bool quads);
    void RecordChangeCounter();
    // Records the default, blit-mode and engine state blocks that are missing (the engine's always).
    void MakeStateBlocks();
    // Assembles the vertex program and makes the declaration when either is missing or not initialized.
    void MakeProgramAndDeclaration();
    bool DeclarationInitialized() const;
    void ReleaseStateBlocks();
    void Shape(cIBrush::tShapeType shape, int32_t count, const nVXNumerics::cVector2f* points,
               const float* values);
    void Push(int32_t x, int32_t y, const cKJRect& clip, bool relative, float depth);
    // The page format of a class, or null when the device cannot make textures of it.
    cIPixelFormat* PageFormat(int32_t pageClass) const;
    void ReleasePage(cImagePages& set, uint32_t index);

    cKJAutoRefCount<cIDevice> mDevice;
    cIStateBlock* mDefaultBlock = nullptr;
    cIStateBlock* mBlitBlocks[4] = {};
    cKJAutoRefCount<cIBrush> mBrush;
    std::vector<cCoordSpaceClipRegion> mCoordSpaces;
    uint8_t mEmptyClip = 0;
    cIStateBlock* mEngineBlock = nullptr;
    uint32_t mBlitImage = kNullImage;
    uint32_t mLastChangeCounter = 0;
    uint8_t mAlphaBlendPreferred = 0;
    cKJAutoRefCount<cIVertexFormat> mVertexFormat;
    cKJAutoRefCount<cIShaderProgram> mVertexProgram;
    cKJAutoRefCount<cIVertexDeclaration> mDeclaration;
    uint32_t mPositionOffset = 0;
    uint32_t mColorOffset = 0;
    uint32_t mUVOffset = 0;
    cKJAutoRefCount<cIDynamicVertexComponentArray> mVertexArray;
    cKJAutoRefCount<cIDynamicVertexIndexArray> mIndexArray;
    cImagePages mPages[3];
    std::vector<cImageInfo> mImages;
    std::vector<uint32_t> mFreeImages;
    uint8_t mDelayedCompact = 0;
};

// Copies rows of 16- or 32-bit pixels into a rectangle of a surface, writing 0 for every pixel whose
// value masked by `mask` equals `key` (16-bit: the low 16 bits of the mask). Nothing for an empty size.
void CopyKeyedRows16(const void* source, uint32_t width, uint32_t height, int32_t stride,
                     cILockableSurface* dest, const cKJRect& destRect, uint32_t key, uint32_t mask);
void CopyKeyedRows32(const void* source, uint32_t width, uint32_t height, int32_t stride,
                     cILockableSurface* dest, const cKJRect& destRect, uint32_t key, uint32_t mask);

// Copies memory of one ARGB format into memory of another (the same format row by row), scaling by the
// nearest pixel when the sizes differ. False for formats that are not ARGB.
bool ConvertPixelRows(const void* source, const cIPixelFormat* sourceFormat, uint32_t sourceWidth,
                      uint32_t sourceHeight, int32_t sourcePitch, void* dest, const cIPixelFormat* destFormat,
                      uint32_t destWidth, uint32_t destHeight, int32_t destPitch);

} // namespace nVXGraphic4
