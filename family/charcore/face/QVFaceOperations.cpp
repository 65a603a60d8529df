// The face operation stack: pushes (with the merging of repeated archetypes and modifiers), overlays,
// undo and redo, saved sets and the amount queries.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/face/internal/QVFaceCatalogAccess.h"

namespace nQVMKRCore {

namespace {

// Modifier and overlay operations keep their family id as text in the name, so catalog lookups by
// operation name convert it here first.
cQVLID ParseFamily(const std::string& text) {
    cQVLID id;
    id.FromString(text.c_str());
    return id;
}

// The first overlay entry the query answers, read through the kind interface of its entry type.
struct cOverlayFound {
    // While this is false the other fields hold just their defaults, so callers test it before
    // comparing bin, subtype or family.
    bool found = false;
    uint32_t bin = 0;
    eSEOverlaySubTypeFlags subType = 0;
    cQVLID family;
};

// Takes the first entry of the query and ignores the rest. An empty result, an entry of some other
// type, or a failed interface query gives back a result with found still false. Null tones are
// passed on as they are, which is how PushOverlayOperation asks without regard to the current skin
// and hair.
cOverlayFound LookUpOverlay(cIQVSkinCatalog& catalog, uint8_t age, uint8_t gender, const cQVLID* skinTone,
                            const cQVLID* hairTone, const cQVLID& family) {
    cOverlayFound result;
    ivector<const cIQVSkinEntryBase*> entries;
    catalog.QueryOverlays(&entries, age, gender, 1, skinTone, hairTone, &family, 0xFFFF);
    if (entries.empty()) {
        return result;
    }
    auto* entry = const_cast<cIQVSkinEntryBase*>(entries.front());
    if (entry->EntryType() == kSEEntryTextureOverlay) {
        cKJAutoRefCount<cIQVTextureOverlayEntry> texture;
        if (entry->QueryInterface(cIQVTextureOverlayEntry::kIID, texture.AsPPVoidParam()) && texture != nullptr) {
            result = {true, texture->BinIndex(), texture->SubType(), texture->FamilyId()};
        }
    } else if (entry->EntryType() == kSEEntryMeshOverlay) {
        cKJAutoRefCount<cIQVMeshOverlayEntry> mesh;
        if (entry->QueryInterface(cIQVMeshOverlayEntry::kIID, mesh.AsPPVoidParam()) && mesh != nullptr) {
            result = {true, mesh->BinIndex(), mesh->SubType(), mesh->FamilyId()};
        }
    }
    return result;
}

// Leaves ageAmounts as constructed; PushModifierOperation is the one that fills it in afterwards.
cMeshOp MakeOp(const std::string& name, int32_t kind, float amount) {
    cMeshOp op;
    op.name = name;
    op.kind = kind;
    op.amount = amount;
    return op;
}

} // namespace

// Merging looks at the top of the stack alone, so a null operation on top makes the next archetype
// or modifier push start a new operation, even under the same name.
void cQVMKRFaceSystem::PushNullOperation() {
    mOperations->push_back(MakeOp("", kMeshOpNull, 0.0F));
}

void cQVMKRFaceSystem::PushRegionMaskOperation(const char* names) {
    mOperations->push_back(MakeOp(names != nullptr ? names : "", kMeshOpRegionMask, 0.0F));
}

// A push that repeats the name on top, ignoring case, adds to that operation instead of growing
// the stack. One undo therefore takes back the whole run: 0.2 followed by 0.3 is undone as a
// single 0.5.
void cQVMKRFaceSystem::PushArchetypeOperation(const char* name, float amount) {
    const std::string text = name != nullptr ? name : "";
    if (mOperations->empty() || mOperations->back().kind != kMeshOpArchetype ||
        !SameTextNoCase(mOperations->back().name, text)) {
        mOperations->push_back(MakeOp(text, kMeshOpArchetype, amount));
        return;
    }
    cMeshOp& top = mOperations->back();
    // Bounds the merged total to 0 to 1: 0.7 plus a push of 0.5 stays at 1.0, and a negative push
    // can't take it under 0.
    top.amount = std::max(0.0F, std::min(1.0F, top.amount + amount));
    // The up-to-date blended meshes: the current one is blended again in place, the others rebuild.
    const int32_t size = int32_t(mOperations->size());
    tFVector<cMeshEntry*> meshes;
    GetMeshes(meshes);
    for (cMeshEntry* mesh : meshes) {
        // Merging leaves the stack size as it was, so a mesh whose count equals the size has
        // already taken in the top operation at its old amount. Those are the meshes that need
        // correcting; the ones behind have yet to apply it.
        if (mesh->appliedOperations != size || mesh->blended == 0) {
            continue;
        }
        if (mesh->age == mCurrentAge && mesh->gender == mCurrentGender && mesh->lod == mCurrentLOD) {
            // Set back to the pre-archetype positions and blended again (in one pass).
            BlendArchetypeFrom(top, *mesh, true);
        } else {
            // No stack size equals -1, so the mesh no longer counts as up to date although the
            // number of operations hasn't changed.
            mesh->appliedOperations = -1;
        }
    }
}

// Turns one slider amount into six per-age amounts, using the scales and limits the catalog holds
// for this family. A new operation stores the scaled values; a repeat of the top one converts each
// stored value back to a slider position, adds the push and scales again, because the two
// directions can have different scales.
void cQVMKRFaceSystem::PushModifierOperation(const char* name, float amount) {
    const std::string text = name != nullptr ? name : "";
    // Per age: scales and limits of the positive (0) and negative (1) directions.
    float scale[6][2];
    float limit[6][2];
    for (int k = 0; k < 6; ++k) {
        // These defaults hold for ages no catalog entry covers: scale 1 for the first five and 0
        // for the sixth, whose amount thus always comes out as zero.
        scale[k][0] = scale[k][1] = k < 5 ? 1.0F : 0.0F;
        limit[k][0] = 1.0F;
        limit[k][1] = -1.0F;
    }
    const cQVLID family = ParseFamily(text);
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        ivector<const cIQVFaceModifierEntry*> entries;
        catalog.QueryFaceModifiers(&entries, 255, 255, 1);
        uint32_t set = 0;
        for (const cIQVFaceModifierEntry* entry : entries) {
            // All five age bits are filled in, so further entries aren't read. Until then a later
            // entry of the family overwrites the values of an age that was already set.
            if (set == 0x1F) {
                break;
            }
            if (!(entry->FamilyId() == family)) {
                continue;
            }
            const uint8_t ages = const_cast<cIQVFaceModifierEntry*>(entry)->AsIQVSkinEntryBase()->Age();
            for (int k = 0; k < 5; ++k) {
                // One entry can serve several ages, as its age value is a set of bits, with bit k
                // standing for index k.
                if ((ages & (1u << k)) == 0) {
                    continue;
                }
                scale[k][0] = entry->PositiveScale();
                scale[k][1] = entry->NegativeScale();
                limit[k][0] = entry->PositiveLimit();
                limit[k][1] = entry->NegativeLimit();
                set |= 1u << k;
            }
        }
    });

    if (mOperations->empty() || mOperations->back().kind != kMeshOpModifier ||
        !SameTextNoCase(mOperations->back().name, text)) {
        cMeshOp op = MakeOp(text, kMeshOpModifier, amount);
        // The sign of the push picks the column, 0 for positive and 1 for negative, for both scale
        // and limit.
        const int d = amount < 0.0F ? 1 : 0;
        for (int k = 0; k < 6; ++k) {
            float value = amount * scale[k][d];
            // Compares magnitudes so that one test serves both directions. With scale 0.5 and
            // limit 0.15, a push of 0.4 gives 0.2 and is stored as 0.15.
            if (std::fabs(value) > std::fabs(limit[k][d])) {
                value = limit[k][d];
            }
            op.ageAmounts.push_back(value);
        }
        mOperations->push_back(std::move(op));
        return;
    }

    cMeshOp& top = mOperations->back();
    // The loop below indexes six ages, so a shorter list is padded with zeros first.
    top.ageAmounts.resize(6, 0.0F);
    float values[6];
    for (int k = 0; k < 6; ++k) {
        const float o = top.ageAmounts[size_t(k)];
        const float p = scale[k][0];
        const float q = scale[k][1];
        float u = 0.0F;
        if (o < 0.0F) {
            // Divides the stored amount by its direction's scale to get the slider position back.
            // A scale near zero would blow up the division, so the position is then taken as 0.
            u = std::fabs(q) > 0.0001F ? o / q : 0.0F;
            u = std::max(u, -999.0F);
        } else {
            u = std::fabs(p) > 0.0001F ? o / p : 0.0F;
            u = std::min(u, 999.0F);
        }
        const float s = u + amount;
        float v = 0.0F;
        // At a position of about zero the old value doesn't tell a direction, so the sign of the
        // push chooses the scale.
        const bool fresh = u >= 0.0F && std::fabs(u) < 0.0001F;
        if (u < 0.0F) {
            // The scale follows the sign of the new position, so a push may cross zero. With
            // scales 0.5 and 0.25, a stored 0.2 is position 0.4; pushing -0.6 gives -0.2, and the
            // new amount is -0.05.
            v = s <= 0.0F ? std::max(q * s, -999.0F) : std::min(p * s, 999.0F);
        } else if (fresh) {
            v = amount < 0.0F ? amount * q : amount * p;
        } else {
            v = s >= 0.0F ? std::min(p * s, 999.0F) : std::max(q * s, -999.0F);
        }
        values[k] = v;
        // Holds the change for the moment, not the total: in the example above, -0.05 minus 0.2 is
        // -0.25. The totals wait in values until the current mesh has been moved.
        top.ageAmounts[size_t(k)] = fresh ? v : v - o;
    }
    // The up-to-date meshes: the current one moves by the differences, the others rebuild.
    const int32_t size = int32_t(mOperations->size());
    tFVector<cMeshEntry*> meshes;
    GetMeshes(meshes);
    for (cMeshEntry* mesh : meshes) {
        if (mesh->appliedOperations != size) {
            continue;
        }
        if (mesh->age == mCurrentAge && mesh->gender == mCurrentGender && mesh->lod == mCurrentLOD) {
            ApplyModifier(top, *mesh);
        } else {
            mesh->appliedOperations = -1;
        }
    }
    // Must come after the mesh loop. Putting the totals back earlier would move the current mesh
    // by the full amount again on top of what it already has.
    for (int k = 0; k < 6; ++k) {
        top.ageAmounts[size_t(k)] = values[k];
    }
    // The plain sum of the pushed amounts, before scales and limits. ModifierAmount reports it,
    // and RedoOperation pushes it again, which works out the per-age amounts anew.
    top.amount += amount;
}

// Keeps one operation per overlay bin where it can: a push whose bin is already taken rewrites
// that operation in place, name and state, and the stack keeps its size and order. On an empty
// stack there is nothing to compare with, so no lookup is made; otherwise a name the catalog
// doesn't find is dropped.
void cQVMKRFaceSystem::PushOverlayOperation(const char* name, bool on) {
    const std::string text = name != nullptr ? name : "";
    const float amount = on ? 1.0F : 0.0F;
    if (mOperations->empty()) {
        mOperations->push_back(MakeOp(text, kMeshOpOverlay, amount));
        return;
    }
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        const cOverlayFound pushed = LookUpOverlay(catalog, 255, 255, nullptr, nullptr, ParseFamily(text));
        if (!pushed.found) {
            return;
        }
        for (cMeshOp& op : *mOperations) {
            if (op.kind != kMeshOpOverlay) {
                continue;
            }
            const cOverlayFound other = LookUpOverlay(catalog, 255, 255, nullptr, nullptr, ParseFamily(op.name));
            if (other.found && other.bin == pushed.bin) {
                op.name = text;
                op.amount = amount;
                // Leaves the lambda, which skips the push_back below.
                return;
            }
        }
        mOperations->push_back(MakeOp(text, kMeshOpOverlay, amount));
    });
}

// Gives null when no entry has the current hair tone's family, so callers must check.
cIQVHairToneEntry* cQVMKRFaceSystem::GetHairToneEntry() {
    cIQVHairToneEntry* found = nullptr;
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        ivector<const cIQVHairToneEntry*> entries;
        catalog.QueryHairTones(&entries, 255, 255, 1, 0xFFFFFFFF, nullptr);
        for (const cIQVHairToneEntry* entry : entries) {
            if (entry->FamilyId() == mHairTone) {
                found = const_cast<cIQVHairToneEntry*>(entry);
                return;
            }
        }
    });
    return found;
}

// Answers whether the named overlay is on for this age and gender with the current tones. The
// wanted overlay and the ones on the stack go through the same lookup, so both resolve to a bin
// under the same conditions.
bool cQVMKRFaceSystem::OverlayOperation(uint32_t age, uint32_t gender, const char* name) {
    const cQVLID family = ParseFamily(name != nullptr ? name : "");
    cQVLID fallbackHair = mHairTone;
    if (cIQVHairToneEntry* entry = GetHairToneEntry()) {
        // Second choice for lookups that find nothing under the hair tone itself. Without an entry
        // it stays equal to mHairTone, and the second query is skipped.
        fallbackHair = entry->ProxyId();
    }
    bool answer = false;
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        const uint8_t ageFlag = FaceAgeFlag(age);
        const uint8_t genderFlag = FaceGenderFlag(gender);
        const auto lookUp = [&](const cQVLID& id) {
            cOverlayFound found = LookUpOverlay(catalog, ageFlag, genderFlag, &mSkinTone, &mHairTone, id);
            if (!found.found && !(fallbackHair == mHairTone)) {
                found = LookUpOverlay(catalog, ageFlag, genderFlag, &mSkinTone, &fallbackHair, id);
            }
            return found;
        };
        const cOverlayFound wanted = lookUp(family);
        if (!wanted.found) {
            return;
        }
        for (size_t i = 0; i < mOperations->size(); ++i) {
            const cMeshOp& op = (*mOperations)[i];
            if (op.kind != kMeshOpOverlay) {
                continue;
            }
            // On when the last overlay operation of its name is.
            float last = op.amount;
            for (size_t j = i + 1; j < mOperations->size(); ++j) {
                const cMeshOp& later = (*mOperations)[j];
                if (later.kind == kMeshOpOverlay && SameTextNoCase(later.name, op.name)) {
                    last = later.amount;
                }
            }
            // Overlay amounts are 1 for on and 0 for off, so the midpoint separates them.
            if (last <= 0.5F) {
                continue;
            }
            const cOverlayFound found = lookUp(ParseFamily(op.name));
            if (found.found && found.family == family && found.bin == wanted.bin) {
                answer = true;
                return;
            }
        }
    });
    return answer;
}

// Switches matching overlays off instead of erasing them, so the stack keeps its length and order
// and OverlayOperation reads them as off. A bin of -1 matches every bin; the subtype must be equal
// as a whole, not just share a flag.
void cQVMKRFaceSystem::RemoveOverlayOperations(eSEOverlaySubTypeFlags subType, int32_t bin) {
    WithSkinCatalog([&](cIQVSkinCatalog& catalog) {
        for (size_t i = mOperations->size(); i-- > 0;) {
            cMeshOp& op = (*mOperations)[i];
            if (op.kind != kMeshOpOverlay) {
                continue;
            }
            const cOverlayFound found =
                LookUpOverlay(catalog, 255, 255, &mSkinTone, &mHairTone, ParseFamily(op.name));
            if (found.found && (bin == -1 || uint32_t(bin) == found.bin) && found.subType == subType) {
                op.amount = 0.0F;
            }
        }
    });
}

void cQVMKRFaceSystem::UndoOperation(bool keepForRedo) {
    if (mOperations->empty()) {
        return;
    }
    if (keepForRedo) {
        mRedo->push_back(mOperations->back());
    }
    mOperations->pop_back();
    ClearCurrentMasking();
    // Needed because an undo followed by a new push brings the stack back to its former size, and
    // a mesh's count alone wouldn't show that the operations differ.
    FlushAllMeshes();
}

void cQVMKRFaceSystem::RedoOperation() {
    if (mRedo->empty()) {
        return;
    }
    // Copied before the pop, which destroys the element. The copy then goes through the normal
    // push functions, so merging and catalog lookups apply to a redo as well.
    const cMeshOp op = mRedo->back();
    mRedo->pop_back();
    switch (op.kind) {
    case kMeshOpRegionMask:
        PushRegionMaskOperation(op.name.c_str());
        break;
    case kMeshOpArchetype:
        PushArchetypeOperation(op.name.c_str(), op.amount);
        break;
    case kMeshOpModifier:
        PushModifierOperation(op.name.c_str(), op.amount);
        break;
    case kMeshOpOverlay:
        PushOverlayOperation(op.name.c_str(), op.amount > 0.5F);
        break;
    case kMeshOpNull:
        PushNullOperation();
        break;
    default:
        break; // kind 4 and unknown kinds are dropped
    }
}

// Saving to a slot in use replaces its set. The redo list isn't part of what is saved.
void cQVMKRFaceSystem::SaveOperations(int32_t slot) {
    (*mSavedOperations)[slot] = *mOperations;
}

void cQVMKRFaceSystem::RestoreOperations(int32_t slot) {
    const auto found = mSavedOperations->find(slot);
    // An unknown slot leaves the current operations and meshes as they are.
    if (found == mSavedOperations->end()) {
        return;
    }
    *mOperations = found->second;
    ClearCurrentMasking();
    FlushAllMeshes();
}

void cQVMKRFaceSystem::RemoveAllOperations() {
    // Clearing the redo list too means the removed operations can't be brought back by
    // RedoOperation; the saved sets stay.
    mRedo->clear();
    mOperations->clear();
    ClearCurrentMasking();
    FlushAllMeshes();
}

// Reads the top operation alone, the same one a repeated push would merge into, so an archetype
// further down reports 0.
float cQVMKRFaceSystem::ArchetypeAmount(const char* name) {
    if (mOperations->empty() || mOperations->back().kind != kMeshOpArchetype ||
        !SameTextNoCase(mOperations->back().name, name != nullptr ? name : "")) {
        return 0.0F;
    }
    return mOperations->back().amount;
}

// Adds up separate operations of the same name, such as those split by a null operation. With a
// region mask at the bottom, then 0.3, a null and 0.2 of one modifier, the answer is 0.5.
float cQVMKRFaceSystem::ModifierAmount(const char* name) {
    const std::string text = name != nullptr ? name : "";
    float sum = 0.0F;
    // From the top down to the second operation from the bottom, up to the first archetype.
    for (size_t i = mOperations->size(); i-- > 1;) {
        const cMeshOp& op = (*mOperations)[i];
        if (op.kind == kMeshOpArchetype) {
            break;
        }
        if (op.kind == kMeshOpModifier && SameTextNoCase(op.name, text)) {
            sum += op.amount;
        }
    }
    return sum;
}

} // namespace nQVMKRCore
