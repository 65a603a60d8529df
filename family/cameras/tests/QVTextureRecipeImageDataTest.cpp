/*
 * Checks the texture recipe from three sides: its fixed answers as an image without pixels, the
 * bytes it saves, and how it takes bytes back. The fixture sets up a resource manager over a
 * segment in a temporary folder. Store writes a recipe there and drops it from the cache, so that
 * Load has to make a new one from the file. Other tests go round the folder: RecipeRecord writes a
 * recipe into a memory stream and can overwrite its counts, and ReadRecord hands such bytes to the
 * scene graph's factory.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "family/cameras/QVCameraCOMDirector.h"
#include "family/cameras/QVTextureRecipeImageData.h"
#include "family/cameras/tests/QVRenderServicesTestSupport.h"
#include "family/persist/QVSceneGraphFileNameToResKeyConverter.h"
#include "files/KJSerializableStream.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

// The texture recipe: its fixed image answers, and its block through a folder segment of loose ".6ty"
// files behind the real resource manager and the scene graph's factory.
namespace {

using tBytes = std::vector<uint8_t>;
using nVXSceneGraph::cIImageData;

using nQVRenderServicesTest::NewRecipe;
using cLogFramework = nVXSGMaterialsTest::cLogKeepingFramework<vx::testing::FakeFrameWork>;

// Appends the word with its lowest byte first, whatever the host's own order, as the recipe's
// block has it in the file: 8 becomes 08 00 00 00.
void AppendWord(tBytes& bytes, uint32_t word) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(word >> shift));
    }
}

class QVTextureRecipe : public ::testing::Test {
protected:
    void SetUp() override {
        // The chain of class directors belongs to the process and outlives a single test, so this
        // static's initialiser adds the three directors once, in the first test that runs. sCore
        // is static too, because the chain is given its address and that has to stay valid after
        // the lambda returns.
        static const bool sChained = [] {
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(GetQVCameraCOMDirector());
            static nQVRenderServicesTest::cSceneGraphClassesDirector sCore(0x7E5C0D44, false);
            KJGetCOMDllDirector()->AddDirector(&sCore);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        nVXSGBlockTest::UseProcessStringPool();
        mSegment = new cVXDBSegmentDirectoryFiles();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString(mDir.Path() + "/")));
        cKJAutoRefCount<cIQVTextureRecipeImageData> probe(NewRecipe());
        ASSERT_NE(probe, nullptr);
        // The persistence system's folders map ".6ty" to the recipe's type and name files after resources.
        ASSERT_TRUE(mSegment->AddExtensionAssociation(cQVTextureRecipeImageData::kCLSID,
                                                      cKJString(probe->AsISGResource()->NameExtension())));
        cKJAutoRefCount<cIVXFileNameToResKeyConverter> converter(
            new cQVSceneGraphFileNameToResKeyConverter());
        ASSERT_TRUE(mSegment->SetFileNameConverter(converter));
        // The type's extension and the name converter are both in place before the segment opens,
        // so that it knows from the start how a key and a file such as "round_txtr.6ty" belong
        // together.
        ASSERT_TRUE(mSegment->Open(true, true));
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        // Cached service pointers are dropped once the new manager is listed, so that a lookup
        // can't answer with one from an earlier test. TearDown does the same after the manager is
        // gone.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        QVRegisterTextureRecipeResource();
    }
    void TearDown() override {
        // Things go down in the reverse of SetUp's order: the segment leaves the manager while
        // both still work, the manager is shut down and unlisted before the segment closes, and
        // COM goes last.
        mManager->UnregisterDBSegment(mSegment);
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mManager = nullptr;
        mSegment->Shutdown();
        mSegment = nullptr;
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // The name's suffix "_txtr" alone would name an image data: the recipe's keys carry its own type.
    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, cQVTextureRecipeImageData::kCLSID, nullptr);
        return key;
    }
    // Saves the recipe under the name into the folder and drops it from the cache.
    void Store(cQVTextureRecipeImageData* recipe, const char* name) {
        ASSERT_TRUE(recipe->SetNameAndSegment(name, mSegment));
        recipe->SetDirty(true);
        ASSERT_TRUE(recipe->Serialize());
        // The manager may still hold the object just saved under this key. Without this step the
        // next Load could hand back that same object, and the file would go unread.
        mManager->UnregisterResource(KeyOf(name));
    }
    // The recipe of the name as the resource manager loads it, or null.
    cKJAutoRefCount<cQVTextureRecipeImageData> Load(const char* name) {
        void* out = nullptr;
        cKJAutoRefCount<cQVTextureRecipeImageData> recipe;
        // The untyped pointer stands for the interface that was asked for, so it is cast to that
        // interface first and to the class from there. A direct cast from void would skip the
        // address adjustment that several base classes can need.
        if (mManager->GetResource(KeyOf(name), cIQVTextureRecipeImageData::kIID, &out, 0, nullptr) &&
            out != nullptr) {
            recipe = static_cast<cQVTextureRecipeImageData*>(static_cast<cIQVTextureRecipeImageData*>(out));
            // The auto pointer has taken a reference of its own, so the one that came with
            // GetResource is given back here. Otherwise the recipe would never be freed.
            static_cast<cIQVTextureRecipeImageData*>(out)->Release();
        }
        return recipe;
    }
    // The bytes of the recipe's file.
    tBytes FileBytes(const char* name) const {
        return vx::testing::ReadFileBytes(mDir / (std::string(name) + ".6ty"));
    }
    // Reads a hand-made record into the recipe through the scene graph's factory; the reader's answer.
    static bool ReadRecord(cQVTextureRecipeImageData* recipe, const tBytes& record) {
        // The memory record is built with the key the recipe gets here. It need not match the name
        // RecipeRecord gives the recipe it writes, "made_txtr".
        recipe->SetKey(KeyOf("read_txtr"));
        cKJAutoRefCount<cVXMemoryRecord> memory(new cVXMemoryRecord(recipe->GetKey(), nullptr, record));
        return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(recipe, memory);
    }

    // Members are destroyed from the last to the first, so the framework and the folder outlive
    // the segment and the manager even when SetUp stops halfway.
    cLogFramework mFramework;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> mSegment;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
};

TEST_F(QVTextureRecipe, TheDirectorMakesItAndItAnswersItsIds) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    ASSERT_NE(recipe, nullptr);
    // Both ids must give the same address as a plain cast to the recipe's interface. A successful
    // query hands over a counted reference, hence the Release in each round.
    for (uint32_t iid : {0x6AEDE879u, 0x6AEDE884u}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(recipe->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIQVTextureRecipeImageData*>(recipe.operator->()));
        static_cast<cIQVTextureRecipeImageData*>(out)->Release();
    }
    cKJAutoRefCount<cIImageData> image;
    ASSERT_TRUE(recipe->QueryInterface(cIImageData::kIID, image.AsPPVoidParam()));
    EXPECT_EQ(image.operator->(), static_cast<cIImageData*>(recipe.operator->()));
    EXPECT_STREQ(recipe->NameSuffix(), "_txtr");
    EXPECT_STREQ(recipe->NameExtension(), "6ty");
    const cVXPersistTypeInfo info = recipe->TypeInfo();
    EXPECT_STREQ(info.name->ToChar(), "cQVTextureRecipeImageData");
    EXPECT_EQ(info.typeId, 0x6AEDE879u);
    EXPECT_EQ(info.version, 1u);
    EXPECT_EQ(recipe->AsISGResource(), static_cast<nVXSceneGraph::cISGResource*>(recipe.operator->()));
}

TEST_F(QVTextureRecipe, SetSizeAndFormatGivesOneEmptyLevel) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    // This layer is added before the size is set, to show below that SetSizeAndFormat leaves the
    // list of layers alone.
    recipe->AddLayer(2, 2, 1, nullptr, 0);
    recipe->SetSizeAndFormat(64, 32, cIImageData::kFormatARGB8888);
    EXPECT_EQ(recipe->DataSize(), 0u);
    EXPECT_EQ(recipe->NumMipLevels(), 1u);
    EXPECT_EQ(recipe->NumSubImages(), 1u);
    // Level 3 of a real mip chain for 64 x 32 would be 8 x 4. The recipe ignores the level and
    // answers its full size. The pitch is 64 pixels of 4 bytes each, so 256.
    EXPECT_EQ(recipe->Width(3), 64u);
    EXPECT_EQ(recipe->Height(3), 32u);
    EXPECT_EQ(recipe->Pitch(0), 256u);
    EXPECT_EQ(recipe->Format(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(recipe->NumLayers(), 1u) << "the layers stay";
    // The pixel operations answer nothing and change nothing.
    recipe->ClearARGB({1.0f, 1.0f, 1.0f, 1.0f}, cIImageData::kAllLevels);
    recipe->SetPixelARGB(1, 1, {1.0f, 1.0f, 1.0f, 1.0f}, 0);
    recipe->SetPixelRGB(1, 1, {1.0f, 1.0f, 1.0f}, 0);
    recipe->SetPixelAlpha(1, 1, 1.0f, 0);
    recipe->ClearRGB({1.0f, 1.0f, 1.0f}, 0);
    // The calls above asked for 1 in all four channels of this pixel, so zeros show that the
    // writes were dropped.
    const nVXGraphic4::cColorARGB pixel = recipe->PixelARGB(1, 1, 0);
    EXPECT_EQ(pixel.a, 0.0f);
    EXPECT_EQ(pixel.r, 0.0f);
    EXPECT_EQ(pixel.g, 0.0f);
    EXPECT_EQ(pixel.b, 0.0f);
    EXPECT_EQ(recipe->DataSize(), 0u);
    // The level makes no difference here, nor does constness: both overloads give the same
    // pointer.
    EXPECT_EQ(recipe->PixelData(0),
              static_cast<const cQVTextureRecipeImageData*>(recipe.operator->())->PixelData(5));
}

TEST_F(QVTextureRecipe, RoundTripsThroughAFolderFileWithItsByteForm) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    recipe->SetSizeAndFormat(64, 32, 21);
    const uint8_t bytes[] = {0xAA, 0xBB, 0xCC};
    // One layer has data and the other has neither size nor data. The second shows that an empty
    // layer is still counted and still takes up its three words in the file.
    recipe->AddLayer(4, 4, 21, bytes, 3);
    recipe->AddLayer(0, 0, 21, nullptr, 0);
    Store(recipe, "round_txtr");

    const tBytes file = FileBytes("round_txtr");
    // The words have their lowest byte first. Width 64, height 32, format 0x15 = 21 and the layer
    // count 2 make 16 bytes. Each layer then adds width, height, byte count and data: 4, 4, 3 and
    // AA BB CC are 15 bytes, and the empty layer's three zero words are 12, so 16 + 15 + 12 = 43.
    // A layer's own format is not written.
    const tBytes tail = {0x40, 0x00, 0x00, 0x00, 0x20, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00,
                         0x00, 0x02, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x04, 0x00,
                         0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0xAA, 0xBB, 0xCC, 0x00, 0x00,
                         0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_EQ(tail.size(), 43u);
    // This has to stop the test when it fails, since end() - 43 on a shorter file would point
    // before its beginning.
    ASSERT_GE(file.size(), tail.size());
    EXPECT_EQ(tBytes(file.end() - 43, file.end()), tail);
    // The type info and the resource block come first.
    const std::string text(file.begin(), file.end());
    EXPECT_NE(text.find("cQVTextureRecipeImageData"), std::string::npos);
    EXPECT_NE(text.find("round_txtr"), std::string::npos);

    cKJAutoRefCount<cQVTextureRecipeImageData> back = Load("round_txtr");
    ASSERT_NE(back, nullptr);
    // A different object shows that the recipe was made from the file and did not come out of the
    // cache.
    EXPECT_NE(back.operator->(), recipe.operator->());
    EXPECT_EQ(back->Width(0), 64u);
    EXPECT_EQ(back->Height(0), 32u);
    EXPECT_EQ(static_cast<uint32_t>(back->Format()), 21u);
    ASSERT_EQ(back->NumLayers(), 2u);
    EXPECT_EQ(back->Layer(0).level->Width(), 4u);
    EXPECT_EQ(back->Layer(0).level->Height(), 4u);
    EXPECT_EQ(back->Layer(0).bytes, tBytes({0xAA, 0xBB, 0xCC}));
    EXPECT_EQ(back->Layer(1).level->Width(), 0u);
    EXPECT_EQ(back->Layer(1).level->Height(), 0u);
    EXPECT_TRUE(back->Layer(1).bytes.empty());
    EXPECT_EQ(back->DataSize(), 0u);
}

TEST_F(QVTextureRecipe, NoLayersWriteACountOfZero) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    recipe->SetSizeAndFormat(8, 8, 1);
    Store(recipe, "empty_txtr");
    const tBytes file = FileBytes("empty_txtr");
    ASSERT_GE(file.size(), 16u);
    tBytes expected;
    // These are the width, height, format and layer count. Without layers nothing follows them, so
    // they are the last 16 bytes of the file.
    for (uint32_t word : {8u, 8u, 1u, 0u}) {
        AppendWord(expected, word);
    }
    EXPECT_EQ(tBytes(file.end() - 16, file.end()), expected);
    cKJAutoRefCount<cQVTextureRecipeImageData> back = Load("empty_txtr");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->NumLayers(), 0u);
    EXPECT_EQ(back->Width(0), 8u);
}

TEST_F(QVTextureRecipe, ALayerReadsBackWithTheRecipesFormat) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    recipe->SetSizeAndFormat(16, 16, cIImageData::kFormatARGB8888);
    const uint8_t bytes[16] = {};
    // L16 has two bytes a pixel, so a row of 2 pixels has a pitch of 4. All 16 bytes are kept as
    // given, although 2 x 2 pixels of this format would fill just 8.
    recipe->AddLayer(2, 2, cIImageData::kFormatL16, bytes, 16);
    EXPECT_EQ(recipe->Layer(0).level->FormatCode(), cIImageData::kFormatL16);
    EXPECT_EQ(recipe->Layer(0).level->Pitch(), 4u);
    Store(recipe, "format_txtr");
    cKJAutoRefCount<cQVTextureRecipeImageData> back = Load("format_txtr");
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->NumLayers(), 1u);
    // The file has no place for a layer's format, so the loaded layer gets the recipe's. With four
    // bytes a pixel its pitch becomes 2 * 4 = 8, while the byte count comes from the file and
    // stays 16.
    EXPECT_EQ(back->Layer(0).level->FormatCode(), cIImageData::kFormatARGB8888);
    EXPECT_EQ(back->Layer(0).level->Pitch(), 8u);
    EXPECT_EQ(back->Layer(0).bytes.size(), 16u);
}

// The record a recipe of 2 x 2, format 1, writes for these layers (each width 1, height 1).
tBytes RecipeRecord(const std::vector<tBytes>& layers, uint32_t countOverride = UINT32_MAX,
                    uint32_t byteCountOverride = UINT32_MAX) {
    // UINT32_MAX as an override means that the word stays as written, so that value can't be put
    // in as a count. Replacing the byte count needs at least one layer, because its place is
    // measured from where the first layer starts.
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    recipe->SetSizeAndFormat(2, 2, 1);
    for (const tBytes& layer : layers) {
        recipe->AddLayer(1, 1, 1, layer.data(), static_cast<uint32_t>(layer.size()));
    }
    recipe->SetNameAndSegment("made_txtr", nullptr);
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    cIVXPersistWriter* writer = nVXSceneGraph::cSceneGraphFactory::Instance()->Writer();
    EXPECT_NE(writer, nullptr);
    // ASSERT can't be used in a function that returns a value, so the failure is recorded by hand
    // and an empty record goes back.
    if (writer == nullptr || !writer->WriteRoot(recipe, stream->AsIVXOStream(), nullptr)) {
        ADD_FAILURE() << "the recipe was not written";
        return {};
    }
    tBytes record(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
    // The count is the fourth word from the layers' start; the first layer's byte count follows its
    // width and height.
    size_t layersAt = record.size();
    // Walks back from the end over each layer's three words and data, which works because the
    // layers come last in the record. For the single layer {7, 8} that is 14 bytes: the layer
    // count then starts 18 bytes before the end, and the layer's byte count 6 bytes before it.
    for (const tBytes& layer : layers) {
        layersAt -= 12 + layer.size();
    }
    auto put = [&record](size_t at, uint32_t word) {
        for (int shift = 0; shift < 32; shift += 8) {
            record[at++] = static_cast<uint8_t>(word >> shift);
        }
    };
    // Words are replaced in place, so the record keeps its length and a changed count no longer
    // agrees with the bytes behind it.
    if (countOverride != UINT32_MAX) {
        put(layersAt - 4, countOverride);
    }
    if (byteCountOverride != UINT32_MAX) {
        put(layersAt + 8, byteCountOverride);
    }
    return record;
}

TEST_F(QVTextureRecipe, ReadingAppendsBehindTheLayersHeld) {
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    const uint8_t held[] = {1};
    // The held layer differs from the record's in size, format and data, so the checks below can
    // tell which of the two comes first.
    recipe->AddLayer(9, 9, 3, held, 1);
    ASSERT_TRUE(ReadRecord(recipe, RecipeRecord({{7, 8}})));
    ASSERT_EQ(recipe->NumLayers(), 2u);
    EXPECT_EQ(recipe->Layer(0).level->Width(), 9u);
    EXPECT_EQ(recipe->Layer(0).bytes, tBytes({1}));
    EXPECT_EQ(recipe->Layer(1).bytes, tBytes({7, 8}));
    // Unlike the layers, the size is replaced: the record's 2 x 2 takes over.
    EXPECT_EQ(recipe->Width(0), 2u);
}

TEST_F(QVTextureRecipe, CountsBeyondTheRecordAreRefusedAndTheRecipeKeepsWhatItHeld) {
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t byteCount;
        const char* reason;
    };
    // The record has one layer with two bytes of data. A layer count of 2 finds nothing left for
    // the second layer, and a byte count of 3 asks for one byte more than there is. The two huge
    // values would ask for gigabytes if memory were sized by them before the check.
    const Case cases[] = {
        {"a layer count of 0xFFFFFFF0", 0xFFFFFFF0u, UINT32_MAX, "layer count exceeds the record"},
        {"a layer count one too many", 2, UINT32_MAX, "layer count exceeds the record"},
        {"a byte count of 0x7FFFFFFF", UINT32_MAX, 0x7FFFFFFFu, "byte count exceeds the record"},
        {"a byte count one too many", UINT32_MAX, 3, "byte count exceeds the record"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
        recipe->SetSizeAndFormat(5, 6, 3);
        const uint8_t held[] = {1, 2};
        recipe->AddLayer(1, 2, 3, held, 2);
        // The log grows over all the cases, so each looks only at the text added since this mark
        // and can't pass on an earlier refusal.
        const size_t logStart = mFramework.LogText().size();
        EXPECT_FALSE(ReadRecord(recipe, RecipeRecord({{7, 8}}, c.count, c.byteCount)));
        const std::string log = mFramework.LogText().substr(logStart);
        EXPECT_NE(log.find("Refused a cQVTextureRecipeImageData block"), std::string::npos) << log;
        EXPECT_NE(log.find(c.reason), std::string::npos) << log;
        // The record's size and format stand before the bad count, and still the recipe has its
        // own 5 x 6 and format 3. A reader that stored fields as it went along would fail here, so
        // nothing may be taken over until the whole block has been checked.
        EXPECT_EQ(recipe->Width(0), 5u);
        EXPECT_EQ(recipe->Height(0), 6u);
        EXPECT_EQ(recipe->Format(), cIImageData::kFormatA8);
        ASSERT_EQ(recipe->NumLayers(), 1u);
        EXPECT_EQ(recipe->Layer(0).bytes, tBytes({1, 2}));
    }
    // The untouched record reads.
    cKJAutoRefCount<cQVTextureRecipeImageData> recipe = NewRecipe();
    EXPECT_TRUE(ReadRecord(recipe, RecipeRecord({{7, 8}})));
    EXPECT_EQ(recipe->NumLayers(), 1u);
}

} // namespace
