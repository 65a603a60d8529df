// The thumbnail set of an upload and the description file "KivoMetaData.xml" that names them.

#include "app/core/JQUIController.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/screens/JQKivoUpload.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "files/KJDirectory.h"
#include "files/KJPath.h"
#include "files/VXXmlFileWriter.h"
#include "framework/KJContainers.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"

namespace nPendra {
namespace {

using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// The requests built here ask for 384 x 384 pictures; the thumbnail's own size, 210 x 210 or 168 x
// 294, goes separately into the spec.
constexpr uint16_t kRenderSize = 384;
constexpr uint32_t kSquareSize = 210;
constexpr uint32_t kTallHeight = 294;
constexpr uint8_t kBodyCamera = 3;
constexpr uint8_t kFaceCamera = 15;
// The part type doubles as the index into kPartTypeNames, so 0 must stay "skintone" and 1
// "hairtone".
constexpr int32_t kSkinTonePart = 0;
constexpr int32_t kHairTonePart = 1;
constexpr uint16_t kSkinToneCategory = 64;
// Fitness index 0 "fit", 1 "fat", 2 "ripped" and the value each puts into the request.
constexpr uint8_t kFitnessValues[3] = {0, 2, 1};
// Shares its index with kFitnessValues and the middle index of kSkinToneTall. Index and request
// value differ: "fat" is index 1 but puts 2 into the request, "ripped" is index 2 and puts 1.
constexpr const char* kFitnessNames[3] = {"fit", "fat", "ripped"};
// Index g stands for the gender flag 1 << g: 0 gives 1 for female, 1 gives 2 for male, the same
// values GenerateXML tests for its gender element.
constexpr const char* kGenderNames[2] = {"female", "male"};
// Age index 0 to 5 and their flags.
constexpr uint8_t kAgeFlags[6] = {0x20, 0x01, 0x02, 0x04, 0x08, 0x10};
// Runs parallel to kAgeFlags, whose flags are not in rising order: baby is index 0 but flag 0x20,
// adult is index 4 and flag 0x08. The names also serve as element names in the description.
constexpr const char* kAgeNames[6] = {"baby", "toddler", "child", "teen", "adult", "elder"};
constexpr const char* kPartTypeNames[16] = {
    "skintone",   "hairtone",  "top",      "fullbody", "bottom",         "accesory",
    "facialhair", "eyebrows",  "lipcolor", "eyecolor", "fullfacemakeup", "faceaccesories",
    "blush",      "eyemakeup", "misc",     "invalid"};

// The age index of a single age flag, or -1.
int AgeIndex(uint8_t age) {
    // The flag must match exactly, so a combination such as 0x03 (toddler and child) gives -1, as
    // 0 does.
    for (int i = 0; i < 6; ++i) {
        if (kAgeFlags[i] == age) {
            return i;
        }
    }
    return -1;
}

// Strips the folder, so the description carries file names and not local paths.
cKJString FileName(const cIVXString& path) {
    return cKJPath(path).GetFileNameAndExtension();
}

// Each word is padded to eight hex digits, so the text is 32 characters long even when a word is
// small: 0x1F becomes "0000001f".
cKJString ChecksumText(const cQVCrc128& checksum) {
    cKJString text;
    text.Sprintf("%08x%08x%08x%08x", checksum.Word(0), checksum.Word(1), checksum.Word(2), checksum.Word(3));
    return text;
}

// The last custom part of the type, or null.
const nPackage::cCustomPartInfo* LastPart(const cKivoUpload::tCustomParts& parts, int32_t type) {
    // The loop runs to the end on purpose of the rule: a later part of the same type replaces an
    // earlier one. The pointer refers into the caller's vector and is good only while that vector
    // is unchanged.
    const nPackage::cCustomPartInfo* found = nullptr;
    for (const nPackage::cCustomPartInfo& part : parts) {
        if (part.partType == type) {
            found = &part;
        }
    }
    return found;
}

// Thin helper over a borrowed writer, which must outlive it. Nothing here tracks open elements, so
// the caller has to pair Begin and End in nesting order. Cdata carries the character's and parts'
// names and hover texts, Text the remaining values.
class cDescriptionWriter {
public:
    explicit cDescriptionWriter(cIVXXmlWriter* writer) : mWriter(writer) {}
    void Begin(const char* name) { mWriter->BeginElement(name); }
    void End(const char* name) { mWriter->EndElement(name); }
    void Text(const char* name, const char* text) {
        Begin(name);
        mWriter->WriteCharData(text);
        End(name);
    }
    void Cdata(const char* name, const char* text) {
        Begin(name);
        mWriter->WriteCDATA(text);
        End(name);
    }

private:
    cIVXXmlWriter* mWriter;
};

// The file name of the first thumbnail of the id, or false.
bool ThumbnailName(const cKivoUpload::tThumbnailMap& thumbnails, uint32_t id, cKJString& name) {
    // When the id is absent `name` keeps its old value, so callers must look at the result before
    // using it.
    const auto found = thumbnails.find(id);
    if (found == thumbnails.end()) {
        return false;
    }
    name = FileName(found->second);
    return true;
}

} // namespace

// Builds the list in the order body, face, hair tone, skin tone. A single request is changed step
// by step, so a field that a block does not assign keeps the value of the block before; moving a
// block or an assignment changes the pictures after it.
void cKivoUpload::SpecThumbnails() {
    cKJString folder("");
    QV::Dir(kUserDataRoot, &folder, true, false);
    cKJDirectory::EnsureDirectoryExists(folder);
    mThumbnails.clear();
    mThumbnailSpecs.clear();
    // Room for the 2 standard pictures, the 22 skin-tone ones (4 square, 18 tall) and 10 hair-tone
    // ones; more than that just makes the vector grow.
    mThumbnailSpecs.reserve(34);
    // Without an outfit the list stays empty, and DoSetup, which needs at least 2 specs, then
    // refuses to start.
    if (mOutfit == nullptr) {
        UpdateProgress(0, 0);
        return;
    }
    // Each spec has its own request member, so the changes made to `request` afterwards do not
    // reach the specs already added.
    const auto add = [&](uint32_t id, const cKJString& name, const cJQImageGenData& request, uint32_t width,
                         uint32_t height) {
        // Folder and name are joined with no separator between them, so the folder text has to end
        // with one.
        cKJString path(folder);
        path += name;
        path += ".jpg";
        mThumbnailSpecs.emplace_back(id, path, request, width, height);
    };
    cKJString name;

    cJQImageGenData request{};
    request.cameraSetting = kBodyCamera;
    request.imageKind = 6;
    request.itemKey = mOutfit->GetKey();
    request.width = kRenderSize;
    request.height = kRenderSize;
    request.age = mOutfit->Age();
    request.gender = mOutfit->Gender();
    request.categoryFlags = mOutfit->ActiveCategory() & 0xFFFFu;
    // The upload id leads each file name as eight hex digits, which keeps uploads with different
    // ids apart: id 0x1A2B gives "00001a2b_fullkivo.jpg".
    name.Sprintf("%08x_fullkivo", mUploadId);
    add(kFullBodyThumbnail, name, request, kTallWidth, kTallHeight);

    // The face picture differs from the body picture only in camera and thumbnail size; the rest
    // of the request is kept.
    request.cameraSetting = kFaceCamera;
    name.Sprintf("%08x_kivoface", mUploadId);
    add(kFaceThumbnail, name, request, kSquareSize, kSquareSize);

    // If the tone resource or the skin catalog cannot be had, no hair-tone specs are added.
    // GenerateXML then finds no thumbnails for the hair-tone part and answers false.
    if (const nPackage::cCustomPartInfo* part = LastPart(mCustomParts, kHairTonePart)) {
        cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> tone;
        const tSkinCatalog skins;
        if (KJ::RM() != nullptr &&
            KJ::RM()->GetResource(part->key, nQVMKRCore::cIQVHairToneEntry::kIID, tone.AsPPVoidParam(), 0,
                                  nullptr) &&
            tone != nullptr && skins != nullptr) {
            ivector<const nQVMKRCore::cIQVSkinEntry*> found;
            const cQVLID family = tone->FamilyId();
            // The query is narrowed to the outfit's gender and the tone's family; the loop below
            // still checks both tone and age of what comes back.
            skins->QuerySkins(&found, 0xFF, mOutfit->Gender(), nullptr, &family, 0xFF, 1, 0xFFFF, nullptr);
            int count = 0;
            for (const nQVMKRCore::cIQVSkinEntry* skin : found) {
                auto* entry = const_cast<nQVMKRCore::cIQVSkinEntry*>(skin);
                nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
                const int age = base != nullptr ? AgeIndex(base->Age()) : -1;
                // Age below 1 drops babies, which have no hair-tone thumbnail id, and the -1 of a
                // missing base or a combined age. Past this test `base` is therefore not null and
                // `age` is a valid index from 1 to 5.
                if (!(entry->HairTone() == family) || age < 1) {
                    continue;
                }
                request.cameraSetting = kFaceCamera;
                request.imageKind = 7;
                request.itemKey = base->GetKey();
                request.age = base->Age();
                const uint16_t category = entry->Category();
                // Keeps only the lowest set category bit, so the request names a single category:
                // 0x0006 becomes 0x0002, and 0 stays 0.
                request.categoryFlags = uint16_t(category & (~category + 1));
                request.outfitPart = 1;
                // The counter runs on across ages and counts only accepted skins, so two skins of
                // one age get different files, such as "..._hairtone_3_1" and "..._hairtone_3_2".
                // They share the thumbnail id of their age, which is why the thumbnail map is a
                // multimap.
                name.Sprintf("%08x_hairtone_%d_%d", mUploadId, age, ++count);
                add(kHairToneThumbnails[age], name, request, kSquareSize, kSquareSize);
            }
            RestorePreviewKivo();
        }
    }

    if (const nPackage::cCustomPartInfo* part = LastPart(mCustomParts, kSkinTonePart)) {
        request.cameraSetting = kBodyCamera;
        request.imageKind = 5;
        request.categoryFlags = kSkinToneCategory;
        request.itemKey = part->key;
        request.skinToneId = mOutfit->SkinColor();
        // The square pictures of ages 1 and 2 exist in one fitness only, hence the fixed 0 in the
        // file name. Two genders by two ages make 4 specs.
        for (uint32_t g = 0; g < 2; ++g) {
            request.gender = uint8_t(1u << g);
            for (uint32_t a = 1; a <= 2; ++a) {
                request.age = kAgeFlags[a];
                request.fitness = kFitnessValues[0];
                name.Sprintf("%08x_skintone_%u_%d_%u", mUploadId, g, 0, a);
                add(kSkinToneSquare[g][a - 1], name, request, kSquareSize, kSquareSize);
            }
        }
        for (uint32_t g = 0; g < 2; ++g) {
            request.gender = uint8_t(1u << g);
            for (uint32_t a = 3; a <= 5; ++a) {
                request.age = kAgeFlags[a];
                // The file name and the id use the index f, not the value put into the request:
                // for f = 1 the name says 1 while the request gets 2. Ages 3 to 5 map to columns 0
                // to 2, so g = 1, f = 2, a = 5 takes kSkinToneTall[1][2][2].
                for (uint32_t f = 0; f < 3; ++f) {
                    request.fitness = kFitnessValues[f];
                    name.Sprintf("%08x_skintone_%u_%u_%u", mUploadId, g, f, a);
                    add(kSkinToneTall[g][f][a - 3], name, request, kTallWidth, kTallHeight);
                }
            }
        }
    }
    UpdateProgress(0, uint32_t(mThumbnailSpecs.size()));
}

bool cKivoUpload::GenerateXML(cIVXFile* file, nQVMKRCore::cIQVKivoOutfitData* outfit, const cKJString& name,
                              const cKJString& description, const tCustomParts& parts,
                              const tPackages& packages, const tThumbnailMap& thumbnails,
                              const std::vector<cKJString>& requiredPacks) {
    cKJAutoRefCount<cIVXXmlFileWriter> output;
    cKJAutoRefCount<cIVXXmlWriter> writer;
    cIVXCOM* com = VXCOM();
    // These checks come before the file is attached to the writer, so a false from here leaves the
    // file untouched. `output` and `writer` are two interfaces of one object: the first takes the
    // file, the second the elements.
    if (file == nullptr || outfit == nullptr || com == nullptr ||
        !com->GetClassObject(cVXXmlFileWriter::kCLSID, cIVXXmlFileWriter::kIID, output.AsPPVoidParam()) ||
        output == nullptr || !output->QueryInterface(cIVXXmlWriter::kIID, writer.AsPPVoidParam()) ||
        writer == nullptr) {
        return false;
    }
    output->SetOutputFile(file, true);
    cDescriptionWriter xml(writer);
    writer->WriteXmlHeader();
    xml.Begin("samkr");
    // The web service is needed because it writes its own client data inside the root element,
    // ahead of the metadata.
    cIQVWebService* web = WebService();
    if (web == nullptr) {
        return false;
    }
    web->WriteClientEnvironmentData(writer);
    xml.Begin("exchangemetadata");
    xml.Cdata("name", name.c_str());

    cKJString face;
    cKJString body;
    xml.Begin("thumbnails");
    // Both names are looked up in the finished thumbnails, so the thumbnail steps must have run
    // before the description is written.
    if (!ThumbnailName(thumbnails, kFaceThumbnail, face) ||
        !ThumbnailName(thumbnails, kFullBodyThumbnail, body)) {
        return false;
    }
    xml.Text("face", face.c_str());
    xml.Text("fullkivo", body.c_str());
    xml.End("thumbnails");
    xml.Cdata("hovertext", description.c_str());

    cKJString ownPath("");
    cQVCrc128 ownChecksum;
    // The last package of the list is taken as the character's own, so the order of `packages`
    // matters. With an empty list the file name comes from an empty path, and without packages or
    // registry the checksum is written as constructed.
    if (!packages.empty()) {
        packages.back()->GetPath(ownPath);
        if (const tRegistry registry; registry != nullptr) {
            registry->ComputeCRCForSegment(packages.back(), ownChecksum);
        }
    }
    xml.Text("packagefile", FileName(ownPath).c_str());
    xml.Text("crc", ChecksumText(ownChecksum).c_str());

    const uint16_t valid = outfit->ValidParts();
    const uint8_t age = outfit->Age();
    // Needs bit 0 of the valid parts and an age that is not baby (0x20), toddler (0x01) or elder
    // (0x10). Child, teen and adult pass: 0x08 gives true, 0x10 gives false.
    const bool eligible = (valid & 0x1) != 0 && (age & (0x20 | 0x1 | 0x10)) == 0;
    xml.Text("eligible", eligible ? "true" : "false");
    const uint8_t gender = outfit->Gender();
    xml.Text("gender", gender == 2 ? "male" : gender == 1 ? "female" : "");
    const int ageIndex = AgeIndex(age);
    xml.Text("age", ageIndex >= 0 ? kAgeNames[ageIndex] : "");
    // The same bit 0 inverted, so a mannequin is never eligible.
    xml.Text("mannequin", (valid & 0x1) == 0 ? "true" : "false");

    xml.Begin("custom");
    for (const nPackage::cCustomPartInfo& part : parts) {
        xml.Begin("part");
        // A type outside 0 to 15 is written as "invalid" instead of reading past the name table:
        // both -1 and 16 become 15.
        const int32_t type = part.partType >= 0 && part.partType < 16 ? part.partType : 15;
        writer->AppendAttribute("type", kPartTypeNames[type]);
        xml.Cdata("hovertext", part.name.c_str());
        xml.Text("packagefile", FileName(part.packagePath).c_str());
        if (part.partType == kHairTonePart) {
            xml.Begin("thumbnails");
            // Each age from toddler to elder needs at least one picture, or the description fails.
            // Several pictures of one age become one comma-separated text, in the order the
            // multimap holds them.
            for (int a = 1; a <= 5; ++a) {
                cKJString joined("");
                const auto [first, last] = thumbnails.equal_range(kHairToneThumbnails[a]);
                if (first == last) {
                    return false;
                }
                for (auto it = first; it != last; ++it) {
                    if (it != first) {
                        joined += ",";
                    }
                    joined += FileName(it->second);
                }
                xml.Text(kAgeNames[a], joined.c_str());
            }
            xml.End("thumbnails");
        } else if (part.partType == kSkinTonePart) {
            // Reads the ids with the same index arithmetic as SpecThumbnails, so the two must
            // change together. Under each gender come the two square ages, then one element per
            // fitness with its three tall ages.
            for (uint32_t g = 0; g < 2; ++g) {
                xml.Begin(kGenderNames[g]);
                cKJString file;
                for (uint32_t a = 1; a <= 2; ++a) {
                    if (!ThumbnailName(thumbnails, kSkinToneSquare[g][a - 1], file)) {
                        return false;
                    }
                    xml.Text(kAgeNames[a], file.c_str());
                }
                for (uint32_t f = 0; f < 3; ++f) {
                    xml.Begin(kFitnessNames[f]);
                    for (uint32_t a = 3; a <= 5; ++a) {
                        if (!ThumbnailName(thumbnails, kSkinToneTall[g][f][a - 3], file)) {
                            return false;
                        }
                        xml.Text(kAgeNames[a], file.c_str());
                    }
                    xml.End(kFitnessNames[f]);
                }
                xml.End(kGenderNames[g]);
            }
        }
        xml.Text("crc", ChecksumText(part.checksum).c_str());
        xml.End("part");
    }
    xml.End("custom");

    // With no required packs the element is left out altogether, not written empty.
    if (!requiredPacks.empty()) {
        cKJString joined("");
        for (size_t i = 0; i < requiredPacks.size(); ++i) {
            if (i > 0) {
                joined += ",";
            }
            joined += requiredPacks[i];
        }
        xml.Text("requiredpacks", joined.c_str());
    }
    xml.Begin("partslist");
    // Lists the whole vector, so the character's own package, already named above, appears here
    // again as the last entry.
    for (const auto& package : packages) {
        cKJString path("");
        package->GetPath(path);
        xml.Text("packagefile", FileName(path).c_str());
    }
    xml.End("partslist");
    xml.End("exchangemetadata");
    xml.End("samkr");
    return true;
}

} // namespace nPendra
