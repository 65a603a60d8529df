/*
 * Implements two persistent scene resources: a list of timed animation requests, and a list of
 * actors with a camera animation, an origin actor and a sequenced-animation count. Both save in
 * the same pattern: type info first, then the cSGResource part, then their own fields. The loaders
 * take the version from that type info and use it to decide which fields to expect, so each writer
 * and its loader must agree on field order. Loading appends to the vectors that the add and remove
 * methods edit. The free functions at the end create the objects and report their class ids.
 */
#include "anim/resources/VXAnimScene.h"

#include "anim/resources/VXEventKey.h"

namespace nVXSceneDBAnim {

namespace {

// Wraps a new heap string in a counting pointer, so the type info that receives it keeps it alive.
cKJAutoRefCount<cIVXString> ClassName(const char* name) {
    return cKJAutoRefCount<cIVXString>(new cKJString(name));
}

} // namespace

// Answers two interfaces here and leaves the others to cSGResource. That path returns directly, so
// the AddRef below counts only pointers handed out by this method.
bool cAnimScene::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIAnimScene::kIID) {
        *out = static_cast<cIAnimScene*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(static_cast<cSGResource*>(this));
    } else {
        return cSGResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

cVXPersistTypeInfo cAnimScene::TypeInfo() const {
    return {ClassName("cAnimScene"), kCLSID, kVersion};
}

// On failure the requests completed so far stay in the list: with a count of 5 and data ending
// inside the third, two are kept and the result is false.
bool cAnimScene::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    const uint32_t count = reader->SReadUint32();
    // The count is outside data: walked, never reserved; a request cut short is not kept.
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        cAnimRequest request;
        request.ticks = reader->SReadFloat32();
        reader->SReadString(request.animName);
        reader->SReadString(request.objectName);
        // Fields newer than the stored version keep their defaults. Version 1 holds only ticks,
        // animation and object; 2 adds parent and bone, 3 the other object, and 4 the scene name
        // after the list.
        if (version >= 2) {
            reader->SReadString(request.parentName);
            reader->SReadString(request.boneName);
        }
        if (version >= 3) {
            reader->SReadString(request.otherObjectName);
        }
        if (!ReadFailed(reader)) {
            mRequests.push_back(std::move(request));
        }
    }
    if (version >= 4 && !ReadFailed(reader)) {
        reader->SReadString(mCinematicSceneName);
    }
    return !ReadFailed(reader);
}

// The && chain stops writing at the first failure; the loop still runs on, but its remaining
// passes write nothing.
bool cAnimScene::WriteTo(cIVXPersistWriter* writer) const {
    bool written = writer->WriteTypeInfo(TypeInfo()) && cSGResource::WriteTo(writer) &&
                   writer->SWriteUint32(NumAnimRequests());
    for (const cAnimRequest& request : mRequests) {
        written = written && writer->SWriteFloat32(request.ticks) && writer->SWriteString(request.animName) &&
                  writer->SWriteString(request.objectName) && writer->SWriteString(request.parentName) &&
                  writer->SWriteString(request.boneName) && writer->SWriteString(request.otherObjectName);
    }
    return written && writer->SWriteString(mCinematicSceneName);
}

void cAnimScene::AddAnimRequest(float ticks, const char* anim, const char* object, const char* parent,
                                const char* bone, const char* otherObject) {
    std::size_t position = mRequests.size();
    // The strict comparison keeps requests with equal ticks in the order they were added. Adding
    // 10 to 0, 10, 10, 20 steps back from position 4 to 3 and stops, landing after both tens.
    while (position > 0 && ticks < mRequests[position - 1].ticks) {
        --position;
    }
    cAnimRequest request;
    request.ticks = ticks;
    request.animName.FromChar(anim);
    request.objectName.FromChar(object);
    request.parentName.FromChar(parent);
    request.boneName.FromChar(bone);
    request.otherObjectName.FromChar(otherObject);
    mRequests.insert(mRequests.begin() + static_cast<std::ptrdiff_t>(position), std::move(request));
}

// Requests behind the removed one move down by one index.
void cAnimScene::RemoveAnimRequest(uint32_t index) {
    mRequests.erase(mRequests.begin() + index);
}

void cAnimScene::AdjustTimes() {
    if (mRequests.empty()) {
        return;
    }
    // Copied before the loop, because the first pass turns the first request's own ticks into 0.
    // Ticks of 30, 45 and 90 become 0, 15 and 60.
    const float first = mRequests[0].ticks;
    for (cAnimRequest& request : mRequests) {
        request.ticks -= first;
    }
}

bool cCinematicScene::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cICinematicScene::kIID) {
        *out = static_cast<cICinematicScene*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(static_cast<cSGResource*>(this));
    } else {
        return cSGResource::QueryInterface(iid, out);
    }
    AddRef();
    return true;
}

cVXPersistTypeInfo cCinematicScene::TypeInfo() const {
    return {ClassName("cCinematicScene"), kCLSID, kVersion};
}

bool cCinematicScene::ReadFrom(cIVXPersistReader* reader) {
    const uint32_t version = reader->ReadTypeInfo().version;
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    reader->SReadString(mCameraAnimationName);
    // Only version 3 stores two further texts here. They are dropped, but must be consumed so that
    // the actor count is read from the right place.
    if (version == 3) {
        cKJString skipped;
        reader->SReadString(skipped);
        reader->SReadString(skipped);
    }
    const uint32_t count = reader->SReadUint32();
    // The count is outside data: walked, never reserved; an actor cut short is not kept.
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        cActorInfo actor;
        reader->SReadString(actor.actorName);
        actor.required = reader->SReadBool();
        // Actors from versions 1 and 2 carry just a name and the required flag; the remaining
        // members keep the defaults of cActorInfo.
        if (version >= 3) {
            reader->SReadString(actor.sgObjectName);
            actor.renderGroups = reader->SReadUint32();
            actor.autoCreate = reader->SReadBool();
            actor.autoOrigin = reader->SReadBool();
            reader->SReadString(actor.autoModel);
            reader->SReadString(actor.autoAnimationList);
        }
        if (!ReadFailed(reader)) {
            mActors.push_back(std::move(actor));
        }
    }
    if (ReadFailed(reader)) {
        return false;
    }
    // Held in a local until the last read has succeeded, so a failed load leaves the previous
    // origin index in place. Actors already appended remain.
    const uint32_t origin = reader->SReadUint32();
    // Version 1 has no sequenced count, so the member keeps its current value, which is 1 in a new
    // object.
    if (version >= 2) {
        const uint32_t sequenced = reader->SReadUint32();
        if (!ReadFailed(reader)) {
            mNumSequencedAnimations = sequenced;
        }
    }
    if (ReadFailed(reader)) {
        return false;
    }
    mOriginActorIndex = origin;
    return true;
}

// Writes the version 4 layout, without the two texts that version 3 has after the camera name. The
// actor name and required flag come first in each record, as the loader expects for all versions.
bool cCinematicScene::WriteTo(cIVXPersistWriter* writer) const {
    bool written = writer->WriteTypeInfo(TypeInfo()) && cSGResource::WriteTo(writer) &&
                   writer->SWriteString(mCameraAnimationName) && writer->SWriteUint32(NumActors());
    for (const cActorInfo& actor : mActors) {
        written = written && writer->SWriteString(actor.actorName) && writer->SWriteBool(actor.required) &&
                  writer->SWriteString(actor.sgObjectName) && writer->SWriteUint32(actor.renderGroups) &&
                  writer->SWriteBool(actor.autoCreate) && writer->SWriteBool(actor.autoOrigin) &&
                  writer->SWriteString(actor.autoModel) && writer->SWriteString(actor.autoAnimationList);
    }
    return written && writer->SWriteUint32(mOriginActorIndex) && writer->SWriteUint32(mNumSequencedAnimations);
}

// The parameters start with the scene object name, whereas the stored record starts with the actor
// name.
void cCinematicScene::AddActor(const char* sgObjectName, const char* actorName, uint32_t renderGroups, bool required,
                               bool autoCreate, bool autoOrigin, const char* autoModel,
                               const char* autoAnimationList) {
    cActorInfo actor;
    actor.sgObjectName.FromChar(sgObjectName);
    actor.actorName.FromChar(actorName);
    actor.renderGroups = renderGroups;
    actor.required = required;
    actor.autoCreate = autoCreate;
    actor.autoOrigin = autoOrigin;
    actor.autoModel.FromChar(autoModel);
    actor.autoAnimationList.FromChar(autoAnimationList);
    mActors.push_back(std::move(actor));
}

void cCinematicScene::RemoveActor(uint32_t index) {
    mActors.erase(mActors.begin() + index);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimScene() {
    // The cast selects the cIVXUnknown base belonging to cIAnimScene, rather than one reached
    // through cSGResource.
    return static_cast<nVXSceneDBAnim::cIAnimScene*>(new nVXSceneDBAnim::cAnimScene());
}

uint32_t VXCOM_nVXSceneDBAnim_cAnimSceneCLSID() {
    return nVXSceneDBAnim::cAnimScene::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecCinematicScene() {
    return static_cast<nVXSceneDBAnim::cICinematicScene*>(new nVXSceneDBAnim::cCinematicScene());
}

uint32_t VXCOM_nVXSceneDBAnim_cCinematicSceneCLSID() {
    return nVXSceneDBAnim::cCinematicScene::kCLSID;
}
