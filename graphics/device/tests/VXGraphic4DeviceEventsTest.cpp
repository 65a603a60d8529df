/*
 * Checks the event descriptors, event bodies and error type of the graphics device layer against
 * literal ids, sizes and flags. One table of expected descriptors is the reference: the layer's
 * list of sent events is compared with it by position, and single accessors of the interface
 * tables are compared with it by name. Bodies are checked for type id and member size and then
 * copied through raw memory, so a changed layout or a lost member shows up.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "graphics/device/VXGraphic4CanvasEvents.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"
#include "graphics/device/VXGraphic4Interfaces.h"

using nVXEvent::cAttributeInfo;
using namespace nVXGraphic4;

namespace {

// Holds what stays the same for an event wherever it is listed. Flags are left out because they
// depend on the table, so ExpectDescriptor takes them separately.
struct DescriptorCase {
    const char* name;
    uint32_t id;
    uint32_t bodyType;
    // CanvasCloseEvent is the one request among the eleven; the other ten are notifications.
    cAttributeInfo::tType kind;
};

// The eleven events of the graphics device layer, as they are sent.
constexpr DescriptorCase kDescriptors[] = {
    {"DeviceEvent", 0x9B6C3E15, 0x3B6C3E0A, cAttributeInfo::kNotification},
    {"DeviceRenderSceneEvent", 0xEB573DB7, 0xCB573DA1, cAttributeInfo::kNotification},
    {"CurrentDeviceEvent", 0xCA7CCBBC, 0x3B6C3E0A, cAttributeInfo::kNotification},
    {"CurrentDeviceRenderSceneEvent", 0x2B5745F8, 0xCB573DA1, cAttributeInfo::kNotification},
    {"DevicesChanged", 0x1BF6E8A1, 0x7B256782, cAttributeInfo::kNotification},
    {"CanvasEvent", 0x1B637474, 0x7B637514, cAttributeInfo::kNotification},
    {"CanvasSizeMoveEvent", 0x3B6DECD1, 0xFB6DEC65, cAttributeInfo::kNotification},
    {"CanvasCloseEvent", 0xED016522, 0x7B256782, cAttributeInfo::kRequest},
    {"MouseEvent", 0x1B637482, 0xFB637610, cAttributeInfo::kNotification},
    {"KeyEvent", 0x5B63748B, 0x1B6377B0, cAttributeInfo::kNotification},
    {"PostedMsgEvent", 0x278FDC1F, 0x7B22DD0F, cAttributeInfo::kNotification},
};

void ExpectDescriptor(const cAttributeInfo& info, const DescriptorCase& expected, uint32_t flags) {
    SCOPED_TRACE(expected.name);
    EXPECT_EQ(info.id, expected.id);
    EXPECT_STREQ(info.name, expected.name);
    EXPECT_EQ(info.count, 1u);
    EXPECT_EQ(info.eventTypeID, expected.bodyType);
    EXPECT_EQ(info.type, expected.kind);
    EXPECT_EQ(info.flags, flags);
}

// An unknown name is recorded as a failure, yet the first entry is returned so that the reference
// stays valid and the calling test can run on.
const DescriptorCase& Case(const char* name) {
    for (const DescriptorCase& entry : kDescriptors) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry;
        }
    }
    ADD_FAILURE() << name;
    return kDescriptors[0];
}

// The attribute map of an interface as id → flags.
template <class I> std::map<uint32_t, uint32_t> FlagsOf() {
    // Copying into an ordered map lets a test compare the whole table at once, so an extra entry
    // fails as surely as a missing one.
    std::map<uint32_t, uint32_t> flags;
    for (const auto& [id, info] : I::cAttributes::Map()) {
        flags[id] = info.flags;
    }
    return flags;
}

// A body copied into raw memory and back keeps its members; the copy is a live object of the class.
template <class T> T RoundTrip(const T& body) {
    alignas(std::max_align_t) unsigned char image[sizeof(T)];
    body.CopyTo(image);
    T copy;
    copy.CopyFrom(image);
    // The byte array does not run T's destructor, so the object made by CopyTo is ended by hand;
    // std::launder turns the byte address into a usable pointer to it.
    std::launder(reinterpret_cast<T*>(image))->~T();
    return copy;
}

} // namespace

TEST(GraphicsEventDescriptors, TheElevenEventsAreSentWithTheirIdsAndBodies) {
    // Must be an assertion: with a shorter kAll the loop below, which runs to the size of
    // kDescriptors, would read past its end. Order counts too, as entries are paired by index.
    ASSERT_EQ(std::size(nEvents::kAll), std::size(kDescriptors));
    for (size_t i = 0; i < std::size(kDescriptors); ++i) {
        ExpectDescriptor(*nEvents::kAll[i], kDescriptors[i], cAttributeInfo::kFlowOut);
    }
    EXPECT_EQ(nEvents::kEmptyDescriptor.id, 0u);
    EXPECT_STREQ(nEvents::kEmptyDescriptor.name, "");
}

TEST(GraphicsEventDescriptors, EachInterfaceTableAddsItsEventsToTheBaseOnesWithItsOwnDirection) {
    constexpr uint32_t kConnectionChanged = 0x5B51E806;
    constexpr uint32_t kAttributeInfosUpdated = 0xE9DD42CF;
    // The flags read as bits: 8 on events the interface sends, 4 on those it receives, and 12 = 8
    // + 4 for both. CanvasEvent (0x1B637474) is thus 4 here and in the system table but 8 in the
    // canvas table.
    const std::map<uint32_t, uint32_t> device = FlagsOf<cIDevice>();
    EXPECT_EQ(device, (std::map<uint32_t, uint32_t>{{kConnectionChanged, 4},
                                                     {kAttributeInfosUpdated, 12},
                                                     {0x9B6C3E15, 8},
                                                     {0xEB573DB7, 8},
                                                     {0x1B637474, 4},
                                                     {0x3B6DECD1, 4}}));
    const std::map<uint32_t, uint32_t> system = FlagsOf<cIGraphicSystem>();
    EXPECT_EQ(system, (std::map<uint32_t, uint32_t>{{kConnectionChanged, 4},
                                                     {kAttributeInfosUpdated, 12},
                                                     {0xCA7CCBBC, 8},
                                                     {0x2B5745F8, 8},
                                                     {0x1BF6E8A1, 8},
                                                     {0x1B637474, 4},
                                                     {0x3B6DECD1, 4},
                                                     {0x9B6C3E15, 4},
                                                     {0xEB573DB7, 4}}));
    const std::map<uint32_t, uint32_t> canvas = FlagsOf<cICanvas>();
    EXPECT_EQ(canvas, (std::map<uint32_t, uint32_t>{{kConnectionChanged, 4},
                                                     {kAttributeInfosUpdated, 12},
                                                     {0x1B637474, 8},
                                                     {0x3B6DECD1, 8},
                                                     {0xED016522, 8},
                                                     {0x1B637482, 8},
                                                     {0x5B63748B, 8},
                                                     {0x278FDC1F, 8}}));
    // The base table itself is untouched by the receivers' copies.
    EXPECT_EQ(nVXEvent::cIAbstractBehaviorType::cAttributes::Map().size(), 2u);

    ExpectDescriptor(cIDevice::cAttributes::DeviceEvent(), Case("DeviceEvent"), 8);
    ExpectDescriptor(cIDevice::cAttributes::CanvasSizeMoveEvent(), Case("CanvasSizeMoveEvent"), 4);
    ExpectDescriptor(cIGraphicSystem::cAttributes::DeviceEvent(), Case("DeviceEvent"), 4);
    ExpectDescriptor(cIGraphicSystem::cAttributes::DevicesChanged(), Case("DevicesChanged"), 8);
    ExpectDescriptor(cICanvas::cAttributes::KeyEvent(), Case("KeyEvent"), 8);
    ExpectDescriptor(cICanvas::cAttributes::CanvasCloseEvent(), Case("CanvasCloseEvent"), 8);
    ExpectDescriptor(cICanvas::cAttributes::Map().at(0x278FDC1F), Case("PostedMsgEvent"), 8);
}

TEST(GraphicsEventBodies, TypeIdsSizesAndRawCopies) {
    struct SizeCase {
        const char* name;
        // A reference to the common header interface, so one loop can query differing body
        // classes; the bodies declared below must outlive the table.
        const nVXEvent::cIEventHeader& body;
        uint32_t typeID;
        uint32_t memberSize;
    };
    const cDeviceEvent device;
    const cDeviceRenderSceneEvent scene;
    const cCanvasEvent canvas;
    const cCanvasSizeMoveEvent sizeMove;
    const cMouseEvent mouse;
    const cKeyEvent key;
    const SizeCase cases[] = {
        {"device", device, 0x3B6C3E0A, 4}, {"scene", scene, 0xCB573DA1, 4},     {"canvas", canvas, 0x7B637514, 4},
        {"size", sizeMove, 0xFB6DEC65, 20}, {"mouse", mouse, 0xFB637610, 28}, {"key", key, 0x1B6377B0, 16},
    };
    for (const SizeCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.body.TypeID(), entry.typeID);
        EXPECT_EQ(entry.body.MemberDataSize(), entry.memberSize);
        // The system's table of bodies agrees.
        bool listed = false;
        // The flag catches a type id absent from the system's table, for which the size check
        // inside the loop would not run.
        for (const auto& type : nVXEvent::kEventBodyTypes) {
            if (type.typeID == entry.typeID) {
                listed = true;
                EXPECT_EQ(type.memberDataSize, entry.memberSize);
            }
        }
        EXPECT_TRUE(listed);
    }

    EXPECT_EQ(RoundTrip(cDeviceEvent(cDeviceEvent::kLost)).kind, 4u);
    EXPECT_EQ(RoundTrip(cDeviceRenderSceneEvent(2)).phase, 2u);
    const cCanvasSizeMoveEvent moved = RoundTrip(cCanvasSizeMoveEvent(-5, 10, 1019, 610, 17));
    EXPECT_EQ(moved.left, -5);
    EXPECT_EQ(moved.bottom, 610);
    EXPECT_EQ(moved.flags, 17u);
    // The negative delta and line count check that signs survive, and -6.0f is exact in binary, so
    // the floats can be compared for equality.
    cMouseEvent wheel;
    wheel.kind = cMouseEvent::kWheel;
    wheel.x = -3;
    wheel.doubleClick = true;
    wheel.wheelDelta = -240;
    wheel.wheelLines = -6.0f;
    const cMouseEvent wheelCopy = RoundTrip(wheel);
    EXPECT_EQ(wheelCopy.kind, 14u);
    EXPECT_EQ(wheelCopy.x, -3);
    EXPECT_TRUE(wheelCopy.doubleClick);
    EXPECT_EQ(wheelCopy.wheelDelta, -240);
    EXPECT_EQ(wheelCopy.wheelLines, -6.0f);
    // 0x40000001 sets a high and a low bit, so a modifier field cut to 16 bits would give 1 and
    // fail.
    const cKeyEvent keyCopy = RoundTrip(cKeyEvent(cKeyEvent::kKeyDown, 0x41, 3, 0x40000001));
    EXPECT_EQ(keyCopy.key, 0x41u);
    EXPECT_EQ(keyCopy.repeatCount, 3);
    EXPECT_EQ(keyCopy.modifiers, 0x40000001u);

    // Null writes nothing; a body of another type is not taken.
    cDeviceEvent kept(cDeviceEvent::kAboutToShutdown);
    // The scene event has the same member size of 4, so size alone could not reject it: were it
    // taken, its phase 1 would replace kind 3.
    kept.CopyTo(nullptr);
    kept.Assign(cDeviceRenderSceneEvent(1));
    kept.CopyFrom(nullptr);
    EXPECT_EQ(kept.kind, 3u);
    // Shows that Assign does work for the matching type, moving kind from 3 to 1.
    kept.Assign(cDeviceEvent(cDeviceEvent::kCreatedOrReset));
    EXPECT_EQ(kept.kind, 1u);
}

TEST(GraphicsError, WhatNamesTheCode) {
    // Codes just outside the named range on both sides, 3 and -1, give UNKNOWN, while Code() still
    // returns the number passed in.
    const struct {
        int32_t code;
        const char* text;
    } cases[] = {
        {0, "kInternalDriverError"}, {1, "kDirect3DCreateFailure"}, {2, "kNoAdapters"}, {3, "UNKNOWN"}, {-1, "UNKNOWN"},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.code);
        EXPECT_STREQ(cError(entry.code).What(), entry.text);
        EXPECT_EQ(cError(entry.code).Code(), entry.code);
    }
    try {
        // Catching by the base reference checks that cError derives from it publicly and that
        // What() still gives the text for the code.
        throw cError(cError::kNoAdapters);
    } catch (const cIVXExceptionBase& caught) {
        EXPECT_STREQ(caught.What(), "kNoAdapters");
    }
}
