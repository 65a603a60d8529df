// A content creator's road through all six project kinds in one program on a windowed device of the
// Direct3D emulation: each project is made by its class id from an item the catalog lists, saved,
// exported, its files edited by ImageMagick and Pillow, imported and packaged; a freshly started program
// on the same home then lists and loads what was packaged, and every packaged texture holds the pixels of
// its own edited files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/projects/tests/JQImageTestSupport.h"
#include "app/projects/tests/JQProjectRoadProgram.h"
#include "app/projects/tests/JQProjectSkinTestSupport.h"
#include "event/VXEventSystemService.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nJQRoad;
using nJQImageTest::PillowRGB;
using nJQImageTest::RunMagick;
using nJQImageTest::RunPillow;
using nJQImageTest::tRGB;
using nJQSkinTest::FilesIn;
using nJQSkinTest::KeyOfName;
using nJQSkinTest::KeysOf;
using nVXSceneGraph::cIImageData;
namespace fs = std::filesystem;

class ProjectRoad : public ::testing::Test {
protected:
    // The graphics module's windowed device in the program's framework (under xvfb-run), with the event
    // system that the device's listeners join.
    void SetUp() override {
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        ASSERT_TRUE(module.Ready()) << "no display or device: run the tests under xvfb-run";
        mEvents = new nVXEvent::cEventSystemService();
        ASSERT_TRUE(mRoad.Framework().AddSystemService(mEvents));
        ASSERT_TRUE(mRoad.Framework().AddSystemService(module.Canvas()));
        ASSERT_TRUE(mRoad.Framework().AddSystemService(module.System()));
        ASSERT_TRUE(mRoad.Start()) << mRoad.Failure();
    }
    void TearDown() override {
        mRoad.Stop();
        nVXSGGeometryTest::cGraphicsModule& module = nVXSGGeometryTest::cGraphicsModule::Get();
        mRoad.Framework().RemoveSystemService(module.System());
        mRoad.Framework().RemoveSystemService(module.Canvas());
        mRoad.Framework().RemoveSystemService(mEvents);
    }

    // The edits of a project folder: ImageMagick strengthens every colour file, Pillow maps every alpha file.
    static void EditFolder(const std::string& folder) {
        for (const std::string& file : FilesIn(folder, ".bmp")) {
            const std::string path = folder + file;
            if (file.find("_alpha") == std::string::npos) {
                RunMagick("'" + path + "' -modulate 100,150,120 -type truecolor BMP3:'" + path + "'");
            } else {
                RunPillow("image = Image.open(sys.argv[1]).convert('L').point(lambda v: 255 - v // 2); "
                          "image.save(sys.argv[1])",
                          path);
            }
        }
    }
    static std::string Text(const std::vector<int32_t>& results) {
        std::string text;
        for (int32_t result : results) {
            text += std::to_string(result) + " ";
        }
        return text;
    }

    RoadProgram mRoad;
    cKJAutoRefCount<cIVXSystemService> mEvents;
};

// Pixels as R, G, B, A bytes, rows top first.
using tRGBA = std::vector<uint8_t>;

// How far pixels are from the files': the largest and the mean difference of red, green and blue against
// the colour file and of alpha against the alpha file when there is one (one triple per pixel each).
struct tError {
    int colourWorst = 256;
    double colourMean = 256;
    int alphaWorst = 0;
    double alphaMean = 0;
};
tError Difference(const tRGBA& pixels, const tRGB& colours, const tRGB* alphas) {
    const size_t count = colours.size() / 3;
    if (pixels.size() != count * 4 || count == 0 || (alphas != nullptr && alphas->size() != colours.size())) {
        return {};
    }
    tError error{0, 0, 0, 0};
    double colourSum = 0;
    double alphaSum = 0;
    for (size_t i = 0; i < count; ++i) {
        for (size_t channel = 0; channel < 3; ++channel) {
            const int difference = std::abs(int(pixels[i * 4 + channel]) - int(colours[i * 3 + channel]));
            error.colourWorst = std::max(error.colourWorst, difference);
            colourSum += difference;
        }
        if (alphas != nullptr) {
            const int difference = std::abs(int(pixels[i * 4 + 3]) - int((*alphas)[i * 3]));
            error.alphaWorst = std::max(error.alphaWorst, difference);
            alphaSum += difference;
        }
    }
    error.colourMean = colourSum / double(count * 3);
    error.alphaMean = alphaSum / double(count);
    return error;
}

// Level 0 of a texture as RGBA. A one-channel texture is made from a grey file: its byte stands in every
// colour channel. Formats the image store cannot convert (normal maps) are read pixel by pixel as they are.
tRGBA Pixels(cIImageData* stored) {
    const uint32_t width = stored->Width(0);
    const uint32_t height = stored->Height(0);
    tRGBA out;
    out.reserve(size_t{width} * height * 4);
    if (stored->Format() == cIImageData::kFormatL8 || stored->Format() == cIImageData::kFormatA8) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t value = stored->PixelData(0)[size_t{stored->Pitch(0)} * y + x];
                out.insert(out.end(), {value, value, value, 255});
            }
        }
        return out;
    }
    cKJAutoRefCount<cIImageData> image;
    if (!stored->Clone(image.AsPPTypeParam()) || !image->ChangeFormat(cIImageData::kFormatARGB8888)) {
        image = stored;
    }
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const nVXGraphic4::cColorARGB pixel = image->PixelARGB(x, y, 0);
            for (float channel : {pixel.r, pixel.g, pixel.b, pixel.a}) {
                out.push_back(static_cast<uint8_t>(std::lround(channel * 255)));
            }
        }
    }
    return out;
}

// ImageMagick's own block compression of the files into the texture's format (one level; its DDS coder
// writes no DXT3, so DXT5 stands in), read back as RGBA: the error a codec makes on these very pixels.
tRGBA MagickBlockCompressed(const std::string& stem, bool withAlpha, uint32_t format,
                            const vx::testing::TempDir& scratch) {
    const std::string dds = scratch / "oracle.dds";
    const std::string rgba = scratch / "oracle.rgba";
    std::string source = "'" + stem + ".bmp'";
    if (withAlpha) {
        source += " '" + stem + "_alpha.bmp' -alpha off -compose CopyOpacity -composite";
    }
    RunMagick(source + " -define dds:compression=" + (format == cIImageData::kFormatDXT1 ? "dxt1" : "dxt5") +
              " -define dds:mipmaps=0 '" + dds + "'");
    RunMagick("'" + dds + "' -depth 8 'rgba:" + rgba + "'");
    return nJQImageTest::ReadFileBytes(rgba);
}

bool IsBlockCompressed(uint32_t format) {
    return format == cIImageData::kFormatDXT1 || format == cIImageData::kFormatDXT3 ||
           format == cIImageData::kFormatDXT5;
}

TEST_F(ProjectRoad, SixKindsArePackagedAndFoundByAFreshProgram) {
    nJQSkinTest::SkinProjectProgram& program = mRoad.Program();
    // The texture each packaged texture name was made from, by its key.
    std::map<Key, tJobTexture> packagedFrom;
    for (const tKind& kind : kKinds) {
        ASSERT_TRUE(mRoad.MakeProject(kind.type, kind.name)) << mRoad.Failure();
        cIJQProject* project = mRoad.Made().back();
        if (auto* hair = dynamic_cast<nPendra::cJQProjectHair*>(project)) {
            ASSERT_TRUE(mRoad.DrawHair(hair)) << mRoad.Failure();
        }
        const std::vector<int32_t> exported = RoadProgram::RunToEnd([project] { return project->Export(); });
        ASSERT_EQ(exported.back(), 100) << kind.name << " Export: " << Text(exported);
        const std::string folder = program.ProjectFolder(kind.name);
        ASSERT_FALSE(FilesIn(folder, ".bmp").empty()) << kind.name;
        ASSERT_NO_FATAL_FAILURE(EditFolder(folder)) << kind.name;
        const std::vector<int32_t> imported = RoadProgram::RunToEnd([project] { return project->Import(); });
        ASSERT_EQ(imported.back(), 100) << kind.name << " Import: " << Text(imported);
        const std::vector<int32_t> package = RoadProgram::RunToEnd([project] { return project->Package(); });
        ASSERT_EQ(package.back(), 100) << kind.name << " Package: " << Text(package);
        const std::vector<tJobTexture> textures = RoadProgram::JobTextures(project);
        EXPECT_FALSE(textures.empty()) << kind.name;
        for (const tJobTexture& texture : textures) {
            EXPECT_TRUE(fs::exists(texture.path + ".bmp")) << texture.path;
            // Items that name one texture were exported from one picture and edited alike.
            packagedFrom.emplace(KeyOfName(texture.texture), texture);
        }
    }
    const std::vector<std::string> packages = program.NewSavedFiles();
    ASSERT_EQ(packages.size(), 6U);

    // A fresh program on the same home.
    mRoad.Stop();
    ASSERT_TRUE(mRoad.Start()) << mRoad.Failure();

    // What the catalog lists, of every kind.
    std::set<Key> listed;
    nQVMKRCore::cIQVSkinCatalog* catalog = program.mSkins;
    {
        ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, 0xFF, 0xFF, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const auto* entry : skins)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinToneEntry*> skinTones;
        catalog->QuerySkinTones(&skinTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : skinTones)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVHairToneEntry*> hairTones;
        catalog->QueryHairTones(&hairTones, 0xFF, 0xFF, 0, 0, nullptr);
        for (const auto* entry : hairTones)
            listed.insert(KeyOf(entry));
        ivector<const nQVMKRCore::cIQVSkinEntryBase*> overlays;
        catalog->QueryOverlays(&overlays, 0xFF, 0xFF, 0, nullptr, nullptr, nullptr, 0);
        for (const auto* entry : overlays)
            listed.insert(const_cast<nQVMKRCore::cIQVSkinEntryBase*>(entry)->GetKey());
    }

    const uint32_t textureType = KeyOfName("any_txtr").type;
    const vx::testing::TempDir scratch;
    std::set<Key> checked;
    for (const std::string& file : packages) {
        const std::string name = file.substr(0, file.size() - std::string(".package").size());
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        ASSERT_TRUE(program.mPersist->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1, program.SavedFolder().c_str(),
            name.c_str(), cIQVPersistSystem::kSegmentTypePackage, true));
        int fragments = 0;
        int textures = 0;
        for (const Key& key : KeysOf(package)) {
            if (key.type == nQVMKRCore::cQVKivoFragment::kCLSID) {
                ++fragments;
                cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
                ASSERT_TRUE(program.mPersist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID,
                                                          fragment.AsPPVoidParam(), 0, nullptr))
                    << name;
                cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> object;
                EXPECT_TRUE(program.mPersist->GetResource(fragment->ObjectKey(),
                                                          nQVMKRCore::cIQVSkinEntryBase::kIID,
                                                          object.AsPPVoidParam(), 0, nullptr))
                    << name;
                EXPECT_EQ(listed.count(fragment->ObjectKey()), 1U) << name;
            } else if (key.type == textureType) {
                ++textures;
                cKJAutoRefCount<cIImageData> image;
                ASSERT_TRUE(
                    program.mPersist->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr))
                    << name;
                const auto from = packagedFrom.find(key);
                ASSERT_NE(from, packagedFrom.end()) << name << ": a texture no job wrote";
                checked.insert(key);
                // Colours from the texture's own file, alpha from its alpha file when the export wrote one.
                const std::string stem = from->second.path;
                const tRGB colours = PillowRGB(stem + ".bmp");
                const bool oneChannel =
                    image->Format() == cIImageData::kFormatL8 || image->Format() == cIImageData::kFormatA8;
                const bool withAlpha = !from->second.bump && !oneChannel && fs::exists(stem + "_alpha.bmp");
                const tRGB alphas = withAlpha ? PillowRGB(stem + "_alpha.bmp") : tRGB();
                const tError error = Difference(Pixels(image), colours, withAlpha ? &alphas : nullptr);
                if (!IsBlockCompressed(image->Format())) {
                    // Lossless formats hold the edited pixels exactly.
                    EXPECT_EQ(error.colourWorst, 0) << stem << " (format " << image->Format() << ")";
                    EXPECT_EQ(error.alphaWorst, 0) << stem << " (format " << image->Format() << ")";
                    continue;
                }
                // Block compression stays within the codec's error: near that of ImageMagick's encoder on the
                // same pixels.
                const tError oracle =
                    Difference(MagickBlockCompressed(stem, withAlpha, image->Format(), scratch), colours,
                               withAlpha ? &alphas : nullptr);
                const std::string what = stem + " (format " + std::to_string(image->Format()) + ")";
                EXPECT_LE(error.colourMean, oracle.colourMean * 1.25 + 0.5) << what;
                EXPECT_LE(error.alphaMean, oracle.alphaMean * 1.25 + 0.5) << what;
                // A block's worst pixel depends on the encoder's choice of end points: a bound, not a match.
                EXPECT_LE(error.colourWorst, oracle.colourWorst * 3 / 2 + 8) << what;
                EXPECT_LE(error.alphaWorst, oracle.alphaWorst * 3 / 2 + 8) << what;
            }
        }
        EXPECT_GT(fragments, 0) << name;
        EXPECT_GT(textures, 0) << name;
    }
    EXPECT_EQ(checked.size(), packagedFrom.size()) << "every texture the jobs wrote is in a package";

    nPendra::tProjectList projects;
    mRoad.Projects()->GetSortedProjects(projects, nPendra::kSortProjectsByDate);
    std::vector<std::string> names;
    for (const auto& project : projects) {
        names.push_back(project->Name());
    }
    // Newest first: the reverse of the order in which they were made.
    std::vector<std::string> newestFirst;
    for (const tKind& kind : kKinds) {
        newestFirst.insert(newestFirst.begin(), kind.name);
    }
    EXPECT_EQ(names, newestFirst);
    for (const auto& project : projects) {
        EXPECT_TRUE(mRoad.Projects()->DeleteProject(project)) << project->Name();
    }
    const std::string store = program.Layout().userDataDir + "Projects/";
    ASSERT_TRUE(fs::is_directory(store));
    EXPECT_TRUE(fs::is_empty(store));
    EXPECT_EQ(program.NewSavedFiles(), packages);
}

} // namespace
