/*
 * Hands out rectangles inside shared render-target textures. A request first tries the existing
 * pages whose kind accepts it and then a newly made page; the id it gets back pairs a page index
 * with a node index in that page's packer. Lookups and releases resolve an id through one common
 * check that the rectangle is still handed out, and fail if it is not. Because ids hold positions
 * in the page list, pages are appended but not removed one by one; Shutdown drops them together.
 * Init and Shutdown also add and remove a debug cheat command tied to the manager.
 */
#include "family/cameras/QVRenderTargetTextureManager.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "draw/KJRect.h"
#include "family/cameras/QVRenderTargetTextureManagerDebugCheat.h"
#include "family/config/QVCheatSystem.h"
#include "framework/VXCOM.h"
#include "framework/VXExceptionBase.h"
#include "graphics/resources/VXGraphic4TextureBase.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "system/KJStd.h"

namespace {

constexpr const char* kLogGroup = "RenderTargetTextureManager";
constexpr int32_t kErrorLevel = 2;
// The kinds whose pages take the back buffer's size.
constexpr int32_t kFirstBackbufferKind = 3;
constexpr int32_t kLastBackbufferKind = 4;
// Render targets are set up with a depth-stencil surface.
constexpr uint32_t kTargetFlags = 1;
constexpr uint32_t kTextureCount = 1;

// The render-target set-up of a kind: colour, alpha and stencil bits.
struct tTargetBits {
    uint32_t color;
    uint32_t alpha;
    uint32_t stencil;
};

// Kind 4 alone asks for stencil bits, and it gives up alpha for them. Kinds 0 and 3 and unknown
// values share the 32-bit default.
tTargetBits TargetBits(int32_t kind) {
    switch (kind) {
    case 1:
        return {16, 4, 0};
    case 2:
        return {8, 8, 0};
    case 4:
        return {24, 0, 8};
    default:
        return {32, 8, 0};
    }
}

// True for negative kinds and those above 4 as well, so an unknown kind never depends on the back
// buffer.
bool IsFixedKind(int32_t kind) {
    return kind < kFirstBackbufferKind || kind > kLastBackbufferKind;
}

} // namespace

cQVRenderTargetTextureManager::cQVRenderTargetTextureManager() = default;

cQVRenderTargetTextureManager::~cQVRenderTargetTextureManager() = default;

bool cQVRenderTargetTextureManager::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The base interface is answered through the same cast the factory function uses, so a caller
    // gets one consistent pointer for the object's identity.
    if (iid == cIVXUnknown::kIID || iid == cIQVRenderTargetTextureManager::kIID) {
        *out = static_cast<cIQVRenderTargetTextureManager*>(this);
    } else if (iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cQVRenderTargetTextureManager::AddRef() {
    return ++mRefCount;
}

uint32_t cQVRenderTargetTextureManager::Release() {
    // Testing for zero first keeps the unsigned count from wrapping: an object released without
    // ever being referenced is deleted too. The literal 0 is returned because the member is gone
    // by then.
    if (mRefCount == 0 || --mRefCount == 0) {
        delete this;
        return 0;
    }
    return mRefCount;
}

bool cQVRenderTargetTextureManager::Init() {
    if (mInitialized) {
        return false;
    }
    mInitialized = true;
    mCheat = new cQVRenderTargetTextureManagerDebugCheat(this);
    // mCheat holds a reference across this call, so the command can still be asked afterwards
    // whether it was taken up.
    QVRegisterTestingCheat(mCheat);
    // A registered command belongs to the cheat system (and holds this manager); one it refused stays
    // here, to go with the manager.
    if (static_cast<cIQVCheatSystem::cCheatCommand*>(mCheat.operator->())->CheatSystemParser() != nullptr) {
        mCheat = nullptr;
    }
    return true;
}

bool cQVRenderTargetTextureManager::Shutdown() {
    if (!mInitialized) {
        return false;
    }
    mInitialized = false;
    // The caller holds a reference, so the command's going cannot take the manager with it.
    QVUnregisterTestingCheat(cQVRenderTargetTextureManagerDebugCheat::kName);
    mCheat = nullptr;
    // Pages go even if rectangles are still out. Ids from before this point must not be used
    // again, since a later page can take the same index.
    mPages.clear();
    return true;
}

// A page with a negative kind takes any request, and equal kinds match. Among kinds 0 to 2 a page
// also serves higher kinds: a kind 0 page takes requests of kind 1 and 2, but a kind 2 page
// refuses kind 1. Kinds 3 and 4 serve only their own.
bool cQVRenderTargetTextureManager::Accepts(int32_t pageKind, int32_t requestKind) {
    return pageKind < 0 || pageKind == requestKind ||
           (pageKind < kFirstBackbufferKind && requestKind < kFirstBackbufferKind && pageKind < requestKind);
}

cQVRenderTargetRectID cQVRenderTargetTextureManager::AllocateRect(int32_t width, int32_t height,
                                                                  int32_t kind) {
    // A negative size fits no page; the packer takes unsigned sizes.
    if (width < 0 || height < 0) {
        return {};
    }
    const auto w = static_cast<uint32_t>(width);
    const auto h = static_cast<uint32_t>(height);
    // First fit in order of creation: the earliest accepting page with room wins, and -1 from the
    // packer means to try the next.
    for (size_t index = 0; index < mPages.size(); ++index) {
        cPageInfo& page = mPages[index];
        if (!Accepts(page.kind, kind)) {
            continue;
        }
        const int32_t node = page.packer.AllocateRect(w, h);
        if (node != -1) {
            ++page.allocations;
            return {static_cast<int32_t>(index), node};
        }
    }
    // The page is built aside and joins the list only once it is complete, so a failed attempt
    // leaves the list as it was.
    cPageInfo page;
    if (!AllocateNewPage(width, height, kind, page)) {
        return {};
    }
    cQVRenderTargetRectID id;
    const int32_t node = page.packer.AllocateRect(w, h);
    // A new page can still be too small, for instance when its size comes from the back buffer. It
    // is kept for later requests, with no allocations, and the caller gets the default id.
    if (node != -1) {
        page.allocations = 1;
        id = {static_cast<int32_t>(mPages.size()), node};
    }
    mPages.push_back(std::move(page));
    return id;
}

bool cQVRenderTargetTextureManager::SetUpTarget(nVXSceneGraph::cIRenderTargetTexture* target, int32_t width,
                                                int32_t height, int32_t kind) const {
    const tTargetBits bits = TargetBits(kind);
    const nVXGraphic4::cColorARGB clear{0.0f, 0.0f, 0.0f, 0.0f};
    // The graphics layers throw where Direct3D refuses the set-up; such a page cannot be made, and the
    // request fails here.
    try {
        if (IsFixedKind(kind)) {
            // Kinds outside 0 to 4 get the minimum page whatever the request.
            const bool sized = kind >= 0 && kind < kFirstBackbufferKind;
            // Pages grow to fit a large request but never fall below the minimum: with a minimum
            // of 256, a request for 100 by 300 makes a page of 256 by 300.
            const int32_t pageWidth = sized ? std::max(width, mMinimumPageSize) : mMinimumPageSize;
            const int32_t pageHeight = sized ? std::max(height, mMinimumPageSize) : mMinimumPageSize;
            target->InitializeWithFixedDimensions(static_cast<uint32_t>(pageWidth),
                                                  static_cast<uint32_t>(pageHeight), bits.color, bits.alpha,
                                                  bits.stencil, kTextureCount, clear, kTargetFlags);
        } else {
            // The ratio of 1 ties the page to the full back buffer; the requested width and height
            // play no part.
            target->InitializeAsBackbufferRatio(1.0f, 1.0f, bits.color, bits.alpha, bits.stencil,
                                                kTextureCount, clear, kTargetFlags);
        }
    } catch (const cIVXExceptionBase& error) {
        cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
            .LogSprintf(kLogGroup, kErrorLevel, "Cannot make a page of kind %d: %s\n", static_cast<int>(kind),
                        error.What());
        return false;
    }
    return true;
}

// Fills page only as the steps succeed, so the caller must discard it when the answer is false.
bool cQVRenderTargetTextureManager::AllocateNewPage(int32_t width, int32_t height, int32_t kind,
                                                    cPageInfo& page) {
    char name[32];
    // The page is not in the list yet, so the current count is the index it will get: the first
    // page is RTTM_0.
    std::snprintf(name, sizeof(name), "RTTM_%d", static_cast<int>(mPages.size()));
    cKJAutoRefCount<nVXSceneGraph::cIRenderTargetTexture> target;
    if (!VXCOM()->GetClassObject(nVXSceneGraph::cRenderTargetTexture::kCLSID,
                                 nVXSceneGraph::cIRenderTargetTexture::kIID, target.AsPPVoidParam()) ||
        target == nullptr) {
        return false;
    }
    if (!SetUpTarget(target, width, height, kind)) {
        return false;
    }
    if (!target->AreDeviceTexturesInitialized()) {
        return false;
    }
    nVXSceneGraph::cITextureManager* textures = nKJSceneGraph::TextureManager();
    if (textures == nullptr) {
        return false;
    }
    page.texture =
        nKJSceneGraph::cTextureHandleRef(textures->RegisterTexture(target, name, kPageTextureFlags));
    if (page.texture.IsNullHandle()) {
        return false;
    }
    nVXGraphic4::cITextureBase* texture = target->DeviceTexture(0);
    if (texture == nullptr) {
        return false;
    }
    page.kind = kind;
    page.allocations = 0;
    // The size is read back from the device texture because it can differ from the request. The
    // packer and the texture coordinates must both work from this same size.
    page.width = texture->Width(0);
    page.height = texture->Height(0);
    page.packer.Initialize(static_cast<uint32_t>(page.width), static_cast<uint32_t>(page.height));
    return true;
}

// The pointer refers into the page list, so it holds only until a page is added or the list is
// cleared.
const cQVRenderTargetTextureManager::cPageInfo*
cQVRenderTargetTextureManager::AllocatedPage(const cQVRenderTargetRectID& id) const {
    if (id.page < 0 || static_cast<size_t>(id.page) >= mPages.size()) {
        return nullptr;
    }
    const cPageInfo& page = mPages[static_cast<size_t>(id.page)];
    if (page.allocations <= 0) {
        return nullptr;
    }
    // Only a used leaf is a rectangle that was handed out; any other node would be a stranger's.
    const std::vector<nKJGraphic4::cPage::cNode>& nodes = page.packer.Nodes();
    if (id.rect < 0 || static_cast<size_t>(id.rect) >= nodes.size()) {
        return nullptr;
    }
    const nKJGraphic4::cPage::cNode& node = nodes[static_cast<size_t>(id.rect)];
    return node.used != 0 && node.IsLeaf() ? &page : nullptr;
}

bool cQVRenderTargetTextureManager::ReleaseRect(const cQVRenderTargetRectID& id) {
    if (AllocatedPage(id) == nullptr) {
        return false;
    }
    cPageInfo& page = mPages[static_cast<size_t>(id.page)];
    page.packer.FreeRect(id.rect);
    // An emptied page stays in the list with its texture. Erasing it would shift the indices held
    // by ids of later pages, and AllocateRect can fill it again.
    --page.allocations;
    return true;
}

uint32_t cQVRenderTargetTextureManager::RectTextureHandle(const cQVRenderTargetRectID& id) const {
    const cPageInfo* page = AllocatedPage(id);
    return page != nullptr ? page->texture.Handle() : kNoTexture;
}

bool cQVRenderTargetTextureManager::RectTextureCoords(const cQVRenderTargetRectID& id,
                                                      nVXNumerics::cVector2f* topLeft,
                                                      nVXNumerics::cVector2f* bottomRight) const {
    const cPageInfo* page = AllocatedPage(id);
    if (page == nullptr || topLeft == nullptr || bottomRight == nullptr) {
        return false;
    }
    // AllocatedPage has already checked the node index. Edges are divided by the page size: on a
    // page 256 wide, left 64 and right 128 become 0.25 and 0.5.
    const nKJGraphic4::cPage::cNode& node = page->packer.Nodes()[static_cast<size_t>(id.rect)];
    const auto width = static_cast<float>(page->width);
    const auto height = static_cast<float>(page->height);
    *topLeft =
        nVXNumerics::cVector2f(static_cast<float>(node.left) / width, static_cast<float>(node.top) / height);
    *bottomRight = nVXNumerics::cVector2f(static_cast<float>(node.right) / width,
                                          static_cast<float>(node.bottom) / height);
    return true;
}

// Gives the packer's edges unscaled, in texels of the page; on failure the output is left
// untouched.
bool cQVRenderTargetTextureManager::RectTexels(const cQVRenderTargetRectID& id, cKJRect* texels) const {
    const cPageInfo* page = AllocatedPage(id);
    if (page == nullptr || texels == nullptr) {
        return false;
    }
    const nKJGraphic4::cPage::cNode& node = page->packer.Nodes()[static_cast<size_t>(id.rect)];
    texels->left = static_cast<int32_t>(node.left);
    texels->top = static_cast<int32_t>(node.top);
    texels->right = static_cast<int32_t>(node.right);
    texels->bottom = static_cast<int32_t>(node.bottom);
    return true;
}

bool cQVRenderTargetTextureManager::DoMessage(cIVXMessage2*) {
    return false;
}

// No reference is added here, so taking the first one is left to the caller.
cIVXUnknown* VXCOM_CreatecQVRenderTargetTextureManager() {
    return static_cast<cIQVRenderTargetTextureManager*>(new cQVRenderTargetTextureManager());
}

uint32_t VXCOM_cQVRenderTargetTextureManagerCLSID() {
    return cQVRenderTargetTextureManager::kCLSID;
}
