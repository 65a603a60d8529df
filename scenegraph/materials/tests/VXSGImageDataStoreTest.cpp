/*
 * Checks how images and their mip levels are written to a package and read back, and how damaged
 * or oversized blocks are handled. Round-trip tests save an image with Store, which also drops it
 * from the resource cache, so that Load has to rebuild it from the stored bytes. Other tests
 * assemble a block by hand with cBytes, then either put it in the package with StoreBlock or give
 * it straight to the reader with ReadInto, which leaves the image open to inspection after a
 * refusal. Patterned pixels that depend on sub-image and level show whether data landed in its
 * place. The replaced allocation operators measure the largest single request during one read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "files/KJSerializableStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/util/KJSceneGraphMissingTexture.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"
#include "testing/VXTempHome.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// Every allocation of the test program goes through these, so that a test can see the largest single
// allocation a piece of code makes.
namespace {
// One copy for each thread, so allocations of other threads neither disturb the measurement nor
// race with it.
thread_local bool tWatching = false;
// The largest single request, not a sum: many small pieces do not raise it.
thread_local std::size_t tLargest = 0;

void* Allocate(std::size_t size) noexcept {
    if (tWatching && size > tLargest) {
        tLargest = size;
    }
    // malloc may answer null for a size of 0, which the callers below would take for lack of
    // memory, so 0 asks for one byte.
    return std::malloc(size == 0 ? 1 : size);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* block = Allocate(size)) {
        return block;
    }
    // The throwing forms of operator new may not return null, so a failed malloc has to become an
    // exception here.
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = Allocate(size)) {
        return block;
    }
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // The nothrow form reports failure by returning null, which is just what Allocate gives.
    return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return Allocate(size);
}
// Memory from malloc has to go back through free, so the delete forms are replaced together with
// the new forms.
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
// The language may call this form when it knows the size; free has no use for it.
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {

using nVXGraphic4::cColorARGB;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cImageData;
using nVXSceneGraph::cLevelInfo;
using tBytes = std::vector<uint8_t>;

// Stored forms as the persist writer produces them.
struct cBytes {
    tBytes bytes;

    cBytes& Word(uint32_t word) {
        // Least significant byte first, whatever the byte order of the machine: 0x11223344 is
        // written as 44 33 22 11.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
        return *this;
    }
    cBytes& Float(float value) {
        // Copies the bit pattern, not the value: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        return Word(word);
    }
    cBytes& Bool(bool value) {
        bytes.push_back(value ? 1 : 0);
        return *this;
    }
    // A base-128 length, low group first, then the characters.
    cBytes& Text(const std::string& text) {
        size_t length = text.size();
        // The high bit of a group says that another follows. A length of 300 gives 0xAC and then
        // 0x02. The loop tests at its end so that an empty text still writes its single 0 byte.
        do {
            const auto group = static_cast<uint8_t>(length & 0x7F);
            length >>= 7;
            bytes.push_back(length != 0 ? static_cast<uint8_t>(group | 0x80) : group);
        } while (length != 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    cBytes& Raw(const tBytes& raw) {
        bytes.insert(bytes.end(), raw.begin(), raw.end());
        return *this;
    }
    cBytes& TypeInfo(const std::string& name, uint32_t type, uint32_t version) {
        return Text(name).Word(type).Word(version);
    }
};

// The defaults describe a valid block: one ARGB8888 level of 4 x 4 pixels, which takes 64 bytes. A
// test changes just the fields it is about.
struct tHeader {
    uint32_t version = 9;
    uint32_t width = 4;
    uint32_t height = 4;
    uint32_t format = 1;
    uint32_t levels = 1;
    uint32_t subImages = 1;
    float relativeResolution = 1.0f;
};

// The block up to the sub-images.
cBytes ImageHeader(const tHeader& h, const std::string& name = "stored_txtr",
                   const std::string& imageName = "") {
    cBytes b;
    // The class's own type record comes first, then that of its base with the resource name. Both
    // carry a version of their own, and h.version changes the image's alone.
    b.TypeInfo("cImageData", cImageData::kCLSID, h.version).TypeInfo("cSGResource", 0, 2).Text(name);
    b.Word(h.width)
        .Word(h.height)
        .Word(h.format)
        .Word(h.levels)
        .Float(h.relativeResolution)
        .Word(h.subImages)
        .Word(0);
    // Blocks before version 7 have no image name, so the argument is dropped for them and the
    // sub-images follow at once.
    if (h.version >= 7) {
        b.Text(imageName);
    }
    return b;
}

// Distinct bytes for each sub-image and level, so that a level read into the wrong place shows.
tBytes Pattern(uint32_t subImage, uint32_t level, uint32_t size) {
    tBytes bytes(size);
    for (uint32_t i = 0; i < size; ++i) {
        // Since 7 * 256 is a multiple of 256, the i * 7 term alone would repeat after 256 bytes;
        // adding i >> 8 shifts each such run by one. Byte 3 of level 2 in sub-image 1 is 101 + 74
        // + 21 + 0 = 196.
        bytes[i] = static_cast<uint8_t>(subImage * 101 + level * 37 + i * 7 + (i >> 8));
    }
    return bytes;
}

tBytes LevelBytes(const cImageData* image, uint32_t level) {
    // Reads from the sub-image selected at the moment, so a test selects one first. The result is
    // a copy and stays good after the image is gone.
    const uint8_t* bytes = image->PixelData(level);
    return tBytes(bytes, bytes + image->LevelDataSize(level));
}

// A version-9 sub-image of inline levels from (width, height), smallest first, with its colour and scale.
cBytes& InlineSubImage(cBytes& b, uint32_t subImage, uint32_t width, uint32_t height, uint32_t levels,
                       uint32_t color = 0xFF102030, float bumpScale = 3.0f) {
    b.Word(levels);
    // Tests before it decrements, so the unsigned counter runs from levels - 1 down to 0 and stops
    // there without wrapping.
    for (uint32_t level = levels; level-- > 0;) {
        // A side does not go below one pixel: level 3 of an 8 x 2 image is 1 x 1, although 2 >> 3
        // is 0.
        const uint32_t w = std::max(width >> level, 1u);
        const uint32_t h = std::max(height >> level, 1u);
        // The false flag marks an inline level. Its byte count follows, at four bytes a pixel, and
        // then the pixels.
        b.Bool(false).Word(4 * w * h).Raw(Pattern(subImage, level, 4 * w * h));
    }
    return b.Word(color).Float(bumpScale);
}

// The image's stored level resampled to another size by the graphics layer's texture copy.
tBytes Resampled(const tBytes& stored, uint32_t width, uint32_t height, uint32_t toWidth, uint32_t toHeight) {
    // The memory block wants a writable pointer, so the constant input is copied first.
    tBytes source = stored;
    tBytes dest(size_t{toWidth} * toHeight * 4);
    nVXGraphic4::cIPixelFormat* format = nVXSceneGraph::ImagePixelFormat(cIImageData::kFormatARGB8888);
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> from(new nKJGraphic4::cMemBlockAsTexture());
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> to(new nKJGraphic4::cMemBlockAsTexture());
    from->Initialize(source.data(), format, width, height, static_cast<int32_t>(width * 4));
    to->Initialize(dest.data(), format, toWidth, toHeight, static_cast<int32_t>(toWidth * 4));
    // A failed copy is reported but does not stop the helper, which then returns whatever dest
    // holds.
    EXPECT_TRUE(nVXGraphic4::cImageManipDX::Instance().CopyTextureToTexture(from, to));
    return dest;
}

using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;

// A package segment behind the real resource manager, with the scene-graph factory for both classes.
class VXSGImageDataStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The director chain belongs to the process and outlives a single test, so the directors
        // are added once, by the first test that runs. The material director is static for the
        // same reason: the chain keeps its address.
        static const bool sChained = [] {
            static nVXSGMaterialsTest::cMaterialsTestDirector sDirector(0x7E5C0D20);
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        nVXSGBlockTest::UseProcessStringPool();
        // The package is opened before it is registered with the manager, and lies in the test's
        // temporary directory.
        mSegment = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString((mDir / "images.package").c_str())));
        ASSERT_TRUE(mSegment->Open(true, true));
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        // The service getters may still hold what they found in an earlier test, so their caches
        // are dropped once this test's manager is in place.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        mFactory = nVXSceneGraph::cSceneGraphFactory::Instance();
        // Loading a record starts from a class id, so both classes need a factory registered
        // before the first Load.
        mFactory->RegisterAsObjectFactory(cImageData::kCLSID);
        mFactory->RegisterAsObjectFactory(cLevelInfo::kCLSID);
    }
    void TearDown() override {
        // The property manager exists only in tests that called SetReduction.
        if (mProperties != nullptr) {
            mFramework.RemoveSystemService(mProperties);
            mProperties = nullptr;
        }
        mFactory = nullptr;
        // Undoes SetUp from the back: the manager lets go of the segment before the segment
        // closes, and COM shuts down last.
        mManager->UnregisterDBSegment(mSegment);
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mManager = nullptr;
        mSegment->Close();
        mSegment->Shutdown();
        mSegment = nullptr;
        // Clears the getters again, which would otherwise keep pointing at the manager just
        // removed.
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }

    // Saves the resource under the name into the package and drops it from the cache.
    void Store(nVXSceneGraph::cISGResource* resource, const char* name) {
        // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
        // and may report follow-up errors.
        ASSERT_TRUE(resource->SetNameAndSegment(name, mSegment));
        resource->SetDirty(true);
        ASSERT_TRUE(resource->Serialize());
        // With the object still in the cache, Load would hand back the very object that was saved
        // and the stored bytes would go untested.
        mManager->UnregisterResource(KeyOf(name));
    }
    // Stores a hand-made block as the record of the name.
    void StoreBlock(const char* name, const cBytes& blocks, uint32_t clsid = cImageData::kCLSID) {
        cBytes framed;
        // The same leading bytes, words and class id that the writer puts in front of a block;
        // TheBlockHasItsByteForm checks them against a record really saved.
        framed.bytes = {0x01, 0x00, 0xFF, 0xFF};
        framed.Word(0).Word(1).Word(clsid).Raw(blocks.bytes);
        ASSERT_TRUE(mSegment->WriteRecord(KeyOf(name), framed.bytes.data(),
                                          static_cast<uint32_t>(framed.bytes.size())));
        // Loops store one block after another under a single name, so an object loaded from the
        // previous block has to leave the cache.
        mManager->UnregisterResource(KeyOf(name));
    }
    // The image of the name as the resource manager loads it, or null.
    cKJAutoRefCount<cImageData> Load(const char* name) {
        void* out = nullptr;
        cKJAutoRefCount<cImageData> image;
        if (mManager->GetResource(KeyOf(name), cIImageData::kIID, &out, 0, nullptr) && out != nullptr) {
            // The void pointer was filled with a cIImageData pointer, so it has to be turned back
            // into exactly that type before the step down to cImageData.
            image = static_cast<cImageData*>(static_cast<cIImageData*>(out));
            // GetResource hands out a counted pointer. The auto reference has taken its own count
            // by now, so the extra one is given back.
            static_cast<cIImageData*>(out)->Release();
        }
        return image;
    }
    // Reads blocks straight into a new image; the reader's answer.
    static bool ReadInto(cImageData* image, const cBytes& blocks) {
        cBytes framed;
        framed.bytes = {0x01, 0x00, 0xFF, 0xFF};
        framed.Word(0).Word(1).Word(cImageData::kCLSID).Raw(blocks.bytes);
        // The record below is built from the image's key, so the key has to be set first. Neither
        // the package nor the cache takes part in this read.
        image->SetKey(cVXPersistResourceKey(cImageData::kCLSID, 1, 2));
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(image->GetKey(), nullptr, framed.bytes));
        return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(image, record);
    }
    void SetReduction(uint32_t levels, bool ignore) {
        // The service is added by the first call; later calls replace the values, so one test can
        // run through several settings.
        if (mProperties == nullptr) {
            mProperties = new cVXPropertyManager();
            ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        }
        mProperties->SetValue(ibasic_string<char>("imageDataSizeReductionOnLoad"), AnyUint32(levels));
        mProperties->SetValue(ibasic_string<char>("ignoreImageDataSizeReductionOnLoad"), AnyBoolean(ignore));
    }

    // Declared first and so destroyed last, after the references below have let go of their
    // objects.
    cLogFramework mFramework;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mSegment;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<nVXSceneGraph::cSceneGraphFactory> mFactory;
    cKJAutoRefCount<cVXPropertyManager> mProperties;
};

TEST_F(VXSGImageDataStore, TheBlockHasItsByteForm) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    ASSERT_TRUE(image->Init(1, 1, 1, cIImageData::kFormatARGB8888, 0.5f, 1));
    // The components come in the order alpha, red, green, blue. As bytes they are 0xFF, 0x80
    // (127.5 rounded up), 0x40 (63.75 rounded up) and 0, which gives the pixel word 0xFF804000
    // expected below.
    image->ClearARGB({1.0f, 0.5f, 0.25f, 0.0f}, cIImageData::kAllLevels);
    image->SetRepresentativeColor({1.0f, 0.0f, 0.5f, 1.0f});
    image->SetBumpScale(2.0f);
    image->SetImageName("n");
    Store(image, "one_txtr");

    cBytes expected;
    expected.bytes = {0x01, 0x00, 0xFF, 0xFF};
    expected.Word(0).Word(1).Word(cImageData::kCLSID);
    expected.TypeInfo("cImageData", cImageData::kCLSID, 9).TypeInfo("cSGResource", 0, 2).Text("one_txtr");
    expected.Word(1).Word(1).Word(1).Word(1).Float(0.5f).Word(1).Word(0).Text("n");
    // One stored level, inline, four bytes long, with its pixel; then the representative colour
    // and the bump scale.
    expected.Word(1).Bool(false).Word(4).Word(0xFF804000).Word(0xFF0080FF).Float(2.0f);
    const cVXPersistResourceKey key = KeyOf("one_txtr");
    uint32_t size = 0;
    // A call without a buffer asks for the record's length, and 0xFFFFFFFF stands for no record.
    // The second call fetches the bytes.
    const uint32_t total = mSegment->ReadRecord(key, nullptr, size);
    ASSERT_NE(total, 0xFFFFFFFFu);
    tBytes stored(total);
    size = total;
    mSegment->ReadRecord(key, stored.data(), size);
    EXPECT_EQ(stored, expected.bytes);
}

// Pixels, colour and bump scale differ from face to face, so two faces exchanged or one read twice
// would show.
TEST_F(VXSGImageDataStore, ACubeRoundTripsFaceByFace) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    ASSERT_TRUE(image->Init(8, 8, 4, cIImageData::kFormatARGB8888, 0.5f, 6));
    image->SetImageName("sky");
    for (uint32_t face = 0; face < 6; ++face) {
        image->SelectSubImage(face);
        for (uint32_t level = 0; level < 4; ++level) {
            const tBytes bytes = Pattern(face, level, image->LevelDataSize(level));
            std::memcpy(image->PixelData(level), bytes.data(), bytes.size());
        }
        image->SetRepresentativeColor({1.0f, static_cast<float>(face) / 8.0f, 0.5f, 0.0f});
        image->SetBumpScale(1.5f * static_cast<float>(face + 1));
    }
    image->SelectSubImage(0);
    Store(image, "sky_txtr");

    cKJAutoRefCount<cImageData> read = Load("sky_txtr");
    ASSERT_NE(read, nullptr);
    // A different object proves that the image was built from the package and not taken from the
    // cache.
    ASSERT_NE(read.operator->(), image.operator->());
    EXPECT_STREQ(read->Name(), "sky_txtr");
    EXPECT_STREQ(read->ImageName(), "sky");
    EXPECT_EQ(read->Format(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(read->RelativeResolution(), 0.5f);
    ASSERT_EQ(read->NumSubImages(), 6u);
    for (uint32_t face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        read->SelectSubImage(face);
        ASSERT_EQ(read->NumMipLevels(), 4u);
        for (uint32_t level = 0; level < 4; ++level) {
            EXPECT_EQ(read->Width(level), 8u >> level);
            // Going down a level quarters the pixel count: 64, 16, 4 and 1 pixels, so 256, 64, 16
            // and 4 bytes.
            EXPECT_EQ(LevelBytes(read, level), Pattern(face, level, 4 * (64u >> (2 * level))));
        }
        // Stored as bytes (round(255 x)), read as b / 255.
        const auto red = static_cast<uint32_t>(std::lround(255.0 * face / 8.0));
        // The eighths do not fall on whole bytes, so the value read back is the rounded one: face
        // 3 stores 95.625 as 96 and comes back as 96 / 255. The blue half becomes 128 in the same
        // way.
        EXPECT_EQ(read->RepresentativeColor(),
                  (cColorARGB{1.0f, static_cast<float>(red) / 255.0f, 128.0f / 255.0f, 0.0f}));
        EXPECT_EQ(read->BumpScale(), 1.5f * static_cast<float>(face + 1));
    }
}

// A colour loaded and saved again gives the bytes it was loaded from, for every byte of every channel:
// a texture saved over and over keeps its colour.
TEST_F(VXSGImageDataStore, ARepresentativeColourSavedAgainKeepsItsBytes) {
    const auto ColourWord = [this](const char* name) {
        const cVXPersistResourceKey key = KeyOf(name);
        uint32_t size = 0;
        const uint32_t total = mSegment->ReadRecord(key, nullptr, size);
        // A missing record gives an empty buffer and in the end the word 0, instead of a huge
        // allocation from 0xFFFFFFFF.
        tBytes stored(total != 0xFFFFFFFFu ? total : 0);
        size = static_cast<uint32_t>(stored.size());
        mSegment->ReadRecord(key, stored.data(), size);
        // The block ends with the colour word and the bump scale.
        uint32_t word = 0;
        if (stored.size() >= 8) {
            std::memcpy(&word, stored.data() + stored.size() - 8, 4);
        }
        return word;
    };
    for (uint32_t byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // Each channel runs through the 256 byte values once in the course of the loop. The
        // offsets keep them apart in most rounds, so swapped channels show: byte 0 gives 0, 255,
        // 85 and 170.
        const uint32_t channels[4] = {byte, 255 - byte, (byte + 85) & 0xFF, (byte + 170) & 0xFF};
        cKJAutoRefCount<cImageData> image(new cImageData());
        ASSERT_TRUE(image->Init(1, 1, 1, cIImageData::kFormatARGB8888, 1.0f, 1));
        image->SetRepresentativeColor(
            {static_cast<float>(channels[0]) / 255.0f, static_cast<float>(channels[1]) / 255.0f,
             static_cast<float>(channels[2]) / 255.0f, static_cast<float>(channels[3]) / 255.0f});
        Store(image, "first_txtr");
        const uint32_t first = ColourWord("first_txtr");
        EXPECT_EQ(first, channels[0] << 24 | channels[1] << 16 | channels[2] << 8 | channels[3]);
        cKJAutoRefCount<cImageData> read = Load("first_txtr");
        ASSERT_NE(read, nullptr);
        // Saved under a second name, so its record comes from the loaded image and cannot be a
        // leftover of the first save.
        Store(read, "second_txtr");
        EXPECT_EQ(ColourWord("second_txtr"), first);
    }
}

TEST_F(VXSGImageDataStore, OlderBlocksReadTheirLevelsBackToBack) {
    struct Case {
        uint32_t version;
        cColorARGB color;
        float bumpScale;
        const char* imageName;
    };
    // The parts of the stored word 0x80FF4000: 0x80 is 128, 0xFF is 255, 0x40 is 64 and the last
    // byte is 0.
    const cColorARGB stored{128.0f / 255.0f, 1.0f, 64.0f / 255.0f, 0.0f};
    // What a version does not store comes back as a default. Version 5 has neither colour nor bump
    // scale and reads white and 10; version 6 adds the colour, 7 the image name and 8 the bump
    // scale.
    const Case cases[] = {
        {5, {1.0f, 1.0f, 1.0f, 1.0f}, 10.0f, nullptr},
        {6, stored, 10.0f, nullptr},
        {7, stored, 10.0f, "old"},
        {8, stored, 2.5f, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        tHeader header;
        header.version = c.version;
        header.width = 2;
        header.height = 2;
        header.levels = 2;
        header.subImages = 2;
        cBytes b = ImageHeader(header, "old_txtr", "old");
        for (uint32_t subImage = 0; subImage < 2; ++subImage) {
            // Older blocks store the largest level first, with no inline flags or byte counts, so
            // the sizes must follow from the header: 2 x 2 pixels are 16 bytes and 1 x 1 are 4.
            // The leading word is 999 to show that the number of levels is not taken from it.
            b.Word(999).Raw(Pattern(subImage, 0, 16)).Raw(Pattern(subImage, 1, 4));
            if (c.version >= 6) {
                b.Word(0x80FF4000);
            }
            if (c.version >= 8) {
                b.Float(2.5f);
            }
        }
        StoreBlock("old_txtr", b);
        cKJAutoRefCount<cImageData> image = Load("old_txtr");
        ASSERT_NE(image, nullptr);
        if (c.imageName == nullptr) {
            EXPECT_EQ(image->ImageName(), nullptr);
        } else {
            EXPECT_STREQ(image->ImageName(), c.imageName);
        }
        ASSERT_EQ(image->NumSubImages(), 2u);
        for (uint32_t subImage = 0; subImage < 2; ++subImage) {
            image->SelectSubImage(subImage);
            ASSERT_EQ(image->NumMipLevels(), 2u);
            EXPECT_EQ(LevelBytes(image, 0), Pattern(subImage, 0, 16));
            EXPECT_EQ(LevelBytes(image, 1), Pattern(subImage, 1, 4));
            EXPECT_EQ(image->RepresentativeColor(), c.color);
            EXPECT_EQ(image->BumpScale(), c.bumpScale);
        }
        // The next version is stored under the same name, so both the reference and the cache
        // entry are dropped.
        image = nullptr;
        mManager->UnregisterResource(KeyOf("old_txtr"));
    }
}

TEST_F(VXSGImageDataStore, TheReductionSettingDropsTopLevelsWithoutReadingThem) {
    struct Case {
        const char* name;
        uint32_t version;
        uint32_t side;
        uint32_t storedLevels;
        uint32_t reduction;
        bool ignore;
        uint32_t levels;      // after loading
        uint32_t topSide;     // after loading
        uint32_t firstStored; // the stored level that becomes level 0; kResampled when it is resized
    };
    // Lies beyond the stored level numbers used here, which end at 8, so it cannot be mistaken for
    // one.
    constexpr uint32_t kResampled = 99;
    // With setting 2 a side of 256 becomes 256 >> 2 = 64, nine levels become seven, and stored
    // level 2 becomes level 0. The 32 x 32 chain stays whole, while a level stored alone is
    // resized in version 9, 32 to 16 and 256 to 128, and kept as it is in version 8.
    const Case cases[] = {
        {"256 with 9, setting 2", 9, 256, 9, 2, false, 7, 64, 2},
        {"ignored", 9, 256, 9, 2, true, 9, 256, 0},
        {"no setting", 9, 256, 9, 0, false, 9, 256, 0},
        {"32 with 6 keeps them all", 9, 32, 6, 2, false, 6, 32, 0},
        {"32 stored alone, setting 1", 9, 32, 1, 1, false, 1, 16, kResampled},
        {"256 stored alone, setting 1", 9, 256, 1, 1, false, 1, 128, kResampled},
        {"256 stored alone in version 8", 8, 256, 1, 1, false, 1, 256, 0},
        {"version 8 with 9, setting 2", 8, 256, 9, 2, false, 7, 64, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetReduction(c.reduction, c.ignore);
        tHeader header;
        header.version = c.version;
        header.width = c.side;
        header.height = c.side;
        header.levels = c.storedLevels;
        // Two sub-images, because a dropped level skipped by the wrong number of bytes would spoil
        // the reading of the second.
        header.subImages = 2;
        cBytes b = ImageHeader(header);
        for (uint32_t subImage = 0; subImage < 2; ++subImage) {
            if (c.version >= 9) {
                // The sub-image number sits in the low byte of the colour, which is blue, so the
                // check below can tell which colour was read.
                InlineSubImage(b, subImage, c.side, c.side, c.storedLevels, 0xFF000000 | subImage, 4.0f);
                continue;
            }
            // The version 8 form: one leading word, then the levels from the largest down with
            // nothing between them.
            b.Word(0);
            for (uint32_t level = 0; level < c.storedLevels; ++level) {
                const uint32_t w = std::max(c.side >> level, 1u);
                b.Raw(Pattern(subImage, level, 4 * w * w));
            }
            b.Word(0xFF000000 | subImage).Float(4.0f);
        }
        StoreBlock("reduced_txtr", b);
        cKJAutoRefCount<cImageData> image = Load("reduced_txtr");
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->NumSubImages(), 2u);
        for (uint32_t subImage = 0; subImage < 2; ++subImage) {
            SCOPED_TRACE(subImage);
            image->SelectSubImage(subImage);
            ASSERT_EQ(image->NumMipLevels(), c.levels);
            EXPECT_EQ(image->Width(0), c.topSide);
            EXPECT_EQ(image->Height(0), c.topSide);
            // The colour after the levels shows that the block was followed to its end.
            EXPECT_EQ(image->RepresentativeColor().b, static_cast<float>(subImage) / 255.0f);
            EXPECT_EQ(image->BumpScale(), 4.0f);
            if (c.firstStored == kResampled) {
                // The expected bytes come from the same texture copy of the graphics layer, so the
                // test does not fix the filter's numbers itself.
                EXPECT_EQ(LevelBytes(image, 0), Resampled(Pattern(subImage, 0, 4 * c.side * c.side), c.side,
                                                          c.side, c.topSide, c.topSide));
                continue;
            }
            for (uint32_t level = 0; level < c.levels; ++level) {
                const uint32_t w = std::max(c.topSide >> level, 1u);
                // Levels are renumbered after the drop: with two dropped, level 0 has to hold the
                // pattern of stored level 2.
                EXPECT_EQ(LevelBytes(image, level), Pattern(subImage, level + c.firstStored, 4 * w * w))
                    << level;
            }
        }
        image = nullptr;
        mManager->UnregisterResource(KeyOf("reduced_txtr"));
    }
}

// Had the reader looked for the missing 64 x 64 level, the image would show that name in place of
// its pixels. Finding the inline 32 x 32 pattern as level 0 proves that the dropped level was not
// asked for.
TEST_F(VXSGImageDataStore, DroppedLevelsStoredApartAreNotLoaded) {
    SetReduction(1, false);
    tHeader header;
    header.width = 64;
    header.height = 64;
    header.levels = 2;
    cBytes b = ImageHeader(header);
    // Smallest first: the 32 x 32 level inline, the 64 x 64 one named but nowhere.
    b.Word(2).Bool(false).Word(4096).Raw(Pattern(0, 1, 4096)).Bool(true).Text("nowhere_lifo");
    b.Word(0xFFFFFFFF).Float(10.0f);
    StoreBlock("apart_txtr", b);
    cKJAutoRefCount<cImageData> image = Load("apart_txtr");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->NumMipLevels(), 1u);
    EXPECT_EQ(image->Width(0), 32u);
    EXPECT_EQ(LevelBytes(image, 0), Pattern(0, 1, 4096));
}

TEST_F(VXSGImageDataStore, ALevelStoredApartIsTheCachesObject) {
    cKJAutoRefCount<cImageData> image(new cImageData());
    ASSERT_TRUE(image->Init(8, 8, 2, cIImageData::kFormatARGB8888, 1.0f, 1));
    for (uint32_t level = 0; level < 2; ++level) {
        const tBytes bytes = Pattern(0, level, image->LevelDataSize(level));
        std::memcpy(image->PixelData(level), bytes.data(), bytes.size());
    }
    image->SaveLevelResourceAsFile(0, true);
    // The level needs a name and a segment of its own before the image is stored, since the
    // image's block refers to it by name.
    ASSERT_TRUE(image->AsISGResourceForLevel(0)->SetNameAndSegment("face_lifo", mSegment));
    Store(image, "face_txtr");
    // Store dropped the image from the cache but not its level, so the level is dropped here;
    // otherwise the load would find the original object.
    mManager->UnregisterResource(KeyOf("face_lifo"));
    ASSERT_TRUE(mSegment->TestForRecord(KeyOf("face_lifo")));

    cKJAutoRefCount<cImageData> read = Load("face_txtr");
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->NumMipLevels(), 2u);
    void* cached = nullptr;
    ASSERT_TRUE(mManager->GetResource(KeyOf("face_lifo"), cLevelInfo::kIID, &cached, 0, nullptr));
    // The same pointer means that the image shares the cached level and holds no copy of its own.
    EXPECT_EQ(read->Level(0), static_cast<cLevelInfo*>(cached));
    // Gives back the count that GetResource added; the loaded image still holds the level.
    static_cast<cLevelInfo*>(cached)->Release();
    EXPECT_NE(read->Level(0), image->Level(0));
    EXPECT_EQ(LevelBytes(read, 0), Pattern(0, 0, 256));
    EXPECT_EQ(LevelBytes(read, 1), Pattern(0, 1, 64));
    EXPECT_EQ(read->Level(0)->FormatCode(), cIImageData::kFormatARGB8888);
    // The flag is not stored: the next write puts the level inline.
    EXPECT_FALSE(read->Level(0)->ShouldSaveResourceAsFile());
}

TEST_F(VXSGImageDataStore, AMissingOrMisfittingLevelResourceShowsItsName) {
    // Level resources that cannot stand for a 32 x 32 level: one smaller, one of the same byte count.
    cKJAutoRefCount<cLevelInfo> small(new cLevelInfo(16, 16, cIImageData::kFormatARGB8888));
    small->AllocateBuffer(small->DataSize(), true);
    Store(small, "small_lifo");
    // 64 x 16 and 32 x 32 both come to 1024 pixels and 4096 bytes, so a comparison of byte counts
    // would accept this level. Its sides have to be compared.
    cKJAutoRefCount<cLevelInfo> wide(new cLevelInfo(64, 16, cIImageData::kFormatARGB8888));
    wide->AllocateBuffer(wide->DataSize(), true);
    Store(wide, "wide_lifo");
    for (const char* name : {"nowhere_lifo", "small_lifo", "wide_lifo", "#0x00001234!nowhere_lifo"}) {
        SCOPED_TRACE(name);
        tHeader header;
        header.width = 32;
        header.height = 32;
        header.subImages = 2;
        cBytes b = ImageHeader(header);
        InlineSubImage(b, 0, 32, 32, 1);
        b.Word(1).Bool(true).Text(name).Word(0xFFFFFFFF).Float(10.0f);
        StoreBlock("lost_txtr", b);
        cKJAutoRefCount<cImageData> image = Load("lost_txtr");
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Format(), cIImageData::kFormatARGB8888);
        ASSERT_EQ(image->NumSubImages(), 1u);
        ASSERT_EQ(image->NumMipLevels(), 1u);
        EXPECT_EQ(image->Width(0), 32u);
        // The expected picture is drawn by the same function into a surface of the level's size,
        // so the text need not be described here.
        vx::testing::StandInLockableSurface expected(image->PixelFormat(), 32, 32);
        nKJSceneGraph::CopyMissingTextureNameToSurface(&expected, cKJString(name));
        EXPECT_EQ(LevelBytes(image, 0), expected.memory);
        image = nullptr;
        mManager->UnregisterResource(KeyOf("lost_txtr"));
    }
}

// A few bytes that name a huge missing level get a stand-in of the same proportions, at most 512 a side.
TEST_F(VXSGImageDataStore, AMissingHugeLevelShowsItsNameSmaller) {
    tHeader header;
    header.width = 8192;
    header.height = 2048;
    header.format = cIImageData::kFormatDXT1;
    cBytes b = ImageHeader(header);
    b.Word(1).Bool(true).Text("nowhere_lifo").Word(0xFFFFFFFF).Float(1.0f);
    StoreBlock("huge_txtr", b);
    cKJAutoRefCount<cImageData> image = Load("huge_txtr");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Format(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(image->Width(0), 512u);
    EXPECT_EQ(image->Height(0), 128u);
    vx::testing::StandInLockableSurface expected(image->PixelFormat(), 512, 128);
    nKJSceneGraph::CopyMissingTextureNameToSurface(&expected, cKJString("nowhere_lifo"));
    EXPECT_EQ(LevelBytes(image, 0), expected.memory);
}

TEST_F(VXSGImageDataStore, InlineEntriesTakeExactlyTheirByteCounts) {
    struct Case {
        const char* name;
        uint32_t count;
    };
    // The level takes its 64 bytes of a longer entry, and what follows the entry is read after it.
    for (const Case c : {Case{"as long as the level", 64}, Case{"longer than the level", 80}}) {
        SCOPED_TRACE(c.name);
        tHeader header;
        cBytes b = ImageHeader(header);
        const tBytes stored = Pattern(0, 0, c.count);
        // A 4 x 4 level needs 64 bytes. Of the 80-byte entry the last 16 have to be skipped, or
        // the colour and the bump scale would be read out of the pattern.
        b.Word(1).Bool(false).Word(c.count).Raw(stored).Word(0xFF0000FF).Float(6.0f);
        cKJAutoRefCount<cImageData> image(new cImageData());
        ASSERT_TRUE(ReadInto(image, b));
        EXPECT_EQ(LevelBytes(image, 0), tBytes(stored.begin(), stored.begin() + 64));
        EXPECT_EQ(image->RepresentativeColor(), (cColorARGB{1.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(image->BumpScale(), 6.0f);
    }
}

// A few bytes of a downloaded package may claim the largest image there is: what reading allocates
// stays within what the block holds (the stand-in of a missing level included).
TEST_F(VXSGImageDataStore, AHugeImageClaimedByAFewBytesAllocatesLittle) {
    struct Case {
        const char* name;
        tHeader header;
        cBytes entries;
        bool read;
    };
    // A chain of 15 levels takes a side of 16384 down to 1. Cases that are not about the number of
    // levels set it to 1, so that their single entry matches the header.
    auto huge = [](uint32_t version, uint32_t format, uint32_t subImages) {
        tHeader header;
        header.version = version;
        header.width = cImageData::kMaxSide;
        header.height = cImageData::kMaxSide;
        header.format = format;
        header.levels = 15;
        header.subImages = subImages;
        return header;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"six sub-images whose entry ends early", huge(9, cIImageData::kFormatARGB8888, 6), {}, false});
    cases.back().header.levels = 1;
    // The entry claims 0x40000000 bytes, which is 16384 x 16384 x 4, and 64 follow. Memory taken
    // on the strength of the claim would be a gigabyte.
    cases.back().entries.Word(1).Bool(false).Word(0x40000000).Raw(Pattern(0, 0, 64));
    cases.push_back({"an entry shorter than its level", huge(9, cIImageData::kFormatARGB8888, 1), {}, false});
    cases.back().header.levels = 1;
    // This entry is whole, but its 4 bytes cannot fill the level, so it has to be refused before
    // the level's buffer is made.
    cases.back().entries.Word(1).Bool(false).Word(4).Raw(Pattern(0, 0, 4)).Word(0xFFFFFFFF).Float(1.0f);
    cases.push_back({"fewer entries than levels", huge(9, cIImageData::kFormatARGB8888, 1), {}, false});
    cases.back().entries.Word(1).Bool(false).Word(4).Raw(Pattern(0, 0, 4)).Word(0xFFFFFFFF).Float(1.0f);
    cases.push_back({"an older block cut short", huge(8, cIImageData::kFormatDXT1, 6), {}, false});
    // An older block carries no byte counts. The size follows from the header alone and has to be
    // held against the bytes that are left.
    cases.back().entries.Word(0).Raw(Pattern(0, 0, 64));
    cases.push_back({"a level stored apart that is missing", huge(9, cIImageData::kFormatDXT5, 1), {}, true});
    cases.back().header.levels = 1;
    // The one case that succeeds: a missing level is replaced by a picture of its name, which has
    // to stay small too.
    cases.back().entries.Word(1).Bool(true).Text("nowhere_lifo").Word(0xFFFFFFFF).Float(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cBytes b = ImageHeader(c.header);
        b.Raw(c.entries.bytes);
        cKJAutoRefCount<cImageData> image(new cImageData());
        tLargest = 0;
        tWatching = true;
        const bool read = ReadInto(image, b);
        tWatching = false;
        EXPECT_EQ(read, c.read);
        // The reader's pieces of a megabyte and the 512 x 512 stand-in, far from the gigabyte claimed.
        EXPECT_LE(tLargest, size_t{4} << 20);
        if (c.read) {
            EXPECT_EQ(image->Width(0), cImageData::kMaxMissingSide);
        } else {
            EXPECT_EQ(image->NumSubImages(), 0u);
        }
    }
}

TEST_F(VXSGImageDataStore, BlocksWithCountsOutOfRangeAreRefusedAndBuildNothing) {
    struct Case {
        const char* name;
        tHeader header;
        uint32_t storedLevels; // of the one sub-image written
        bool logged;
    };
    // Builds a header that is valid except for the one change, so a refusal can be put down to
    // that field.
    auto with = [](auto change) {
        tHeader header;
        change(header);
        return header;
    };
    // The numbers sit just outside the accepted ranges: a side of 16385, 33 levels, 7 sub-images.
    // Most of these cases expect a log line; a block that merely ends too soon does not.
    const Case cases[] = {
        {"width 0", with([](tHeader& h) { h.width = 0; }), 1, true},
        {"width 16385", with([](tHeader& h) { h.width = 16385; }), 1, true},
        {"height 0", with([](tHeader& h) { h.height = 0; }), 1, true},
        {"no levels", with([](tHeader& h) { h.levels = 0; }), 1, true},
        {"33 levels", with([](tHeader& h) { h.levels = 33; }), 1, true},
        {"no sub-images", with([](tHeader& h) { h.subImages = 0; }), 1, true},
        {"7 sub-images", with([](tHeader& h) { h.subImages = 7; }), 1, true},
        {"no stored entries", tHeader{}, 0, true},
        {"fewer stored entries than levels", with([](tHeader& h) { h.levels = 3; }), 1, true},
        {"33 stored entries", tHeader{}, 33, true},
        {"bytes missing", tHeader{}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A relative resolution of its own, which a refused block must not leave behind.
        tHeader header = c.header;
        header.relativeResolution = 0.25f;
        cBytes b = ImageHeader(header);
        b.Word(c.storedLevels);
        // The case is picked by its name, so renaming it in the table would give it the wrong
        // block.
        if (std::string(c.name) != "bytes missing") {
            // At most one entry is written, even where 33 are claimed; the claim itself has to be
            // refused.
            for (uint32_t i = 0; i < std::min(c.storedLevels, 1u); ++i) {
                b.Bool(false).Word(64).Raw(Pattern(0, 0, 64));
            }
            b.Word(0xFFFFFFFF).Float(10.0f);
        } else {
            // The entry promises 64 bytes and the block ends after 20.
            b.Bool(false).Word(64).Raw(Pattern(0, 0, 20));
        }
        cKJAutoRefCount<cImageData> image(new cImageData());
        // The log grows through the whole test, so the search below starts at its present end and
        // cannot find the message of an earlier case.
        const size_t logged = mFramework.LogText().size();
        EXPECT_FALSE(ReadInto(image, b));
        // A refused block leaves the image as if newly made: no sub-images, no format, and a
        // relative resolution of 1 in place of the 0.25 already read from the header.
        EXPECT_EQ(image->NumSubImages(), 0u);
        EXPECT_EQ(image->Format(), cIImageData::kFormatNone);
        EXPECT_FALSE(image->IsInitialized());
        EXPECT_EQ(image->RelativeResolution(), 1.0f);
        if (c.logged) {
            EXPECT_NE(mFramework.LogText().find("Refused a cImageData block", logged), std::string::npos);
        }
    }
}

TEST_F(VXSGImageDataStore, ALevelBlockRoundTripsAndRefusesMoreBytesThanItsSizeAllows) {
    cKJAutoRefCount<cLevelInfo> level(new cLevelInfo(4, 2, cIImageData::kFormatARGB8888));
    level->AllocateBuffer(level->DataSize(), false);
    const tBytes bytes = Pattern(3, 0, 32);
    std::memcpy(level->Buffer(), bytes.data(), bytes.size());
    Store(level, "plain_lifo");
    void* out = nullptr;
    ASSERT_TRUE(mManager->GetResource(KeyOf("plain_lifo"), cLevelInfo::kIID, &out, 0, nullptr));
    cKJAutoRefCount<cLevelInfo> read(static_cast<cLevelInfo*>(out));
    // The auto reference holds its own count, so the one from GetResource is given back at once.
    read->Release();
    EXPECT_NE(read.operator->(), level.operator->());
    EXPECT_EQ(read->Width(), 4u);
    EXPECT_EQ(read->Height(), 2u);
    // A row of four pixels at four bytes is 16 bytes, and two rows make the 32 that both sizes
    // report.
    EXPECT_EQ(read->Pitch(), 16u);
    EXPECT_EQ(read->DataSize(), 32u);
    ASSERT_EQ(read->BufferSize(), 32u);
    EXPECT_EQ(tBytes(read->Buffer(), read->Buffer() + 32), bytes);
    EXPECT_FALSE(read->InMemoryOrder());
    read = nullptr;

    cBytes b;
    b.TypeInfo("cLevelInfo", cLevelInfo::kCLSID, 9).TypeInfo("cSGResource", 0, 2).Text("big_lifo");
    // A 2 x 2 level at four bytes a pixel has room for 16 bytes. The block brings 17, the smallest
    // excess there can be, and the bytes are really present, so it is the size that gets refused
    // and not a short read.
    b.Word(2).Word(2).Word(8).Word(17).Raw(Pattern(0, 0, 17));
    StoreBlock("big_lifo", b, cLevelInfo::kCLSID);
    const size_t logged = mFramework.LogText().size();
    out = nullptr;
    EXPECT_FALSE(mManager->GetResource(KeyOf("big_lifo"), cLevelInfo::kIID, &out, 0, nullptr));
    // A refused load has to leave the caller's pointer null, so there is nothing to release.
    EXPECT_EQ(out, nullptr);
    EXPECT_NE(mFramework.LogText().find("Refused a cLevelInfo block", logged), std::string::npos);
}

} // namespace
