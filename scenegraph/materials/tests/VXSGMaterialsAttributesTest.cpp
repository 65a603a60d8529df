#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::cIAbstractBehaviorType;
using nVXEvent::tAttributeMap;
using vx::testing::Descriptor;
using vx::testing::Ids;
using vx::testing::tInstance;

namespace {

// The three descriptors of a manager's map, in ascending unsigned id order, as the managers register them.
const std::vector<Descriptor> kManagerMap = {
    vx::testing::kConnectionChangedRow,
    {0xCA7CCBBC, "CurrentDeviceEvent", 1, 0x3B6C3E0A, cAttributeInfo::kNotification, 4},
    vx::testing::kAttributeInfosUpdatedRow,
};

const std::vector<uint32_t> kManagerIDs = {0x5B51E806, 0xCA7CCBBC, 0xE9DD42CF};

} // namespace

TEST(SGMaterialsAttributes, FirstUseOfAManagerMapBuildsTheBehaviorTypeMapFirst) {
    // In a freshly started copy of the program, where no map exists yet: the manager's map is asked first and
    // must start from the complete behaviour-type map.
    vx::testing::ExpectInFreshProgram([] {
        EXPECT_EQ(Ids(tInstance<cITextureManager>::InterfaceAttributeMap()), kManagerIDs);
        EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
    });
}

TEST(SGMaterialsAttributes, ManagersReceiveTheCurrentDeviceEvent) {
    struct Case {
        const char* name;
        const tAttributeMap& map;
        cAttributeInfo accessor;
    };
    for (const Case& c : {
             Case{"cIMaterialManager", cIMaterialManager::cAttributes::Map(),
                  cIMaterialManager::cAttributes::CurrentDeviceEvent()},
             Case{"cITextureManager", cITextureManager::cAttributes::Map(),
                  cITextureManager::cAttributes::CurrentDeviceEvent()},
         }) {
        SCOPED_TRACE(c.name);
        vx::testing::ExpectMap(c.map, kManagerMap);
        EXPECT_EQ(c.accessor, c.map.at(0xCA7CCBBC));
        // Neither id 0 nor an attribute of another interface.
        EXPECT_EQ(c.map.count(0), 0u);
        EXPECT_EQ(c.map.count(nVXEvent::nAttributes::kBuildGeometry.id), 0u);
    }
    // The graphic system, which sends the event, keeps the shared descriptor's flags.
    EXPECT_EQ(nVXGraphic4::cIGraphicSystem::cAttributes::Map().at(0xCA7CCBBC).flags, 8u);
    EXPECT_EQ(nVXEvent::nAttributes::kCurrentDeviceEvent.flags, 8u);
}

TEST(SGMaterialsAttributes, InstancesReadTheManagersOwnMaps) {
    vx::testing::ExpectInstancesRead({
        {"cIMaterialManager", &tInstance<cIMaterialManager>::InterfaceAttributeMap(),
         &cIMaterialManager::cAttributes::Map(), 3},
        {"cITextureManager", &tInstance<cITextureManager>::InterfaceAttributeMap(),
         &cITextureManager::cAttributes::Map(), 3},
    });
    // Two maps of their own, not a shared one.
    EXPECT_NE(&cIMaterialManager::cAttributes::Map(), &cITextureManager::cAttributes::Map());
}
