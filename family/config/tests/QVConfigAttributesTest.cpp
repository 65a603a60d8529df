/*
 * Checks the attribute maps of two configuration interfaces against hand-written rows and against
 * the map of the graphic system, which sends the same events. A receiver's descriptor carries
 * flags 4 and the sender's 8; the remaining fields must agree. The maps are built on first use and
 * then stay for the whole process, so the test of the building order needs a process of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "event/VXAbstractBehaviorTypeT.h"
#include "event/VXSharedAttributes.h"
#include "event/tests/VXAttributeTestSupport.h"
#include "family/config/QVConfigDeviceSettings.h"
#include "family/config/QVConfigurationChangeManager.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"

using namespace nVXEvent;
using vx::testing::Descriptor;
using vx::testing::tInstance;

namespace {

// The descriptors as an interface must register them, written out from the configuration tables.
constexpr cAttributeInfo::tType kNote = cAttributeInfo::kNotification;

// Written out as numbers instead of being taken from the interfaces, so a changed id makes the
// tests fail.
constexpr uint32_t kDevicesChangedID = 0x1BF6E8A1;
constexpr uint32_t kCurrentDeviceEventID = 0xCA7CCBBC;

// In ascending unsigned id order; every count is 1.
const std::vector<Descriptor> kDeviceSettingsMap = {
    {kDevicesChangedID, "DevicesChanged", 1, 0x7B256782, kNote, 4},
    vx::testing::kConnectionChangedRow,
    vx::testing::kAttributeInfosUpdatedRow,
};
// The own row comes second here because 0xCA7CCBBC lies between the shared ids 0x5B51E806 and
// 0xE9DD42CF, while 0x1BF6E8A1 leads the map above. A signed comparison would put ids with the top
// bit set first and break this order.
const std::vector<Descriptor> kChangeManagerMap = {
    vx::testing::kConnectionChangedRow,
    {kCurrentDeviceEventID, "CurrentDeviceEvent", 1, 0x3B6C3E0A, kNote, 4},
    vx::testing::kAttributeInfosUpdatedRow,
};

} // namespace

TEST(QVConfigAttributes, MapsHoldTheBehaviourTypesAttributesAndTheirOwnInIdOrder) {
    vx::testing::ExpectMaps({
        {"cIQVConfigDeviceSettings", &cIQVConfigDeviceSettings::cAttributes::Map(), kDeviceSettingsMap},
        {"cIQVConfigurationChangeManager", &cIQVConfigurationChangeManager::cAttributes::Map(),
         kChangeManagerMap},
    });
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
        // at() throws for a missing id, so a lost row fails the test instead of being compared as
        // an empty descriptor.
        EXPECT_EQ(c.receiver->at(c.id).flags, 4u);
        EXPECT_EQ(c.accessor.flags, 4u);
        // The graphic system keeps its own direction; everything else is its descriptor.
        EXPECT_EQ(sender.at(c.id).flags, 8u);
        // The sender's 8 is replaced by 4 before the whole descriptors are compared, so a
        // difference in another compared field still shows.
        EXPECT_EQ(WithFlags(sender.at(c.id), 4), c.receiver->at(c.id));
    }
    // Ties the descriptor to the type id of the event class itself, where the rows above hold only
    // a written number.
    EXPECT_EQ(cIQVConfigurationChangeManager::cAttributes::CurrentDeviceEvent().eventTypeID,
              nVXGraphic4::cDeviceEvent::kTypeID);
}

TEST(QVConfigAttributes, IdsOfOtherInterfacesAndIdZeroAreNotInTheMaps) {
    // Each interface is asked for the other's id, which shows that the two maps do not share their
    // own rows.
    vx::testing::ExpectAbsent({
        {"id 0 of the device settings", &cIQVConfigDeviceSettings::cAttributes::Map(), 0},
        {"id 0 of the change manager", &cIQVConfigurationChangeManager::cAttributes::Map(), 0},
        {"the change manager's event on the device settings", &cIQVConfigDeviceSettings::cAttributes::Map(),
         kCurrentDeviceEventID},
        {"the device settings' event on the change manager",
         &cIQVConfigurationChangeManager::cAttributes::Map(), kDevicesChangedID},
    });
}

TEST(QVConfigAttributes, FirstUseOfADerivedMapBuildsTheBaseMapFirst) {
    // Earlier tests in this process may already have built the maps, which would hide a fault in
    // the building order.
    vx::testing::ExpectInFreshProgram([] {
        // Nothing in this process has touched a map yet: the first one asked for is a derived one.
        const tAttributeMap& settings = cIQVConfigDeviceSettings::cAttributes::Map();
        // Three is the two inherited rows plus one of its own. The base map must still have two
        // afterwards: building a derived map may not add rows to it.
        EXPECT_EQ(settings.size(), 3u);
        EXPECT_EQ(settings.count(0x5B51E806), 1u);
        EXPECT_EQ(settings.count(0xE9DD42CF), 1u);
        EXPECT_EQ(cIAbstractBehaviorType::cAttributes::Map().size(), 2u);
        EXPECT_EQ(cIQVConfigurationChangeManager::cAttributes::Map().size(), 3u);
    });
}

TEST(QVConfigAttributes, EachInstanceReadsTheMapOfItsDeclaringInterface) {
    // Each row pairs the map an instance reports with the map of its interface, and gives the
    // expected size of 3.
    vx::testing::ExpectInstancesRead({
        {"cIQVConfigDeviceSettings", &tInstance<cIQVConfigDeviceSettings>::InterfaceAttributeMap(),
         &cIQVConfigDeviceSettings::cAttributes::Map(), 3},
        {"cIQVConfigurationChangeManager",
         &tInstance<cIQVConfigurationChangeManager>::InterfaceAttributeMap(),
         &cIQVConfigurationChangeManager::cAttributes::Map(), 3},
    });
}
