#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "family/config/QVConfigDeviceSettings.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "testing/VXTestData.h"

using namespace nVXEvent;

namespace {

// One descriptor as an interface must register it, written out from the configuration tables (count 1).
struct Expected {
    uint32_t id;
    const char* name;
    uint32_t bodyType;
    uint32_t kind;
    uint32_t flags;
};

constexpr uint32_t kDevicesChangedID = 0x1BF6E8A1;
constexpr uint32_t kCurrentDeviceEventID = 0xCA7CCBBC;

// In ascending unsigned id order.
const std::vector<Expected> kDeviceSettingsMap = {
    {kDevicesChangedID, "DevicesChanged", 0x7B256782, 2, 4},
    {0x5B51E806, "ConnectionChanged", 0xDB27D6D4, 2, 4},
    {0xE9DD42CF, "AttributeInfosUpdated", 0x7B256782, 2, 12},
};
const std::vector<Expected> kChangeManagerMap = {
    {0x5B51E806, "ConnectionChanged", 0xDB27D6D4, 2, 4},
    {kCurrentDeviceEventID, "CurrentDeviceEvent", 0x3B6C3E0A, 2, 4},
    {0xE9DD42CF, "AttributeInfosUpdated", 0x7B256782, 2, 12},
};

void ExpectMap(const tAttributeMap& map, const std::vector<Expected>& expected) {
    ASSERT_TRUE(std::is_sorted(expected.begin(), expected.end(),
                               [](const Expected& a, const Expected& b) { return a.id < b.id; }));
    ASSERT_EQ(map.size(), expected.size());
    auto entry = map.begin();
    for (const Expected& want : expected) {
        SCOPED_TRACE(want.name);
        const cAttributeInfo& got = entry->second;
        EXPECT_EQ(entry->first, want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_STREQ(got.name, want.name);
        EXPECT_EQ(got.count, 1u);
        EXPECT_EQ(got.eventTypeID, want.bodyType);
        EXPECT_EQ(static_cast<uint32_t>(got.type), want.kind);
        EXPECT_EQ(got.flags, want.flags);
        ++entry;
    }
}

// Runs this test program again with only `test` selected and kFreshVariable set, so that the test's body
// runs in a process in which no attribute map has been built yet. Returns the child's exit status.
constexpr const char* kFreshVariable = "QV_CONFIG_FRESH_MAPS";
int RunInFreshProgram(const char* test) {
    const std::string command = std::string(kFreshVariable) + "=1 '" + vx::testing::TestBinaryPath() +
                                "' --gtest_filter=" + test + " > /dev/null 2>&1";
    return std::system(command.c_str());
}

} // namespace

TEST(QVConfigAttributes, MapsHoldTheBehaviourTypesAttributesAndTheirOwnInIdOrder) {
    {
        SCOPED_TRACE("cIQVConfigDeviceSettings");
        ExpectMap(cIQVConfigDeviceSettings::cAttributes::Map(), kDeviceSettingsMap);
    }
    {
        SCOPED_TRACE("cIQVConfigurationChangeManager");
        ExpectMap(cIQVConfigurationChangeManager::cAttributes::Map(), kChangeManagerMap);
    }
}

TEST(QVConfigAttributes, BothReceiveWhatTheGraphicSystemSends) {
    struct Case {
        const char* name;
        const tAttributeMap* receiver;
        cAttributeInfo accessor;
        uint32_t id;
    };
    const Case cases[] = {
        {"DevicesChanged", &cIQVConfigDeviceSettings::cAttributes::Map(),
         cIQVConfigDeviceSettings::cAttributes::DevicesChanged(), kDevicesChangedID},
        {"CurrentDeviceEvent", &cIQVConfigurationChangeManager::cAttributes::Map(),
         cIQVConfigurationChangeManager::cAttributes::CurrentDeviceEvent(), kCurrentDeviceEventID},
    };
    const tAttributeMap& sender = nVXGraphic4::cGraphicSystemAttributes::Map();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.receiver->at(c.id).flags, 4u);
        EXPECT_EQ(c.accessor.flags, 4u);
        // The graphic system keeps its own direction; everything else is its descriptor.
        EXPECT_EQ(sender.at(c.id).flags, 8u);
        EXPECT_EQ(WithFlags(sender.at(c.id), 4), c.receiver->at(c.id));
    }
    EXPECT_EQ(cIQVConfigurationChangeManager::cAttributes::CurrentDeviceEvent().eventTypeID,
              nVXGraphic4::cDeviceEvent::kTypeID);
}

TEST(QVConfigAttributes, IdsOfOtherInterfacesAndIdZeroAreNotInTheMaps) {
    struct Case {
        const char* name;
        const tAttributeMap* map;
        uint32_t id;
    };
    const Case cases[] = {
        {"id 0 of the device settings", &cIQVConfigDeviceSettings::cAttributes::Map(), 0},
        {"id 0 of the change manager", &cIQVConfigurationChangeManager::cAttributes::Map(), 0},
        {"the change manager's event on the device settings", &cIQVConfigDeviceSettings::cAttributes::Map(),
         kCurrentDeviceEventID},
        {"the device settings' event on the change manager",
         &cIQVConfigurationChangeManager::cAttributes::Map(), kDevicesChangedID},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.map->count(c.id), 0u);
    }
}

TEST(QVConfigAttributes, FirstUseOfADerivedMapBuildsTheBaseMapFirst) {
    if (std::getenv(kFreshVariable) == nullptr) {
        EXPECT_EQ(RunInFreshProgram("QVConfigAttributes.FirstUseOfADerivedMapBuildsTheBaseMapFirst"), 0);
        return;
    }
    // Nothing in this process has touched a map yet: the first one asked for is a derived one.
    const tAttributeMap& settings = cIQVConfigDeviceSettings::cAttributes::Map();
    EXPECT_EQ(settings.size(), 3u);
    EXPECT_EQ(settings.count(0x5B51E806), 1u);
    EXPECT_EQ(settings.count(0xE9DD42CF), 1u);
    EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
    EXPECT_EQ(cIQVConfigurationChangeManager::cAttributes::Map().size(), 3u);
}

TEST(QVConfigAttributes, EachInstanceReadsTheMapOfItsDeclaringInterface) {
    struct Case {
        const char* name;
        const tAttributeMap* read;
        const tAttributeMap* declared;
        size_t size;
    };
    const Case cases[] = {
        {"cIQVConfigDeviceSettings",
         &cAbstractBehaviorTypeT<cIQVConfigDeviceSettings, cRefSingleThreaded>::InterfaceAttributeMap(),
         &cIQVConfigDeviceSettings::cAttributes::Map(), 3},
        {"cIQVConfigurationChangeManager",
         &cAbstractBehaviorTypeT<cIQVConfigurationChangeManager, cRefSingleThreaded>::InterfaceAttributeMap(),
         &cIQVConfigurationChangeManager::cAttributes::Map(), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.read, c.declared);
        EXPECT_EQ(c.read->size(), c.size);
    }
}
