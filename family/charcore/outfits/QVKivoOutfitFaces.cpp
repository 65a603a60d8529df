// The outfit data's faces: head skeletons carrying the character's face for one age, and the saving of
// the facial data with head skeletons and skin entries for every age the character can still grow into.

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "numerics/VXQuaternion.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "scenegraph/util/KJSceneGraphQueries.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace nQVMKRCore {

using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cIResourceNode;
using nVXSceneGraph::cIShape;
using nVXSceneGraph::cIShapeRefNode;

namespace {

constexpr int32_t kSkeletonMaskBit = 14;
constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
// The animation channel outlets a body skeleton carries; a head skeleton drives no animation.
constexpr uint32_t kChannelOutletIID = 0x0BB901DB;
// The skin type of a saved head skeleton: a face skin.
constexpr uint32_t kFaceSkinType = 9;

constexpr const char* kRemovedSkins[] = {"face", "body", "top", "bottom", "hair"};

using tFaceSystemPtr =
    cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, cQVMKRFaceSystem::kServiceID>;

// What a person age of the face system stands for in the record.
struct tPersonAge {
    uint8_t ageFlag;
    const char* skeleton;
    float stretch;
};

// Indexed by person age, not by flag: index 2 is flag 0x04 with stretch 0.94, and index 5 is flag
// 0x20. Indices 3 and 4 share a skeleton.
constexpr tPersonAge kPersonAges[] = {
    {0x01, "puskel_cres", 1.0F}, {0x02, "cuskel_cres", 1.0F}, {0x04, "tuskel_cres", 0.94F},
    {0x08, "auskel_cres", 1.0F}, {0x10, "auskel_cres", 1.0F}, {0x20, "buskel_cres", 1.0F},
};

// The person ages saved for an age: the age's own and every later one, the baby first.
constexpr uint32_t kSavedAges[] = {5, 0, 1, 2, 3, 4};

// Gives a position in kSavedAges, not a person age: flag 0x04 gives position 3, which holds person
// age 2, whose flag is 0x04 again. A value that is not exactly one known flag gives the list's
// size, so no age is saved.
size_t FirstSavedAge(uint8_t age) {
    switch (age) {
    case 0x20:
        return 0;
    case 0x01:
        return 1;
    case 0x02:
        return 2;
    case 0x04:
        return 3;
    case 0x08:
        return 4;
    case 0x10:
        return 5;
    default:
        return std::size(kSavedAges);
    }
}

template <typename T> cKJAutoRefCount<T> Create(uint32_t clsid) {
    cKJAutoRefCount<T> made;
    cIVXCOM* com = VXCOM();
    void* object = nullptr;
    if (com != nullptr && com->GetClassObject(clsid, T::kIID, &object) && object != nullptr) {
        made = static_cast<T*>(object);
        // The object arrives with a reference of its own and the smart pointer takes another; this
        // gives the first one back, leaving the smart pointer as the owner.
        made->Release();
    }
    return made;
}

template <typename T, typename From> cKJAutoRefCount<T> As(From* object) {
    cKJAutoRefCount<T> viewed;
    // Accepts null, so callers can view the result of a failed step and test once at the end.
    if (object == nullptr || !object->QueryInterface(T::kIID, viewed.AsPPVoidParam())) {
        viewed = nullptr;
    }
    return viewed;
}

// A deep copy of the node, viewed as a resource node.
cKJAutoRefCount<cIResourceNode> CloneSkeleton(cIResourceNode* skeleton) {
    // The argument must not be null. The returned view holds its own reference, so the copy
    // outlives this local pointer; a failed clone comes out as null.
    cKJAutoRefCount<cICompositionTreeNode> copy;
    skeleton->Clone(1, cICompositionTreeNode::kIID, copy.AsPPVoidParam(), nullptr);
    return As<cIResourceNode>(copy.operator->());
}

cKJAutoRefCount<cIShape> CloneShape(cIShape* shape) {
    cKJAutoRefCount<cIShape> copy;
    // A null shape gives a null copy, so shapes from the face system can be passed in untested.
    if (shape != nullptr) {
        shape->Clone(1, cIShape::kIID, copy.AsPPVoidParam(), nullptr);
    }
    return copy;
}

// The first skin material named "face" on the face skin of the key, or null.
const char* FaceMaterialOf(cIQVPersistSystem* persist, const cVXPersistResourceKey& key,
                           cKJAutoRefCount<cICompositionTreeNode>& node) {
    // Goes from the key to the skin entry, on to its resource node and to the "face" shape below
    // it. The name returned is read from that shape, so the caller has to keep the node it
    // receives for as long as it uses the name.
    cKJAutoRefCount<cIQVSkinEntry> entry;
    if (!persist->GetResource(key, cIQVSkinEntry::kIID, entry.AsPPVoidParam(), 0, nullptr) || entry == nullptr) {
        return nullptr;
    }
    if (!persist->GetResource(entry->ResourceKey(), cIResourceNode::kIID, node.AsPPVoidParam(), 0, nullptr) ||
        node == nullptr) {
        return nullptr;
    }
    cIShapeRefNode* shapes = nKJSceneGraph::FindFirstShapeRef(node);
    cIShape* shape = nullptr;
    nVXSceneGraph::cIGeometryNode* geometry = nullptr;
    if (shapes == nullptr || !FindNamedShape(shapes, "face", &shape, &geometry)) {
        return nullptr;
    }
    return shape->BoundMaterialName("face");
}

} // namespace

// Strips an empty skeleton down to a template and clones it for each shape. The neutral face comes
// first in the output, with its grip adjustments, and the locked shapes follow. Skeletons are
// appended, and an early return leaves the output as it was.
void cQVKivoOutfitData::PrepareHeadSkeleton(uint32_t age, uint32_t gender, tSkeletonList& out) {
    const tFaceSystemPtr face;
    if (face == nullptr) {
        return;
    }
    cKJAutoRefCount<cICompositionTreeNode> empty;
    CreateEmptySkeleton(empty.AsPPTypeParam());
    cKJAutoRefCount<cIResourceNode> skeleton = As<cIResourceNode>(empty.operator->());
    // Without a skeleton or a node below it there is nothing to hang the face on.
    cICompositionTreeNode* first = skeleton != nullptr ? skeleton->FirstChild() : nullptr;
    if (first == nullptr) {
        return;
    }
    // The first child is used directly if it is a shape reference node; otherwise a new one is
    // hung below it.
    cKJAutoRefCount<cIShapeRefNode> shapes = As<cIShapeRefNode>(first);
    if (shapes == nullptr) {
        shapes = Create<cIShapeRefNode>(kShapeRefNodeCLSID);
        if (shapes == nullptr) {
            return;
        }
        first->AddChild(shapes);
    }
    // Takes shapes off the front until none are left. The count must fall in step with the
    // counter, or the loop stops: if a removal fails with 2 shapes left, the counter goes to 1
    // while the node still has 2. This keeps a stubborn shape from being tried forever.
    for (uint32_t left = shapes->NumShapes(); left > 0 && shapes->NumShapes() == left; --left) {
        cKJAutoRefCount<cIShape> shape = shapes->Shapes().Current();
        shapes->RemoveShape(shape);
    }
    // All stripping happens before the first clone, because the clones would otherwise carry these
    // skins and channel outlets along.
    for (const char* name : kRemovedSkins) {
        RemoveSkinExtension(skeleton, cKJString(name));
    }
    nKJSceneGraph::RemoveExtensionsFromBranch(kChannelOutletIID, skeleton);

    cKJAutoRefCount<cIResourceNode> faceSkeleton = CloneSkeleton(skeleton);
    if (faceSkeleton == nullptr) {
        return;
    }
    // The head gets a copy of the shape, so the face system's own stays out of the skeleton.
    cKJAutoRefCount<cIShape> neutral = CloneShape(face->NeutralShape(age, gender));
    AddShapeToSkeleton(faceSkeleton, neutral);
    faceSkeleton->SetSkinType(0);

    // Pairs a region of the face with the tag of the bone that follows it. A pair without an
    // offset or a bone is skipped, and the head is still produced.
    static constexpr const char* kGrips[][2] = {{"mouth", "mouth_grip"}, {"eyes", "glasses_grip"}};
    for (const auto& grip : kGrips) {
        nVXNumerics::cVector3f offset(0.0F, 0.0F, 0.0F);
        if (!face->RegionMaskOffset(age, gender, grip[0], offset)) {
            continue;
        }
        nVXSceneGraph::cITransformNode* bone =
            nKJSceneGraph::FindBoneTagInBranch(grip[1], faceSkeleton, kSkeletonMaskBit);
        if (bone == nullptr) {
            continue;
        }
        cKJAutoRefCount<nVXSceneGraph::cIDataListExtension> adjust =
            Create<nVXSceneGraph::cIDataListExtension>(nVXSceneGraph::cDataListExtension::kCLSID);
        if (adjust == nullptr) {
            continue;
        }
        // The corrected position is stored as named values on the head skeleton; the bone itself
        // is not moved.
        adjust->SetName("bone_adjust");
        adjust->SetStringValue("bone_adjust_bone_tag", grip[1]);
        const nVXCompGeom::cOrthogonalTransform local = bone->Transform();
        nVXNumerics::cVector3f translation = local.Translation();
        nVXNumerics::cQuaternionf rotation = local.Rotation();
        // Starts from the bone's local transform, which the face system may adjust. The region
        // offset is added afterwards, so it comes on top of that adjustment.
        face->BoneAdjustment(age, gender, grip[1], translation, rotation);
        // The offset is measured in the face's space; the bone's translation is in its parent's.
        const cICompositionTreeNode* parent = bone->Parent();
        if (parent != nullptr) {
            // The parent's global rotation is undone to bring the offset into the parent's frame.
            // If the parent is turned by 90 degrees about z, an offset along x becomes one along
            // minus y. Only the rotation matters, as the offset is a direction and not a position.
            const nVXNumerics::cQuaternionf inverse = ~parent->GlobalTransform().Rotation();
            nVXNumerics::SliceQuaternionProduct(offset.Elements(), inverse);
        }
        translation += offset;
        adjust->SetVector3fValue("bone_adjust_translation", translation);
        adjust->SetQuaternionfValue("bone_adjust_rotation", rotation);
        faceSkeleton->AddExtension(adjust);
    }
    out.push_back(faceSkeleton);

    ivector<cKJAutoRefCount<cIShape>> locked;
    ivector<uint32_t> skinTypes;
    face->LockedShapes(age, gender, &locked, &skinTypes);
    for (size_t i = 0; i < locked.size(); ++i) {
        // Cloned from the stripped template and not from the face skeleton, so locked shapes carry
        // neither the neutral face nor the grip adjustments.
        cKJAutoRefCount<cIResourceNode> holder = CloneSkeleton(skeleton);
        if (holder == nullptr) {
            continue;
        }
        AddShapeToSkeleton(holder, CloneShape(locked[i]));
        // The list of types may be shorter than the list of shapes; a shape without a type gets 0.
        holder->SetSkinType(i < skinTypes.size() ? skinTypes[i] : 0);
        out.push_back(holder);
    }
}

// Saves the facial data first and then, for each age, the head skeletons and the skin entries that
// refer to them. The record is switched to each age in turn, so once its values are remembered
// every return has to go through finish.
bool cQVKivoOutfitData::SaveAllFaces(cIVXPersistDBSegment* segment, uint32_t group, bool fromFaceEntry,
                                     bool currentAgeOnly, const cQVLID* hairTone, const cQVLID* skinTone) {
    cIQVPersistSystem* persist = OutfitPersistSystem();
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    const tFaceSystemPtr face;
    if (persist == nullptr || catalog == nullptr || face == nullptr || segment == nullptr) {
        return false;
    }
    const cVXPersistResourceKey facialKey(cQVFacialData::kType, group, 1, 0);

    if (fromFaceEntry) {
        // Rebuilds the face from the worn naked face entry: old operations are cleared and the
        // record's tones set before the material's stack is laid down.
        face->RemoveAllOperations();
        face->SetSkinTone(SkinColor());
        face->SetHairTone(HairColor());
        const uint16_t naked = uint16_t(catalog->GetNakedCategory());
        if (const tResourceKeyList* faces = GetEntryList(2, naked)) {
            // Works on a copy, because the list belongs to the record and resources are loaded
            // while it is walked.
            const tResourceKeyList keys = *faces;
            for (const cVXPersistResourceKey& key : keys) {
                cKJAutoRefCount<cICompositionTreeNode> node;
                const char* material = FaceMaterialOf(persist, key, node);
                if (material == nullptr) {
                    continue;
                }
                face->SetupStackFromMaterial(material, true);
                cKJAutoRefCount<cIQVFacialData> saved;
                if (persist->GetResource(facialKey, cIQVFacialData::kIID, saved.AsPPVoidParam(), 0, nullptr) &&
                    saved != nullptr) {
                    // Facial data already saved for this group is added at full weight. It has to
                    // be read here, before its key is purged and written anew below.
                    face->AddArchetype(saved, "tempArch");
                    face->PushArchetypeOperation("tempArch", 1.0F);
                }
                // The first entry that yields a material decides the face; later ones are not
                // looked at.
                break;
            }
        }
    }

    const uint8_t rememberedAge = Age();
    const cVXPersistResourceKey rememberedSkeleton = SkeletonKey();
    const float rememberedStretch = Stretch();
    const cQVLID rememberedHair = HairColor();
    // The record and the face system leave as they came, whether the faces were saved or not.
    const auto finish = [&](bool saved) {
        SetAge(rememberedAge);
        SetStretch(rememberedStretch);
        SetSkeletonKey(rememberedSkeleton);
        SetHairColor(rememberedHair);
        // Only a complete save is flushed; after a failure the segment is left unflushed.
        if (saved) {
            segment->Flush();
        }
        if (fromFaceEntry) {
            face->RemoveArchetype("tempArch");
        }
        return saved;
    };

    persist->PurgeResource(facialKey);
    cKJAutoRefCount<cIQVFacialData> facial = Create<cIQVFacialData>(cQVFacialData::kCLSID);
    if (facial == nullptr) {
        return finish(false);
    }
    facial->SetKey(facialKey);
    // Takes the face as it stands now, before the loop below changes the tones for each age.
    face->BuildFacialData(facial);
    if (!persist->SaveResource(facial, segment)) {
        return finish(false);
    }

    size_t firstAge = FirstSavedAge(rememberedAge);
    size_t endAge = std::size(kSavedAges);
    // Narrows the range to one position. For flag 0x08 the range 4 to 6, person ages 3 and 4,
    // becomes 4 to 5, person age 3 alone.
    if (currentAgeOnly && firstAge < endAge) {
        endAge = firstAge + 1;
    }
    const uint32_t female = Gender() != 2 ? 1 : 0;
    // Runs on across the ages, so entries of a later age do not reuse the numbers of an earlier
    // one.
    uint32_t nextInstance = 1;
    for (size_t position = firstAge; position < endAge; ++position) {
        const uint32_t personAge = kSavedAges[position];
        const tPersonAge& values = kPersonAges[personAge];
        // The baby is saved only if the catalog has naked skins of part 1 for it in the
        // character's skin and hair tone; otherwise the loop moves on to the next age.
        if (personAge == 5) {
            ivector<const cIQVSkinEntry*> hair;
            catalog->QuerySkins(&hair, 0x20, Gender(), &SkinColor(), &rememberedHair, Species(), 1,
                                uint16_t(catalog->GetNakedCategory()), nullptr);
            if (hair.empty()) {
                continue;
            }
        }
        // From here the record poses as this age; the entries below read their age back from it.
        SetAge(values.ageFlag);
        SetStretch(values.stretch);
        cVXPersistResourceKey skeletonKey;
        nKJSceneGraph::CreateKeyFromName(&skeletonKey, values.skeleton, 0, nullptr);
        SetSkeletonKey(skeletonKey);

        cQVLID hair = rememberedHair;
        ivector<const cIQVHairToneEntry*> tones;
        catalog->QueryHairTones(&tones, values.ageFlag, Gender(), Species(), 0xFFFFFFFE, nullptr);
        const auto offered = [&tones](const cQVLID& id) {
            for (const cIQVHairToneEntry* tone : tones) {
                if (tone->FamilyId() == id) {
                    return true;
                }
            }
            return false;
        };
        // A requested tone counts only if this age offers it. If the tone then held is not offered
        // either, the first offered one replaces it, and with no tones on offer the character's
        // own stays. Starting from the remembered tone keeps one age's substitute from reaching
        // the next.
        if (hairTone != nullptr && offered(*hairTone)) {
            hair = *hairTone;
        }
        if (!offered(hair) && !tones.empty()) {
            hair = tones.front()->FamilyId();
        }
        const cQVLID skin = skinTone != nullptr ? *skinTone : SkinColor();

        face->SetSkinTone(skin);
        face->SetHairTone(hair);
        cIShape* shape = face->NeutralShape(personAge, female);
        if (shape == nullptr) {
            return finish(false);
        }
        // Tones, material and geometry must be settled before PrepareHeadSkeleton, which copies
        // this shape; later changes would not reach the saved head. Without a material the shape
        // keeps its present binding.
        const char* material = face->UpdateMaterial(personAge, female, false);
        if (material != nullptr) {
            shape->SetMaterialBinding(material, "face");
        }
        face->UpdateGeometry(personAge, female, true);

        tSkeletonList skeletons;
        PrepareHeadSkeleton(personAge, female, skeletons);
        std::vector<uint32_t> skinTypes;
        for (const auto& skeleton : skeletons) {
            // The type is noted before it is overwritten, as the entry made from this skeleton
            // stores it as its category. Both lists run in the same order.
            skinTypes.push_back(skeleton->SkinType());
            skeleton->SetSkinType(kFaceSkinType);
        }
        char name[16];
        std::snprintf(name, sizeof(name), "age%u", personAge);
        SaveSkeletons(skeletons, segment, name, group);

        for (size_t i = 0; i < skeletons.size(); ++i) {
            cVXPersistResourceKey entryKey(kSkinResourceType, group, nextInstance, 0);
            // Skips numbers already taken in the segment. With 1 and 2 in use, the first entry
            // gets 3 and the search for the next begins at 4.
            while (segment->TestForRecord(entryKey)) {
                entryKey.instance = ++nextInstance;
            }
            ++nextInstance;
            cKJAutoRefCount<cQVSkinEntry> entry(new cQVSkinEntry());
            entry->SetKey(entryKey);
            entry->SetFlags(1);
            entry->SetFamilyId(cQVLID::EmptyId);
            entry->SetCreator(cQVLID::EmptyId);
            entry->SetSkinTone(skin);
            entry->SetHairTone(hair);
            entry->SetAge(Age());
            entry->SetGender(Gender());
            entry->SetSpecies(Species());
            // Holds the skeleton's former skin type: 0 for the neutral face, and for a locked
            // shape the type the face system gave, cut to 16 bits.
            entry->SetCategory(uint16_t(skinTypes[i]));
            entry->SetOutfit(2);
            entry->SetResourceKey(skeletons[i]->AsISGResource()->ResourceKey());
            if (!persist->SaveResource(entry->AsIQVSkinEntryBase(), segment)) {
                return finish(false);
            }
        }
    }
    return finish(true);
}

} // namespace nQVMKRCore
