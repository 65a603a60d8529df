/*
 * Answers a picture request from the cache or by rendering. GetImage looks for a fitting entry
 * with Find and reads its picture with Decode; failing that, or on a refresh, Render draws the
 * item according to its image kind, the result is brought to the entry's size, and Store writes it
 * under a new key. The steps share the entry inside mEntries, whose image key has type 0 as long
 * as no picture is stored. Store writes just the picture: the entry itself reaches the package
 * with the next SaveImageGenCache.
 */
#include "app/core/application/JQImageGenCache.h"

#include <string>
#include <vector>

#include "app/core/shared/JQFaceOperationBrush.h"
#include "app/core/shared/JQKivoBinBrush.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/support/JQImageResample.h"
#include "draw/VXBuffer.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVThumbnail.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {
namespace {

using nQVMKRCore::cIQVKivoOutfitData;
using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tFaceSystem = cKJSysServPtr<nQVMKRCore::cIQVMKRFaceSystem, nQVMKRCore::cIQVMKRFaceSystem::kIID,
                                  nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kOutfitCLSID = 0xAC598EAC;
constexpr uint32_t kTransformNodeCLSID = 0x65246462;
constexpr int32_t kThumbnailColorType = 9;
constexpr const char* kMannequinSkinTone = "b9a94827-7544-450c-a8f4-6f643ae89a71";
constexpr const char* kEyeColor = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
// These masks carry one bit per outfit part: kPartsWithoutExtra leaves out bit 32 and
// kPartsWithoutBody leaves out bit 8, the same values that appear in kShapeParts.
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kPartsWithoutExtra = 0xFFFFFFDF;
constexpr uint32_t kPartsWithoutBody = 0xFFFFFFF7;
constexpr uint32_t kFacePart = 1;
constexpr uint32_t kShapeParts[] = {1, 4, 16, 8, 32};
// The number under which cFaceSystemState saves the face operations; its destructor must restore
// from the same one.
constexpr int32_t kSavedOperations = 999;
// A slot that never reaches a state the loop stops at would otherwise hang the caller.
constexpr int kMaxSlotSteps = 1000;

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

// Doubles from 1 until the size is reached: 100 gives 128, 128 stays 128, and 0 stays 0. The size
// must not exceed 2^31, beyond which the shift would wrap to 0 and the loop would not end;
// GetImage's limit of 4096 keeps far below that.
uint32_t PowerOfTwoAtLeast(uint32_t size) {
    if (size == 0) {
        return 0;
    }
    uint32_t power = 1;
    while (power < size) {
        power <<= 1;
    }
    return power;
}

// Compares everything but the item key, which Find has already settled by picking the vector. The
// test is not symmetric: a part or category of 0 is a wildcard in the entry, not in the request,
// while a side of 0 is one in the request. Otherwise the categories need one common bit and the
// entry must be at least as large: a 256x256 entry serves a 128x128 request but not a 300x200 one,
// so the picture returned can be larger than the one asked for.
bool Matches(const cJQImageGenData& entry, const cJQImageGenData& request) {
    return entry.cameraSetting == request.cameraSetting && entry.imageKind == request.imageKind &&
           entry.age == request.age && entry.gender == request.gender &&
           entry.skinToneId == request.skinToneId && entry.hairToneId == request.hairToneId &&
           entry.thirdId == request.thirdId && entry.fitness == request.fitness &&
           (entry.outfitPart == request.outfitPart || entry.outfitPart == 0) &&
           ((entry.categoryFlags & request.categoryFlags) != 0 || entry.categoryFlags == 0) &&
           (request.width <= entry.width || request.width == 0) &&
           (request.height <= entry.height || request.height == 0);
}

// The category the item is drawn in: image kind 1 draws clothing in one catalog category.
uint32_t DrawingCategory(const cJQImageGenData& entry) {
    uint32_t category = entry.categoryFlags;
    // The other kinds, 7 included, draw with the entry's flags unchanged.
    if (entry.imageKind != 1) {
        return category;
    }
    if (category == 0) {
        return 1;
    }
    tSkinCatalog catalog;
    if (catalog != nullptr) {
        // Narrows several flags to the first catalog value that shares a bit with them: flags 6
        // against values 1, 2, 4 give 2. With no catalog or no common bit, the flags are used as
        // they are.
        for (uint32_t value : catalog->GetCategoryValues()) {
            if ((value & category) != 0) {
                return value;
            }
        }
    }
    return category;
}

// The bare character the items are put on, of the entry's age and gender.
cKJAutoRefCount<cIQVKivoOutfitData> Mannequin(const cJQImageGenData& entry, const cQVLID& skinTone) {
    // Null when the outfit class cannot be created; Render turns that into false.
    cKJAutoRefCount<cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(kOutfitCLSID, cIQVKivoOutfitData::kIID, outfit.AsPPVoidParam()) ||
        outfit == nullptr) {
        return {};
    }
    outfit->SetSpecies(1);
    outfit->SetValidParts(kPartsWithoutExtra);
    outfit->SetAge(entry.age);
    outfit->SetSkinColor(skinTone);
    // Ages 1, 2 and 32 have skeletons of their own and the rest share "auskel". Age 4 is among
    // those and is told apart by the stretch of 0.94 below.
    const char* skeleton = entry.age == 1    ? "puskel"
                           : entry.age == 2  ? "cuskel"
                           : entry.age == 32 ? "buskel"
                                             : "auskel";
    outfit->SetStretch(entry.age == 4 ? 0.94f : 1.0f);
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, (std::string(skeleton) + "_cres").c_str(), 0, nullptr);
    outfit->SetSkeletonKey(key);
    outfit->SetGender(entry.gender);
    return outfit;
}

// Follows Mannequin and widens its part mask again, so that the bare entries and the item put on
// later may use every part.
void Undress(cIQVKivoOutfitData* outfit, uint32_t category) {
    outfit->SetupNakedEntries();
    outfit->SetValidParts(kAllParts);
    outfit->SetActiveCategory(static_cast<uint16_t>(category));
}

// Gives the face-operation brush its character root, the outfit's new skeleton under it.
void AddCharacterNode(cIJQBrush* brush, cIQVKivoOutfitData* outfit, uint32_t category) {
    // Initialises the brush itself, so Render does not call Init for the kinds that come through
    // here. It has to run before the slot is set.
    brush->Init();
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> skeleton;
    outfit->CreateEmptySkeleton(skeleton.AsPPTypeParam());
    outfit->SetCacheSkeleton(skeleton);
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> node;
    cIVXCOM* com = VXCOM();
    if (com != nullptr &&
        com->GetClassObject(kTransformNodeCLSID, nVXSceneGraph::cITransformNode::kIID,
                            node.AsPPVoidParam()) &&
        node != nullptr) {
        node->SetTag("objectnode");
        brush->SetGlobalRoot(node);
        if (skeleton != nullptr) {
            node->AddChild(skeleton);
        }
        // Builds the shapes part by part under the new root, while the outfit still has the part
        // mask the caller gave it.
        for (uint32_t part : kShapeParts) {
            outfit->SetupShapes(node, category, part, true, false);
        }
    }
    // Narrowed only after the shapes are set up, and even when no root node could be made; the
    // slot that Render fills next gets the outfit with this mask.
    outfit->SetValidParts(kPartsWithoutBody);
}

// The face system's state that image kind 5 changes for its render.
class cFaceSystemState {
public:
    // Saves the tones and operations before replacing them with the outfit's tones and a single
    // eye-colour overlay. The destructor puts them back, so the change lasts exactly as long as
    // the object. Without a face system both do nothing.
    explicit cFaceSystemState(const cIQVKivoOutfitData& outfit) {
        if (mFace == nullptr) {
            return;
        }
        mSkin = mFace->GetSkinTone();
        mHair = mFace->GetHairTone();
        mFace->SaveOperations(kSavedOperations);
        mFace->RemoveAllOperations();
        mFace->SetSkinTone(outfit.SkinColor());
        mFace->SetHairTone(outfit.HairColor());
        mFace->PushOverlayOperation(kEyeColor, true);
    }
    cFaceSystemState(const cFaceSystemState&) = delete;
    cFaceSystemState& operator=(const cFaceSystemState&) = delete;
    ~cFaceSystemState() {
        if (mFace != nullptr) {
            mFace->RestoreOperations(kSavedOperations);
            mFace->SetSkinTone(mSkin);
            mFace->SetHairTone(mHair);
        }
    }

private:
    tFaceSystem mFace;
    cQVLID mSkin;
    cQVLID mHair;
};

// Asks for the resource through the interface of Entry, so it also serves as a type test: kind 2
// tries an item as a texture overlay first and as a mesh overlay after that. True guarantees that
// out is not null.
template <class Entry> bool LoadItem(const cVXPersistResourceKey& key, cKJAutoRefCount<Entry>& out) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    return persist != nullptr && persist->GetResource(key, Entry::kIID, out.AsPPVoidParam(), 0, nullptr) &&
           out != nullptr;
}

// Runs the slot to a state it stops in and reads it back; then the brush is shut down.
void RenderSlot(cJQBrush* brush, const cJQImageGenData& entry, cIVXBuffer** out) {
    // The slot covers the entry's exact size inside the larger power-of-two surface: an entry of
    // 100x60 uses that corner of a 128x64 brush.
    brush->SetSlotRect(0, cKJRect{0, 0, entry.width, entry.height});
    for (int step = 0; step < kMaxSlotSteps; ++step) {
        const int32_t state = brush->GetSlotState(0);
        if (state == cIJQBrush::kSlotEmpty || state == cIJQBrush::kSlotReady) {
            break;
        }
        brush->UpdateSlot(0);
    }
    // Read back before Shutdown. A slot that used up its steps is read as it stands, and callers
    // must allow for a null buffer.
    brush->GetSlotBuffer(0, out);
    brush->Shutdown();
}

} // namespace

// The first match in stored order wins, even if a later entry fits the size more closely. The
// pointer goes into the item's vector and holds until that vector grows. Looking up an unknown
// item leaves an empty vector behind.
cJQImageGenData* cJQImageGenCache::Find(const cJQImageGenData& request) {
    for (cJQImageGenData& entry : GetIGenArray(request.itemKey)) {
        if (Matches(entry, request)) {
            return &entry;
        }
    }
    return nullptr;
}

bool cJQImageGenCache::Decode(const cJQImageGenData& entry, cIVXBuffer** out) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    // An entry whose picture was not stored, or whose last render failed, has a key of type 0 and
    // is turned down without a look-up.
    if (persist == nullptr || entry.imageKey.type == 0) {
        return false;
    }
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    // Opening fails for a key no segment holds, so the open is the existence test: a hit looks the key up
    // once.
    cIVXPersistDBRecord* record = nullptr;
    if (!manager->OpenDBRecord(entry.imageKey, &record, false) || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    cKJAutoRefCount<cIVXBuffer> buffer;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(cVXBuffer::kCLSID, cIVXBuffer::kIID, buffer.AsPPVoidParam())) {
        // The software buffer itself where no registry offers the class.
        buffer = new cVXBuffer();
    }
    const bool decoded = serial != nullptr && buffer != nullptr &&
                         nQVCommon::QVDecodeThumbnail(serial, buffer, kThumbnailColorType);
    // The serial view is released before the record is closed, and the record is closed whether or
    // not the decoding worked.
    serial = nullptr;
    manager->CloseDBRecord(entry.imageKey, record);
    if (!decoded) {
        return false;
    }
    // The local pointer drops its reference on return; this extra one belongs to the caller.
    buffer->AddRef();
    *out = buffer;
    return true;
}

// Callers should test *out and not the return value to learn whether they have a picture: a cache
// hit returns false with a buffer, a failure returns false with null, and true says that a render
// ran.
bool cJQImageGenCache::GetImage(cJQImageGenData& request, bool refresh, cIVXBuffer** out, uint32_t group) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (request.itemKey.type == 0) {
        return false;
    }
    if (group == 0 && mCacheSegment != nullptr) {
        group = mCacheSegment->GetDefaultGroupId();
    }
    cJQImageGenData* entry = Find(request);
    // A refresh skips the stored picture even when it is good. A failed Decode falls through to
    // rendering with the same entry, so no duplicate is added.
    if (entry != nullptr && !refresh && Decode(*entry, out)) {
        return false;
    }
    // A side of 0 takes a stored picture of any size, but would render a texture of no size; a side above
    // the limit would render a huge one.
    const cJQImageGenData& drawn = entry != nullptr ? *entry : request;
    if (drawn.width == 0 || drawn.height == 0 || drawn.width > kImageGenMaxSide ||
        drawn.height > kImageGenMaxSide) {
        return false;
    }
    if (entry != nullptr) {
        // Store makes a new key each time, so the old record is deleted while its key is still
        // known; afterwards nothing would refer to it.
        if (refresh && entry->imageKey.type != 0) {
            cIQVPersistSystem* persist = QV::PersistSystem();
            cKJAutoRefCount<cIVXPersistDBSegment> holder;
            if (persist != nullptr &&
                persist->AsIVXPersistResourceManager()->FindDBSegment(entry->imageKey,
                                                                      holder.AsPPTypeParam()) &&
                holder != nullptr) {
                holder->DeleteRecord(entry->imageKey);
            }
        }
    } else {
        tEntries& entries = GetIGenArray(request.itemKey);
        entries.push_back(request);
        // Taken after push_back, which may move the whole vector.
        entry = &entries.back();
    }
    // Cleared before rendering, so that a failure leaves an entry that Decode turns down and the
    // index leaves out. The next matching request finds this entry and tries again.
    entry->imageKey = cVXPersistResourceKey();
    cKJAutoRefCount<cIVXBuffer> picture;
    if (!Render(*entry, picture.AsPPTypeParam(), refresh)) {
        return false;
    }
    // Brings a picture read back at another size, such as 128x64 for an entry of 100x60, to the
    // entry's size. If the resampling fails, the picture is kept as rendered.
    if (picture != nullptr && (picture->Width() != entry->width || picture->Height() != entry->height)) {
        cKJAutoRefCount<cIVXBuffer> resampled;
        if (Resample(picture, entry->width, entry->height, cIVXBuffer::kIID, resampled.AsPPVoidParam(),
                     false) &&
            resampled != nullptr) {
            picture = resampled;
        }
    }
    if (picture != nullptr) {
        // Store reports nothing back: if it fails, the caller still gets the picture, and a later
        // request renders it again.
        Store(*entry, picture, group);
    }
    if (picture != nullptr) {
        picture->AddRef();
        *out = picture;
    }
    return true;
}

// Chooses the brush and the outfit by image kind, and returns false before any drawing when
// something needed does not load. True means the slot was run, not that *out is set.
bool cJQImageGenCache::Render(cJQImageGenData& entry, cIVXBuffer** out, bool refresh) {
    const uint32_t category = DrawingCategory(entry);
    const float width = static_cast<float>(PowerOfTwoAtLeast(entry.width));
    const float height = static_cast<float>(PowerOfTwoAtLeast(entry.height));
    const uint32_t part = entry.outfitPart;
    const int32_t camera = entry.cameraSetting;
    switch (entry.imageKind) {
    // The item is a complete outfit here and is drawn as it is, without a mannequin.
    case 0:
    case 6: {
        cKJAutoRefCount<cIQVKivoOutfitData> outfit;
        if (!LoadItem(entry.itemKey, outfit)) {
            return false;
        }
        cKJAutoRefCount<cKivoBinBrush> brush(new cKivoBinBrush(width, height, 1, 1, 0, 0));
        brush->Init();
        brush->SetSlot(0, outfit, camera, category);
        RenderSlot(brush, entry, out);
        return true;
    }
    // The item is a single piece worn by a bare mannequin of fixed skin tone; the tones in the
    // entry are not used.
    case 1:
    case 7: {
        cKJAutoRefCount<cIQVKivoOutfitData> outfit = Mannequin(entry, Id(kMannequinSkinTone));
        if (outfit == nullptr) {
            return false;
        }
        Undress(outfit, category);
        // Clears this part and category of what Undress put there, so that the item replaces it.
        outfit->ClearEntries(static_cast<uint16_t>(part), static_cast<uint16_t>(category));
        outfit->AddEntry(static_cast<uint16_t>(part), static_cast<uint16_t>(category), entry.itemKey);
        cKJAutoRefCount<cKivoBinBrush> brush(new cKivoBinBrush(width, height, 1, 1, 0, 0));
        // The one place where refresh reaches a brush; the other kinds render the same way with or
        // without it.
        brush->SetForceComposite(refresh);
        brush->SetUseMKRFace(part == kFacePart);
        brush->Init();
        brush->SetSlot(0, outfit, camera, category);
        RenderSlot(brush, entry, out);
        return true;
    }
    // Draws a face overlay on a mannequin with the entry's own skin and hair tones.
    case 2: {
        cKJAutoRefCount<cIQVKivoOutfitData> outfit = Mannequin(entry, entry.skinToneId);
        if (outfit == nullptr) {
            return false;
        }
        outfit->SetHairColor(entry.hairToneId);
        Undress(outfit, category);
        std::vector<cQVLID> overlays;
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> texture;
        cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mesh;
        if (LoadItem(entry.itemKey, texture)) {
            overlays.push_back(texture->FamilyId());
        } else if (LoadItem(entry.itemKey, mesh)) {
            overlays.push_back(mesh->FamilyId());
        } else {
            return false;
        }
        cKJAutoRefCount<cFaceOperationBrush> brush(new cFaceOperationBrush(width, height, 1, 1, 0, 0));
        // The shapes are set up in category 1, whatever category the outfit was made active in.
        AddCharacterNode(brush, outfit, 1);
        brush->SetSlotOverlays(0, outfit, overlays, camera);
        RenderSlot(brush, entry, out);
        return true;
    }
    case 3: {
        cKJAutoRefCount<cIQVKivoOutfitData> outfit = Mannequin(entry, entry.skinToneId);
        cKJAutoRefCount<nQVMKRCore::cIQVFaceArchetypeEntry> archetype;
        // The archetype is loaded before the outfit is dressed or a brush is made, so a bad item
        // costs little.
        if (outfit == nullptr || !LoadItem(entry.itemKey, archetype)) {
            return false;
        }
        Undress(outfit, category);
        cKJAutoRefCount<cFaceOperationBrush> brush(new cFaceOperationBrush(width, height, 1, 1, 0, 0));
        AddCharacterNode(brush, outfit, 1);
        brush->SetSlotArchetype(0, outfit, archetype->FamilyId(), nullptr, camera);
        RenderSlot(brush, entry, out);
        return true;
    }
    // Draws a randomised character from the entry's age, gender, skin tone and fitness. The item
    // key is not loaded; it only files the entry in the map.
    case 4:
    case 5: {
        cKJAutoRefCount<cIQVKivoOutfitData> outfit = Mannequin(entry, entry.skinToneId);
        if (outfit == nullptr) {
            return false;
        }
        if (entry.imageKind == 4) {
            outfit->SetEyeColor(Id(kEyeColor));
        }
        outfit->SetFitnessLevel(entry.fitness);
        // Both Randomize calls run with part bit 32 masked out; all parts become valid only after
        // the second one.
        outfit->SetValidParts(kPartsWithoutExtra);
        outfit->Randomize(0xFFFFFFFF, 9);
        outfit->SetValidParts(kPartsWithoutExtra);
        outfit->Randomize(4, 0);
        outfit->SetValidParts(kAllParts);
        outfit->SetActiveCategory(static_cast<uint16_t>(category));
        if (entry.imageKind == 4) {
            cKJAutoRefCount<cFaceOperationBrush> brush(new cFaceOperationBrush(width, height, 1, 1, 0, 0));
            AddCharacterNode(brush, outfit, category);
            // Kind 4 passes the eye colour to the slot as an overlay, whereas kind 5 gets it
            // through the face system.
            brush->SetSlotOverlays(0, outfit, {Id(kEyeColor)}, camera);
            RenderSlot(brush, entry, out);
            return true;
        }
        // Made after Randomize because it copies the outfit's skin and hair colours, and before
        // the brush so that it is destroyed after it: the shared face state is restored once the
        // rendering is over.
        cFaceSystemState face(*outfit);
        cKJAutoRefCount<cKivoBinBrush> brush(new cKivoBinBrush(width, height, 1, 1, 0, 0));
        brush->Init();
        brush->SetUseMKRFace(true);
        brush->SetSlot(0, outfit, camera, category);
        RenderSlot(brush, entry, out);
        return true;
    }
    default:
        return false;
    }
}

// Expects a group already resolved by GetImage. The entry's image key is the only result: it names
// the new picture, or has type 0 when no record could be made or filled.
void cJQImageGenCache::Store(cJQImageGenData& entry, cIVXBuffer* picture, uint32_t group) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr) {
        return;
    }
    cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager();
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    if (!manager->FindObjectFactory(kImageGenPictureType, factory.AsPPTypeParam()) || factory == nullptr ||
        !factory->CreateInstance(kImageGenPictureType, cIVXPersistBufferResource::kIID,
                                 resource.AsPPVoidParam(), kThumbnailColorType, nullptr) ||
        resource == nullptr) {
        return;
    }
    resource->SetBuffer(picture);
    uint32_t instance = 0;
    if (!CreateUintGUID(&instance)) {
        return;
    }
    // The key is set first because the segment is chosen by it; this need not be the cache
    // package.
    entry.imageKey = cVXPersistResourceKey(kImageGenPictureType, group, instance, 0);
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!persist->FindPreferredGameSegment(entry.imageKey, cIVXPersistDBSegment::kIID,
                                           segment.AsPPVoidParam()) ||
        segment == nullptr) {
        // The key stays: a later look-up finds no record under it and renders again.
        return;
    }
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    if (!segment->CreateNewRecord(entry.imageKey, record.AsPPTypeParam()) || record == nullptr) {
        // No record exists under the key, so it is cleared and the entry counts as having no
        // picture.
        entry.imageKey = cVXPersistResourceKey();
        return;
    }
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam());
    // A picture that cannot be encoded must not leave a half-written record behind, hence Abort in
    // place of Close.
    if (serial == nullptr || !nQVCommon::QVEncodeThumbnail(serial, picture)) {
        entry.imageKey = cVXPersistResourceKey();
        record->Abort();
        return;
    }
    record->Close();
}

} // namespace nPendra
