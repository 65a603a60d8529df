#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "event/VXAbstractBehaviorType.h"
#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXAttributeInfo.h"
#include "event/VXSharedAttributes.h"
#include "framework/VXIterator.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknownImplT.h"
#include "framework/VXSequence.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"

namespace nVXGraphic4 {
struct cTextureFilterState;
struct cTextureMipFilterState;
} // namespace nVXGraphic4

namespace nVXSceneGraph {

class cITexture;

// The scene graph's registry of textures by name. Users ask for a numbered handle by name, count their
// references on it (DuplicateHandle, ReleaseHandle) and turn it into the texture when they draw. A name
// without a loadable image gets a placeholder texture that shows the name. The manager also keeps the
// texture quality parameters, and re-creates the device textures of textures registered for it when the
// current device is set up again. Main thread only.
//
// Before Init and after Shutdown lookups and registrations work, while reference changes and
// TextureInfoFromHandle do nothing.
class cITextureManager : public nVXEvent::cIAbstractBehaviorType {
public:
    static constexpr uint32_t kIID = 0x4B05E995;
    static constexpr uint32_t kNullHandle = 0xFFFFFFFF;

    // The behaviour type's attributes, plus the graphic system's current-device event it receives.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, nVXEvent::cIAbstractBehaviorType> {
    public:
        VX_EVENT_ATTRIBUTE(CurrentDeviceEvent, nVXEvent::WithFlags(nVXEvent::nAttributes::kCurrentDeviceEvent,
                                                                   nVXEvent::cAttributeInfo::kFlowIn));
    };

    // Registration flags.
    enum tTextureFlags : uint32_t {
        // The entry goes when its last handle reference is released.
        kTextureRemoveOnRelease = 1,
        // The texture's device textures are created again on the current-device event.
        kTextureAutoDeviceTextures = 4
    };

    // How sampler filter states are filled.
    enum tTextureFilterHint : uint32_t {
        kFilterHintPoint = 0,
        kFilterHintBilinear = 1,
        kFilterHintTrilinear = 2,
        kFilterHintAnisotropic = 3
    };

    // Quality flags: bit 0 lets texture kinds keep ARGB formats above 16 bits per pixel, bit 1 DXT formats.
    struct tTextureQualityParameters {
        uint32_t flags = 0;
        tTextureFilterHint filterHint = kFilterHintPoint;
        float mipLODBias = 0.0f;
    };

    // What a handle names: the texture's name (null for none) and its count of handle references.
    struct tTextureHandleInfo {
        const char* name = nullptr;
        uint32_t referenceCount = 0;
    };

    // The allocated handles in ascending order.
    using tHandleSequence = cVXSequence<cIVXIteratorTraits<cIVXForwardIterator<uint32_t>>>;

    virtual void Init() = 0;
    // Reports textures still referenced and empties the registry.
    virtual void Shutdown() = 0;
    // The handle of the name, registering a texture for it first when there is none. Adds no reference:
    // a user that keeps the handle calls DuplicateHandle.
    virtual uint32_t HandleForTexture(const char* name) = 0;
    // Add or remove one handle reference; nothing for the null handle.
    virtual void DuplicateHandle(uint32_t handle) = 0;
    virtual void ReleaseHandle(uint32_t handle) = 0;
    // Registers the texture (a reference is held) under the name with tTextureFlags. An existing name keeps
    // its handle and reference count and takes the new texture and flags.
    virtual uint32_t RegisterTexture(cITexture* texture, const char* name, uint32_t flags) = 0;
    // Creates the device textures of the entries registered with kTextureAutoDeviceTextures.
    virtual void InitializeAutoDeviceTextures() = 0;
    // Stored only; textures read them the next time they choose a format or have their filters filled.
    virtual void SetTextureQualityParameters(uint32_t flags, tTextureFilterHint filterHint,
                                             float mipLODBias) = 0;
    // The texture of an allocated handle; borrowed.
    virtual cITexture* TextureFromHandle(uint32_t handle) const = 0;
    // No name and count 0 for the null handle.
    virtual tTextureHandleInfo TextureInfoFromHandle(uint32_t handle) const = 0;
    virtual bool HasRegisteredTextureByName(const char* name) const = 0;
    virtual tTextureQualityParameters TextureQualityParameters() const = 0;
    // Fills the sampler filter states for the texture from the filter hint and the mip LOD bias.
    virtual void TextureFilterInfo(nVXGraphic4::cTextureFilterState* filter,
                                   nVXGraphic4::cTextureMipFilterState* mipFilter, cITexture* texture) = 0;
    virtual tHandleSequence AllocatedHandles() const = 0;

protected:
    ~cITextureManager() = default;
};


// The scene graph's one texture manager. Names match whatever the case of their ASCII letters: the registry
// is ordered by the lower-cased name, which an index turns into the entry with one hash look-up, and each
// entry keeps the name pooled in the scene graph's string pool. The handle table holds a pointer to the
// entry of each allocated handle and null for a released one (with the entry's texture beside it, so that
// a handle becomes its texture in one indexed load); released handles are reused last released first.
//
// Made on first use of Instance (also the manager of the scene-graph system service): when a device is
// current then it registers "DefaultWhiteA1Texture" (flags 2), a 1 x 1 white procedural texture with at
// least 4 alpha bits, and it listens to the graphic system's CurrentDeviceEvent, on whose kind 1 it runs
// InitializeAutoDeviceTextures. Quality parameters start as flags 3, anisotropic filtering, LOD bias -0.2.
//
// Handles outside the table and released handles are not allocated: reference changes of them do
// nothing, TextureFromHandle gives null and TextureInfoFromHandle no name; a release at count 0 does
// nothing. "Cannot load texture" and the unreleased textures at Shutdown are logged to the group
// "TextureManager" at level 3.
class cTextureManager final
    : public nVXEvent::cAbstractBehaviorTypeT<cITextureManager, nVXEvent::cRefSingleThreaded> {
    using tBase = nVXEvent::cAbstractBehaviorTypeT<cITextureManager, nVXEvent::cRefSingleThreaded>;

public:
    // One registered name.
    struct cTextureInfo {
        nKJSceneGraph::cStringHandleRef name;
        cKJAutoRefCount<cITexture> texture;
        uint32_t referenceCount = 0;
        uint32_t handle = kNullHandle;
        uint32_t flags = 0;
        // The lower-cased name the registry orders the entry by.
        const std::string* key = nullptr;
    };

    // The process's manager, made on the first call; it lives until the program ends.
    static cTextureManager* Instance();

    // A manager of its own, made as Instance makes the process's (tests use their own).
    cTextureManager();

    bool QueryInterface(uint32_t iid, void** out) override;
    void HandleNotification(uint32_t attribute, uint32_t index, const nVXEvent::cIEventHeader& body,
                            nVXEvent::cIAbstractBehaviorType* sender) override;

    void Init() override;
    void Shutdown() override;
    uint32_t HandleForTexture(const char* name) override;
    void DuplicateHandle(uint32_t handle) override;
    void ReleaseHandle(uint32_t handle) override;
    uint32_t RegisterTexture(cITexture* texture, const char* name, uint32_t flags) override;
    void InitializeAutoDeviceTextures() override;
    void SetTextureQualityParameters(uint32_t flags, tTextureFilterHint filterHint, float mipLODBias) override;
    cITexture* TextureFromHandle(uint32_t handle) const override {
        return handle < mTextureTable.size() ? mTextureTable[handle] : nullptr;
    }
    tTextureHandleInfo TextureInfoFromHandle(uint32_t handle) const override;
    bool HasRegisteredTextureByName(const char* name) const override;
    tTextureQualityParameters TextureQualityParameters() const override { return mQuality; }
    void TextureFilterInfo(nVXGraphic4::cTextureFilterState* filter, nVXGraphic4::cTextureMipFilterState* mipFilter,
                           cITexture* texture) override;
    tHandleSequence AllocatedHandles() const override;

    bool IsInitialized() const { return mInitialized; }
    size_t NumRegisteredTextures() const { return mRegistry.size(); }

private:
    ~cTextureManager() override = default;

    // The entry of an allocated handle, or null.
    cTextureInfo* Entry(uint32_t handle) const;
    // The name with its ASCII letters lower-cased: the name itself when it has no upper-case letter, else a
    // buffer that the next call reuses.
    std::string_view Folded(const char* name) const;
    cTextureInfo* Find(const char* name) const;

    std::map<std::string, cTextureInfo, std::less<>> mRegistry;
    struct tNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
    };
    // Lower-cased name to handle.
    std::unordered_map<std::string, uint32_t, tNameHash, std::equal_to<>> mIndex;
    std::vector<cTextureInfo*> mHandles;
    std::vector<cITexture*> mTextureTable;
    mutable std::string mFolded;
    std::vector<uint32_t> mFreeHandles;
    tTextureQualityParameters mQuality{3, kFilterHintAnisotropic, -0.2f};
    bool mInitialized = false;
};

// A position in a manager's handle table that stops only at allocated handles. QueryInterface answers id
// 1 only; the count starts at 0 and the last Release destroys it. The table must outlive the iterator.
class cTextureHandleIterator : public cKJUnknownImplT<cIVXForwardIterator<uint32_t>> {
public:
    using tBase = cIVXIterator<uint32_t>;

    // At `index`, or the next allocated handle after it (the table size at the end).
    cTextureHandleIterator(const std::vector<cTextureManager::cTextureInfo*>* table, uint32_t index);

    cTextureHandleIterator* Clone() const override;
    bool Equal(const tBase* other) const override;
    uint32_t Current() const override { return mIndex; }
    void Next() override;

private:
    void SkipReleased();

    const std::vector<cTextureManager::cTextureInfo*>* mTable;
    uint32_t mIndex;
};

} // namespace nVXSceneGraph
