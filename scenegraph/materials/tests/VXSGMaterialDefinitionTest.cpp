/*
 * Checks a material definition from its setters down to its stored bytes. The helpers at the top
 * lay out a block by hand, which the factory then reads into a definition; parameters and texture
 * names come back as plain lists, so an expectation covers content and order at once. The fixture
 * gives its tests an open package behind a resource manager, and takes both down again in the
 * opposite order. The last test stands apart from the fixture and works with a texture manager
 * that counts the textures held.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/tests/VXSGMaterialsTestSystem.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

using nVXSceneGraph::cIMaterialDefinition;
using nVXSceneGraph::cMaterialDefinition;
using tBytes = std::vector<uint8_t>;
using tPairs = std::vector<std::pair<std::string, std::string>>;

// Stored forms as the persist writer produces them.
struct cBytes {
    tBytes bytes;

    cBytes& Word(uint32_t word) {
        // Low byte first, whatever the byte order of the host: 0x12345678 is appended as 78 56 34
        // 12. The cast drops the bits above the lowest eight.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(word >> shift));
        }
        return *this;
    }
    // A base-128 length, low group first, then the characters.
    cBytes& Text(const std::string& text) {
        size_t length = text.size();
        // The loop tests its condition at the end, so an empty text still writes its length as one
        // zero byte. A length of 200 gives the group 0x48 with more to come, stored as 0xC8, and
        // then 0x01. The high bit marks a byte that another one follows.
        do {
            const auto group = static_cast<uint8_t>(length & 0x7F);
            length >>= 7;
            bytes.push_back(length != 0 ? static_cast<uint8_t>(group | 0x80) : group);
        } while (length != 0);
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    // Opens a section with its class name, type and version. For "cSGResource" that is one length
    // byte, eleven characters and two words of four bytes, 20 bytes together.
    cBytes& TypeInfo(const std::string& name, uint32_t type, uint32_t version) {
        return Text(name).Word(type).Word(version);
    }
};

// A definition block of `version` with the given parameters and dependent texture names.
cBytes DefinitionBlock(uint32_t version, const std::string& material, const std::string& definition,
                       const tPairs& parameters, const std::vector<std::string>& textures) {
    // The order of the appends is the stored format, since nothing but a text's length tells the
    // reader where a field ends. A field moved or left out here shifts what is read after it.
    cBytes b;
    b.TypeInfo("cMaterialDefinition", cMaterialDefinition::kCLSID, version)
        .TypeInfo("cSGResource", 0, 2)
        .Text(material + "_txmt")
        .Text(material);
    // Blocks below version 8 carry one more text between the material name and the definition. The
    // word "dropped" must not turn up in what is read; if the reader failed to skip it, it would
    // be taken for the definition.
    if (version < 8) {
        b.Text("dropped");
    }
    b.Text(definition).Word(static_cast<uint32_t>(parameters.size()));
    // Written in the order given, not sorted, so that a case can hand the reader a list out of
    // order and check what it makes of it.
    for (const auto& [name, value] : parameters) {
        b.Text(name).Text(value);
    }
    // The texture list begins with version 9. For an older version the argument is ignored, and
    // not even a zero count is written.
    if (version >= 9) {
        b.Word(static_cast<uint32_t>(textures.size()));
        for (const std::string& texture : textures) {
            b.Text(texture);
        }
    }
    return b;
}

// Puts sixteen bytes before the blocks: four fixed bytes, the words 0 and 1, and the class id of
// the definition. The round-trip test compares a record from the package with this result byte for
// byte, so a change to the header shows up there.
tBytes Framed(const cBytes& blocks) {
    cBytes framed;
    framed.bytes = {0x01, 0x00, 0xFF, 0xFF};
    framed.Word(0).Word(1).Word(cMaterialDefinition::kCLSID);
    framed.bytes.insert(framed.bytes.end(), blocks.bytes.begin(), blocks.bytes.end());
    return framed.bytes;
}

// Copies names and values by index into strings of their own. The order is part of the result, and
// the copy stays as it was when the definition changes later.
tPairs Parameters(const cIMaterialDefinition* definition) {
    tPairs pairs;
    for (uint32_t i = 0; i < definition->NumParameters(); ++i) {
        const auto [name, value] = definition->Parameter(i);
        pairs.emplace_back(name, value);
    }
    return pairs;
}

std::vector<std::string> Textures(const cIMaterialDefinition* definition) {
    std::vector<std::string> names;
    for (uint32_t i = 0; i < definition->NumDependentTextures(); ++i) {
        names.emplace_back(definition->DependentTextureName(i));
    }
    return names;
}

// A memory segment with a key namespace, as the segments of a namespaced package give the reader.
class cNamespaceSegment : public cVXMemorySegment, public cIVXPersistDBSegmentNamespace {
public:
    explicit cNamespaceSegment(uint32_t id) : mNamespaceID(id) {}

    // Answers for the namespace interface itself and leaves other ids, and a null out pointer, to
    // the memory segment. The reference added here belongs to the caller.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cIVXPersistDBSegmentNamespace::kIID) {
            *out = static_cast<cIVXPersistDBSegmentNamespace*>(this);
            AddRef();
            return true;
        }
        return cVXMemorySegment::QueryInterface(iid, out);
    }
    // Both calls go on to the memory segment's count, so a reference taken through the namespace
    // interface and one taken through the segment keep the same object alive.
    uint32_t AddRef() override { return cVXMemorySegment::AddRef(); }
    uint32_t Release() override { return cVXMemorySegment::Release(); }
    // Both translations hand the key back unchanged and succeed, which leaves the namespace id as
    // the one thing that sets this segment apart from a plain memory segment.
    bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& local) override {
        local = key;
        return true;
    }
    bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey& global) override {
        global = key;
        return true;
    }
    uint32_t GetNamespaceID() override { return mNamespaceID; }
    void SetNamespaceID(uint32_t id) override { mNamespaceID = id; }

private:
    uint32_t mNamespaceID;
};

// Stands in for the scene graph's director: the core's and this library's classes.
class cDefinitionTestDirector : public cKJCOMDllDirector {
public:
    cDefinitionTestDirector() {
        // Enters the classes of both tables with their creators. Entries marked as persisted are
        // also made known to the binary reader, which the tests need to read a definition from a
        // record.
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D21; }
};

class VXSGMaterialDefinition : public ::testing::Test {
protected:
    void SetUp() override {
        // The static's initialiser runs once in the process, so the directors are chained a single
        // time however many tests use the fixture. The director is itself static because the chain
        // keeps its address beyond the test that added it.
        static const bool sChained = [] {
            static cDefinitionTestDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        nVXSGBlockTest::UseProcessStringPool();
        mSegment = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString((mDir / "materials.package").c_str())));
        ASSERT_TRUE(mSegment->Open(true, true));
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
        // The caches are reset once the manager is added and again when it is gone, so that a
        // manager looked up for one test is not carried into the next.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mManager->RegisterDBSegment(mSegment));
        mFactory = nVXSceneGraph::cSceneGraphFactory::Instance();
        // Names the scene graph factory as the maker of definitions, which the round-trip test
        // relies on when it asks the manager for one by its key.
        mFactory->RegisterAsObjectFactory(cMaterialDefinition::kCLSID);
    }
    void TearDown() override {
        mFactory = nullptr;
        // The segment leaves the manager while both still work; then the manager is shut down and
        // removed, and the package file is closed last. The references are dropped after the calls
        // that need them.
        mManager->UnregisterDBSegment(mSegment);
        mManager->Shutdown();
        mFramework.RemoveSystemService(mManager);
        mManager = nullptr;
        mSegment->Close();
        mSegment->Shutdown();
        mSegment = nullptr;
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // The same name gives the same key, so a test can find the record a definition stored under
    // its resource name.
    static cVXPersistResourceKey KeyOf(const char* name) {
        cVXPersistResourceKey key;
        nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
        return key;
    }
    static cKJAutoRefCount<cMaterialDefinition> NewDefinition() {
        return cKJAutoRefCount<cMaterialDefinition>(new cMaterialDefinition());
    }
    // Reads blocks straight into the definition, from a record of `segment` (may be null); the reader's
    // answer.
    static bool ReadInto(cMaterialDefinition* definition, const cBytes& blocks,
                         cIVXPersistDBSegment* segment = nullptr) {
        // The key is made up. The record goes straight to the factory, so nothing is looked up by
        // it, but record and definition must agree on it.
        definition->SetKey(cVXPersistResourceKey(cMaterialDefinition::kCLSID, 1, 2));
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(definition->GetKey(), segment, Framed(blocks)));
        return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(definition, record);
    }
    // The record the factory writes for the definition.
    static tBytes Written(cMaterialDefinition* definition) {
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
        // An expectation rather than an assertion, because a fatal assertion can stand only in a
        // function returning void. If the write fails, the bytes collected so far are returned.
        EXPECT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(definition, record));
        return record->GetBytes();
    }

    vx::testing::FakeFrameWork mFramework;
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mSegment;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    cKJAutoRefCount<nVXSceneGraph::cSceneGraphFactory> mFactory;
};

} // namespace

TEST_F(VXSGMaterialDefinition, MaterialNamesFoldCaseButParametersKeepIt) {
    // The two definitions are built alike and then made to differ in one point at a time, so that
    // a changed answer can be traced to that point.
    auto a = NewDefinition();
    auto b = NewDefinition();
    a->SetMaterialName("Wood_Floor");
    b->SetMaterialName("WOOD_floor");
    a->SetDefinition("Phong");
    b->SetDefinition("Phong");
    EXPECT_STREQ(a->MaterialName(), "wood_floor");
    EXPECT_TRUE(a->IsNameDefinitionAndParamsEqualTo(b));

    a->SetParameter("color", "1,0,0");
    a->SetParameter("Color", "0,1,0");
    a->SetParameter("alpha", "Half");
    // Names are ordered by their bytes, in which capitals precede small letters: "Color" comes
    // before "alpha", and "alpha" before "color", although they were set in another order.
    EXPECT_EQ(Parameters(a), (tPairs{{"Color", "0,1,0"}, {"alpha", "Half"}, {"color", "1,0,0"}}));
    EXPECT_STREQ(a->ParameterValue("color"), "1,0,0");
    EXPECT_STREQ(a->ParameterValue("Color"), "0,1,0");
    EXPECT_EQ(a->ParameterValue("COLOR"), nullptr);
    // Two stored names match when case is ignored. The answer is the value of "Color", the first
    // of the two in the list.
    EXPECT_STREQ(a->ParameterValueIgnoreCase("COLOR"), "0,1,0");
    // Setting a name that exists with the same spelling replaces its value, so the count below
    // stays at three.
    a->SetParameter("color", "2,2,2");
    EXPECT_STREQ(a->ParameterValue("color"), "2,2,2");
    EXPECT_EQ(a->NumParameters(), 3u);

    // Parameters compare position by position; a value differing only in case is another value.
    b->SetParameter("alpha", "Half");
    b->SetParameter("Color", "0,1,0");
    b->SetParameter("color", "2,2,2");
    // The parameters went into b in another order than into a. Because both lists are kept sorted,
    // comparing them by position still finds them equal.
    EXPECT_TRUE(a->IsNameDefinitionAndParamsEqualTo(b));
    b->SetParameter("alpha", "half");
    EXPECT_FALSE(a->IsNameDefinitionAndParamsEqualTo(b));
    b->SetParameter("alpha", "Half");

    // Equality also needs the dependent textures; adding a name twice keeps one entry.
    a->AddDependentTexture("Grain");
    a->AddDependentTexture("grain");
    EXPECT_EQ(Textures(a), std::vector<std::string>{"grain"});
    // The narrower comparison leaves the textures out. It still holds here, while the full
    // comparison on the next line fails until b has the texture too.
    EXPECT_TRUE(a->IsNameDefinitionAndParamsEqualTo(b));
    EXPECT_FALSE(a->IsEqualTo(b));
    b->AddDependentTexture("GRAIN");
    EXPECT_TRUE(a->IsEqualTo(b));

    cIMaterialDefinition* copy = nullptr;
    // The clone comes with a reference for the caller. It is held in a plain pointer, so the
    // Release below has to give it back.
    ASSERT_TRUE(a->Clone(&copy));
    EXPECT_TRUE(copy->IsEqualTo(a));
    EXPECT_STREQ(copy->AsISGResource()->Name(), "");
    copy->Release();

    a->ClearDefinitionAndParameters();
    // The cleared definition reads as null, not as an empty text. The material name and the
    // texture list outlive the call, as the last two lines check.
    EXPECT_EQ(a->Definition(), nullptr);
    EXPECT_EQ(a->NumParameters(), 0u);
    EXPECT_STREQ(a->MaterialName(), "wood_floor");
    EXPECT_EQ(a->NumDependentTextures(), 1u);
}

TEST_F(VXSGMaterialDefinition, CoalescingMergesXYZRunsIntoOneParameter) {
    struct Case {
        const char* what;
        tPairs parameters;
        tPairs merged;
        bool result;
    };
    // A run is an X and a Y, and a Z if there is one, with a common stem, next to each other in
    // the sorted list: colorX 1, colorY 2, colorZ 3 become color "1,2,3". The pair posX, posY
    // merges with zeta behind it and stays as it is at the end of the list. The suffixes must be
    // capitals.
    const Case cases[] = {
        {"a full run", {{"colorX", "1"}, {"colorY", "2"}, {"colorZ", "3"}, {"other", "a"}},
         {{"color", "1,2,3"}, {"other", "a"}}, true},
        {"the stem exists with another value",
         {{"colorX", "1"}, {"colorY", "2"}, {"colorZ", "3"}, {"color", "9"}},
         {{"color", "9"}, {"colorX", "1"}, {"colorY", "2"}, {"colorZ", "3"}}, false},
        {"the stem exists with the merged value",
         {{"colorX", "1"}, {"colorY", "2"}, {"colorZ", "3"}, {"color", "1,2,3"}},
         {{"color", "1,2,3"}, {"colorX", "1"}, {"colorY", "2"}, {"colorZ", "3"}}, true},
        {"two parameters alone", {{"posX", "1"}, {"posY", "2"}}, {{"posX", "1"}, {"posY", "2"}}, true},
        {"an X, Y pair ending the list", {{"alpha", "1"}, {"posX", "1"}, {"posY", "2"}},
         {{"alpha", "1"}, {"posX", "1"}, {"posY", "2"}}, true},
        {"an X, Y pair with one more behind", {{"posX", "1"}, {"posY", "2"}, {"zeta", "3"}},
         {{"pos", "1,2"}, {"zeta", "3"}}, true},
        {"lower-case suffixes", {{"colorx", "1"}, {"colory", "2"}, {"colorz", "3"}},
         {{"colorx", "1"}, {"colory", "2"}, {"colorz", "3"}}, true},
        {"stems of different length", {{"aX", "1"}, {"abY", "2"}, {"abZ", "3"}},
         {{"aX", "1"}, {"abY", "2"}, {"abZ", "3"}}, true},
        {"one parameter", {{"X", "1"}}, {{"X", "1"}}, true},
        {"nothing", {}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto definition = NewDefinition();
        for (const auto& [name, value] : c.parameters) {
            definition->SetParameter(name.c_str(), value.c_str());
        }
        // False comes back just for the stem that holds another value, "9" against "1,2,3".
        // Finding nothing to merge is a success, and so is a stem that holds the merged value
        // already; in both of these the list stays as it was.
        EXPECT_EQ(definition->CoalesceParameters(), c.result);
        EXPECT_EQ(Parameters(definition), c.merged);
    }
}

TEST_F(VXSGMaterialDefinition, OlderBlocksReadWithTheirRules) {
    struct Case {
        const char* what;
        uint32_t version;
        tPairs stored;
        std::vector<std::string> textures;
        tPairs read;
        std::vector<std::string> readTextures;
    };
    // In the version 7 and 10 cases a bracketed value with spaces loses its brackets and gets
    // commas: "(0.5 0.5 1)" becomes "0.5,0.5,1". Without a space inside, as in "(12)" or
    // "(1,2,3)", the value stays whole. Of two spaces in a row one becomes a comma, so "[1  2]"
    // gives "1, 2", and the brackets need not match. Version 11 takes the same text unchanged.
    const Case cases[] = {
        {"version 7 skips a text and has no textures", 7, {{"b", "(1 2 3)"}, {"a", "x"}}, {},
         {{"a", "x"}, {"b", "1,2,3"}}, {}},
        {"version 9 sorts what it reads", 9, {{"b", "1"}, {"a", "2"}}, {"Zebra", "apple"},
         {{"a", "2"}, {"b", "1"}}, {"apple", "zebra"}},
        {"version 10 converts old vectors", 10,
         {{"a", "(0.5 0.5 1)"}, {"b", "(1,2,3)"}, {"c", "(12)"}, {"d", "[1  2]"}, {"e", "( 1 2 )"},
          {"f", "[4 5)"}},
         {}, {{"a", "0.5,0.5,1"}, {"b", "(1,2,3)"}, {"c", "(12)"}, {"d", "1, 2"}, {"e", " 1,2 "}, {"f", "4,5"}},
         {}},
        {"version 11 keeps every value", 11, {{"a", "(0.5 0.5 1)"}}, {"t"}, {{"a", "(0.5 0.5 1)"}}, {"t"}},
        {"version 10 sorts what it reads",
         10,
         {{"b", "1"}, {"a", "2"}},
         {"Zebra", "apple"},
         {{"a", "2"}, {"b", "1"}},
         {"apple", "zebra"}},
        {"version 11 sorts what it reads",
         11,
         {{"zeta", "1"}, {"beta", "2"}, {"alpha", "3"}},
         {"t", "b", "a"},
         {{"alpha", "3"}, {"beta", "2"}, {"zeta", "1"}},
         {"a", "b", "t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto definition = NewDefinition();
        ASSERT_TRUE(ReadInto(definition, DefinitionBlock(c.version, "Oak", "Phong", c.stored, c.textures)));
        // The block holds "Oak": the material name is folded on reading as it is by the setter,
        // while the definition's name keeps its case.
        EXPECT_STREQ(definition->MaterialName(), "oak");
        EXPECT_STREQ(definition->Definition(), "Phong");
        EXPECT_EQ(Parameters(definition), c.read);
        EXPECT_EQ(Textures(definition), c.readTextures);
        // A record stores texture names and no handles, so reading one leaves the handles null.
        for (uint32_t i = 0; i < definition->NumDependentTextures(); ++i) {
            EXPECT_EQ(definition->DependentTextureHandle(i), nKJSceneGraph::kNullHandle);
        }
        // Every parameter is found by its name, whatever order the record listed it in.
        for (const auto& [name, value] : c.read) {
            EXPECT_NE(definition->ParameterValue(name.c_str()), nullptr) << name;
            // The comparison would build a string from the pointer, which must not be null. The
            // check keeps a missing parameter a plain failure instead of a crash.
            if (definition->ParameterValue(name.c_str()) != nullptr) {
                EXPECT_EQ(definition->ParameterValue(name.c_str()), value) << name;
            }
        }
    }
}

TEST_F(VXSGMaterialDefinition, TextureNamesAreRebasedOntoTheReadersNamespaceAndWrittenWithout) {
    // The id of this segment is what ends up in the rebased values, as the prefix "#0x12345678!".
    cKJAutoRefCount<cNamespaceSegment> segment(new cNamespaceSegment(0x12345678));
    auto definition = NewDefinition();
    // Stored in the written (sorted) order.
    const tPairs stored = {{"TEXTURENAME", "##0x00000001!kept"}, {"other", "wood"}, {"textureName", "wood"},
                           {"texturename", "#0x00000002!pine"}};
    ASSERT_TRUE(ReadInto(definition, DefinitionBlock(11, "oak", "Phong", stored, {}), segment));
    // The three spellings of the texture name count as texture names and "other" does not, so its
    // "wood" is left alone. A bare name gains the prefix, a name with "#" has its group replaced,
    // and one with "##" is absolute and kept.
    EXPECT_EQ(Parameters(definition), (tPairs{{"TEXTURENAME", "##0x00000001!kept"},
                                              {"other", "wood"},
                                              {"textureName", "#0x12345678!wood"},
                                              {"texturename", "#0x12345678!pine"}}));

    // Written back, every value loses its group prefix unless it is absolute.
    const tBytes written = Written(definition);
    auto back = NewDefinition();
    // The record has no segment and so no namespace. Reading it back adds no prefix, and the
    // result shows the values as they were stored.
    cKJAutoRefCount<cVXMemoryRecord> record(
        new cVXMemoryRecord(cVXPersistResourceKey(cMaterialDefinition::kCLSID, 1, 2), nullptr, written));
    back->SetKey(cVXPersistResourceKey(cMaterialDefinition::kCLSID, 1, 2));
    ASSERT_TRUE(mFactory->Read(back, record));
    EXPECT_EQ(Parameters(back), (tPairs{{"TEXTURENAME", "##0x00000001!kept"},
                                        {"other", "wood"},
                                        {"textureName", "wood"},
                                        {"texturename", "pine"}}));

    // Without a namespace nothing is rebased.
    auto plain = NewDefinition();
    ASSERT_TRUE(ReadInto(plain, DefinitionBlock(11, "oak", "Phong", {{"textureName", "wood"}}, {})));
    EXPECT_STREQ(plain->ParameterValue("textureName"), "wood");
}

TEST_F(VXSGMaterialDefinition, CountsTheRecordCannotHoldAreRefused) {
    struct Case {
        const char* what;
        cBytes block;
    };
    // Built by hand because the helper would write the true count. The count promises 2^32 - 1
    // parameters, and the data behind it holds a single pair.
    cBytes hugeParameters;
    hugeParameters.TypeInfo("cMaterialDefinition", cMaterialDefinition::kCLSID, 11)
        .TypeInfo("cSGResource", 0, 2)
        .Text("oak_txmt")
        .Text("oak")
        .Text("Phong")
        .Word(0xFFFFFFFF)
        .Text("a")
        .Text("b");
    cBytes hugeTextures = DefinitionBlock(11, "oak", "Phong", {{"a", "b"}}, {});
    // A version 11 block without textures ends in a zero count of four bytes. These are cut off
    // and replaced by a count of 2^30 with one name behind it.
    hugeTextures.bytes.resize(hugeTextures.bytes.size() - 4);
    hugeTextures.Word(0x40000000).Text("t");
    cBytes cut = DefinitionBlock(11, "oak", "Phong", {{"a", "b"}}, {});
    // The six bytes are the four of the texture count and the two of the text "b", its length and
    // its character. The block now stops after the parameter's name, where its value should start.
    cut.bytes.resize(cut.bytes.size() - 6);
    const Case cases[] = {{"a parameter count of 2^32 - 1", hugeParameters},
                          {"a texture count of 2^30", hugeTextures},
                          {"a block cut inside a parameter", cut}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto definition = NewDefinition();
        EXPECT_FALSE(ReadInto(definition, c.block));
        // A refused read may leave behind what it had read by then. The data holds one entry at
        // most, so more than one would mean the list had been sized from the count.
        EXPECT_LE(definition->NumParameters(), 1u);
        EXPECT_LE(definition->NumDependentTextures(), 1u);
    }
}

TEST_F(VXSGMaterialDefinition, RoundTripsThroughAPackage) {
    auto definition = NewDefinition();
    definition->SetMaterialName("Oak");
    definition->SetDefinition("PhongTextured");
    definition->SetParameter("diffuseCoef", "0.5,0.5,1");
    definition->SetParameter("textureName", "oak_grain");
    definition->AddDependentTexture("oak_grain");
    definition->AddDependentTexture("bump");
    ASSERT_TRUE(definition->SetNameAndSegment("oak_txmt", mSegment));
    definition->SetDirty(true);
    ASSERT_TRUE(definition->Serialize());
    // Drops the manager's hold on the definition, so that the later request has to read the record
    // from the package. The check that the loaded object is another one depends on this.
    mManager->UnregisterResource(KeyOf("oak_txmt"));

    // The stored record holds exactly the written block.
    const tBytes expected = Framed(DefinitionBlock(
        11, "oak", "PhongTextured", {{"diffuseCoef", "0.5,0.5,1"}, {"textureName", "oak_grain"}}, {"bump", "oak_grain"}));
    uint32_t size = 0;
    // The first call has no buffer and just asks for the length; 0xFFFFFFFF would mean there is no
    // such record. The second call gets a buffer of that length, with its size set to match.
    const uint32_t total = mSegment->ReadRecord(KeyOf("oak_txmt"), nullptr, size);
    ASSERT_NE(total, 0xFFFFFFFFu);
    tBytes stored(total);
    size = total;
    mSegment->ReadRecord(KeyOf("oak_txmt"), stored.data(), size);
    EXPECT_EQ(stored, expected);

    void* out = nullptr;
    ASSERT_TRUE(mManager->GetResource(KeyOf("oak_txmt"), cIMaterialDefinition::kIID, &out, 0, nullptr));
    // The request returns a reference in out, and the smart pointer takes one of its own. The
    // first is given back on the next line, after the second exists, so the object is not lost in
    // between.
    cKJAutoRefCount<cIMaterialDefinition> loaded(static_cast<cIMaterialDefinition*>(out));
    static_cast<cIMaterialDefinition*>(out)->Release();
    ASSERT_NE(static_cast<cIMaterialDefinition*>(loaded), nullptr);
    EXPECT_NE(static_cast<cIMaterialDefinition*>(loaded), static_cast<cIMaterialDefinition*>(definition));
    EXPECT_TRUE(loaded->IsEqualTo(definition));
    EXPECT_STREQ(loaded->AsISGResource()->Name(), "oak_txmt");
    EXPECT_STREQ(loaded->AsISGResource()->NameSuffix(), "_txmt");
    EXPECT_STREQ(loaded->AsISGResource()->NameExtension(), "5tm");
}

TEST(SGMaterialDefinitionTextures, ATextureHandleIsNamedByTheTextureManagerAndHeld) {
    // The system supplied here counts in held how many references to a texture are out, which lets
    // the test see a texture being taken and let go.
    nVXSGMaterialsTest::ExpectWithSystem([](nVXSGMaterialsTest::cMaterialsSystem& system) {
        nVXSGBlockTest::UseProcessStringPool();
        const uint32_t grain = system.textures.HandleForTexture("Oak_Grain");
        const uint32_t bump = system.textures.HandleForTexture("bump");
        {
            cKJAutoRefCount<cMaterialDefinition> definition(new cMaterialDefinition());
            definition->AddDependentTexture("oak_grain");
            // The manager names this handle "oak_grain", which is in the list by name already. The
            // entry gains the handle and no second one is made.
            definition->AddDependentTexture(grain);
            definition->AddDependentTexture(bump);
            EXPECT_EQ(Textures(definition), (std::vector<std::string>{"bump", "oak_grain"}));
            EXPECT_EQ(definition->DependentTextureHandle(0), bump);
            EXPECT_EQ(definition->DependentTextureHandle(1), grain);
            EXPECT_EQ(system.textures.held[grain], 1);

            // By name, an existing entry keeps one entry and lets its texture go.
            definition->AddDependentTexture("OAK_GRAIN");
            EXPECT_EQ(definition->NumDependentTextures(), 2u);
            EXPECT_EQ(definition->DependentTextureHandle(1), nKJSceneGraph::kNullHandle);
            EXPECT_EQ(system.textures.held[grain], 0);

            // A handle the manager cannot name adds nothing.
            definition->AddDependentTexture(uint32_t{77});
            EXPECT_EQ(definition->NumDependentTextures(), 2u);

            cKJAutoRefCount<cMaterialDefinition> other(new cMaterialDefinition());
            other->AddDependentTexture("bump");
            other->AddDependentTexture("oak_grain");
            // Equality covers the handles as well as the names. The other definition knows "bump"
            // by name alone and differs until it is given the handle; "oak_grain" has none in
            // either.
            EXPECT_FALSE(definition->IsEqualTo(other));
            other->AddDependentTexture(bump);
            EXPECT_TRUE(definition->IsEqualTo(other));
        }
        // Both definitions held this texture. They went out of scope at the brace above, and their
        // destructors must have let go of it twice.
        EXPECT_EQ(system.textures.held[bump], 0);
    });
}
