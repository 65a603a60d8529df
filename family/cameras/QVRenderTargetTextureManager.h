#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/VXMessage2.h"
#include "framework/VXUnknown.h"
#include "graphics/device/KJGraphic4Page.h"
#include "numerics/VXVector.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

struct cKJRect;

namespace nVXCommandParser {
class cICommand;
} // namespace nVXCommandParser

namespace nVXSceneGraph {
class cIRenderTargetTexture;
} // namespace nVXSceneGraph

// A rectangle handed out by the render-target texture manager: the page index and the rectangle's node
// index in that page's packer. {-1, -1} is no rectangle.
struct cQVRenderTargetRectID {
    int32_t page = -1;
    int32_t rect = -1;

    friend bool operator==(const cQVRenderTargetRectID&, const cQVRenderTargetRectID&) = default;
};

// Hands out rectangles of shared render-target textures ("pages"), packed by kind. Main thread only.
class cIQVRenderTargetTextureManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xED0E458A;
    // The texture handle of no page.
    static constexpr uint32_t kNoTexture = 0xFFFFFFFF;

    // False when already initialised; otherwise registers the "rttManager" testing cheat (only while the
    // testing cheats are enabled) and answers true.
    virtual bool Init() = 0;
    // False when not initialised; otherwise removes the cheat and destroys every page.
    virtual bool Shutdown() = 0;
    // A width x height rectangle of a page that serves the kind, a new page made when none has room;
    // {-1, -1} when no page can hold it.
    virtual cQVRenderTargetRectID AllocateRect(int32_t width, int32_t height, int32_t kind) = 0;
    // Gives the rectangle back; the page stays. False for an id AllocateRect did not return or one
    // already released.
    virtual bool ReleaseRect(const cQVRenderTargetRectID& id) = 0;
    // The page's texture handle (of the scene graph's texture manager); kNoTexture for an unknown id or a
    // page without allocations.
    virtual uint32_t RectTextureHandle(const cQVRenderTargetRectID& id) const = 0;
    // The rectangle's corners in page coordinates from 0 to 1: (left, top) and (right, bottom). False,
    // writing nothing, as for ReleaseRect.
    virtual bool RectTextureCoords(const cQVRenderTargetRectID& id, nVXNumerics::cVector2f* topLeft,
                                   nVXNumerics::cVector2f* bottomRight) const = 0;
    // The rectangle's edges in texels (right and bottom exclusive). False, writing nothing, as for
    // ReleaseRect.
    virtual bool RectTexels(const cQVRenderTargetRectID& id, cKJRect* texels) const = 0;

protected:
    ~cIQVRenderTargetTextureManager() = default;
};

// The manager (class id 0xED0E4590), also a second-generation message target that accepts no message.
// The reference count is a plain count starting at 0; the last Release destroys the manager and its pages.
//
// Page kinds: 0 to 2 are fixed pages of at least 512 x 512 (the request's size when larger) with 32, 16 and
// 8 colour bits; 3 and 4 are of the back buffer's size (4 with a stencil); any other kind a fixed 512 x 512
// page. A page of kind d serves a request of kind k when d is negative, d equals k, or both are below 3
// and d is below k. Pages are named "RTTM_<index>" and registered with the scene graph's texture manager
// (flags 5), whose handle each page holds; they live until Shutdown. A page whose render target the
// graphics layers refuse (they throw) is not made: the request fails with a log line of the group
// "RenderTargetTextureManager".
//
// The "rttManager" command holds a reference to the manager while the cheat system holds it (from its
// registration); the manager keeps the command itself until it is registered, so that a command the
// cheat system refused goes with the manager.
class cQVRenderTargetTextureManager : public cIQVRenderTargetTextureManager, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kCLSID = 0xED0E4590;
    static constexpr int32_t kMinimumPageSize = 512;
    // The texture manager's registration flags of a page: removed on the last release, and made again
    // when the device is set up again.
    static constexpr uint32_t kPageTextureFlags = 5;

    // One render-target texture and the rectangles packed into it.
    struct cPageInfo {
        nKJGraphic4::cPage packer;
        int32_t kind = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t allocations = 0;
        nKJSceneGraph::cTextureHandleRef texture;
    };

    cQVRenderTargetTextureManager();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    cQVRenderTargetRectID AllocateRect(int32_t width, int32_t height, int32_t kind) override;
    bool ReleaseRect(const cQVRenderTargetRectID& id) override;
    uint32_t RectTextureHandle(const cQVRenderTargetRectID& id) const override;
    bool RectTextureCoords(const cQVRenderTargetRectID& id, nVXNumerics::cVector2f* topLeft,
                           nVXNumerics::cVector2f* bottomRight) const override;
    bool RectTexels(const cQVRenderTargetRectID& id, cKJRect* texels) const override;

    // Accepts every message without acting on it: false.
    bool DoMessage(cIVXMessage2* message) override;

    bool IsInitialized() const { return mInitialized; }
    const std::vector<cPageInfo>& Pages() const { return mPages; }
    // Whether a page of kind `pageKind` serves a request of kind `requestKind`.
    static bool Accepts(int32_t pageKind, int32_t requestKind);

private:
    virtual ~cQVRenderTargetTextureManager();

    // Creates the render target of a new page for the request and fills `page`; false when the render
    // target, its device textures or its texture handle cannot be made.
    bool AllocateNewPage(int32_t width, int32_t height, int32_t kind, cPageInfo& page);
    // Sets the render target up by the kind's row of the table; false when the graphics layers refuse.
    bool SetUpTarget(nVXSceneGraph::cIRenderTargetTexture* target, int32_t width, int32_t height,
                     int32_t kind) const;
    // The page and packer node of an id AllocateRect handed out and not yet released, or null.
    const cPageInfo* AllocatedPage(const cQVRenderTargetRectID& id) const;

    bool mInitialized = false;
    uint32_t mRefCount = 0;
    cKJAutoMsg2Notification mNotifications;
    int32_t mMinimumPageSize = kMinimumPageSize;
    std::vector<cPageInfo> mPages;
    // The console command until the cheat system takes it.
    cKJAutoRefCount<nVXCommandParser::cICommand> mCheat;
};

cIVXUnknown* VXCOM_CreatecQVRenderTargetTextureManager();
uint32_t VXCOM_cQVRenderTargetTextureManagerCLSID();
