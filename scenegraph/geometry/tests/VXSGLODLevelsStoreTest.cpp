/*
 * Drives a level-of-detail store from a text script and from two properties, and checks which
 * shapes it refreshes. Script lines become size and level pairs in the store's table, and a lookup
 * picks a level from the larger of two extents. Switching levels of detail on or off makes the
 * store walk the scenes and refresh the shapes it finds. Started() must come before a test uses
 * the fixture's store, because it runs Init and hands the store to the fixture's system object;
 * only the last test makes its own store by class ID.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGSceneNodeClass.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "text/KJString.h"

using namespace nVXSceneGraph;
using namespace nVXSGShapeTest;
using tPairs = std::vector<cLODLevelsTable::cSizeLODPair>;

namespace {

// A shape that counts the refreshes it is asked for.
class cCountingShape : public cShape {
public:
    // Counts instead of doing any work, so a test can tell how often the walk reached this shape
    // and not merely whether it did.
    void RefreshLODGeometries() override { ++refreshes; }
    int refreshes = 0;
};

class LODLevelsStore : public cShapeFixture {
protected:
    // A store after Init, with nothing set before.
    cLODLevelsStore* Started() {
        mStore = new cLODLevelsStore();
        // EXPECT rather than ASSERT, since gtest's fatal assertions cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(mStore->Init());
        mSystem->store = mStore;
        return mStore;
    }
    std::string WriteScript(const std::string& text) {
        const std::string path = mDir / "LODConfig.txt";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is returned. Opening it truncates, so a second call replaces
        // the script.
        std::ofstream(path) << text;
        return path;
    }
    void SetOverride(uint32_t level) {
        mProperties->SetValue(ibasic_string<char>("lodOverride"), AnyUint32(level));
    }
};

TEST_F(LODLevelsStore, TheScriptsTableMapsTheLargerExtentToALevel) {
    cLODLevelsStore* store = Started();
    // With no script read the table has nothing to match, and the answer is level 0.
    EXPECT_EQ(store->LOD(50.0f, 3.0f), 0);
    store->SetConfigPath(cKJString(WriteScript("LOD 1 60\nLOD 3 5\nLOD 0 1000\nLOD 2 20\n").c_str()));
    // A script line gives the level first and the size second, while the pair holds the size
    // first: "LOD 1 60" becomes {60, 1}. The pairs come out ordered by size, whatever the order of
    // the lines.
    EXPECT_EQ(store->Table()->Pairs(), (tPairs{{5, 3}, {20, 2}, {60, 1}, {1000, 0}}));
    EXPECT_EQ(store->LOD(12.7f, 4.0f), 2);
    EXPECT_EQ(store->LOD(20.9f, 1.0f), 2);
    EXPECT_EQ(store->LOD(2000.0f, 10.0f), 0);
    EXPECT_EQ(store->LOD(-3.5f, -8.0f), 3);
    EXPECT_EQ(store->LOD(1.0f, 60.0f), 1);
}

TEST_F(LODLevelsStore, TheCommandCapsTheLevelAt30) {
    cLODLevelsStore* store = Started();
    store->SetConfigPath(cKJString(WriteScript("LOD 45 100\nLOD -2 7\nLOD 30 8\n").c_str()));
    // Only the upper end is limited: 45 becomes 30, while -2 is kept.
    EXPECT_EQ(store->Table()->Pairs(), (tPairs{{7, -2}, {8, 30}, {100, 30}}));
}

TEST_F(LODLevelsStore, ReparsingTheEditedScriptReplacesTheTable) {
    cLODLevelsStore* store = Started();
    const std::string path = WriteScript("LOD 3 5\nLOD 2 20\n");
    store->SetConfigPath(cKJString(path.c_str()));
    ASSERT_EQ(store->Table()->Pairs().size(), 2u);
    // Nothing changed: nothing is read again.
    store->OncePerFrameUpdate();
    ASSERT_EQ(store->Table()->Pairs().size(), 2u);
    WriteScript("LOD 4 50\n");
    // The flag is raised by hand, so the test does not depend on how or when an edited file is
    // noticed.
    store->FileParser()->SetParseFilesModified(true);
    store->OncePerFrameUpdate();
    EXPECT_EQ(store->Table()->Pairs(), (tPairs{{50, 4}}));
}

TEST_F(LODLevelsStore, WithoutAnEarlierValueInitLeavesLevelsOfDetailOff) {
    cLODLevelsStore* store = Started();
    // An empty table would also answer "off", so an entry is needed for the next check to be about
    // the property.
    store->Table()->Append(10, 1);
    EXPECT_FALSE(store->AreLODsEnabled());
    SetUseLODs(true);
    EXPECT_TRUE(store->AreLODsEnabled());
    EXPECT_EQ(store->LODOverrideLevel(), -1);
}

TEST_F(LODLevelsStore, AnEarlierValueArrivesInInit) {
    // Set before the store exists, so no later change can tell it: Init has to pick the value up.
    SetUseLODs(true);
    cLODLevelsStore* store = Started();
    store->Table()->Append(10, 1);
    EXPECT_TRUE(store->AreLODsEnabled());
}

TEST_F(LODLevelsStore, AnEmptyTableKeepsLevelsOfDetailOff) {
    cLODLevelsStore* store = Started();
    SetUseLODs(true);
    EXPECT_FALSE(store->AreLODsEnabled());
    EXPECT_FALSE(cShape::AreLODsEnabled(nullptr));
}

TEST_F(LODLevelsStore, OverrideZeroMeansNone) {
    cLODLevelsStore* store = Started();
    SetOverride(4);
    EXPECT_EQ(store->LODOverrideLevel(), 4);
    SetOverride(0);
    EXPECT_EQ(store->LODOverrideLevel(), -1);
    // The shape reports "none" as 0; the level selects nothing (settled here).
    store->Table()->Append(10, 1);
    SetUseLODs(true);
    SetOverride(6);
    // Starts at a value that neither check expects, which proves that the call wrote it.
    int32_t level = -5;
    EXPECT_TRUE(cShape::AreLODsEnabled(&level));
    EXPECT_EQ(level, 6);
    SetOverride(0);
    EXPECT_TRUE(cShape::AreLODsEnabled(&level));
    EXPECT_EQ(level, 0);
}

TEST_F(LODLevelsStore, AChangeRefreshesEveryShapeOfEverySceneOnce) {
    cLODLevelsStore* store = Started();
    std::vector<cKJAutoRefCount<cCountingShape>> shapes;
    for (int i = 0; i < 3; ++i) {
        shapes.emplace_back(new cCountingShape());
    }
    // Two scenes: the first holds two reference nodes (one of them with two shapes), the second one.
    cKJAutoRefCount<cSceneNode> first(new cSceneNode());
    cKJAutoRefCount<cSceneNode> second(new cSceneNode());
    cKJAutoRefCount<cShapeHolder> a(new cShapeHolder());
    cKJAutoRefCount<cShapeHolder> b(new cShapeHolder());
    cKJAutoRefCount<cShapeHolder> c(new cShapeHolder());
    a->AddShape(shapes[0]);
    a->AddShape(shapes[1]);
    b->AddShape(shapes[2]);
    c->AddShape(shapes[0]);
    first->AddChild(a);
    a->AddChild(b);
    second->AddChild(c);

    // Init turned the store's "on" into the property's default "off", which was a change already.
    const uint32_t before = store->Refreshes();
    // The property is already off, so this is no change and nothing may be refreshed.
    SetUseLODs(false);
    EXPECT_EQ(store->Refreshes(), before);
    EXPECT_EQ(shapes[1]->refreshes, 0);
    SetUseLODs(true);
    // The store counts changes, not shapes: this goes up by one while the shapes below are
    // refreshed four times in total.
    EXPECT_EQ(store->Refreshes(), before + 1);
    // Every reference a shape has in a scene is one refresh.
    EXPECT_EQ(shapes[0]->refreshes, 2);
    EXPECT_EQ(shapes[1]->refreshes, 1);
    EXPECT_EQ(shapes[2]->refreshes, 1);
    SetUseLODs(true);
    EXPECT_EQ(shapes[1]->refreshes, 1);

    first->RemoveChild(a);
    second->RemoveChild(c);
}

TEST_F(LODLevelsStore, ShapesBoundToSkinsAreRefreshedToo) {
    Started();
    cKJAutoRefCount<cCountingShape> worn(new cCountingShape());
    cKJAutoRefCount<cCountingShape> held(new cCountingShape());
    cKJAutoRefCount<cSceneNode> scene(new cSceneNode());
    cKJAutoRefCount<cShapeHolder> body(new cShapeHolder());
    cKJAutoRefCount<cShapeHolder> arm(new cShapeHolder());
    arm->AddShape(held);
    scene->AddChild(body);
    body->AddChild(arm);
    // The skin on the body binds the arm's node to a shape the arm does not hold, and holds the arm's own.
    cKJAutoRefCount<cSkinExtension> skin(new cSkinExtension());
    skin->AddBinding(arm, worn);
    skin->AddBinding(arm, held);
    // A binding without a shape must be passed over by the walk.
    skin->AddBinding(arm, nullptr);
    body->AddExtension(skin);

    SetUseLODs(false);
    SetUseLODs(true);
    EXPECT_EQ(worn->refreshes, 1);
    EXPECT_EQ(held->refreshes, 2) << "once through its node, once through the skin";
    scene->RemoveChild(body);
}

TEST_F(LODLevelsStore, ShutdownUndoesInit) {
    cLODLevelsStore* store = Started();
    const uint32_t before = store->Refreshes();
    ASSERT_NE(store->Table(), nullptr);
    ASSERT_NE(store->FileParser(), nullptr);
    EXPECT_TRUE(store->Shutdown());
    // Started() set this pointer, so the test takes it back itself.
    mSystem->store = nullptr;
    EXPECT_EQ(store->Table(), nullptr);
    EXPECT_EQ(store->FileParser(), nullptr);
    // No longer told of changes.
    SetUseLODs(true);
    EXPECT_EQ(store->Refreshes(), before);
    mStore = nullptr;
}

TEST_F(LODLevelsStore, AnswersItsInterfacesAndIsMadeByClassID) {
    cKJAutoRefCount<cILODLevelsStore> made;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cLODLevelsStore::kCLSID, cILODLevelsStore::kIID, made.AsPPVoidParam()));
    cKJAutoRefCount<cIVXMessageTarget2> target;
    EXPECT_FALSE(made->QueryInterface(0x12345678, target.AsPPVoidParam()));
    cKJAutoRefCount<cIVXUnknown> unknown;
    EXPECT_TRUE(made->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam()));
    EXPECT_EQ(made->LOD(3.0f, 3.0f), 0);
    EXPECT_TRUE(made->AreLODsEnabled() == false);
}

} // namespace
