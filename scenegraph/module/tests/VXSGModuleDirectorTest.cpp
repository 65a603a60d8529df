#include "scenegraph/module/VXSGModuleDirector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <span>
#include <vector>

#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/module/tests/VXSGModuleTestSupport.h"

namespace {

using namespace nVXSceneGraph;

TEST(VXSGModuleDirector, IsOneDirectorThatChainsTheCommandParser) {
    cDllCOMDirector* director = GetVXSceneGraphCOMDllDirector();
    EXPECT_EQ(director, GetVXSceneGraphCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xDB4CE149u);

    // The table is the module's own row (the system service) and every library's rows, each once, in row
    // order; the persisted ones, and only those, may come from records.
    const std::vector<tClassEntry> table = SceneGraphClassTable();
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front().row, 1u);
    EXPECT_EQ(table.front().clsid, 0x65074B5Eu);
    size_t libraryRows = 0;
    for (std::span<const tClassEntry> library : {CoreClasses(), GeometryClasses(), MaterialsClasses()}) {
        libraryRows += library.size();
        for (const tClassEntry& entry : library) {
            const auto found = std::find_if(table.begin(), table.end(), [&](const tClassEntry& merged) {
                return merged.clsid == entry.clsid;
            });
            ASSERT_NE(found, table.end()) << std::hex << entry.clsid;
            EXPECT_EQ(found->row, entry.row);
        }
    }
    EXPECT_EQ(table.size(), libraryRows + 1);
    std::set<uint32_t> tableClasses;
    for (size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(table[i].row);
        EXPECT_NE(table[i].create, nullptr);
        EXPECT_TRUE(tableClasses.insert(table[i].clsid).second);
        if (i > 0) {
            EXPECT_LT(table[i - 1].row, table[i].row);
        }
        EXPECT_EQ(cVXPersistBinaryReader::IsPersistableClass(table[i].clsid), table[i].persisted);
    }
    // Rows every scene-graph file relies on: the factory, the plain group and transform nodes, the mesh data.
    for (uint32_t clsid : {0xE5259C1Bu, 0xFC700D40u, 0x65246462u, 0xAC4F8687u}) {
        EXPECT_TRUE(tableClasses.count(clsid) == 1) << std::hex << clsid;
    }
    // Tree edits reach the partitioning from the start.
    EXPECT_NE(SpatialUpdate(), nullptr);

    // The director makes the table's classes and, through its child, the command parser's.
    std::set<uint32_t> registered;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &registered);
    std::set<uint32_t> expected = tableClasses;
    expected.insert({0xEAAAD987, 0x5CF9459A});
    EXPECT_EQ(registered, expected);
}

TEST(VXSGModuleDirector, MakesItsClassesAndStartsTheSystemService) {
    vx::testing::FakeFrameWork framework;
    nVXSGModuleTest::ChainDirectors();
    ASSERT_TRUE(framework.COM().RealInit());

    // The factory's class answers the one factory; the service's class makes a new service each time.
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(0xE5259C1B, cISceneGraphFactory::kIID, &first));
    ASSERT_TRUE(VXCOM()->GetClassObject(0xE5259C1B, cISceneGraphFactory::kIID, &second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, static_cast<void*>(static_cast<cISceneGraphFactory*>(cSceneGraphFactory::Instance())));
    static_cast<cISceneGraphFactory*>(first)->Release();
    static_cast<cISceneGraphFactory*>(second)->Release();
    ASSERT_TRUE(VXCOM()->GetClassObject(0x65074B5E, cISceneGraphSystem::kIID, &first));
    ASSERT_TRUE(VXCOM()->GetClassObject(0x65074B5E, cISceneGraphSystem::kIID, &second));
    EXPECT_NE(first, second);
    static_cast<cISceneGraphSystem*>(first)->Release();
    static_cast<cISceneGraphSystem*>(second)->Release();

    // Starting the module adds the service; a second start finds its id taken and keeps the first.
    EXPECT_TRUE(GetVXSceneGraphCOMDllDirector()->OnStart(&framework.COM()));
    cKJAutoRefCount<cISceneGraphSystem> service;
    ASSERT_TRUE(framework.GetSystemService(0xE5074B6B, 0x25074B4D, service.AsPPVoidParam()));
    EXPECT_TRUE(GetVXSceneGraphCOMDllDirector()->OnStart(&framework.COM()));
    cKJAutoRefCount<cISceneGraphSystem> again;
    ASSERT_TRUE(framework.GetSystemService(0xE5074B6B, 0x25074B4D, again.AsPPVoidParam()));
    EXPECT_EQ(again.operator->(), service.operator->());
    // Without a framework there is nothing to add to.
    EXPECT_TRUE(GetVXSceneGraphCOMDllDirector()->OnStart(nullptr));
    service = nullptr;
    again = nullptr;
    framework.COM().RealShutdown();
}

} // namespace
