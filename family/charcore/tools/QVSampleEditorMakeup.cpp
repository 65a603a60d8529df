#include "family/charcore/tools/QVSampleEditorMakeup.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleProjectContent.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/internal/QVSampleRecords.h"
#include "family/persist/QVStringSetFormat.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nQVSampleGame {

namespace {

using namespace nSampleRecords;

constexpr uint8_t kAdult = 0x08;
constexpr uint8_t kFemale = 0x01;
constexpr uint32_t kBlush = 6;
constexpr uint32_t kLipColour = 2;
constexpr uint32_t kEyeMakeup = 7;
constexpr uint32_t kCosmeticsBin = 2;
constexpr uint32_t kTextureSide = 64;
constexpr uint32_t kIconSide = 16;
constexpr uint32_t kStringSetType = 0x53545223;
const Key kCaptions(kStringSetType, kEditorBinGroup, 0x30);
const Key kUserCaptions(kStringSetType, kEditorBinGroup, 0x31);

struct tMakeup {
    uint32_t number;
    uint32_t subType;
    uint32_t bin;
    uint8_t ages;
    uint32_t colour;
};

// E-85 is the user-made one.
constexpr tMakeup kMakeup[] = {
    {kMakeupBlush, kBlush, 8, 0x3F, 0xFFE07080u},        {kMakeupLips, kLipColour, 9, 0x3F, 0xFFC02040u},
    {kMakeupEyesBin6, kEyeMakeup, 6, 0x3F, 0xFF4060C0u}, {kMakeupEyesBin7, kEyeMakeup, 7, 0x3F, 0xFF8040C0u},
    {kMakeupEyesBin5, kEyeMakeup, 5, 0x3F, 0xFF40A0A0u}, {kUserMakeupLips, kLipColour, 9, 0x3F, 0xFF901060u},
    {kAdultMakeupBlush, kBlush, 8, kAdult, 0xFFF09060u},
};

std::string MaterialName(uint32_t number) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02x", number);
    return std::string("kvedit_makeup_") + hex;
}

void Put32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(uint8_t(value >> shift));
    }
}

// A 16 x 16 24-bit BMP file, the form the image resources load, of colour(x, y).
template <typename Colour> void PutImage(cEntryWriter& writer, const Key& key, Colour colour) {
    constexpr uint32_t kHeaderSize = 54;
    constexpr uint32_t kStride = kIconSide * 3;
    std::vector<uint8_t> bytes = {'B', 'M'};
    Put32(bytes, kHeaderSize + kStride * kIconSide);
    Put32(bytes, 0);
    Put32(bytes, kHeaderSize);
    Put32(bytes, 40);
    Put32(bytes, kIconSide);
    Put32(bytes, kIconSide);
    bytes.insert(bytes.end(), {1, 0, 24, 0});
    Put32(bytes, 0);
    Put32(bytes, kStride * kIconSide);
    Put32(bytes, 2835);
    Put32(bytes, 2835);
    Put32(bytes, 0);
    Put32(bytes, 0);
    for (uint32_t y = 0; y < kIconSide; ++y) {
        for (uint32_t x = 0; x < kIconSide; ++x) {
            const uint32_t pixel = colour(x, y);
            bytes.insert(bytes.end(), {uint8_t(pixel), uint8_t(pixel >> 8), uint8_t(pixel >> 16)});
        }
    }
    writer.PutBytes(key, bytes);
}

// The material of the overlay and its texture: the colour inside the ellipse of the square, alpha 0
// outside.
bool WriteMaterial(cIVXPersistDBSegment* segment, const tMakeup& makeup) {
    const std::string name = MaterialName(makeup.number);
    const std::string textureName = name + "-base";
    cKJAutoRefCount<nVXSceneGraph::cImageData> image(new nVXSceneGraph::cImageData());
    if (!image->Init(kTextureSide, kTextureSide, 1, nVXSceneGraph::cIImageData::kFormatARGB8888, 1.0F, 1)) {
        return false;
    }
    uint8_t* data = image->PixelData(0);
    const uint32_t pitch = image->Pitch(0);
    const int32_t half = int32_t(kTextureSide / 2);
    for (uint32_t y = 0; y < kTextureSide; ++y) {
        for (uint32_t x = 0; x < kTextureSide; ++x) {
            const int32_t dx = int32_t(x) - half;
            const int32_t dy = (int32_t(y) - half) * 2;
            const bool inside = dx * dx + dy * dy < half * half;
            const uint32_t texel = inside ? makeup.colour : (makeup.colour & 0x00FFFFFFu);
            uint8_t* at = data + std::size_t(y) * pitch + std::size_t(x) * 4;
            for (int byte = 0; byte < 4; ++byte) {
                at[byte] = uint8_t(texel >> (8 * byte));
            }
        }
    }
    if (!WriteSceneGraphResource(segment, image->AsISGResource(), image->Resource(), textureName + "_txtr",
                                 nVXSceneGraph::cImageData::kCLSID, true)) {
        return false;
    }
    cKJAutoRefCount<nVXSceneGraph::cMaterialDefinition> definition(new nVXSceneGraph::cMaterialDefinition());
    definition->SetMaterialName(name.c_str());
    definition->SetDefinition("KivoSkin");
    definition->SetParameter("stdMatBaseTextureName", textureName.c_str());
    return WriteSceneGraphResource(segment, definition->AsISGResource(), definition->Resource(),
                                   name + "_txmt", nVXSceneGraph::cMaterialDefinition::kCLSID, true);
}

// The scene-graph records go first into a new package, the entries are added to it afterwards.
bool WriteMaterials(const std::string& path, bool userMade) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    bool ok = true;
    for (const tMakeup& makeup : kMakeup) {
        if ((makeup.number == kUserMakeupLips) == userMade) {
            ok = ok && WriteMaterial(package->AsIVXPersistDBSegment(), makeup);
        }
    }
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

void PutOverlay(cEntryWriter& writer, const tMakeup& makeup) {
    cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
    overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, makeup.number));
    overlay->SetSpecies(1);
    overlay->SetAge(makeup.ages);
    overlay->SetGender(kFemale);
    overlay->SetSubType(makeup.subType);
    overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, makeup.number));
    overlay->SetLayerIdx(2);
    overlay->SetBinIdx(makeup.bin);
    overlay->SetMaterial(K(MaterialName(makeup.number) + "_txmt"));
    if (makeup.number == kUserMakeupLips) {
        overlay->SetCreator(C(0xAA));
    }
    writer.Put(*overlay);
}

Key Icon(uint32_t instance) {
    return Key(kSwatchType, kEditorGroup, instance);
}

void PutFragment(cEntryWriter& writer, uint32_t number, uint32_t item, uint32_t icon, const Key& captions) {
    cKJAutoRefCount<cQVKivoFragment> fragment(new cQVKivoFragment());
    fragment->SetKey(Key(cQVKivoFragment::kCLSID, kEditorBinGroup, number));
    fragment->SetBinKey(Key(cQVBinInfo::kCLSID, kEditorBinGroup, kCosmeticsBin));
    fragment->SetObjectKey(Key(kTextureOverlayResourceType, kEditorGroup, item));
    fragment->SetSortIndex(number);
    fragment->SetIconKey(Icon(icon));
    fragment->SetStringSetKey(captions);
    fragment->SetStringIndex(1);
    writer.Put(*fragment);
}

std::vector<uint8_t> Captions(const char* name, const char* caption) {
    std::vector<uint8_t> bytes(64, 0);
    std::copy(name, name + std::strlen(name), bytes.begin());
    std::vector<uint8_t> strings;
    nQVStringSetFormat::EncodeMultilingual({{0, {caption}}}, {}, strings);
    bytes.insert(bytes.end(), strings.begin(), strings.end());
    return bytes;
}

} // namespace

bool WriteEditorMakeup(const tLayout& layout) {
    const std::string items = layout.localeDir + kEditorMakeupItemsPackage;
    const std::string user = layout.userDataDir + kEditorMakeupPackage;
    if (!WriteMaterials(items, false) || !WriteMaterials(user, true)) {
        return false;
    }
    cEntryWriter itemWriter(items, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number != kUserMakeupLips) {
            PutOverlay(itemWriter, makeup);
            PutImage(itemWriter, Icon(makeup.number), [&](uint32_t, uint32_t) { return makeup.colour; });
        }
    }
    PutImage(
        itemWriter, Key(kNoneImageType, kNoneImageGroup, kNoneImageInstance),
        [](uint32_t x, uint32_t y) { return x == y || x + y == kIconSide - 1 ? 0xFF808080u : 0xFFFFFFFFu; });
    if (!itemWriter.Finish()) {
        return false;
    }

    cEntryWriter binWriter(layout.resDir + kBinsPackage, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number != kUserMakeupLips) {
            PutFragment(binWriter, makeup.number - 0x50, makeup.number, makeup.number, kCaptions);
        }
    }
    PutFragment(binWriter, 0x37, kMakeupLips, kMakeupBlush, kCaptions);
    binWriter.PutBytes(kCaptions, Captions("Editor make-up", "Make-up"));
    if (!binWriter.Finish()) {
        return false;
    }

    cEntryWriter userWriter(user, true);
    for (const tMakeup& makeup : kMakeup) {
        if (makeup.number == kUserMakeupLips) {
            PutOverlay(userWriter, makeup);
            PutImage(userWriter, Icon(makeup.number), [&](uint32_t, uint32_t) { return makeup.colour; });
            PutFragment(userWriter, makeup.number - 0x50, makeup.number, makeup.number, kUserCaptions);
        }
    }
    userWriter.PutBytes(kUserCaptions, Captions("Downloaded make-up", "Downloaded lips"));
    return userWriter.Finish();
}

bool WriteBlushPackage(const std::string& path, uint32_t count) {
    constexpr uint32_t kFirst = 0x2000;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (error) {
        return false;
    }
    cEntryWriter writer(path);
    for (uint32_t index = 0; index < count; ++index) {
        cKJAutoRefCount<cQVTextureOverlayEntry> overlay(new cQVTextureOverlayEntry());
        overlay->SetKey(Key(kTextureOverlayResourceType, kEditorGroup, kFirst + index));
        overlay->SetSpecies(1);
        overlay->SetAge(0x3F);
        overlay->SetGender(kFemale);
        overlay->SetSubType(kBlush);
        overlay->SetFamilyId(cQVLID(kEditorGroup, 0, 0, kFirst + index));
        overlay->SetLayerIdx(2);
        overlay->SetBinIdx(8);
        writer.Put(*overlay);
        PutFragment(writer, kFirst + index, kFirst + index, 0, kCaptions);
    }
    return writer.Finish();
}

} // namespace nQVSampleGame
