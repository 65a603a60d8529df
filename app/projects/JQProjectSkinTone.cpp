// The skin-tone project: its record, the export map of the template tone's naked skins and their export.

#include "app/projects/JQProjectSkinTone.h"

#include <string>

#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQToneProjectSteps.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "text/VXAny.h"

namespace nPendra {

using nQVMKRCore::cIQVSkinEntry;
using nQVMKRCore::cIQVSkinToneEntry;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

// Stores and reloads the skin-tone project's settings, finds the naked skins that belong to the
// template tone and writes their textures out as image files. Export is called repeatedly: the
// first call has BuildExportMap select the skins and turns their material textures into a list of
// items, and later calls each write one image, from the end of the list to its front.
// mExportCounter carries the job between calls, with -1 meaning that none is running. The template
// must be set before the first call.
constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr const char* kTemplatePrefix = "template";
constexpr const char* kSwatchPrefix = "swatch";
constexpr const char* kKeyFitness = "fitness";
constexpr const char* kKeyTemplateAge = "templateage";
constexpr const char* kKeyTemplateGender = "templategender";
constexpr uint8_t kSpecies = 1;
// The three orders span 3 × 6 × 2 = 36 combinations. They fix only the sequence of the passes, as
// the resulting map is sorted by resource key.
constexpr uint32_t kAgeOrder[] = {0x20, 0x01, 0x02, 0x04, 0x08, 0x10};
constexpr uint32_t kGenderOrder[] = {0x01, 0x02};
constexpr int32_t kFitnessOrder[] = {0, 1, 2};

// On false `value` is left untouched, so callers must test the result before using it.
bool ReadUint32(cIVXPropertySetString& set, const char* key, uint32_t& value) {
    AnyUint32 holder;
    if (!set.Value(ibasic_string<char>(key), &holder)) {
        return false;
    }
    value = holder.Get();
    return true;
}

cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> SkinCatalog() {
    cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr || !framework->GetSystemService(nQVMKRCore::cQVSkinCatalog::kServiceID,
                                                             nQVMKRCore::cIQVSkinCatalog::kIID,
                                                             catalog.AsPPVoidParam())) {
        return cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog>();
    }
    return catalog;
}

} // namespace

// The outfit bits are tested in a fixed order: hair (0x01) wins over face (0x02), and everything
// else counts as body. Only body names carry the fitness, so outfit 0x08 with fitness 2 ends in
// "bodysoft"; an unlisted fitness adds nothing after "body".
cKJString SkinDescriptor(const cIQVSkinEntry* skin) {
    if (skin == nullptr) {
        return cKJString("");
    }
    std::string text = nToneSteps::DescriptorAgeGender(skin);
    const uint32_t outfit = skin->Outfit();
    if ((outfit & 0x01) != 0) {
        text += "hair";
    } else if ((outfit & 0x02) != 0) {
        text += "face";
    } else {
        text += "body";
        switch (static_cast<int32_t>(skin->FitnessType())) {
        case 0:
            text += "normal";
            break;
        case 2:
            text += "soft";
            break;
        case 1:
            text += "cut";
            break;
        default:
            break;
        }
    }
    return cKJString(text.c_str());
}

const cIQVSkinEntry* FindSkinByOutfit(const ivector<const cIQVSkinEntry*>& skins, int32_t fitness,
                                      uint32_t outfit) {
    for (const cIQVSkinEntry* skin : skins) {
        // Every requested bit must be present: for 0x0C a skin with 0x1C matches and one with 0x04
        // does not. A request of 0 matches on fitness alone, and one with bits above the low 8
        // matches nothing.
        if (skin != nullptr && (skin->Outfit() & 0xFF & outfit) == outfit &&
            static_cast<int32_t>(skin->FitnessType()) == fitness) {
            return skin;
        }
    }
    return nullptr;
}

cJQProjectSkinTone::cJQProjectSkinTone() {
    SetProjectType(kProjectType);
}

// Spells out the reverse of the declaration order, which the compiler would follow by itself, so
// the release order does not depend on how the fields are arranged. The destructor also has to
// stand where cJQPackageWriter is a complete type, since the header only declares it.
cJQProjectSkinTone::~cJQProjectSkinTone() {
    mPackageWriter.reset();
    mSegment = nullptr;
    mStoredImages.clear();
    mNewTone = nullptr;
    mClonedMaterials.clear();
    mCreatedEntries.clear();
    mTemplate = nullptr;
    mTextureNames.clear();
    mExportMap.clear();
    mItems.clear();
}

bool cJQProjectSkinTone::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectSkinTone::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectSkinTone*>(this);
        // The pointer handed out carries its own reference, which the receiver must release.
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

// Forwards to the base so that both interfaces of the object share one count.
uint32_t cJQProjectSkinTone::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectSkinTone::Release() {
    return cJQProject::Release();
}

void cJQProjectSkinTone::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    // Without a template no template key is written, whereas the swatch key below is written even
    // when it is all zeros.
    if (mTemplate != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplate->AsIQVSkinEntryBase()->GetKey(), kTemplatePrefix, set);
    }
    set.SetValue(ibasic_string<char>(kKeyFitness), AnyUint32(mFitness));
    set.SetValue(ibasic_string<char>(kKeyTemplateAge), AnyUint32(mTemplateAge));
    set.SetValue(ibasic_string<char>(kKeyTemplateGender), AnyUint32(mTemplateGender));
    SetPersistenceKeyInPropertySet(mSwatchKey, kSwatchPrefix, set);
}

void cJQProjectSkinTone::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    // Shared by the three reads below; a key missing from the set leaves its field as it was.
    uint32_t value = 0;
    if (ReadUint32(set, kKeyFitness, value)) {
        SetFitness(value);
    }
    if (ReadUint32(set, kKeyTemplateAge, value)) {
        SetTemplateAge(value);
    }
    if (ReadUint32(set, kKeyTemplateGender, value)) {
        SetTemplateGender(value);
    }
    cVXPersistResourceKey key;
    ReadPersistenceKeyFromPropertySet(key, kTemplatePrefix, set);
    // An instance of 0 means that no template was stored, and the present one stays. With a stored
    // key the template is always replaced: if there is no persistence system the tone is null, and
    // SetTemplate then clears the template.
    if (key.instance != 0) {
        cKJAutoRefCount<cIQVSkinToneEntry> tone;
        if (cIQVPersistSystem* persist = QV::PersistSystem()) {
            persist->GetResource(key, cIQVSkinToneEntry::kIID, tone.AsPPVoidParam(), 0, nullptr);
        }
        SetTemplate(tone);
    }
    cVXPersistResourceKey swatch;
    ReadPersistenceKeyFromPropertySet(swatch, kSwatchPrefix, set);
    SetSwatchKey(swatch);
}

void cJQProjectSkinTone::SetTemplate(const cIQVSkinToneEntry* tone) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplate = nSupport::ManagersEntry(tone);
}

// Shares the clothing project's formula, so both report alike: 3 of 4 items remaining gives 25.
int32_t cJQProjectSkinTone::Progress(int32_t remaining, int32_t count) {
    return cJQProjectSkin::Progress(remaining, count);
}

bool cJQProjectSkinTone::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

// Fills mExportMap with up to three skins (hair, face, body) for each combination of fitness, age
// and gender. The old map is cleared first, so without a catalog or template it ends up empty.
void cJQProjectSkinTone::BuildExportMap() {
    mExportMap.clear();
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    if (catalog == nullptr || mTemplate == nullptr) {
        return;
    }
    const cQVLID family = mTemplate->FamilyId();
    const uint16_t naked = static_cast<uint16_t>(catalog->GetNakedCategory());
    // The catalog's query for one age and gender gives, in key order, the skins of the query for all ages and
    // genders whose flags overlap that age and gender, and the fitness takes no part in it: one query, and the
    // 36 selections made from it, give what 36 queries give.
    ivector<const cIQVSkinEntry*> found;
    // 0x3F is the six flags of kAgeOrder together and 0x03 both genders, so this one result covers
    // every combination tested below. A new flag in those orders must be added here as well.
    catalog->QuerySkins(&found, 0x3F, 0x03, &family, nullptr, kSpecies, 0, naked, nullptr);
    struct tCandidate {
        const cIQVSkinEntry* skin;
        uint8_t age;
        uint8_t gender;
        uint8_t outfit;
        int32_t fitness;
    };
    // The flags are read once per skin, as the list is scanned up to 36 times.
    std::vector<tCandidate> candidates;
    candidates.reserve(found.size());
    for (const cIQVSkinEntry* skin : found) {
        // The query returns const pointers, while the base accessor and the map's counted pointer
        // are used through a non-const one.
        cIQVSkinEntry* entry = const_cast<cIQVSkinEntry*>(skin);
        candidates.push_back({skin, entry->AsIQVSkinEntryBase()->Age(), entry->AsIQVSkinEntryBase()->Gender(),
                              static_cast<uint8_t>(skin->Outfit() & 0xFF), static_cast<int32_t>(skin->FitnessType())});
    }
    // The first skin of each part: hair, face, body, top, bottom.
    constexpr uint8_t kParts[] = {0x01, 0x02, 0x08, 0x04, 0x10};
    for (const int32_t fitness : kFitnessOrder) {
        for (const uint32_t age : kAgeOrder) {
            for (const uint32_t gender : kGenderOrder) {
                // Indexed like kParts; the body choice below relies on positions 2, 3 and 4.
                const cIQVSkinEntry* first[std::size(kParts)] = {};
                size_t missing = std::size(kParts);
                for (const tCandidate& candidate : candidates) {
                    if ((candidate.age & age) == 0 || (candidate.gender & gender) == 0 ||
                        candidate.fitness != fitness) {
                        continue;
                    }
                    for (size_t part = 0; part < std::size(kParts); ++part) {
                        // One skin may fill several places: outfit 0x0C takes both body (0x08) and
                        // top (0x04) if they are free, and `missing` drops by 2. A filled place is
                        // never overwritten, so the catalog's order decides.
                        if (first[part] == nullptr && (candidate.outfit & kParts[part]) != 0) {
                            first[part] = candidate.skin;
                            --missing;
                        }
                    }
                    if (missing == 0) {
                        break;
                    }
                }
                // A whole-body skin is preferred, then a top, then a bottom, so at most one of
                // them is taken per combination.
                const cIQVSkinEntry* body = first[2] != nullptr ? first[2] : first[3] != nullptr ? first[3] : first[4];
                for (const cIQVSkinEntry* skin : {first[0], first[1], body}) {
                    if (skin != nullptr) {
                        cIQVSkinEntry* entry = const_cast<cIQVSkinEntry*>(skin);
                        // A skin chosen for several combinations lands on the same key and is
                        // exported once, for example one flagged 0x18 that is found for ages 0x08
                        // and 0x10.
                        mExportMap[entry->AsIQVSkinEntryBase()->GetKey()] = entry;
                    }
                }
            }
        }
    }
}

// Each call does one piece of work and returns the progress or a negative result. The call that
// finds the counter at -1 only builds the list and returns 0; the calls after it write the images.
int32_t cJQProjectSkinTone::Export() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    cKJString folder;
    if (!ProjectFolder(folder)) {
        return kProgressFailed;
    }
    cKJDirectory::EnsureDirectoryExists(folder);
    if (mExportCounter == -1) {
        mExportCounter = 0;
        mItems.clear();
        BuildExportMap();
        for (const auto& [key, skin] : mExportMap) {
            const cKJString descriptor = SkinDescriptor(skin);
            for (const nQVMKRCore::cIQVSkinMaterialOverride* override : nSkinRules::Overrides(skin)) {
                const cKJAutoRefCount<cIMaterialDefinition> material =
                    nSkinRules::Material(override->ResourceKey());
                // One material that cannot be fetched ends the whole job. With the counter back at
                // -1 the next call starts over with a fresh list.
                if (material == nullptr) {
                    mExportCounter = -1;
                    return kProgressFailed;
                }
                for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
                    cExportItem item;
                    // Subset and parameter names are game data: they become file-name components.
                    item.path = cKJString((std::string(folder.ToChar()) + descriptor.ToChar() + "~" +
                                           MakeFileComponent(override->Subset()).ToChar() + "~" +
                                           MakeFileComponent(parameter.name.ToChar()).ToChar())
                                              .c_str());
                    item.textureName = parameter.value;
                    mItems.push_back(std::move(item));
                    // Grows in step with mItems, so after set-up it equals the number of images
                    // still to write.
                    ++mExportCounter;
                }
            }
        }
        // The swatch is written during set-up; it is not an item, and its outcome changes neither
        // the progress nor the result.
        if (mSwatchKey.instance != 0) {
            ExportSwatch(mSwatchKey, (std::string(folder.ToChar()) + "swatch").c_str());
        }
        return 0;
    }
    // Counting down first turns the number of remaining images into the index of the next one:
    // with 4 items the first step writes index 3 and reports 25.
    --mExportCounter;
    // An empty list leaves the counter at 0 after set-up, so the next call ends here before mItems
    // is indexed.
    if (mExportCounter == -1) {
        return kProgressDone;
    }
    const cExportItem& item = mItems[static_cast<size_t>(mExportCounter)];
    bool hasAlpha = false;
    // A failed image drops the rest of the job, and the next call rebuilds the list from the
    // start.
    if (!ExportImage(item.path.ToChar(), item.textureName.ToChar(), kImageSide, kImageSide, false, hasAlpha)) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    return Progress(mExportCounter, static_cast<int32_t>(mItems.size()));
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSkinTone() {
    // The count starts at 0, so the caller has to take the first reference.
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectSkinTone());
}

uint32_t VXCOM_nPendra_cJQProjectSkinToneCLSID() {
    return nPendra::cJQProjectSkinTone::kCLSID;
}
