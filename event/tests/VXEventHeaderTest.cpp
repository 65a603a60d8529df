/*
 * Checks the event bodies, small polymorphic objects that carry a type id and a block of member
 * data. Sizes and ids are compared with the kEventBodyTypes table, and bodies are then copied into
 * raw buffers, read back and assigned to one another. CopyTo leaves a live object in the buffer,
 * so the tests end its lifetime with destroy_at when they are done with it. Assign and CopyFrom
 * take data only from a body with the same type id.
 */
#include "event/VXEventHeader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

using namespace nVXEvent;

namespace {

// Raw memory for body images, aligned like heap memory.
struct alignas(16) cImageBuffer {
    // The largest body stored here is the connection event. With 8-byte pointers it needs 8 for
    // the header and 12 + 2 * 8 = 28 for its members, 36 bytes before padding, so 64 leaves room.
    unsigned char bytes[64];
};

// Nothing is checked here: the buffer must already hold a body of type T, put there by CopyTo. The
// result is const, so callers that change or destroy the image cast that away.
template <class T> const T& AsBody(const cImageBuffer& buffer) {
    return *reinterpret_cast<const T*>(buffer.bytes);
}

} // namespace

TEST(cEventBodyBase, LibraryBodiesHaveTheirTypeIdsAndSizes) {
    struct Case {
        const char* name;
        std::unique_ptr<cIEventHeader> body;
        uint32_t typeID;
        uint32_t memberSize;
        size_t objectSize;
    };
    Case cases[] = {
        {"null", std::make_unique<cNullEvent>(), 0x7B256782, 0, sizeof(cNullEvent)},
        {"scalar uint32", std::make_unique<cScalarEventUint32>(), 0x7B22DD0F, 4, sizeof(cScalarEventUint32)},
        {"scalar float", std::make_unique<cScalarEventFloat>(), 0xBB22DD17, 4, sizeof(cScalarEventFloat)},
        {"vector 2i", std::make_unique<cVector2iEvent>(), 0x5B661BFD, 8, sizeof(cVector2iEvent)},
        {"vector 2f", std::make_unique<cVector2fEvent>(), 0x9B5B3300, 8, sizeof(cVector2fEvent)},
        {"vector 3f", std::make_unique<cVector3fEvent>(), 0x7B5B330C, 12, sizeof(cVector3fEvent)},
        {"vector 4f", std::make_unique<cVector4fEvent>(), 0x5B5B331A, 16, sizeof(cVector4fEvent)},
        {"connection changed", std::make_unique<cConnectionChangedEvent>(), 0xDB27D6D4,
         12 + 2 * sizeof(void*), sizeof(cConnectionChangedEvent)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.body->TypeID(), c.typeID);
        EXPECT_EQ(c.body->MemberDataSize(), c.memberSize);
        EXPECT_EQ(c.body->DataSize(), c.objectSize);
        // The members follow the object header.
        EXPECT_GE(c.body->DataSize(), sizeof(void*) + c.body->MemberDataSize());
        bool listed = false;
        for (const cEventBodyType& row : kEventBodyTypes) {
            if (row.typeID == c.typeID) {
                EXPECT_EQ(row.memberDataSize, c.memberSize);
                listed = true;
            }
        }
        // Without this flag, a body that had no row in the table would pass unnoticed, since the
        // size comparison above would never run for it.
        EXPECT_TRUE(listed);
    }
    // The null event is the object header alone.
    EXPECT_EQ(cNullEvent().DataSize(), sizeof(void*));
}

TEST(cEventBodyBase, TypeIdsOfAllBodiesAreDistinct) {
    for (size_t i = 0; i < std::size(kEventBodyTypes); ++i) {
        // Starting at i + 1 visits each pair once and never compares a row with itself; 17 rows
        // give 17 * 16 / 2 = 136 comparisons.
        for (size_t j = i + 1; j < std::size(kEventBodyTypes); ++j) {
            EXPECT_NE(kEventBodyTypes[i].typeID, kEventBodyTypes[j].typeID)
                << kEventBodyTypes[i].name << " " << kEventBodyTypes[j].name;
        }
    }
    // Adding a body type to the table means raising this number as well.
    EXPECT_EQ(std::size(kEventBodyTypes), 17u);
}

TEST(cEventBodyBase, CopyToImageIsALiveBodyThatCopiesAgain) {
    // These addresses refer to no real objects and are only compared. Copying must therefore treat
    // the pointers as plain values; a copy that called AddRef through them would touch invalid
    // memory.
    cIAbstractBehaviorType* const source = reinterpret_cast<cIAbstractBehaviorType*>(0x1000);
    cIAbstractBehaviorType* const target = reinterpret_cast<cIAbstractBehaviorType*>(0x2000);
    const cConnectionChangedEvent original(cConnectionChangedEvent::kDisconnected, source, target, 3, 5);

    cImageBuffer first;
    // The fill pattern makes a member that CopyTo failed to write differ from the expected value.
    std::memset(first.bytes, 0xCD, sizeof(first.bytes));
    original.CopyTo(first.bytes);
    // Reading through the base interface makes these virtual calls, which work only if CopyTo has
    // built a complete object in the buffer and not just stored the members.
    const cIEventHeader& image = AsBody<cConnectionChangedEvent>(first);
    EXPECT_EQ(image.TypeID(), cConnectionChangedEvent::kTypeID);
    EXPECT_EQ(image.DataSize(), original.DataSize());

    cImageBuffer second;
    image.CopyTo(second.bytes);
    const auto& again = AsBody<cConnectionChangedEvent>(second);
    EXPECT_EQ(again.change, 1u);
    EXPECT_EQ(again.source, source);
    EXPECT_EQ(again.target, target);
    EXPECT_EQ(again.sourceAttribute, 3u);
    EXPECT_EQ(again.targetAttribute, 5u);

    // The copies are independent: changing the first image leaves the second as it was.
    cConnectionChangedEvent changed;
    changed.sourceAttribute = 77;
    const_cast<cIEventHeader&>(image).Assign(changed);
    EXPECT_EQ(AsBody<cConnectionChangedEvent>(first).sourceAttribute, 77u);
    EXPECT_EQ(again.sourceAttribute, 3u);

    // A body can be filled from an image.
    cConnectionChangedEvent filled;
    filled.CopyFrom(second.bytes);
    EXPECT_EQ(filled.target, target);
    EXPECT_EQ(filled.targetAttribute, 5u);

    // The buffers are plain arrays that destroy nothing themselves, so the bodies inside are ended
    // by hand, after their last use.
    std::destroy_at(&const_cast<cIEventHeader&>(image));
    std::destroy_at(&const_cast<cConnectionChangedEvent&>(again));
}

TEST(cEventBodyBase, CopyToNullWritesNothing) {
    const cVector3fEvent body(nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f));
    body.CopyTo(nullptr);
    cVector3fEvent other;
    other.CopyFrom(nullptr);
    // A null image is ignored, so the body keeps the zero it was constructed with.
    EXPECT_EQ(other.value[0], 0.0f);
}

TEST(cEventBodyBase, AssignCopiesBodiesOfItsOwnTypeOnly) {
    cVector2iEvent position(nVXNumerics::cVector2i(4, -9));
    cVector2fEvent floats(nVXNumerics::cVector2f(1.5f, 2.5f));
    // Same member size, other type id: refused.
    ASSERT_EQ(position.MemberDataSize(), floats.MemberDataSize());
    // Both bodies hold 8 bytes of members, so a check on size alone would let the bits of 1.5f and
    // 2.5f be read as integers. The type id decides, and 4 and -9 stay.
    position.Assign(floats);
    EXPECT_EQ(position.value[0], 4);
    EXPECT_EQ(position.value[1], -9);
    cImageBuffer image;
    floats.CopyTo(image.bytes);
    // CopyFrom applies the same rule to raw memory: it finds the other type id in the image and
    // leaves the body alone.
    position.CopyFrom(image.bytes);
    EXPECT_EQ(position.value[1], -9);
    std::destroy_at(&const_cast<cVector2fEvent&>(AsBody<cVector2fEvent>(image)));

    cVector2iEvent other(nVXNumerics::cVector2i(10, 20));
    position.Assign(other);
    EXPECT_EQ(position.value[0], 10);
    EXPECT_EQ(position.value[1], 20);

    cScalarEventFloat value(0.25f);
    cScalarEventUint32 word(7);
    word.Assign(value);
    EXPECT_EQ(word.value, 7u);
    cScalarEventFloat copy;
    copy.Assign(value);
    EXPECT_EQ(copy.value, 0.25f);
}

TEST(cEventBodyBase, NullEventCopiesChangeNothing) {
    cNullEvent body;
    cNullEvent other;
    body.Assign(other);
    cImageBuffer image;
    other.CopyTo(image.bytes);
    body.CopyFrom(image.bytes);
    // Even with no members to copy, CopyTo still builds an object that can report its type.
    EXPECT_EQ(AsBody<cNullEvent>(image).TypeID(), cNullEvent::kTypeID);
    EXPECT_EQ(body.MemberDataSize(), 0u);
    std::destroy_at(&const_cast<cNullEvent&>(AsBody<cNullEvent>(image)));
}
