// The ten queries of the skin catalog: walks of the in-memory tables in key order.

#include "family/charcore/skins/QVSkinCatalog.h"

namespace nQVMKRCore {

namespace {

// Strict test: 0 on either side fails, since no bit can be shared. A query with age 0 or gender 0
// therefore matches no entry, where a 0 passed to OpenOverlap matches every entry.
bool Overlaps(uint32_t wanted, uint32_t held) {
    return (wanted & held) != 0;
}

// 0 on either side passes.
bool OpenOverlap(uint32_t wanted, uint32_t held) {
    // For example, wanted 6 against held 1 shares no bit and fails, wanted 6 against held 2
    // passes, and wanted 6 against held 0 passes because the entry sets no restriction.
    return wanted == 0 || held == 0 || (wanted & held) != 0;
}

// A given tone passes an entry without a tone or with the same one.
bool ToneFits(const cQVLID* wanted, const cQVLID& held) {
    // The null test comes first because `wanted` is dereferenced last. Null turns the filter off,
    // while a pointer to the empty id is still a filter: it lets through only entries whose own
    // tone is empty.
    return wanted == nullptr || held == cQVLID::EmptyId || held == *wanted;
}

// Stricter than ToneFits: an entry with an empty id gets no free pass and is dropped unless the
// wanted id is empty too.
bool SameWhenGiven(const cQVLID* wanted, const cQVLID& held) {
    return wanted == nullptr || held == *wanted;
}

// Age and gender are required matches, species an optional one: species 0 in the query or in the
// entry leaves it unrestricted.
bool PersonFits(const cIQVSkinEntryBase& entry, uint8_t age, uint8_t gender, uint8_t species) {
    return Overlaps(age, entry.Age()) && Overlaps(gender, entry.Gender()) && OpenOverlap(species, entry.Species());
}

// Only appends, so the caller must have emptied `out`. Kind is deduced from the list's element
// type, and key order comes from iterating the map. Each entry is dereferenced unchecked, so a
// table must never hold a null reference.
template <typename Kind, typename Table, typename Test>
void Walk(const Table& table, ivector<const Kind*>* out, Test&& passes) {
    for (const auto& [key, entry] : table) {
        const Kind* kind = entry;
        if (passes(*kind)) {
            out->push_back(kind);
        }
    }
}

// Const is lifted only to make the call, and the result is const again for the callers. The
// returned pointer is dereferenced unchecked, so every entry kind must supply a base.
template <typename Kind> const cIQVSkinEntryBase& BaseOf(const Kind& kind) {
    return *const_cast<Kind&>(kind).AsIQVSkinEntryBase();
}

// The face-data queries: a fresh list of the table's entries that fit the person.
template <typename Kind, typename Table>
void QueryForPerson(const Table& table, ivector<const Kind*>* out, uint8_t age, uint8_t gender, uint8_t species) {
    // The list is fresh only because each calling query clears `out` first; this walk just
    // appends.
    Walk(table, out, [&](const Kind& face) { return PersonFits(BaseOf(face), age, gender, species); });
}

// Shared by mesh and texture overlays, so it tests only what both kinds offer. Outfit is left out;
// QueryTextureOverlays adds that test itself.
template <typename Kind>
bool OverlayFits(const Kind& overlay, uint8_t age, uint8_t gender, uint8_t species, const cQVLID* skinTone,
                 const cQVLID* hairTone, const cQVLID* family, uint16_t category) {
    return PersonFits(BaseOf(overlay), age, gender, species) && ToneFits(skinTone, overlay.SkinTone()) &&
           ToneFits(hairTone, overlay.HairTone()) && SameWhenGiven(family, overlay.FamilyId()) &&
           OpenOverlap(category, overlay.Category());
}

} // namespace

void cQVSkinCatalog::QuerySkins(ivector<const cIQVSkinEntry*>* out, uint8_t age, uint8_t gender,
                                const cQVLID* skinTone, const cQVLID* hairTone, uint8_t species, uint8_t outfit,
                                uint16_t category, const cQVLID* creator) {
    // A null list returns before CheckInit, so such a call does not prepare the catalog.
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    // Tested after CheckInit, which may have just filled the table; with no skins the walk lists
    // are not asked for at all.
    if (mSkins.empty()) {
        return;
    }
    // A flat copy of the table: the same entries in the same order, without the tree walk's pointer chase.
    for (const cIQVSkinEntry* skin : SkinWalk(outfit)) {
        const cIQVSkinEntryBase& base = BaseOf(*skin);
        // Outfit is tested again although SkinWalk already chose by it, because an outfit without
        // its own table walks all skins. With outfit 3 and no such table, a skin of outfit 1
        // passes (3 & 1 = 1) and one of outfit 4 fails (3 & 4 = 0).
        if (PersonFits(base, age, gender, species) && ToneFits(skinTone, skin->SkinTone()) &&
            ToneFits(hairTone, skin->HairTone()) && OpenOverlap(outfit, skin->Outfit()) &&
            OpenOverlap(category, skin->Category()) && SameWhenGiven(creator, base.CreatorId())) {
            out->push_back(skin);
        }
    }
}

void cQVSkinCatalog::QuerySkinTones(ivector<const cIQVSkinToneEntry*>* out, uint8_t age, uint8_t gender,
                                    uint8_t species, uint32_t flags, const cQVLID* creator) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    // Flags and creator are read from the base entry; flags 0 on either side passes, but a given
    // creator must match exactly.
    Walk(mSkinTones, out, [&](const cIQVSkinToneEntry& tone) {
        const cIQVSkinEntryBase& base = BaseOf(tone);
        return PersonFits(base, age, gender, species) && OpenOverlap(flags, base.Flags()) &&
               SameWhenGiven(creator, base.CreatorId());
    });
}

void cQVSkinCatalog::QueryHairTones(ivector<const cIQVHairToneEntry*>* out, uint8_t age, uint8_t gender,
                                    uint8_t species, uint32_t flags, const cQVLID* creator) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    Walk(mHairTones, out, [&](const cIQVHairToneEntry& tone) {
        const cIQVSkinEntryBase& base = BaseOf(tone);
        return PersonFits(base, age, gender, species) && OpenOverlap(flags, base.Flags()) &&
               SameWhenGiven(creator, base.CreatorId());
    });
}

// The two kinds share one list, so its elements are base entries. Key order holds within the mesh
// part and within the texture part, not across the whole list. There is no outfit filter, so
// texture overlays of every outfit can appear.
void cQVSkinCatalog::QueryOverlays(ivector<const cIQVSkinEntryBase*>* out, uint8_t age, uint8_t gender,
                                   uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone,
                                   const cQVLID* family, uint16_t category) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    // Must precede both loops, as first use is what fills the tables.
    CheckInit();
    for (const auto& [key, overlay] : mMeshOverlays) {
        if (OverlayFits(*overlay, age, gender, species, skinTone, hairTone, family, category)) {
            // The base comes from BaseOf rather than from the overlay's own pointer, which is why
            // these loops do not go through Walk: it would append pointers of the overlay's kind.
            out->push_back(&BaseOf(*overlay));
        }
    }
    for (const auto& [key, overlay] : mTextureOverlays) {
        if (OverlayFits(*overlay, age, gender, species, skinTone, hairTone, family, category)) {
            out->push_back(&BaseOf(*overlay));
        }
    }
}

void cQVSkinCatalog::QueryMeshOverlays(ivector<const cIQVMeshOverlayEntry*>* out, uint8_t age, uint8_t gender,
                                       uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone,
                                       const cQVLID* family, uint16_t category) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    Walk(mMeshOverlays, out, [&](const cIQVMeshOverlayEntry& overlay) {
        return OverlayFits(overlay, age, gender, species, skinTone, hairTone, family, category);
    });
}

void cQVSkinCatalog::QueryTextureOverlays(ivector<const cIQVTextureOverlayEntry*>* out, uint8_t age,
                                          uint8_t gender, uint8_t species, const cQVLID* skinTone,
                                          const cQVLID* hairTone, const cQVLID* family, uint8_t outfit,
                                          uint16_t category) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    // With outfit 0 this selects the same texture overlays that QueryOverlays appends after the
    // mesh ones.
    Walk(mTextureOverlays, out, [&](const cIQVTextureOverlayEntry& overlay) {
        return OverlayFits(overlay, age, gender, species, skinTone, hairTone, family, category) &&
               OpenOverlap(outfit, overlay.Outfit());
    });
}

void cQVSkinCatalog::QueryFaceNeutralShapes(ivector<const cIQVFaceNeutralEntry*>* out, uint8_t age,
                                            uint8_t gender, uint8_t species) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    // The kind is deduced from `out` and must agree with the table's entries, so passing another
    // face table here would not compile.
    QueryForPerson(mFaceNeutrals, out, age, gender, species);
}

void cQVSkinCatalog::QueryFaceRegionMasks(ivector<const cIQVFaceRegionMaskEntry*>* out, uint8_t age,
                                          uint8_t gender, uint8_t species) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    QueryForPerson(mFaceRegionMasks, out, age, gender, species);
}

void cQVSkinCatalog::QueryFaceArchetypes(ivector<const cIQVFaceArchetypeEntry*>* out, uint8_t age,
                                         uint8_t gender, uint8_t species) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    QueryForPerson(mFaceArchetypes, out, age, gender, species);
}

void cQVSkinCatalog::QueryFaceModifiers(ivector<const cIQVFaceModifierEntry*>* out, uint8_t age,
                                        uint8_t gender, uint8_t species) {
    if (out == nullptr) {
        return;
    }
    out->clear();
    CheckInit();
    QueryForPerson(mFaceModifiers, out, age, gender, species);
}

} // namespace nQVMKRCore
