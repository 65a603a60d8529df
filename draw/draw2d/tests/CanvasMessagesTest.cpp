/*
 * Tests the three message classes that carry canvas, mouse and key events to message targets. A
 * table gives the expected type, interface id and factory of each class, and the first two tests
 * run the same checks over its rows: interface queries, reference counts and the making of new
 * messages. The remaining tests compare messages with each other and check that Initialize stores
 * what the accessors return. Objects start with a count of zero, so a factory takes the first
 * reference and the test's last Release deletes the object.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "draw/draw2d/VXCanvasMessages.h"

using namespace nVXGraphic4;

namespace {

// One row per message class: its type, its own interface id, and a fresh object seen through cIVXMessage2.
struct MessageCase {
    const char* name;
    uint32_t type;
    uint32_t iid;
    cIVXMessage2* (*make)();
};

// Gives the classes one factory signature, so the table can hold a plain function pointer for
// each. The caller owns the single reference taken here.
template <class T> cIVXMessage2* Make() {
    T* message = new T();
    message->AddRef();
    return message;
}

// The ids are written out as numbers, so a changed constant in one of the classes makes the tests
// fail instead of changing the expectation along with it.
const MessageCase kMessages[] = {
    {"canvas", 0x1A10630A, 0xDA1062FA, &Make<cVXCanvasMessage>},
    {"mouse", 0xFA0C6390, 0x1A0C615F, &Make<cVXMouseMessage>},
    {"key", 0x7A104750, 0x1A104742, &Make<cVXKeyMessage>},
};

// Returns -100 when the message refuses the interface or the id is none of the three. That is
// distinct from -1, the value of a message that has not been given an event.
int32_t EventTypeOf(cIVXMessage2* message, uint32_t iid) {
    void* out = nullptr;
    if (!message->QueryInterface(iid, &out)) {
        return -100;
    }
    int32_t type = -100;
    // The query returns an untyped pointer, so each id must be paired with a cast to exactly the
    // interface it stands for.
    switch (iid) {
    case cIVXCanvasMessage::kIID:
        type = static_cast<cIVXCanvasMessage*>(out)->EventType();
        break;
    case cIVXMouseMessage::kIID:
        type = static_cast<cIVXMouseMessage*>(out)->EventType();
        break;
    case cIVXKeyMessage::kIID:
        type = static_cast<cIVXKeyMessage*>(out)->EventType();
        break;
    }
    // Gives back the reference the query added; the interface and the message are one object with
    // one count.
    message->Release();
    return type;
}

} // namespace

TEST(CanvasMessages, EachClassAnswersItsTypeAndInterfacesAndStartsWithoutAnEvent) {
    for (const MessageCase& entry : kMessages) {
        SCOPED_TRACE(entry.name);
        cIVXMessage2* message = entry.make();
        EXPECT_EQ(message->GetType(), entry.type);
        for (uint32_t iid : {1u, 0xA52294B4u, entry.iid}) {
            void* out = nullptr;
            ASSERT_TRUE(message->QueryInterface(iid, &out)) << iid;
            EXPECT_EQ(static_cast<cIVXUnknown*>(out), static_cast<cIVXUnknown*>(message));
            // A result of 1 shows that the query added exactly one reference over the factory's.
            EXPECT_EQ(message->Release(), 1u);
        }
        // The other classes' interfaces and cIVXMessage2Standard are refused, the out pointer untouched.
        for (const MessageCase& other : kMessages) {
            if (other.iid == entry.iid) {
                continue;
            }
            // The pointer starts as its own address, a value that is neither null nor a message,
            // so a refusal that cleared it or wrote to it would be noticed.
            void* out = &out;
            EXPECT_FALSE(message->QueryInterface(other.iid, &out));
            EXPECT_EQ(out, &out);
        }
        void* standard = &standard;
        EXPECT_FALSE(message->QueryInterface(cIVXMessage2Standard::kIID, &standard));
        EXPECT_EQ(standard, &standard);
        EXPECT_EQ(EventTypeOf(message, entry.iid), -1);
        message->SetType(0x1234);
        EXPECT_EQ(message->GetType(), 0x1234u);
        // The count: one AddRef over the first reference, then the last Release deletes (ASan sees a leak
        // or a double free).
        EXPECT_EQ(message->AddRef(), 2u);
        EXPECT_EQ(message->Release(), 1u);
        EXPECT_EQ(message->Release(), 0u);
    }
}

TEST(CanvasMessages, CreateMakesAFreshMessageOfTheSameClassOrNothing) {
    for (const MessageCase& entry : kMessages) {
        SCOPED_TRACE(entry.name);
        cIVXMessage2* message = entry.make();
        // Changes the original first: a copying Create would hand on 0x55, while a fresh object
        // has its class's own type.
        message->SetType(0x55);
        void* out = nullptr;
        ASSERT_TRUE(message->Create(entry.iid, &out));
        auto* created = static_cast<cIVXMessage2*>(out);
        ASSERT_NE(created, message);
        // Not a copy: the constructor's type and event type.
        EXPECT_EQ(created->GetType(), entry.type);
        EXPECT_EQ(EventTypeOf(created, entry.iid), -1);
        // Zero here means Create handed over exactly one reference, which the caller must release.
        EXPECT_EQ(created->Release(), 0u);

        // An interface the class lacks: false, out untouched, and the new message is gone (LeakSanitizer).
        for (uint32_t refused : {cIVXMessage2Standard::kIID, 0x12345678u}) {
            void* none = &none;
            EXPECT_FALSE(message->Create(refused, &none));
            EXPECT_EQ(none, &none);
        }
        message->Release();
    }
}

TEST(CanvasMessages, EqualityAndOrderLookAtTheTypesAsUnsignedNumbers) {
    // As unsigned numbers the types run canvas 0x1A10630A, key 0x7A104750, mouse 0xFA0C6390.
    cIVXMessage2* canvas = Make<cVXCanvasMessage>();
    cIVXMessage2* mouse = Make<cVXMouseMessage>();
    cIVXMessage2* key = Make<cVXKeyMessage>();
    cIVXMessage2* otherKey = Make<cVXKeyMessage>();
    EXPECT_TRUE(*key == *otherKey);
    EXPECT_FALSE(*key == *mouse);
    // Messages of equal type are not ordered either way, as a strict ordering requires.
    EXPECT_FALSE(*key < *otherKey);
    // 0xFA0C6390 is negative as a signed number but comes after 0x7A104750.
    EXPECT_TRUE(*key < *mouse);
    EXPECT_FALSE(*mouse < *key);
    EXPECT_TRUE(*canvas < *key);
    // Equality follows a changed type.
    otherKey->SetType(0x1A10630A);
    // The two objects are of different classes, so equality rests on the stored type alone.
    EXPECT_TRUE(*otherKey == *canvas);
    for (cIVXMessage2* message : {canvas, mouse, key, otherKey}) {
        message->Release();
    }
}

TEST(CanvasMessages, InitializeStoresTheFieldsTheAccessorsRead) {
    cVXKeyMessage* key = new cVXKeyMessage();
    key->AddRef();
    EXPECT_EQ(key->Key(), 0u);
    EXPECT_EQ(key->KeyFlags(), 0u);
    EXPECT_EQ(key->RepeatCount(), 0u);
    // The flags come before the repeat count here. The cKeyEvent constructor used in the canvas
    // tests takes them the other way round, so arguments cannot be carried over in the same order.
    key->Initialize(cIVXKeyMessage::kKeyDown, 65, 0x3, 2);
    EXPECT_EQ(key->EventType(), 5);
    EXPECT_EQ(key->Key(), 65u);
    EXPECT_EQ(key->KeyFlags(), 3u);
    EXPECT_EQ(key->RepeatCount(), 2u);
    key->Release();

    cVXMouseMessage* mouse = new cVXMouseMessage();
    mouse->AddRef();
    EXPECT_EQ(mouse->Position(), (cKJPoint{0, 0}));
    EXPECT_EQ(mouse->WheelDelta(), 0);
    // Negative coordinates and a backward wheel turn must keep their signs through storage.
    mouse->Initialize(cIVXMouseMessage::kMouseWheel, cKJPoint{-4, 9}, 0x11, -240);
    EXPECT_EQ(mouse->EventType(), 14);
    EXPECT_EQ(mouse->Position(), (cKJPoint{-4, 9}));
    EXPECT_EQ(mouse->KeyFlags(), 0x11u);
    EXPECT_EQ(mouse->WheelDelta(), -240);
    mouse->Release();

    cVXCanvasMessage* canvas = new cVXCanvasMessage();
    canvas->AddRef();
    canvas->Initialize(cIVXCanvasMessage::kCanvasEventDeviceSetUp);
    // A key down is also number 5, so an event number means something only together with the
    // message's type.
    EXPECT_EQ(canvas->EventType(), 5);
    canvas->Release();
}
