#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTextureManager.h"

using namespace nVXSceneGraph;
using nVXEvent::cAttributeInfo;
using nVXEvent::cIAbstractBehaviorType;
using nVXEvent::tAttributeMap;

namespace {

template <class I> using tInstance = nVXEvent::cAbstractBehaviorTypeT<I, nVXEvent::cRefSingleThreaded>;

// The three descriptors of a manager's map, in ascending unsigned id order, as the managers register them.
const std::vector<cAttributeInfo> kManagerMap = {
    {0x5B51E806, "ConnectionChanged", 1, 0xDB27D6D4, cAttributeInfo::kNotification, 4},
    {0xCA7CCBBC, "CurrentDeviceEvent", 1, 0x3B6C3E0A, cAttributeInfo::kNotification, 4},
    {0xE9DD42CF, "AttributeInfosUpdated", 1, 0x7B256782, cAttributeInfo::kNotification, 12},
};

std::vector<uint32_t> Ids(const tAttributeMap& map) {
    std::vector<uint32_t> ids;
    for (const auto& entry : map) {
        ids.push_back(entry.first);
    }
    return ids;
}

const std::vector<uint32_t> kManagerIDs = {0x5B51E806, 0xCA7CCBBC, 0xE9DD42CF};

// In a freshly started copy of the program (a death test in the threadsafe style), where no map exists yet:
// the manager's map is asked first and must start from the complete behaviour-type map.
[[noreturn]] void AskTheTextureManagerMapFirst() {
    const bool complete = Ids(tInstance<cITextureManager>::InterfaceAttributeMap()) == kManagerIDs &&
                          cIAbstractBehaviorType::cAttributes::Map().size() == 2;
    std::exit(complete ? 0 : 1);
}

} // namespace

TEST(SGMaterialsAttributes, FirstUseOfAManagerMapBuildsTheBehaviorTypeMapFirst) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AskTheTextureManagerMapFirst(), ::testing::ExitedWithCode(0), "");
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
        ASSERT_EQ(c.map.size(), kManagerMap.size());
        size_t position = 0;
        for (const auto& [id, info] : c.map) {
            const cAttributeInfo& expected = kManagerMap[position++];
            SCOPED_TRACE(expected.name);
            EXPECT_EQ(id, expected.id);
            EXPECT_EQ(info.id, expected.id);
            EXPECT_STREQ(info.name, expected.name);
            EXPECT_EQ(info.count, expected.count);
            EXPECT_EQ(info.eventTypeID, expected.eventTypeID);
            EXPECT_EQ(info.type, expected.type);
            EXPECT_EQ(info.flags, expected.flags);
        }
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
    struct Case {
        const char* name;
        const tAttributeMap* instanceMap;
        const tAttributeMap* declaringMap;
    };
    for (const Case& c : {
             Case{"cIMaterialManager", &tInstance<cIMaterialManager>::InterfaceAttributeMap(),
                  &cIMaterialManager::cAttributes::Map()},
             Case{"cITextureManager", &tInstance<cITextureManager>::InterfaceAttributeMap(),
                  &cITextureManager::cAttributes::Map()},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.instanceMap, c.declaringMap);
        EXPECT_EQ(c.instanceMap->size(), 3u);
    }
    // Two maps of their own, not a shared one.
    EXPECT_NE(&cIMaterialManager::cAttributes::Map(), &cITextureManager::cAttributes::Map());
}
