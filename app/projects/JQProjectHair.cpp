// The hair project: its record, the export map of the template family's hair skins in the template colour
// and their export.

#include "app/projects/JQProjectHair.h"

#include <cctype>
#include <string>

#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQToneProjectSteps.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "graphics/resources/VXGraphic4TextureDX.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"
#include "text/VXAny.h"

namespace nPendra {

using nQVMKRCore::cIQVHairToneEntry;
using nQVMKRCore::cIQVSkinEntry;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// FillProperties writes these keys and ReadProperties looks them up, so changing a text here
// leaves the value unread in records that already exist.
constexpr const char* kKeyTemplateTone = "templatetone";
constexpr const char* kKeyAge = "age";
constexpr const char* kKeyGender = "gender";
constexpr const char* kKeyTemplateId = "templateid";
constexpr uint8_t kSpecies = 1;
constexpr uint8_t kHairOutfit = 0x01;
// One bit per age. Together they make 0x1F, the age mask BuildExportMap passes to the catalog, so
// an age added here must be added to that mask too.
constexpr uint32_t kHairAges[] = {0x01, 0x02, 0x04, 0x08, 0x10};
constexpr uint32_t kAdult = 0x08;
constexpr uint32_t kAdultOnlyCategory = 0x100;
constexpr uint32_t kStandInFlag = 0x04;
// The colour every hair style family has when it names none of its own.
constexpr cQVLID kDefaultHairTone(5, 0, 0, 0);

// An id text of exactly 32 hexadecimal digits, with '-', '{' and '}' between them.
bool IsIdText(const char* text) {
    // Only the number of digits counts, not where the separators stand, so 32 digits without any
    // dash pass as well. Empty text has 0 digits and fails.
    size_t digits = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // The cast matters for bytes from 0x80 up: as a negative char they would be outside the
        // range that isxdigit accepts.
        if (std::isxdigit(static_cast<unsigned char>(*c)) != 0) {
            ++digits;
        } else if (*c != '-' && *c != '{' && *c != '}') {
            return false;
        }
    }
    return digits == 32;
}

bool EqualNoCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) {
            return false;
        }
    }
    // The loop stops at the end of the shorter text, so this is true only if both ended together:
    // "try" against "tryon" compares the terminator with 'o' and gives false.
    return *a == *b;
}

} // namespace

namespace nHairRules {

// A texture the texture manager knows and has made for the device: the name's handle, its image texture
// and that texture's first device texture answering the Direct3D texture interface.
bool HasDeviceTexture(const char* name) {
    const nKJSceneGraph::cTextureHandleRef handle(name);
    if (handle.IsNullHandle()) {
        return false;
    }
    nVXSceneGraph::cITexture* texture = handle.Texture();
    // A name the manager cannot load gets a painted stand-in texture: there is no image to export.
    void* procedural = nullptr;
    // A successful query adds a reference that no holder keeps, so it is given back at once; only
    // the answer matters.
    if (texture != nullptr && texture->QueryInterface(nVXSceneGraph::cIProceduralTexture::kIID, &procedural)) {
        texture->Release();
        return false;
    }
    nVXGraphic4::cITextureBase* device = texture != nullptr ? texture->DeviceTexture(0) : nullptr;
    cKJAutoRefCount<nVXGraphic4::cITexture> direct3D;
    // The device texture is queried just to learn whether it answers; the holder drops the
    // reference on return. A missing texture leaves the device pointer null and gives false.
    return device != nullptr && device->QueryInterface(nVXGraphic4::cITexture::kIID, direct3D.AsPPVoidParam()) &&
           direct3D != nullptr;
}

} // namespace nHairRules

cKJString cJQProjectHair::SkinDescriptor(const cIQVSkinEntry* skin) {
    if (skin == nullptr) {
        return cKJString("");
    }
    std::string text = nToneSteps::DescriptorAgeGender(skin);
    const uint32_t outfit = skin->Outfit();
    // The hair bit is tested first, so an outfit of 0x03 gives "hair", and an outfit with neither
    // bit gives "body".
    text += (outfit & 0x01) != 0 ? "hair" : (outfit & 0x02) != 0 ? "face" : "body";
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog =
        nToneSteps::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    // Without the catalog the descriptor simply ends after the outfit word.
    if (catalog != nullptr) {
        const std::vector<uint32_t>& values = catalog->GetCategoryValues();
        const std::vector<const char*>& names = catalog->GetCategoryNames();
        const uint32_t category = skin->Category();
        for (size_t index = 0; index < values.size() && index < names.size(); ++index) {
            // All bits of the catalog value must be in the skin's category: value 0x06 does not
            // match a skin of category 0x02, but value 0x02 matches a skin of category 0x06. The
            // first match wins, so the catalog's order decides the file name.
            if ((values[index] & category) == values[index]) {
                text += "_";
                text += names[index];
                break;
            }
        }
    }
    return cKJString(text.c_str());
}

cJQProjectHair::cJQProjectHair() {
    // This is the project type, which is separate from the class id that the factory sets through
    // SetType and that keys the record.
    SetProjectType(kProjectType);
}

// The destructor has to be defined where cJQPackageWriter is a complete type, since the header
// only declares it. The members are released in the reverse of their declaration order, with the
// writer before the segment. Items can hold references to a segment too, so clearing mSegment need
// not be the last release.
cJQProjectHair::~cJQProjectHair() {
    mPackageWriter.reset();
    mSegment = nullptr;
    mStoredImages.clear();
    mNewTone = nullptr;
    mClonedMaterials.clear();
    mTextureNames.clear();
    mCreatedEntries.clear();
    mExportMap.clear();
    mItems.clear();
    mTemplateTone = nullptr;
}

// The cast selects the cIJQProjectHair part of the object, whose address can differ from that of
// the cJQProject part.
bool cJQProjectHair::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectHair::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectHair*>(this);
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

uint32_t cJQProjectHair::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectHair::Release() {
    return cJQProject::Release();
}

void cJQProjectHair::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    // The tone is stored only as its resource key, and the key is left out when there is no tone;
    // age, gender and family are written in every case.
    if (mTemplateTone != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplateTone->AsIQVSkinEntryBase()->GetKey(), kKeyTemplateTone, set);
    }
    set.SetValue(ibasic_string<char>(kKeyAge), AnyUint32(mAge));
    set.SetValue(ibasic_string<char>(kKeyGender), AnyUint32(mGender));
    set.SetValue(ibasic_string<char>(kKeyTemplateId), AnyString(mTemplateFamilyId.ToString().c_str()));
}

void cJQProjectHair::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    AnyUint32 number;
    // A value missing from the set leaves the member as it was, which for a new project means age
    // 8 and gender 1.
    if (set.Value(ibasic_string<char>(kKeyAge), &number)) {
        SetAge(number.Get());
    }
    if (set.Value(ibasic_string<char>(kKeyGender), &number)) {
        SetGender(number.Get());
    }
    cVXPersistResourceKey key;
    ReadPersistenceKeyFromPropertySet(key, kKeyTemplateTone, set);
    // Instance 0 counts as no stored tone. With another instance SetTemplateTone is called even if
    // the lookup found nothing, and the null it then gets clears the template tone.
    if (key.instance != 0) {
        cKJAutoRefCount<cIQVHairToneEntry> tone;
        if (cIQVPersistSystem* persist = QV::PersistSystem()) {
            persist->GetResource(key, cIQVHairToneEntry::kIID, tone.AsPPVoidParam(), 0, nullptr);
        }
        SetTemplateTone(tone);
    }
    AnyString text;
    // A record is outside data: a text that is no id leaves the family as it is.
    if (set.Value(ibasic_string<char>(kKeyTemplateId), &text)) {
        // The copy is built with an explicit length and ends in a terminator, so the check and
        // FromString see the same text.
        const std::string value(text.String().Data(), text.String().Strlen());
        if (!IsIdText(value.c_str())) {
            // This leaves the whole method, which is harmless only while the template id is the
            // last property read; a property added below would be skipped.
            return;
        }
        cQVLID id;
        id.FromString(value.c_str());
        SetTemplateFamilyId(id);
    }
}

void cJQProjectHair::SetTemplateTone(const cIQVHairToneEntry* tone) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplateTone = nSupport::ManagersEntry(tone);
}

void cJQProjectHair::GetPreviewList(std::vector<cKJAutoRefCount<cIQVSkinEntry>>& out) {
    out.clear();
    for (const auto& [key, entry] : mCreatedEntries) {
        cKJAutoRefCount<cIQVSkinEntry> skin;
        // The map is typed by the base entry and can hold entries that are not skins, such as a
        // hair tone; those do not answer the query and are passed over.
        if (entry->QueryInterface(cIQVSkinEntry::kIID, skin.AsPPVoidParam()) && skin != nullptr) {
            out.push_back(skin);
        }
    }
}

bool cJQProjectHair::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

// Fills mExportMap with one skin per age and category. It is emptied before the checks, so without
// a catalog or a template tone the result is an empty map, not the one from the last call.
void cJQProjectHair::BuildExportMap() {
    mExportMap.clear();
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog =
        nToneSteps::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (catalog == nullptr || mTemplateTone == nullptr) {
        return;
    }
    const cQVLID tone = mTemplateTone->FamilyId();
    const std::vector<uint32_t> values = catalog->GetCategoryValues();
    const std::vector<const char*> names = catalog->GetCategoryNames();
    const uint32_t naked = catalog->GetNakedCategory();
    // The catalog's query for all five ages and every category gives, in key order, the skins of each
    // age-and-category query (flags pass by overlap, a skin without a category passes every one): one query,
    // and the selections made from it, give what the query per age and category gives.
    ivector<const cIQVSkinEntry*> found;
    catalog->QuerySkins(&found, 0x1F, static_cast<uint8_t>(mGender), nullptr, nullptr, kSpecies, kHairOutfit, 0,
                        nullptr);
    struct tCandidate {
        cIQVSkinEntry* skin;
        uint8_t age;
        uint16_t category;
        bool family;
        bool standIn;
    };
    std::vector<tCandidate> candidates;
    candidates.reserve(found.size());
    for (const cIQVSkinEntry* skin : found) {
        if (skin->HairTone() != kDefaultHairTone && skin->HairTone() != tone) {
            continue;
        }
        cIQVSkinEntry* entry = const_cast<cIQVSkinEntry*>(skin);
        // The values compared in the loops below are read once per skin here, because each
        // candidate is visited again for every age and category.
        candidates.push_back({entry, entry->AsIQVSkinEntryBase()->Age(), skin->Category(),
                              skin->FamilyId() == mTemplateFamilyId,
                              (entry->AsIQVSkinEntryBase()->Flags() & kStandInFlag) != 0});
    }
    for (const uint32_t age : kHairAges) {
        for (size_t index = 0; index < values.size(); ++index) {
            const uint32_t category = values[index];
            // A category without a name is still used; the index and null tests only guard the
            // name comparison.
            if ((category == kAdultOnlyCategory && age != kAdult) || category == naked ||
                (index < names.size() && names[index] != nullptr && EqualNoCase(names[index], "tryon"))) {
                continue;
            }
            cIQVSkinEntry* chosen = nullptr;
            cIQVSkinEntry* standIn = nullptr;
            for (const tCandidate& candidate : candidates) {
                // Ages and categories match when they share a bit, so a skin of ages 0x18 is a
                // candidate for both 0x08 and 0x10. Category 0 on the skin fits every category.
                if ((candidate.age & age) == 0 || (candidate.category != 0 && (candidate.category & category) == 0)) {
                    continue;
                }
                if (candidate.family) {
                    chosen = candidate.skin;
                } else if (standIn == nullptr && candidate.standIn) {
                    standIn = candidate.skin;
                }
            }
            // Without a skin of the family, the first flagged one of another family stands in.
            chosen = chosen != nullptr ? chosen : standIn;
            if (chosen != nullptr) {
                // The key uses the skin's own category, not the one being looped over. An adult
                // skin of category 0x0003 chosen for both 0x0001 and 0x0002 gets the key 0x000308
                // twice, so it is exported once for that age. The low byte holds the age and the
                // mask leaves 16 bits for the category.
                const uint32_t key = age | ((static_cast<uint32_t>(chosen->Category()) << 8) & 0xFFFF00);
                mExportMap[key] = {age, chosen};
            }
        }
    }
}

// Serves both directions: a null clone lists existing textures to export, and a given clone lists
// images to import and points the cloned material at their new names.
void cJQProjectHair::AppendTextureItems(const cIMaterialDefinition& material, const cKJString& folder,
                                        const cKJString& descriptor, const char* subset,
                                        const std::string& textureBase, cIQVPersistDBSegment* segment,
                                        cIMaterialDefinition* clone) {
    for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(material)) {
        // A parameter without a usable device texture gets no item, so no image file stands for
        // it.
        if (!nHairRules::HasDeviceTexture(parameter.value.ToChar())) {
            continue;
        }
        cExportItem item;
        // Subset and parameter names are game data: they become file-name components.
        item.path = cKJString((std::string(folder.ToChar()) + descriptor.ToChar() + "~" +
                               MakeFileComponent(subset).ToChar() + "~" +
                               MakeFileComponent(parameter.name.ToChar()).ToChar())
                                  .c_str());
        item.bump = nSkinRules::IsBumpMap(parameter.name.ToChar());
        item.segment = segment;
        if (clone == nullptr) {
            item.textureName = parameter.value;
            // The counter rises once for every item pushed below; Export relies on that when it
            // uses the counter as an index.
            ++mExportCounter;
        } else {
            // The material gets the bare name and the item the name with the suffix: base "x" and
            // parameter "p" give "x~p" in the clone and "x~p_txtr" as the resource to make.
            const std::string texture = textureBase + "~" + parameter.name.ToChar();
            item.textureName = cKJString((texture + "_txtr").c_str());
            clone->SetParameter(parameter.name.ToChar(), texture.c_str());
            ++mImportCounter;
        }
        mItems.push_back(std::move(item));
    }
}

// Does one step per call, with mExportCounter as the state and -1 meaning that no job is running.
// The first call only builds the list and returns 0; each later call writes one image, from the
// last item to the first. With 3 items, calls two to four write items 2, 1 and 0, and the fifth
// returns kProgressDone. By then the counter is -1 again, so another call starts a new export.
int32_t cJQProjectHair::Export() {
    if (mTemplateTone == nullptr) {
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
        for (const auto& [key, entry] : mExportMap) {
            // A copy of the skin for the one age, so that each file names one age.
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> copy(new nQVMKRCore::cQVSkinEntry());
            copy->CopyData(const_cast<cIQVSkinEntry*>(entry.second.operator cIQVSkinEntry*())->AsIQVSkinEntryBase());
            // The map has an entry for each age, and a skin that covers several ages would
            // otherwise give the same descriptor, and so the same file names, for each of them.
            copy->SetAge(static_cast<uint8_t>(entry.first));
            const cKJString descriptor = SkinDescriptor(copy);
            for (const nQVMKRCore::cIQVSkinMaterialOverride* override : nSkinRules::Overrides(entry.second)) {
                const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(override->ResourceKey());
                if (material == nullptr) {
                    // The counter goes back to -1 so that the next call starts afresh and does not
                    // step through a partly built list.
                    mExportCounter = -1;
                    return kProgressFailed;
                }
                // The empty base, null segment and null clone select the export branch, which
                // raises mExportCounter.
                AppendTextureItems(*material, folder, descriptor, override->Subset(), std::string(), nullptr, nullptr);
            }
        }
        return 0;
    }
    // After the first call the counter equals the number of items, so decrementing first gives the
    // last valid index. An empty list goes from 0 to -1 and is done at once.
    --mExportCounter;
    if (mExportCounter == -1) {
        return kProgressDone;
    }
    const cExportItem& item = mItems[static_cast<size_t>(mExportCounter)];
    bool hasAlpha = false;
    // Alpha is asked for only on colour images, as a bump map has no alpha file. Whether one was
    // found is not used here.
    if (!ExportImage(item.path.ToChar(), item.textureName.ToChar(), kImageSide, kImageSide, !item.bump, hasAlpha)) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    return cJQProjectSkin::Progress(mExportCounter, static_cast<int32_t>(mItems.size()));
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectHair() {
    // The cast goes through cIJQProject, so the pointer returned is that part of the object; the
    // hair interface is reached from it through QueryInterface.
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectHair());
}

uint32_t VXCOM_nPendra_cJQProjectHairCLSID() {
    // This is the same value as kProjectTypeHair, which selects the hair row in the project
    // factory's table.
    return nPendra::cJQProjectHair::kCLSID;
}
