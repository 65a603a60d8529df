#include "scenegraph/module/VXSGModuleDirector.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/module/tests/VXSGModuleTestSupport.h"

namespace {

using namespace nVXSceneGraph;

TEST(VXSGModuleDirector, IsOneDirectorThatChainsTheCommandParser) {
    cDllCOMDirector* director = GetVXSceneGraphCOMDllDirector();
    EXPECT_EQ(director, GetVXSceneGraphCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xDB4CE149u);

    // The table's classes, in row order, and the command parser's through the child.
    const std::vector<tClassEntry> table = SceneGraphClassTable();
    std::vector<uint32_t> rows;
    std::vector<uint32_t> tableClasses;
    for (const tClassEntry& entry : table) {
        rows.push_back(entry.row);
        tableClasses.push_back(entry.clsid);
        EXPECT_NE(entry.create, nullptr);
    }
    EXPECT_EQ(rows, (std::vector<uint32_t>{1, 2, 5, 23, 25, 26, 27, 28, 29, 30, 34, 36, 37, 46, 47, 73}));
    EXPECT_EQ(tableClasses, (std::vector<uint32_t>{0x65074B5E, 0xE5259C1B, 0xFC700D40, 0xAC4F8687, 0x9BFFC10D,
                                                   0xDCDDA078, 0x1CFECEB8, 0x5D054225, 0x5CE7E026, 0xAC689A41,
                                                   0x9A809646, 0xE9075BC5, 0x6A836D56, 0x1C4A276C, 0xED534136,
                                                   0x6A7B33C3}));
    // The group node, the mesh data, the builders, the extensions, the image data with its levels and the
    // data-list item come from records.
    for (uint32_t persisted : {0xFC700D40u, 0xAC4F8687u, 0x9BFFC10Du, 0xDCDDA078u, 0x1CFECEB8u, 0x5D054225u,
                               0x5CE7E026u, 0xAC689A41u, 0x9A809646u, 0xE9075BC5u, 0x6A836D56u, 0xED534136u,
                               0x1C4A276Cu, 0x6A7B33C3u}) {
        EXPECT_TRUE(cVXPersistBinaryReader::IsPersistableClass(persisted)) << std::hex << persisted;
    }
    EXPECT_FALSE(cVXPersistBinaryReader::IsPersistableClass(0xE5259C1B));
    // Tree edits reach the partitioning from the start.
    EXPECT_NE(SpatialUpdate(), nullptr);
    std::set<uint32_t> registered;
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &registered);
    EXPECT_EQ(registered, (std::set<uint32_t>{0x65074B5E, 0xE5259C1B, 0xFC700D40, 0xAC4F8687, 0x9BFFC10D,
                                              0xDCDDA078, 0x1CFECEB8, 0x5D054225, 0x5CE7E026, 0xAC689A41,
                                              0x9A809646, 0xE9075BC5, 0x6A836D56, 0xED534136, 0x1C4A276C,
                                              0x6A7B33C3, 0xEAAAD987, 0x5CF9459A}));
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
