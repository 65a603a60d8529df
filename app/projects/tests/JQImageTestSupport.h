#pragma once

// What the image-file and swatch tests share: the persistence system over a sample home, a scratch
// folder, registration of in-memory resources, and the outside tools that check the files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "family/persist/QVPersistSystemService.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

namespace nJQImageTest {

using nVXSceneGraph::cIImageData;
using vx::pixovtest::CommandResult;
using vx::pixovtest::ReadFileBytes;
using vx::pixovtest::RunCommand;
using vx::pixovtest::Tool;
using vx::pixovtest::WriteFileBytes;
using tBytes = std::vector<uint8_t>;

// Pixels as bytes red, green, blue, one triple per pixel, rows top first.
using tRGB = std::vector<uint8_t>;

// The largest difference of any channel between an ARGB8888 picture and the pixels read from its files:
// red, green and blue from `colours`, alpha from the first byte of each triple of `alphas` when given.
// Both hold one triple for every pixel of the picture.
inline int WorstDifference(cIImageData* image, const tRGB& colours, const tRGB* alphas) {
    const uint32_t width = image->Width(0);
    int worst = 0;
    for (uint32_t y = 0; y < image->Height(0); ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const auto pixel = image->PixelARGB(x, y, 0);
            const size_t at = (size_t{y} * width + x) * 3;
            const int got[] = {int(std::lround(pixel.r * 255)), int(std::lround(pixel.g * 255)),
                               int(std::lround(pixel.b * 255))};
            for (int channel = 0; channel < 3; ++channel) {
                worst = std::max(worst, std::abs(got[channel] - int(colours[at + channel])));
            }
            if (alphas != nullptr) {
                worst = std::max(worst, std::abs(int(std::lround(pixel.a * 255)) - int((*alphas)[at])));
            }
        }
    }
    return worst;
}

// Pillow's reading of a file, as R, G, B bytes.
inline tRGB PillowRGB(const std::string& path) {
    const CommandResult done =
        RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                   "sys.stdout.write(Image.open(sys.argv[1]).convert('RGB').tobytes().hex())\" '" +
                   path + "' 2>&1");
    EXPECT_EQ(done.status, 0) << done.output;
    tRGB out;
    for (size_t i = 0; i + 1 < done.output.size(); i += 2) {
        out.push_back(static_cast<uint8_t>(std::stoul(done.output.substr(i, 2), nullptr, 16)));
    }
    return out;
}

// ImageMagick's reading of a file, as R, G, B bytes.
inline tRGB MagickRGB(const std::string& path) {
    const std::vector<uint8_t> rgba = vx::pixovtest::MagickRGBA(path);
    tRGB out;
    for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
        out.insert(out.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    }
    return out;
}

// Runs a Pillow script with `path` as sys.argv[1]; the script sees Image imported.
inline void RunPillow(const std::string& script, const std::string& path) {
    const CommandResult done = RunCommand("/usr/bin/python3 -c \"import sys; from PIL import Image; " +
                                          script + "\" '" + path + "' 2>&1");
    ASSERT_EQ(done.status, 0) << done.output;
}

inline void RunMagick(const std::string& arguments) {
    const CommandResult done = RunCommand(Tool("convert-im6.q16") + " " + arguments + " 2>&1");
    ASSERT_EQ(done.status, 0) << done.output;
}

// A binary PPM of the pixels (R, G, B triples).
inline void WritePPM(const std::string& path, uint32_t width, uint32_t height, const tRGB& rgb) {
    const std::string head = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    tBytes bytes(head.begin(), head.end());
    bytes.insert(bytes.end(), rgb.begin(), rgb.end());
    WriteFileBytes(path, bytes);
}

// Level 0 of format-1 image data as R, G, B triples.
inline tRGB ImageRGB(cIImageData* image) {
    tRGB out;
    for (uint32_t y = 0; y < image->Height(0); ++y) {
        for (uint32_t x = 0; x < image->Width(0); ++x) {
            uint32_t word = 0;
            std::memcpy(&word, image->PixelData(0) + size_t{image->Pitch(0)} * y + x * 4, 4);
            out.insert(out.end(), {uint8_t(word >> 16), uint8_t(word >> 8), uint8_t(word)});
        }
    }
    return out;
}

// A new format-1 image whose pixel i is words[i] (0xAARRGGBB).
inline cKJAutoRefCount<cIImageData> ARGBImage(uint32_t width, uint32_t height,
                                              const std::vector<uint32_t>& words) {
    cKJAutoRefCount<cIImageData> image(new nVXSceneGraph::cImageData());
    EXPECT_TRUE(image->Init(width, height, 1, cIImageData::kFormatARGB8888, 1.0f, 1));
    for (uint32_t y = 0; y < height; ++y) {
        std::memcpy(image->PixelData(0) + size_t{image->Pitch(0)} * y, words.data() + size_t{y} * width,
                    width * 4);
    }
    return image;
}

// The persistence system over a sample home and a scratch folder for files.
class PersistenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mSample.StartComponents());
        mSample.StartApplication();
        ASSERT_TRUE(mSample.StartPersistence());
        mPersist = mSample.Persistence();
    }
    void TearDown() override {
        for (const cVXPersistResourceKey& key : mRegistered) {
            mPersist->UnregisterResource(key);
        }
        mPersist = nullptr;
        mSample.Stop();
    }

    std::string Path(const std::string& name) const { return mFolder.Path(name); }
    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    // Registers the image under the key of `name` + "_txtr", as a loaded texture resource is.
    void RegisterTexture(const std::string& name, cIImageData* image) {
        cVXPersistResourceKey key(0, 0, 0, 0);
        nKJSceneGraph::CreateKeyFromName(&key, (name + "_txtr").c_str(), 0, nullptr);
        cIVXPersistResource* resource = image->AsISGResource()->AsIVXPersistResource();
        resource->SetKey(key);
        ASSERT_TRUE(mPersist->RegisterResource(key, resource));
        mRegistered.push_back(key);
    }
    void RegisterResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) {
        resource->SetKey(key);
        ASSERT_TRUE(mPersist->RegisterResource(key, resource));
        mRegistered.push_back(key);
    }

    vx::testing::FakeFrameWork mFramework;
    nQVPersistTest::SampleGamePersistence mSample{mFramework};
    cKJAutoRefCount<cQVPersistSystem> mPersist;
    vx::pixovtest::TempFolder mFolder;
    std::vector<cVXPersistResourceKey> mRegistered;
};

} // namespace nJQImageTest
