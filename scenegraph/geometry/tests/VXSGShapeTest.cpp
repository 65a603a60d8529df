/*
 * Exercises cShape through persisted blocks and direct calls: which level of detail it loads, how
 * it records hints and names, how bindings reach parts and disk, and what it announces to its
 * managers. Most level tests follow one path: register named geometries, start the level store
 * with the setting on or off, read a hand-built block, then compare the flattened state.
 * Geometries have to be registered before the read, as reading looks them up by name. The helpers
 * at the top copy the shape's lists into plain vectors so that order and content are compared
 * together.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "scenegraph/util/KJSceneGraphNames.h"

using namespace nVXSceneGraph;
using namespace nVXSGShapeTest;
using nVXSGGeometryTest::cBlockBytes;
using nVXSGRecordTest::tBytes;

namespace {

std::vector<int32_t> Hints(const cShape& shape) {
    return {shape.LODsToLoadHint().begin(), shape.LODsToLoadHint().end()};
}

// Keeps the shape's order. Names come back in lower case, which is why a geometry made as
// "bodyLOD15_gmnd" is expected as "bodylod15_gmnd".
std::vector<std::pair<std::string, int32_t>> Names(const cShape& shape) {
    std::vector<std::pair<std::string, int32_t>> names;
    for (const cShape::tLODGeometryName& entry : shape.LODGeometryNames()) {
        names.emplace_back(entry.first.String(), entry.second);
    }
    return names;
}

// Pairs each level number with a plain pointer, so comparisons check the identity of the geometry,
// not equal content. The pointers add no reference.
std::vector<std::pair<int32_t, const cIGeometryNode*>> Levels(const cShape& shape) {
    std::vector<std::pair<int32_t, const cIGeometryNode*>> levels;
    for (const cShape::cLOD& lod : shape.LODs()) {
        levels.emplace_back(lod.level, lod.geometry.operator->());
    }
    return levels;
}

// The block helpers take the resource base of a shape, hence the casts in both methods.
class Shape : public cShapeFixture {
protected:
    bool Read(cShape* shape, const tBytes& block) {
        return ReadBlocks(static_cast<cSGResource*>(shape), cShape::kCLSID, block);
    }
    tBytes Written(cShape* shape) { return WrittenBlocks(static_cast<cSGResource*>(shape)); }
};

TEST_F(Shape, ASingleNamedLevelTriesTheHintedLevelFirstAndRecordsBothNames) {
    StartStore(true);
    cKJAutoRefCount<cGeometryNode> body = MakeGeometry("body_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> coarse = MakeGeometry("bodyLOD15_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    // The block is version 8 with the hint list {15} and one named geometry at level 0. The name
    // for level 15 is not in the block; the shape forms it by putting "LOD15" before the suffix.
    ASSERT_TRUE(Read(shape, ShapeBlock(8, {15}, {{0, "body_gmnd"}})));
    EXPECT_EQ(Levels(*shape), (std::vector<std::pair<int32_t, const cIGeometryNode*>>{{15, coarse}}));
    EXPECT_EQ(Names(*shape),
              (std::vector<std::pair<std::string, int32_t>>{{"body_gmnd", 0}, {"bodylod15_gmnd", 15}}));
    // The stored list {15} has gained a leading 0.
    EXPECT_EQ(Hints(*shape), (std::vector<int32_t>{0, 15}));

    // What it writes stores that list; each further read puts another 0 in front.
    const tBytes written = Written(shape);
    cKJAutoRefCount<cShape> again = NewShape();
    ASSERT_TRUE(Read(again, ShapeBlock(8, Hints(*shape), {{0, "body_gmnd"}})));
    EXPECT_EQ(Hints(*again), (std::vector<int32_t>{0, 0, 15}));
    cKJAutoRefCount<cShape> reread = NewShape();
    // Reading the shape's own output must give the same hints as the hand-built block above, which
    // shows that the list was written as {0, 15}.
    ASSERT_TRUE(Read(reread, written));
    EXPECT_EQ(Hints(*reread), (std::vector<int32_t>{0, 0, 15}));
}

TEST_F(Shape, WithoutTheHintedLevelTheBaseNameLoadsAtLevel0) {
    StartStore(true);
    cKJAutoRefCount<cGeometryNode> body = MakeGeometry("body_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(Read(shape, ShapeBlock(8, {15}, {{0, "body_gmnd"}})));
    EXPECT_EQ(Levels(*shape), (std::vector<std::pair<int32_t, const cIGeometryNode*>>{{0, body}}));
    // Two names but one level: the name formed for level 15 stays recorded although no geometry
    // answers to it.
    EXPECT_EQ(Names(*shape).size(), 2u);
}

TEST_F(Shape, WithLevelsOfDetailOffTheBaseNameLoadsAndTheHintsBecomeTwoZeros) {
    StartStore(false);
    cKJAutoRefCount<cGeometryNode> body = MakeGeometry("body_gmnd", {"a"});
    // Registered so that the level could be found: loading level 0 is then due to the setting and
    // not to a missing geometry.
    MakeGeometry("bodyLOD15_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(Read(shape, ShapeBlock(8, {15}, {{0, "body_gmnd"}})));
    EXPECT_EQ(Levels(*shape), (std::vector<std::pair<int32_t, const cIGeometryNode*>>{{0, body}}));
    EXPECT_EQ(Names(*shape),
              (std::vector<std::pair<std::string, int32_t>>{{"body_gmnd", 0}, {"bodylod15_gmnd", 15}}));
    // The hinted 15 no longer appears in the list, although the name for level 15 is still
    // recorded above.
    EXPECT_EQ(Hints(*shape), (std::vector<int32_t>{0, 0}));
}

TEST_F(Shape, ThreeNamedLevelsLoadOneByTheSettingAndAllOnRequest) {
    cKJAutoRefCount<cGeometryNode> fine = MakeGeometry("fine_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> middle = MakeGeometry("middle_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> coarse = MakeGeometry("coarse_gmnd", {"a"});
    // Levels 0, 2 and 4 with hint 15. The hint matches no named level, so the shape must choose
    // among the three.
    const tBytes block = ShapeBlock(8, {15}, {{0, "fine_gmnd"}, {2, "middle_gmnd"}, {4, "coarse_gmnd"}});
    using tLevels = std::vector<std::pair<int32_t, const cIGeometryNode*>>;
    {
        StartStore(true);
        cKJAutoRefCount<cShape> shape = NewShape();
        ASSERT_TRUE(Read(shape, block));
        // The middle level is loaded, neither the finest nor the coarsest, and the hint list then
        // names level 2 in place of 15.
        EXPECT_EQ(Levels(*shape), (tLevels{{2, middle}}));
        EXPECT_EQ(Hints(*shape), (std::vector<int32_t>{0, 2}));
        // Adds the missing levels around the one already held; the result is ordered by level
        // number.
        shape->LoadAllGeometries();
        EXPECT_EQ(Levels(*shape), (tLevels{{0, fine}, {2, middle}, {4, coarse}}));
        // Ends the store so that it can be started again below with the opposite setting.
        StopStore();
    }
    StartStore(false);
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(Read(shape, block));
    EXPECT_EQ(Levels(*shape), (tLevels{{0, fine}}));
    shape->LoadAllGeometries();
    EXPECT_EQ(Levels(*shape).size(), 3u);

    // With fewer than two names nothing is refreshed, not even a shape without levels.
    cKJAutoRefCount<cShape> single = NewShape();
    // Hint 0 asks for the base level itself, so no second name is formed and the list stays at one
    // entry.
    ASSERT_TRUE(Read(single, ShapeBlock(8, {0}, {{0, "fine_gmnd"}})));
    EXPECT_EQ(Names(*single), (std::vector<std::pair<std::string, int32_t>>{{"fine_gmnd", 0}}));
    // With the only level removed, a refresh that did act would have to bring level 0 back; the
    // empty list shows that it did not.
    single->RemoveGeometry(0);
    single->RefreshLODGeometries();
    EXPECT_TRUE(single->LODs().empty());
}

TEST_F(Shape, AnUnnamedSingleLevelFindsItsOtherLevelsByItsName) {
    StartStore(true);
    cKJAutoRefCount<cGeometryNode> solo = MakeGeometry("solo_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> coarse = MakeGeometry("soloLOD3_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    // Of the hinted levels only 3 has a geometry. Level 0 is the one passed in, and 31 and 7 must
    // leave neither a level nor a name behind.
    const int32_t hints[] = {0, 3, 31, 7};
    shape->SetLODsToLoadHint(4, hints);
    shape->AddOtherLODGeometries(solo);
    EXPECT_EQ(Levels(*shape),
              (std::vector<std::pair<int32_t, const cIGeometryNode*>>{{0, solo}, {3, coarse}}));
    EXPECT_EQ(Names(*shape),
              (std::vector<std::pair<std::string, int32_t>>{{"solo_gmnd", 0}, {"sololod3_gmnd", 3}}));
    // With levels of detail in use the coarsest level stays.
    shape->TrimLODs(true);
    EXPECT_EQ(Levels(*shape), (std::vector<std::pair<int32_t, const cIGeometryNode*>>{{3, coarse}}));
}

TEST_F(Shape, RefreshingSwapsTheHeldLevelWhenTheSettingChanged) {
    StartStore(true);
    cKJAutoRefCount<cGeometryNode> fine = MakeGeometry("fine_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> coarse = MakeGeometry("coarse_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(Read(shape, ShapeBlock(8, {15}, {{0, "fine_gmnd"}, {3, "coarse_gmnd"}})));
    using tLevels = std::vector<std::pair<int32_t, const cIGeometryNode*>>;
    EXPECT_EQ(Levels(*shape), (tLevels{{3, coarse}}));
    // First refresh with the setting unchanged: the held level must stay as it is.
    shape->RefreshLODGeometries();
    EXPECT_EQ(Levels(*shape), (tLevels{{3, coarse}}));
    // Changes the setting while the store keeps running. The refresh then replaces level 3 by
    // level 0 instead of holding both.
    SetUseLODs(false);
    shape->RefreshLODGeometries();
    EXPECT_EQ(Levels(*shape), (tLevels{{0, fine}}));
}

TEST_F(Shape, OlderBlocksGetTheDefaultHintUnlessOneWasSet) {
    StartStore(false);
    MakeGeometry("body_gmnd", {"a"});
    // `stored` is the hint list in the block, `before` the list set on the shape ahead of reading,
    // and `after` the list expected once it has been read.
    struct Case {
        const char* name;
        uint32_t version;
        std::vector<int32_t> stored;
        std::vector<int32_t> before;
        std::vector<int32_t> after;
    };
    // The default is {15}. Up to version 6 the block has no list, so one set beforehand survives;
    // from version 7 a stored list wins. With no geometry named, no 0 is put in front, so {3} and
    // {2, 6} come back unchanged.
    const Case cases[] = {
        {"version 6", 6, {}, {}, {15}},
        {"version 7, empty list", 7, {}, {}, {15}},
        {"version 6 keeps a set list", 6, {}, {4, 9}, {4, 9}},
        {"version 7 replaces a set list", 7, {3}, {4, 9}, {3}},
        {"version 4, the object-graph block", 4, {}, {}, {15}},
        {"version 9 reads as 8", 9, {2, 6}, {}, {2, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cShape> shape = NewShape();
        shape->SetLODsToLoadHint(static_cast<int32_t>(c.before.size()), c.before.data());
        cBlockBytes block = ShapeHead(c.version);
        // From version 7 on the block carries a count followed by that many hints: {2, 6} is
        // written as the words 2, 2, 6.
        if (c.version >= 7) {
            block.Word(static_cast<uint32_t>(c.stored.size()));
            for (int32_t hint : c.stored) {
                block.Word(static_cast<uint32_t>(hint));
            }
        }
        // In the version 8 layout these are the counts of named levels and of bindings, both zero.
        block.Word(0).Word(0);
        ASSERT_TRUE(Read(shape, block.bytes));
        EXPECT_EQ(Hints(*shape), c.after);
    }
}

TEST_F(Shape, AVersion5BlockWithoutLevelsGetsTheDefaultHint) {
    StartStore(false);
    cKJAutoRefCount<cGeometryNode> body = MakeGeometry("body_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    cBlockBytes block = ShapeHead(5);
    // The block names no level, so the registered geometry must not be loaded.
    block.Word(0).Word(0);
    ASSERT_TRUE(Read(shape, block.bytes));
    EXPECT_TRUE(shape->LODs().empty());
    EXPECT_EQ(Hints(*shape), (std::vector<int32_t>{15}));
}

TEST_F(Shape, BindingsAreWrittenWithGroupNamesAndUnscopedMaterialNames) {
    cKJAutoRefCount<cShape> shape = NewShape();
    // The mask is a set of render groups, one bit for each. 0xFFFFFFFF selects all 32, and 0x8 is
    // bit 3, which is stored below as "group3".
    shape->AddToRenderGroups(0xFFFFFFFF, "all");
    shape->AddToRenderGroups(0x8, "three");
    // Only the first name begins with an asterisk, and only it loses its scope: it reads back as
    // "mat", while "a!b" keeps its exclamation mark.
    shape->SetMaterialBinding("*scope!mat", "scoped");
    shape->SetMaterialBinding("a!b", "plain");
    shape->SetRenderGroupID(7, "three");
    const tBytes written = Written(shape);
    cKJAutoRefCount<cShape> copy = NewShape();
    ASSERT_TRUE(Read(copy, written));
    std::map<std::string, cSubsetBinding> bindings;
    // A null subset name asks for every binding. They are collected by name, so the checks do not
    // depend on the order in which the shape returns them.
    for (cIShape::tSubsetBindingSequence all = copy->SubsetBindings(nullptr); !all.AtEnd(); all.Next()) {
        bindings[all.Current().subsetName] = all.Current();
    }
    ASSERT_EQ(bindings.size(), 4u);
    EXPECT_EQ(bindings["all"].renderGroupMask, 0xFFFFFFFFu);
    EXPECT_EQ(bindings["three"].renderGroupMask, 0x8u);
    EXPECT_EQ(bindings["three"].renderGroupID, 7u);
    EXPECT_STREQ(copy->BoundMaterialName("scoped"), "mat");
    EXPECT_STREQ(copy->BoundMaterialName("plain"), "a!b");
    EXPECT_EQ(copy->BoundMaterialName("none"), nullptr);

    // The stored form: the binding "all" is written with its flag and 32 names.
    cBlockBytes expected;
    // A stored binding is the subset name, the material name, a flag byte, the number of groups
    // and their names, then the render group ID. push_back returns nothing, so the chain ends
    // there and the count goes into its own statement.
    expected.Text("all").Text("").bytes.push_back(1);
    expected.Word(32);
    for (int bit = 0; bit < 32; ++bit) {
        expected.Text("group" + std::to_string(bit));
    }
    expected.Word(0);
    // Searches for the bytes anywhere in the block, which leaves the order of the bindings open.
    EXPECT_NE(std::search(written.begin(), written.end(), expected.bytes.begin(), expected.bytes.end()),
              written.end());
    cBlockBytes three;
    // A single group: flag 0, a count of 1, the name of bit 3, and the ID 7 set above.
    three.Text("three").Text("").bytes.push_back(0);
    three.Word(1).Text("group3").Word(7);
    EXPECT_NE(std::search(written.begin(), written.end(), three.bytes.begin(), three.bytes.end()),
              written.end());
    cBlockBytes scoped;
    scoped.Text("scoped").Text("mat");
    EXPECT_NE(std::search(written.begin(), written.end(), scoped.bytes.begin(), scoped.bytes.end()),
              written.end());

    // One binding by name: zero or one entries.
    cIShape::tSubsetBindingSequence one = copy->SubsetBindings("THREE");
    ASSERT_FALSE(one.AtEnd());
    EXPECT_EQ(one.Current().renderGroupID, 7u);
    one.Next();
    EXPECT_TRUE(one.AtEnd());
    EXPECT_TRUE(copy->SubsetBindings("missing").AtEnd());
}

TEST_F(Shape, ClearingABindingReleasesItsMaterial) {
    cKJAutoRefCount<cShape> shape = NewShape();
    shape->SetMaterialBinding("released_mat", "s");
    EXPECT_EQ(Materials().References("released_mat"), 1);
    // A null material clears the binding's handle and gives up its reference, but the binding
    // itself stays in the list, as the checks below show.
    shape->SetMaterialBinding(nullptr, "s");
    EXPECT_EQ(Materials().References("released_mat"), 0);
    cIShape::tSubsetBindingSequence binding = shape->SubsetBindings("s");
    ASSERT_FALSE(binding.AtEnd());
    EXPECT_EQ(binding.Current().materialHandle, nKJSceneGraph::kNullHandle);
}

TEST_F(Shape, AddingGeometryAnnouncesItAndReplacingRemovesTheOldFirst) {
    cKJAutoRefCount<cShape> shape = NewShape();
    vx::testing::EventTrace trace;
    cKJAutoRefCount<nVXSGReferentTest::cTracedManager> manager(
        new nVXSGReferentTest::cTracedManager("M", &trace));
    shape->AddReferentNodeManager(manager);
    cKJAutoRefCount<cGeometryNode> first = MakeGeometry(nullptr, {"a", "b"});
    cKJAutoRefCount<cGeometryNode> second = MakeGeometry(nullptr, {"a"});
    // The three messages of one round, in order. Adding a geometry sends the round twice, and so
    // does removing one.
    const std::vector<std::string> round = {"M<-N DD041F30 from ?", "M<-N 3D44B140 from ?",
                                            "M<-N EDF79966 from ?"};
    auto rounds = [&](int count) {
        std::vector<std::string> expected;
        for (int i = 0; i < count; ++i) {
            expected.insert(expected.end(), round.begin(), round.end());
        }
        return expected;
    };
    shape->AddGeometry(first, 0);
    EXPECT_EQ(trace, rounds(2));
    EXPECT_EQ(shape->Info().numParts, 2u);
    trace.clear();
    // Adding the geometry that the level already holds must be a no-op, without any announcement.
    shape->AddGeometry(first, 0);
    EXPECT_TRUE(trace.empty());
    // The old geometry goes first (two rounds), then the new one comes (two more).
    shape->AddGeometry(second, 0);
    EXPECT_EQ(trace, rounds(4));
    EXPECT_EQ(shape->GeometryRepresentationForLOD(0), second.operator->());
    EXPECT_EQ(shape->Info().numParts, 1u);
    // The shape is declared before the trace and so outlives it. Unregistering the manager here
    // keeps the shape's destruction from announcing into a trace that is already gone.
    shape->RemoveReferentNodeManager(manager);

    cKJAutoRefCount<cShape> empty = NewShape();
    ivector<int32_t> levels;
    // The leftover 9 checks that LODToRender empties the list it is given, even when the shape has
    // no level to report.
    levels.push_back(9);
    empty->LODToRender(levels);
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(empty->GeometryRepresentationForHighestLOD(), nullptr);
    // The names must be non-null even without a level, since building a std::string from null is
    // undefined.
    EXPECT_EQ(std::string(empty->MorphTargetChannelName(0).first), "");
    EXPECT_EQ(std::string(empty->MorphTargetChannelName(0).second), "");
    EXPECT_EQ(empty->Info().numLODs, 0u);
}

TEST_F(Shape, ALevelWithoutGeometryIsAnnouncedHeldAndRemoved) {
    cKJAutoRefCount<cShape> shape = NewShape();
    vx::testing::EventTrace trace;
    cKJAutoRefCount<nVXSGReferentTest::cTracedManager> manager(
        new nVXSGReferentTest::cTracedManager("M", &trace));
    shape->AddReferentNodeManager(manager);
    cKJAutoRefCount<cGeometryNode> geometry = MakeGeometry(nullptr, {"a"});
    // A null geometry still makes a level: together with the one below, numLODs is 2.
    shape->AddGeometry(nullptr, 0);
    shape->AddGeometry(geometry, 1);
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(shape->Info().numLODs, 2u);
    // The highest level is level 0, and its null geometry is returned as it is; the shape does not
    // fall back to level 1 until level 0 has been removed.
    EXPECT_EQ(shape->GeometryRepresentationForHighestLOD(), nullptr);
    EXPECT_EQ(shape->GeometryRepresentationForLOD(1), geometry.operator->());
    trace.clear();
    shape->RemoveGeometry(0);
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(shape->Info().numLODs, 1u);
    EXPECT_EQ(shape->GeometryRepresentationForHighestLOD(), geometry.operator->());
    // Leaves an empty level in the shape on purpose, for the destruction at the end. The manager
    // is taken off first, so nothing more reaches the trace.
    shape->AddGeometry(nullptr, 2);
    shape->RemoveReferentNodeManager(manager);
    // Destruction removes the empty level too.
    shape = nullptr;
}

TEST_F(Shape, PartsTakeTheirSubsetsBindingsAndLevelSubsetsBindTheirOwnName) {
    cKJAutoRefCount<cShape> shape = NewShape();
    shape->SetMaterialBinding("red", "a");
    shape->AddToRenderGroup("group2", "b");
    // One subset for each outcome: "a" has a material, "b" only a render group, "bodyLOD1" no
    // binding but a level name, and "c" nothing.
    cKJAutoRefCount<cGeometryNode> geometry = MakeGeometry(nullptr, {"a", "b", "bodyLOD1", "c"});
    shape->AddGeometry(geometry, 0);
    // A reference into the shape's list, valid only while no level is added or removed.
    const cShape::cLOD& lod = shape->LODs().front();
    ASSERT_EQ(lod.partMaterials.size(), 4u);
    EXPECT_STREQ(Materials().MaterialInfoFromHandle(lod.partMaterials[0].Handle()).name, "red");
    EXPECT_TRUE(lod.partMaterials[1].IsNullHandle());
    // Without a binding, a subset with a level name takes its own name, in lower case, as its
    // material.
    EXPECT_STREQ(Materials().MaterialInfoFromHandle(lod.partMaterials[2].Handle()).name, "bodylod1");
    EXPECT_TRUE(lod.partMaterials[3].IsNullHandle());
    ASSERT_EQ(lod.partRenderGroups.size(), 4u);
    // "group2" is bit 2, so the mask is 1 << 2 = 0x4; the render group ID stays 0 as none was set.
    EXPECT_EQ(lod.partRenderGroups[1], (tRenderGroupPair{0x4, 0}));
    EXPECT_EQ(lod.partRenderGroups[0], (tRenderGroupPair{0, 0}));
    // Info points straight at the level's array and makes no copy, so the pointer holds only as
    // long as that level does.
    EXPECT_EQ(shape->Info().partMaterials, lod.partMaterials.data());
}

TEST_F(Shape, DeviceResourcesArePreparedForTheSubsetsMaterialOrEveryPart) {
    cKJAutoRefCount<cShape> shape = NewShape();
    // Subset "a" occurs twice, so its material must be asked for twice.
    shape->AddGeometry(MakeGeometry(nullptr, {"a", "b", "a", "c"}), 0);
    shape->SetMaterialBinding("ddr_one", "a");
    shape->SetMaterialBinding("ddr_two", "b");
    // Leaves "c" with a binding but no material, which is a different case from "missing", a
    // subset with no binding at all.
    shape->SetMaterialBinding(nullptr, "c");
    const uint32_t one = Materials().HandleForMaterial("ddr_one");
    const uint32_t two = Materials().HandleForMaterial("ddr_two");
    struct Case {
        const char* subset;
        std::vector<uint32_t> asked;
    };
    // Parts without a material are handed on and prepare nothing.
    for (const Case& c : {Case{"a", {one, one}}, Case{"b", {two}}, Case{nullptr, {one, two, one}},
                          Case{"c", {one, two, one}}, Case{"missing", {}}}) {
        SCOPED_TRACE(c.subset != nullptr ? c.subset : "null");
        // The list of asked handles is kept by the shared manager, so it must be emptied for each
        // case.
        Materials().shadersAsked.clear();
        shape->InitializeDeviceDependentResources(c.subset);
        EXPECT_EQ(Materials().shadersAsked, c.asked);
    }
}

TEST_F(Shape, AShapeReadBeforeTheStoreRanFindsItLater) {
    cKJAutoRefCount<cGeometryNode> fine = MakeGeometry("fine_gmnd", {"a"});
    cKJAutoRefCount<cGeometryNode> coarse = MakeGeometry("coarse_gmnd", {"a"});
    cKJAutoRefCount<cShape> shape = NewShape();
    ASSERT_TRUE(Read(shape, ShapeBlock(8, {15}, {{0, "fine_gmnd"}, {3, "coarse_gmnd"}})));
    // Without a store levels of detail count as off, so the finest named level is loaded despite
    // the hint 15.
    EXPECT_EQ(shape->LODs().front().level, 0);
    EXPECT_FALSE(cShape::AreLODsEnabled(nullptr));
    // The store comes only now; the shape was not told "none" for good.
    StartStore(true);
    EXPECT_TRUE(cShape::AreLODsEnabled(nullptr));
    // The refresh has to query the store again; a remembered answer from before it started would
    // leave the shape at level 0.
    shape->RefreshLODGeometries();
    EXPECT_EQ(shape->LODs().front().level, 3);
}

TEST_F(Shape, ReadingStopsAtTheEndOfTheStreamWhateverTheCounts) {
    StartStore(false);
    struct Case {
        const char* name;
        tBytes block;
    };
    // Each block below announces a huge count with little or no data behind it. Here one hint is
    // followed by 0xFFFFFFF0 levels and then the end of the stream.
    cBlockBytes hugeLODs = ShapeHead(8);
    hugeLODs.Word(1).Word(15).Word(0xFFFFFFF0u);
    cBlockBytes hugeBindings = ShapeHead(8);
    // No hints and no levels, then 0x7FFFFFFF bindings of which just the start of one is present.
    hugeBindings.Word(0).Word(0).Word(0x7FFFFFFF).Text("s").Text("");
    cBlockBytes hugeGroups = ShapeHead(8);
    hugeGroups.Word(0).Word(0).Word(1).Text("s").Text("").bytes.push_back(0);
    // One binding that claims 0xFFFFFFFF group names.
    hugeGroups.Word(0xFFFFFFFFu);
    cBlockBytes hugeHints = ShapeHead(8);
    // A hint count of 0xFFFFFFFF with a single hint, 4.
    hugeHints.Word(0xFFFFFFFFu).Word(4);
    for (const Case& c : {Case{"levels", hugeLODs.bytes}, Case{"bindings", hugeBindings.bytes},
                          Case{"groups", hugeGroups.bytes}, Case{"hints", hugeHints.bytes}}) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cShape> shape = NewShape();
        // The answer is ignored on purpose: a shape may accept or refuse such a block, but it must
        // stop and must not grow its lists to the announced size.
        Read(shape, c.block);
        EXPECT_LE(shape->LODsToLoadHint().size(), 2u);
        EXPECT_LE(shape->Bindings().size(), 1u);
    }
}

TEST_F(Shape, WritingSavesTheNamedLevelAndReadingLoadsItFromTheSegment) {
    StartStore(false);
    cKJAutoRefCount<cShape> shape = NewShape();
    {
        cKJAutoRefCount<cGeometryNode> stored = MakeGeometry("stored_gmnd", {"a", "b"});
        shape->AddGeometry(stored, 0);
    }
    const tBytes written = Written(shape);
    cVXPersistResourceKey key;
    // Builds the key from the name the geometry was made with, so that its stored bytes and its
    // registration can be looked up directly.
    nKJSceneGraph::CreateKeyFromName(&key, "stored_gmnd", cGeometryNode::kCLSID, nullptr);
    // Writing the shape must also have written the geometry it names.
    EXPECT_FALSE(StoredBytes(key).empty());
    // Only the segment has the geometry now.
    shape = nullptr;
    // The fixture's own list and the registry are emptied as well; a geometry still registered
    // would be found there, and the segment would go untested.
    mGeometries.clear();
    mResources->UnregisterResource(key);
    ASSERT_FALSE(mResources->HasRegisteredResource(key));
    cKJAutoRefCount<cShape> copy = NewShape();
    ASSERT_TRUE(Read(copy, written));
    ASSERT_EQ(copy->LODs().size(), 1u);
    ASSERT_NE(copy->LODs().front().geometry, nullptr);
    EXPECT_EQ(copy->Info().numParts, 2u);
    // Loading from the segment registers the geometry again.
    EXPECT_TRUE(mResources->HasRegisteredResource(key));
}

TEST_F(Shape, ACloneSharesTheGeometryAndCopiesTheBindings) {
    cKJAutoRefCount<cShape> shape = NewShape();
    cKJAutoRefCount<cGeometryNode> geometry = MakeGeometry(nullptr, {"a"});
    // Level 2 is the only level, which shows that the clone keeps the level number and does not
    // renumber from 0.
    shape->AddGeometry(geometry, 2);
    shape->SetMaterialBinding("green", "a");
    cKJAutoRefCount<cIShape> clone;
    // The clone arrives through the out pointer as the interface asked for, and `clone` releases
    // it.
    shape->Clone(0, cIShape::kIID, clone.AsPPVoidParam(), nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GeometryRepresentationForLOD(2), geometry.operator->());
    EXPECT_STREQ(clone->BoundMaterialName("a"), "green");
    EXPECT_EQ(clone->Info().numParts, 1u);
}

TEST_F(Shape, BoxesGrowByTheFirstLevelsBoneBoxesOrTheOrigin) {
    cKJAutoRefCount<cShape> shape = NewShape();
    // The box starts empty, so the result comes from the shape alone. Without a level the shape
    // still adds the origin, which leaves a box of zero size there and not an empty one.
    nVXCompGeom::cBoundingBox box(nVXCompGeom::cEmptyBBoxTag{});
    shape->GrowShapeBoundingBox(&box);
    EXPECT_EQ(box.Minimum(), nVXNumerics::cVector3f(0, 0, 0));
    EXPECT_EQ(box.Maximum(), nVXNumerics::cVector3f(0, 0, 0));
    cKJAutoRefCount<cGeometryNode> geometry = MakeGeometry(nullptr, {"a", "b"});
    shape->AddGeometry(geometry, 0);
    nVXCompGeom::cBoundingBox grown(nVXCompGeom::cEmptyBBoxTag{});
    shape->GrowShapeBoundingBox(&grown);
    const cGeometryNodeBoundInfo& bounds = geometry->BoundInfo();
    // Guards the access to the first bone box below.
    ASSERT_GE(bounds.numBoneBoxes, 1u);
    EXPECT_EQ(grown.Minimum(), bounds.boneBoxes[0].Minimum());
    EXPECT_EQ(grown.Maximum(), bounds.boneBoxes[0].Maximum());
}

TEST_F(Shape, QueriesAnswerTheShapeInterfacesAndTheResource) {
    cKJAutoRefCount<cShape> shape = NewShape();
    for (uint32_t iid : {cIShape::kIID, cIReferentNode::kIID, cISGResource::kIID, cIObjectGraphNode::kIID}) {
        SCOPED_TRACE(iid);
        // Holds the reference that a successful query hands out and releases it at the end of each
        // round.
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_TRUE(shape->QueryInterface(iid, answer.AsPPVoidParam()));
    }
    EXPECT_TRUE(shape->Supports(cIShape::kIID));
    EXPECT_STREQ(shape->NameSuffix(), "_shpe");
    EXPECT_STREQ(shape->NameExtension(), "5sh");
    EXPECT_EQ(shape->TypeInfo().typeId, cShape::kCLSID);
    // The version that the written blocks carry. A change here calls for a look at the version
    // table and the stored-form checks above.
    EXPECT_EQ(shape->TypeInfo().version, 8u);
}

} // namespace
