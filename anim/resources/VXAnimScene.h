#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXSGResourceForwards.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

// A time-ordered list of animation requests: at a tick, play an animation on a scene object, optionally
// attached to a parent and bone and with another object; optionally part of a cinematic scene. Indices
// are not checked; texts must not be null.
class cIAnimScene : public nVXSceneGraph::cISGResource {
public:
    static constexpr uint32_t kIID = 0x499743DF;

    // Placed after every request, searching from the end, whose ticks are at most `ticks`.
    virtual void AddAnimRequest(float ticks, const char* anim, const char* object, const char* parent,
                                const char* bone, const char* otherObject) = 0;
    virtual void RemoveAnimRequest(uint32_t index) = 0;
    // Shifts every request by the first request's ticks, so that it starts at 0.
    virtual void AdjustTimes() = 0;
    virtual void SetCinematicSceneName(const char* name) = 0;
    virtual float Ticks(uint32_t index) const = 0;
    virtual const char* AnimName(uint32_t index) const = 0;
    virtual const char* ObjectName(uint32_t index) const = 0;
    virtual const char* ParentName(uint32_t index) const = 0;
    virtual const char* BoneName(uint32_t index) const = 0;
    virtual const char* OtherObjectName(uint32_t index) const = 0;
    virtual uint32_t NumAnimRequests() const = 0;
    virtual const char* CinematicSceneName() const = 0;

protected:
    ~cIAnimScene() = default;
};

// "_ansc", "5as". Writes block version 4; reads 1 to 4 (a later one as 4), appending the stored requests
// in stored order, never reserving by the stored count and stopping at the first failed read.
class cAnimScene final : public nVXSceneGraph::cSGResource, public cIAnimScene {
public:
    static constexpr uint32_t kCLSID = 0x499743E5;
    static constexpr uint32_t kVersion = 4;

    struct cAnimRequest {
        float ticks = 0.0f;
        cKJString animName;
        cKJString objectName;
        cKJString parentName;
        cKJString boneName;
        cKJString otherObjectName;
    };

    cAnimScene() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    VX_ANIM_SG_RESOURCE_FORWARDS
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    const char* NameSuffix() const override { return "_ansc"; }
    const char* NameExtension() const override { return "5as"; }
    void AddAnimRequest(float ticks, const char* anim, const char* object, const char* parent, const char* bone,
                        const char* otherObject) override;
    void RemoveAnimRequest(uint32_t index) override;
    void AdjustTimes() override;
    void SetCinematicSceneName(const char* name) override { mCinematicSceneName.FromChar(name); }
    float Ticks(uint32_t index) const override { return mRequests[index].ticks; }
    const char* AnimName(uint32_t index) const override { return mRequests[index].animName.ToChar(); }
    const char* ObjectName(uint32_t index) const override { return mRequests[index].objectName.ToChar(); }
    const char* ParentName(uint32_t index) const override { return mRequests[index].parentName.ToChar(); }
    const char* BoneName(uint32_t index) const override { return mRequests[index].boneName.ToChar(); }
    const char* OtherObjectName(uint32_t index) const override {
        return mRequests[index].otherObjectName.ToChar();
    }
    uint32_t NumAnimRequests() const override { return static_cast<uint32_t>(mRequests.size()); }
    const char* CinematicSceneName() const override { return mCinematicSceneName.ToChar(); }

private:
    ~cAnimScene() override = default;

    std::vector<cAnimRequest> mRequests;
    cKJString mCinematicSceneName;
};

// The actors of a cinematic, its camera animation, origin actor and number of sequenced animations.
// Indices are not checked; the texts named so must not be null.
class cICinematicScene : public nVXSceneGraph::cISGResource {
public:
    static constexpr uint32_t kIID = 0x2D51F03A;

    virtual void SetNumSequencedAnimations(uint32_t count) = 0;
    virtual void SetCameraAnimationName(const char* name) = 0;
    // Appends an actor; a null auto model or auto animation list is stored as the empty text.
    virtual void AddActor(const char* sgObjectName, const char* actorName, uint32_t renderGroups, bool required,
                          bool autoCreate, bool autoOrigin, const char* autoModel, const char* autoAnimationList) = 0;
    virtual void RemoveActor(uint32_t index) = 0;
    virtual void SetActorAutoAnimationList(uint32_t index, const char* list) = 0;
    virtual void SetOriginActorIndex(uint32_t index) = 0;
    virtual uint32_t NumSequencedAnimations() const = 0;
    virtual const char* CameraAnimationName() const = 0;
    virtual const char* ActorSGObjectName(uint32_t index) const = 0;
    virtual const char* ActorName(uint32_t index) const = 0;
    virtual uint32_t ActorCinematicRenderGroups(uint32_t index) const = 0;
    virtual bool IsActorRequired(uint32_t index) const = 0;
    virtual bool IsActorAutoCreate(uint32_t index) const = 0;
    virtual bool IsActorAutoOrigin(uint32_t index) const = 0;
    virtual const char* ActorAutoModel(uint32_t index) const = 0;
    virtual const char* ActorAutoAnimationList(uint32_t index) const = 0;
    virtual uint32_t NumActors() const = 0;
    virtual uint32_t OriginActorIndex() const = 0;

protected:
    ~cICinematicScene() = default;
};

// "_cine", "5cs". Writes block version 4; reads 1 to 4 (a later one as 4), appending the stored actors,
// never reserving by the stored count and stopping at the first failed read. Created with one sequenced
// animation and origin actor 0.
class cCinematicScene final : public nVXSceneGraph::cSGResource, public cICinematicScene {
public:
    static constexpr uint32_t kCLSID = 0x4D51F042;
    static constexpr uint32_t kVersion = 4;

    struct cActorInfo {
        cKJString sgObjectName;
        cKJString actorName;
        uint32_t renderGroups = 0;
        bool required = false;
        bool autoCreate = false;
        bool autoOrigin = false;
        cKJString autoModel;
        cKJString autoAnimationList;
    };

    cCinematicScene() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    VX_ANIM_SG_RESOURCE_FORWARDS
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    const char* NameSuffix() const override { return "_cine"; }
    const char* NameExtension() const override { return "5cs"; }
    void SetNumSequencedAnimations(uint32_t count) override { mNumSequencedAnimations = count; }
    void SetCameraAnimationName(const char* name) override { mCameraAnimationName.FromChar(name); }
    void AddActor(const char* sgObjectName, const char* actorName, uint32_t renderGroups, bool required,
                  bool autoCreate, bool autoOrigin, const char* autoModel, const char* autoAnimationList) override;
    void RemoveActor(uint32_t index) override;
    void SetActorAutoAnimationList(uint32_t index, const char* list) override {
        mActors[index].autoAnimationList.FromChar(list);
    }
    void SetOriginActorIndex(uint32_t index) override { mOriginActorIndex = index; }
    uint32_t NumSequencedAnimations() const override { return mNumSequencedAnimations; }
    const char* CameraAnimationName() const override { return mCameraAnimationName.ToChar(); }
    const char* ActorSGObjectName(uint32_t index) const override { return mActors[index].sgObjectName.ToChar(); }
    const char* ActorName(uint32_t index) const override { return mActors[index].actorName.ToChar(); }
    uint32_t ActorCinematicRenderGroups(uint32_t index) const override { return mActors[index].renderGroups; }
    bool IsActorRequired(uint32_t index) const override { return mActors[index].required; }
    bool IsActorAutoCreate(uint32_t index) const override { return mActors[index].autoCreate; }
    bool IsActorAutoOrigin(uint32_t index) const override { return mActors[index].autoOrigin; }
    const char* ActorAutoModel(uint32_t index) const override { return mActors[index].autoModel.ToChar(); }
    const char* ActorAutoAnimationList(uint32_t index) const override {
        return mActors[index].autoAnimationList.ToChar();
    }
    uint32_t NumActors() const override { return static_cast<uint32_t>(mActors.size()); }
    uint32_t OriginActorIndex() const override { return mOriginActorIndex; }

private:
    ~cCinematicScene() override = default;

    uint32_t mNumSequencedAnimations = 1;
    cKJString mCameraAnimationName;
    std::vector<cActorInfo> mActors;
    uint32_t mOriginActorIndex = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimScene();
uint32_t VXCOM_nVXSceneDBAnim_cAnimSceneCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecCinematicScene();
uint32_t VXCOM_nVXSceneDBAnim_cCinematicSceneCLSID();
