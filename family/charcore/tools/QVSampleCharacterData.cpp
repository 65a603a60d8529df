/*
 * Writes the character packages of the sample installation: the game's entries, the bins, one
 * saved character and a user's extra tone. WriteCharacterData takes the packages one after the
 * other; the Put functions turn small tables into entries and hand them to a cEntryWriter, whose
 * Finish tells whether the package was written. Records refer to each other across the tables by
 * number and id, for instance the clothing fragments and the saved outfit both name skins 16 and
 * 17, so a number changed in one table has to be followed through the others. The first failure
 * ends the work with false.
 */
#include "family/charcore/tools/QVSampleCharacterData.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/charcore/tools/QVSampleFaceShapes.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVStringSetFormat.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVSampleGame {

namespace {

using namespace nQVMKRCore;
using namespace nSampleRecords;
using Key = cVXPersistResourceKey;

cQVLID Id(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

const cQVLID kSkinTone1 = Id("00000002-0000-0000-0000-000000000000");
const cQVLID kSkinTone2 = Id("b9a94827-7544-450c-a8f4-6f643ae89a71");
// Repeated in several records that must agree: it is the family of tone 4, the proxy of tone 6,
// and the hair tone of skin 13, overlay 22 and the saved character.
const cQVLID kHairTone4 = Id("00000001-0000-0000-0000-000000000000");
const cQVLID kHairTone5 = Id("00000005-0000-0000-0000-000000000000");

constexpr uint32_t kIconType = 0x1C4A276C;
// The bins point at this key and PutBins stores the text under it, so both uses must stay the
// same.
const Key kBinStringSet(0x53545223, kBinGroup, 0x10);
// The bin named by the saved character's fragment. It is none of the three that PutBins writes,
// whose instances are 1 to 3.
const Key kSavedKivoBin(cQVBinInfo::kCLSID, 0x0FFEFEFE, 0x0FFE0001);

// Entry numbers aren't reused between the tables of the game package: tones take 1 to 6, skins
// start at 10, overlays at 20 and face data at 30.
void PutTones(cEntryWriter& writer) {
    const struct {
        uint32_t number;
        cQVLID family;
        uint32_t flags;
    } skinTones[] = {{1, kSkinTone1, 1}, {2, kSkinTone2, 1}, {3, C(3), 2}};
    for (const auto& tone : skinTones) {
        cKJAutoRefCount<cQVSkinToneEntry> entry = Make<cQVSkinToneEntry>(tone.number, 0x3F, 3, tone.flags);
        entry->SetFamilyId(tone.family);
        writer.Put(*entry);
    }
    const struct {
        uint32_t number;
        cQVLID family;
        uint8_t ages;
        uint32_t flags;
        cQVLID proxy;
    } hairTones[] = {
        {4, kHairTone4, 0x3F, 1, {}}, {5, kHairTone5, 0x10, 1, {}}, {6, C(6), 0x3F, 2, kHairTone4}};
    for (const auto& tone : hairTones) {
        cKJAutoRefCount<cQVHairToneEntry> entry =
            Make<cQVHairToneEntry>(tone.number, tone.ages, 3, tone.flags);
        entry->SetFamilyId(tone.family);
        // Empty except for tone 6, which points at the family of tone 4.
        entry->SetProxyId(tone.proxy);
        writer.Put(*entry);
    }
}

void PutSkins(cEntryWriter& writer) {
    const struct {
        uint32_t number;
        // One bit for each part, as the rows show: 1 hair, 2 face, 4 top, 8 body, 16 bottom.
        // PutSavedKivo uses the same values in its lists.
        uint8_t outfit;
        // A mask. 0x37F has the ten low bits set except 0x080, so the hair skins share 0x001 and
        // 0x020 with the clothing rows but not the 0x080 of the bare body and face.
        uint16_t category;
        uint8_t ages;
        uint32_t fitness;
        // Skins 13 and 14 have the same family and differ in hair tone: kHairTone4 for the one,
        // and C(6), the family of tone 6, for the other.
        cQVLID family;
        cQVLID hairTone;
        uint32_t flags;
        const char* name;
        const char* subset;
    } skins[] = {
        {10, 8, 0x080, 0x3F, 0, {}, {}, 0, "kvbody_naked", "body"},
        {11, 8, 0x080, 0x3F, 2, {}, {}, 0, "kvbody_fat", "body"},
        {12, 2, 0x080, 0x3F, 0, {}, {}, 0, "kvface_naked", "face"},
        {13, 1, 0x37F, 0x3E, 0, C(13), kHairTone4, 4, "kvhair_short", "hair"},
        {14, 1, 0x37F, 0x3E, 0, C(13), C(6), 0, "kvhair_short_dk", "hair"},
        {16, 4, 0x001, 0x3E, 0, {}, {}, 0, "kvtop_tee", "top"},
        {17, 16, 0x001, 0x3E, 0, {}, {}, 0, "kvbottom_jeans", "bottom"},
        {18, 8, 0x020, 0x3E, 0, {}, {}, 0, "kvbody_suit", "body"},
    };
    for (const auto& skin : skins) {
        cKJAutoRefCount<cQVSkinEntry> entry = Make<cQVSkinEntry>(skin.number, skin.ages, 3, skin.flags);
        entry->SetOutfit(skin.outfit);
        entry->SetCategory(skin.category);
        entry->SetFitnessType(skin.fitness);
        entry->SetFamilyId(skin.family);
        entry->SetHairTone(skin.hairTone);
        // Both resource names grow from the row's name: "kvtop_tee" gives "kvtop_tee_cres" here
        // and "kvtop_tee_txmt" for the override.
        entry->SetResourceKey(K(std::string(skin.name) + "_cres"));
        entry->AddOverride(Override(skin.subset, K(std::string(skin.name) + "_txmt")));
        writer.Put(*entry);
    }
}

void PutOverlays(cEntryWriter& writer) {
    const struct {
        uint32_t number;
        uint32_t subType;
        uint32_t layer;
        uint32_t bin;
        // 1 is female and 2 male, as in the neutral faces of PutFaceData, so 3 takes both.
        uint8_t genders;
        uint8_t ages;
        cQVLID hairTone;
        const char* material;
    } textures[] = {
        {20, 1, 2, 1, 1, 0x3E, {}, "kvover_blush"},
        {21, 3, 1, 2, 3, 0x3F, {}, "kvover_eyes_blue"},
        {22, 3, 1, 2, 3, 0x3F, kHairTone4, "kvover_eyes_brown"},
        {23, 0, 3, 3, 2, 0x1C, {}, "kvover_beard"},
    };
    for (const auto& overlay : textures) {
        cKJAutoRefCount<cQVTextureOverlayEntry> entry =
            Make<cQVTextureOverlayEntry>(overlay.number, overlay.ages, overlay.genders);
        entry->SetSubType(overlay.subType);
        // Each texture overlay has a family of its own, made from its number. The saved
        // character's eye colour is C(21), the family of overlay 21, so that number must not move.
        entry->SetFamilyId(C(overlay.number));
        entry->SetLayerIdx(overlay.layer);
        entry->SetBinIdx(overlay.bin);
        entry->SetHairTone(overlay.hairTone);
        entry->SetMaterial(K(std::string(overlay.material) + "_txmt"));
        writer.Put(*entry);
    }
    // The one mesh overlay. Unlike the textures it needs a second model for its mask, with a
    // resource key and a shape key for each of the two.
    cKJAutoRefCount<cQVMeshOverlayEntry> glasses = Make<cQVMeshOverlayEntry>(24);
    glasses->SetSubType(5);
    glasses->SetFamilyId(C(24));
    glasses->SetBinIdx(4);
    glasses->SetResourceKey(K("kvglasses_cres"));
    glasses->SetShapeResourceKey(K("kvglasses_shpe"));
    glasses->SetMaskResourceKey(K("kvglasses_mask_cres"));
    glasses->SetMaskShapeResourceKey(K("kvglasses_mask_shpe"));
    glasses->AddOverride(Override("glasses", K("kvglasses_txmt")));
    writer.Put(*glasses);
}

void PutFaceData(cEntryWriter& writer) {
    const struct {
        uint32_t number;
        uint8_t genders;
        const char* shape;
    } neutrals[] = {{30, 1, "kvface_neutral_f_shpe"}, {31, 2, "kvface_neutral_m_shpe"}};
    for (const auto& neutral : neutrals) {
        cKJAutoRefCount<cQVFaceNeutralEntry> entry =
            Make<cQVFaceNeutralEntry>(neutral.number, 0x3F, neutral.genders);
        entry->SetShapeResourceKey(K(neutral.shape));
        writer.Put(*entry);
    }
    const char* const regions[] = {"eyes", "mouth", "nose", "hairneck", "normals"};
    // The regions take numbers 32 to 36, so "hairneck" with i = 3 is entry 35. The bound is
    // written out and must change together with the list, and the archetypes begin at 37, right
    // after it.
    for (uint32_t i = 0; i < 5; ++i) {
        cKJAutoRefCount<cQVFaceRegionMaskEntry> entry = Make<cQVFaceRegionMaskEntry>(32 + i);
        entry->SetName(regions[i]);
        entry->SetFamilyId(C(32 + i));
        entry->SetShapeResourceKey(K(std::string("kvregion_") + regions[i] + "_shpe"));
        writer.Put(*entry);
    }
    const char* const archetypes[] = {"kvarch_round_shpe", "kvarch_long_shpe"};
    for (uint32_t i = 0; i < 2; ++i) {
        cKJAutoRefCount<cQVFaceArchetypeEntry> entry = Make<cQVFaceArchetypeEntry>(37 + i);
        entry->SetFamilyId(C(37 + i));
        entry->SetShapeResourceKey(K(archetypes[i]));
        writer.Put(*entry);
    }
    // Ages 0x1F leave out the 0x20 bit that the neutral faces' 0x3F includes.
    cKJAutoRefCount<cQVFaceModifierEntry> chin = Make<cQVFaceModifierEntry>(39, 0x1F);
    chin->SetFamilyId(C(39));
    chin->SetCompareAge(8);
    chin->SetCompareGender(1);
    chin->SetPositiveScale(0.5F);
    chin->SetNegativeScale(0.5F);
    chin->SetPositiveLimit(1.0F);
    chin->SetNegativeLimit(-1.0F);
    chin->SetShapeResourceKey(K("kvmod_chin_shpe"));
    writer.Put(*chin);
}

// The bins' string set: a 64-byte name field, then the strings in the multilingual form, in English.
std::vector<uint8_t> BinStrings() {
    std::vector<uint8_t> bytes(64, 0);
    const char name[] = "Kivo bins";
    // The size counts the closing zero, so 9 of 10 characters are copied. The other 55 bytes of
    // the field stay zero and end the name.
    std::copy(name, name + sizeof name - 1, bytes.begin());
    std::vector<uint8_t> strings;
    // The strings stand in the order of the bin numbers, because PutBins uses the numbers 1 to 3
    // as string indexes too.
    nQVStringSetFormat::EncodeMultilingual({{1, {"Game Kivos", "Clothing", "Collections"}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

void PutBins(cEntryWriter& writer) {
    const struct {
        uint32_t number;
        uint32_t binType;
        // Sorting by this index gives another order than the numbers do: clothing has 1, the game
        // bin 2 and collections 3.
        uint32_t sortIndex;
    } bins[] = {{1, kBITypeGameKivo, 2}, {2, kBITypeClothing, 1}, {3, kBITypeCollection, 3}};
    for (const auto& made : bins) {
        cKJAutoRefCount<cQVBinInfo> bin(new cQVBinInfo());
        bin->SetKey(Key(cQVBinInfo::kCLSID, kBinGroup, made.number));
        bin->SetBinType(made.binType);
        bin->SetSortIndex(made.sortIndex);
        bin->SetStringIndex(uint16_t(made.number));
        bin->SetIconKey(Key(kIconType, kBinGroup, 0x100 + made.number));
        bin->SetStringSetKey(kBinStringSet);
        writer.Put(*bin);
    }
    writer.PutBytes(kBinStringSet, BinStrings());
    const struct {
        uint32_t number;
        uint32_t skin;
        uint32_t sortIndex;
    } fragments[] = {{1, 16, 0x80000000}, {2, 17, 1}};
    for (const auto& made : fragments) {
        cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
        fragment->SetKey(Key(cQVKivoFragment::kCLSID, kBinGroup, made.number));
        // Both fragments go into bin 2, the clothing bin, and their objects are the top and the
        // bottom from PutSkins.
        fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kBinGroup, 2));
        fragment->SetObjectKey(Key(kSkinResourceType, kCharacterGroup, made.skin));
        fragment->SetSortIndex(made.sortIndex);
        writer.Put(*fragment);
    }
}

// The female neutral face of LOD 0 as its mesh lists it: a 5 × 5 grid, a corner per triangle corner.
class cNeutralFaceMeshes : public cQVFaceMeshSource {
public:
    // Gives an empty list for anything but gender 1, LOD 0 and ages up to 5. Otherwise 4 × 4 cells
    // of two triangles make 96 corners, a grid point being repeated for each triangle that touches
    // it.
    std::vector<cFaceMeshVertex> MeshVertices(uint32_t age, uint32_t gender, uint32_t lod) override {
        std::vector<cFaceMeshVertex> corners;
        if (gender != 1 || lod != 0 || age > 5) {
            return corners;
        }
        // For i and j from 0 to 4, x runs from -0.1 to 0.1, y does the same around kFaceHeight,
        // and u and v run from 0 to 1. Point (3, 1) lies at x = 0.05 and y = kFaceHeight - 0.05,
        // with u = 0.75 and v = 0.25.
        const auto vertex = [](int i, int j) {
            cFaceMeshVertex made;
            made.basePosition =
                nVXNumerics::cVector3f(0.05F * float(i) - 0.1F, 0.05F * float(j) - 0.1F + kFaceHeight, 0.0F);
            made.u = float(i) / 4.0F;
            made.v = float(j) / 4.0F;
            return made;
        };
        for (int j = 0; j < 4; ++j) {
            for (int i = 0; i < 4; ++i) {
                // Both triangles of a cell run counterclockwise seen from positive z, which agrees
                // with the normal (0, 0, 1) that PutSavedKivoFace stores.
                for (const auto& [ci, cj] :
                     {std::pair{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                    corners.push_back(vertex(ci, cj));
                }
            }
        }
        return corners;
    }
};

// The saved character's face: facial data (0xCCCEF852, group, 1, 0) of version 5, the female adult
// neutral face with "round" (the grid at z = 0.01) blended at 0.5 outside "hairneck" (row j = 4).
void PutSavedKivoFace(cEntryWriter& writer, uint32_t group) {
    // Declared before the factory, whose callback captures it by reference, so that it is
    // destroyed after the factory.
    cNeutralFaceMeshes meshes;
    cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory([&meshes] { return &meshes; }));
    cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
    const Key key(cQVFacialData::kType, group, 1);
    face->SetKey(key);
    tFacialVector positions;
    // Age and gender must be a pair that MeshVertices accepts, or the face gets no positions.
    // Corners stay in mesh order and repeated points aren't merged.
    for (const cFaceMeshVertex& corner : meshes.MeshVertices(kSampleFaceAge, kSampleFaceGender, 0)) {
        nVXNumerics::cVector3f position = corner.basePosition;
        // v is j / 4, so this parts row 3 at 0.75 from row 4 at 1. Half of 0.01 gives the 0.005
        // set on 84 of the 96 corners; the 12 corners in the last row keep z = 0.
        if (corner.v < 0.99F) {
            position[2] = 0.005F;
        }
        positions.push_back(position);
        // Position and normal alternate, so 96 corners become 192 vectors.
        positions.emplace_back(0.0F, 0.0F, 1.0F);
    }
    face->SetFacialData(face->BuildDataKey(kSampleFaceAge, kSampleFaceGender, 0), &positions);
    writer.PutRecord(key, [&](cIVXPersistDBRecord* record) { return factory->Write(face, record); });
}

// Outfit, fragment and face are all instance 1 of the given group and differ by type, so two saved
// characters need different groups to have different keys.
void PutSavedKivo(cEntryWriter& writer, uint32_t group, const cQVLID& skinTone) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    const Key outfitKey(cQVKivoOutfitData::kCLSID, group, 1);
    outfit->SetKey(outfitKey);
    outfit->SetAge(kSEAgeAdult);
    outfit->SetGender(kSEGenderFirst);
    outfit->SetSpecies(1);
    outfit->SetStretch(1.0F);
    outfit->SetSkinColor(skinTone);
    outfit->SetHairColor(kHairTone4);
    outfit->SetEyeColor(C(21));
    outfit->SetSkeletonKey(K("auskel_cres"));
    outfit->SetFitnessLevel(0);
    outfit->SetValidParts(0xFFFF);
    outfit->SetActiveCategory(1);
    const struct {
        uint16_t part;
        uint16_t category;
        uint32_t skin;
    } lists[] = {{8, 0x080, 10}, {2, 0x080, 12}, {1, 0x001, 13}, {4, 0x001, 16}, {16, 0x001, 17}};
    // Each row becomes a list of one skin under a key of part and category. The hair may stand
    // under 0x001 because the 0x37F of skin 13 includes that bit.
    for (const auto& list : lists) {
        outfit->SetEntryList(cQVKivoOutfitData::EntryKey(list.part, list.category),
                             {Key(kSkinResourceType, kCharacterGroup, list.skin)});
    }
    writer.Put(*outfit);
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, group, 1));
    fragment->SetBinKey(kSavedKivoBin);
    fragment->SetObjectKey(outfitKey);
    writer.Put(*fragment);
    PutSavedKivoFace(writer, group);
}

bool MakeFolderOf(const std::string& path) {
    std::error_code error;
    // The return value is also false when the folder already exists, so success is read from the
    // error code instead.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    return !error;
}

} // namespace

// Path and group come from the caller, so this can write saved characters besides the one
// WriteCharacterData makes, which gets kSkinTone1.
bool nSampleRecords::WriteSavedKivo(const std::string& path, uint32_t group, bool otherSkinTone) {
    if (!MakeFolderOf(path)) {
        return false;
    }
    cEntryWriter writer(path);
    PutSavedKivo(writer, group, otherSkinTone ? kSkinTone2 : kSkinTone1);
    return writer.Finish();
}

bool WriteCharacterData(const tLayout& layout) {
    const std::string game = layout.resDir + kCharacterPackage;
    const std::string extras = layout.userDataDir + kCharacterExtrasPackage;
    // The extras folder is made here although its package is written last, so that a failure on
    // either folder ends the work before a package is begun.
    if (!MakeFolderOf(game) || !MakeFolderOf(extras)) {
        return false;
    }
    cEntryWriter gameWriter(game);
    PutTones(gameWriter);
    PutSkins(gameWriter);
    PutOverlays(gameWriter);
    PutFaceData(gameWriter);
    // A false return leaves the packages finished earlier in place; nothing here removes them.
    if (!gameWriter.Finish()) {
        return false;
    }
    const std::string bins = layout.resDir + kBinsPackage;
    const std::string savedKivo = layout.userDataDir + kSavedKivoPackage;
    if (!MakeFolderOf(bins) || !MakeFolderOf(savedKivo)) {
        return false;
    }
    cEntryWriter binWriter(bins);
    PutBins(binWriter);
    if (!binWriter.Finish()) {
        return false;
    }
    if (!nSampleRecords::WriteSavedKivo(savedKivo, kSavedKivoGroup, false)) {
        return false;
    }
    cEntryWriter extrasWriter(extras);
    // Number 40 lies past the game package's last entry, 39, so the two packages share no entry
    // number. This is the only entry here that is given a creator.
    cKJAutoRefCount<cQVSkinToneEntry> tone = Make<cQVSkinToneEntry>(40, 0x3F, 3, 2);
    tone->SetFamilyId(C(40));
    tone->SetCreator(C(0xAA));
    extrasWriter.Put(*tone);
    // Evaluated left to right up to the first false, so the textures and face shapes are written
    // only once the extras package is finished.
    return extrasWriter.Finish() && WriteSkinTextures(layout) && WriteFaceShapes(layout);
}

} // namespace nQVSampleGame
