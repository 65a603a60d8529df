/*
 * Tests the table that maps key presses and releases to messages. A key message is packed into one
 * 32-bit key from its code, its modifier flags and its direction, and that key is looked up among
 * the registered entries. The plain tests query a table directly, without a server. The window
 * test follows a key from the manager through the focused window to the table and on to a listener
 * at the message server, which needs Init first. The last test fills a table from the text lines
 * of a resource.
 */
#include "ui/core/KJWinKeyAccelerator.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJUnknown.h"
#include "resdb/KJWinKeyAcceleratorRes.h"
#include "testing/VXRefBalance.h"
#include "ui/core/tests/VXWinTestSupport.h"

namespace {

using Table = cKJWinKeyAccelerator;
using vx::uitest::RecordingWin;
using vx::uitest::WinTest;

constexpr uint32_t kKeyDown = cIVXWin::kWinMsgKeyDown;
constexpr uint32_t kKeyUp = cIVXWin::kWinMsgKeyUp;
constexpr uint32_t kShift = cIVXWin::kKeyFlagShift;
constexpr uint32_t kControl = cIVXWin::kKeyFlagControl;
constexpr uint32_t kButtonL = cIVXWin::kKeyFlagButtonL;
constexpr uint32_t kBackspaceType = Table::kDeleteAlsoBackspaceType;

// The returned pointer holds the table's one reference, so the table ends with it.
cKJAutoRefCount<Table> MakeTable() {
    return cKJAutoRefCount<Table>(new Table());
}

// The types of the keys registered with A: Shift+A pressed, A released, A pressed; and Shift alone.
cKJAutoRefCount<Table> LetterTable() {
    // The low 16 bits hold the key code, 0x00010000 stands for Shift and 0x10000000 for a release.
    cKJAutoRefCount<Table> table = MakeTable();
    table->RegisterAccelerator(0x00010041, 1);
    table->RegisterAccelerator(0x10000041, 2);
    table->RegisterAccelerator(0x41, 3);
    // Shift's own code is registered with and without the Shift flag, so the "Shift alone" cases
    // show that the key is refused although an entry exists for it.
    table->RegisterAccelerator(16, 4);
    table->RegisterAccelerator(0x00010010, 4);
    return table;
}

TEST(KJWinKeyAccelerator, KeyMessagesMatchTheEntryOfTheirKeyFlagsAndDirection) {
    cKJAutoRefCount<Table> table = LetterTable();
    // A bit just above the 32 bits that count, to show that the upper half of a 64-bit message
    // word is ignored.
    constexpr uintptr_t kHighWord = uintptr_t(1) << 32;
    struct Case {
        const char* name;
        cVXMessage message;
        uint32_t type; // 0: no entry
    };
    // Modifiers must match exactly: A released with Shift packs to 0x10010041, which has no entry,
    // although A released and Shift+A pressed each have one. Mouse button flags are dropped before
    // the lookup, so 0x70 leaves plain A and finds type 3. With all flag bits set, more modifiers
    // remain than any entry of A has.
    const Case cases[] = {
        {"A pressed with Shift", {kKeyDown, 0x41, kShift, 0}, 1},
        {"A pressed", {kKeyDown, 0x41, 0, 0}, 3},
        {"A released", {kKeyUp, 0x41, 0, 0}, 2},
        {"A released with Shift", {kKeyUp, 0x41, kShift, 0}, 0},
        {"A pressed with Control", {kKeyDown, 0x41, kControl, 0}, 0},
        {"mouse buttons take no part", {kKeyDown, 0x41, kShift | kButtonL, 0}, 1},
        {"all three buttons", {kKeyDown, 0x41, 0x70, 0}, 3},
        {"Shift alone", {kKeyDown, 16, 0, 0}, 0},
        {"Shift alone with Shift held", {kKeyDown, 16, kShift, 0}, 0},
        {"Control alone", {kKeyDown, 17, 0, 0}, 0},
        {"flags 0xFFFFFFFF", {kKeyDown, 0x41, 0xFFFFFFFF, 0}, 0},
        {"flags -1 sign-extended", {kKeyDown, 0x41, ~uintptr_t(0), 0}, 0},
        {"high bits of the key word", {kKeyDown, kHighWord | 0x41, 0, 0}, 3},
        {"high bits of the flag word", {kKeyDown, 0x41, kHighWord | kShift, 0}, 1},
        {"no key message", {cIVXWin::kWinMsgCharacter, 0x41, 0, 0}, 0},
        {"a key without an entry", {kKeyDown, 0x42, 0, 0}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both outputs start with junk values, so a failed lookup that wrote to them would show.
        uint32_t type = 0xBAD;
        cVXMessage out{0xBAD, 7, 7, 7};
        EXPECT_EQ(table->TestForAccelerator(c.message, type), c.type != 0);
        EXPECT_EQ(table->TestForAccelerator(c.message, out), c.type != 0);
        // This table was never given a server, so the answer says whether an entry was found, not
        // whether a message went out.
        EXPECT_EQ(table->ProcessAccelerator(c.message), c.type != 0);
        EXPECT_EQ(type, c.type != 0 ? c.type : 0xBAD) << "written only when found";
        // An entry registered with a bare type yields a message whose three data words are zero.
        const cVXMessage expected = c.type != 0 ? cVXMessage{c.type, 0, 0, 0} : cVXMessage{0xBAD, 7, 7, 7};
        EXPECT_EQ(out, expected);
        // The key forms see the same 32-bit key and flags.
        uint32_t keyType = 0;
        // This form takes no message type, so it cannot turn away a character message. That case
        // arrives here as key 0x41, not pressed, which is the entry for A released; a match is
        // therefore expected although the message forms found none.
        EXPECT_EQ(table->TestForAccelerator(uint32_t(c.message.mData1), uint32_t(c.message.mData2),
                                            c.message.mType == kKeyDown, keyType),
                  c.type != 0 || c.message.mType == cIVXWin::kWinMsgCharacter);
    }
    EXPECT_EQ(Table::MakeKey(0x41, kShift, true), 0x00010041u);
    EXPECT_EQ(Table::MakeKey(0x41, 0, false), 0x10000041u);
    // Of 0xFFFF0011 only the low four bits count, which leaves 1 for Shift. Moved up 16 bits and
    // joined with the release bit and the code, that makes 0x10000000 + 0x10000 + 0x41 =
    // 0x10010041.
    EXPECT_EQ(Table::MakeKey(0x41, 0xFFFF0011, false), 0x10010041u) << "flags above 15 fall away";
}

TEST(KJWinKeyAccelerator, DeleteOfTheTextDeletingTypeAlsoRegistersBackspace) {
    struct Case {
        const char* name;
        uint32_t key;
        uint32_t type;
        bool backspace;
    };
    // The extra entry needs all three conditions: the key is Delete (46), it is a plain press, and
    // the type is exactly the text-deleting one. Each of the other rows breaks one of them.
    const Case cases[] = {
        {"Delete with the type", 46, kBackspaceType, true},
        {"Delete with another type", 46, kBackspaceType + 1, false},
        {"Control+Delete with the type", 46 | Table::kKeyControl, kBackspaceType, false},
        {"released Delete with the type", 46 | Table::kKeyRelease, kBackspaceType, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<Table> table = MakeTable();
        EXPECT_TRUE(table->RegisterAccelerator(c.key, c.type));
        EXPECT_TRUE(table->IsAcceleratorPresent(c.key, true, true));
        uint32_t type = 0;
        // 8 is Backspace. The entry count confirms that nothing else was added beside it.
        EXPECT_EQ(table->TestForAccelerator(8, 0, true, type), c.backspace);
        EXPECT_EQ(table->GetEntryCount(), c.backspace ? 2u : 1u);
    }

    cKJAutoRefCount<Table> table = MakeTable();
    // The data words are set so that the Backspace entry is seen to carry the whole message and
    // not just its type.
    const cVXMessage erase{kBackspaceType, 1, 2, 3};
    EXPECT_TRUE(table->RegisterAccelerator(46, erase));
    cVXMessage out;
    ASSERT_TRUE(table->TestForAccelerator({kKeyDown, 8, 0, 0}, out));
    EXPECT_EQ(out, erase) << "Backspace sends the same message";
    // The first registration of a key stays, and still answers true.
    EXPECT_TRUE(table->RegisterAccelerator(46, 0x1234));
    ASSERT_TRUE(table->TestForAccelerator({kKeyDown, 46, 0, 0}, out));
    EXPECT_EQ(out, erase);
    EXPECT_TRUE(table->UnregisterAccelerator(46));
    EXPECT_FALSE(table->UnregisterAccelerator(46));
    EXPECT_FALSE(table->IsAcceleratorPresent(46, true, true));
    EXPECT_TRUE(table->IsAcceleratorPresent(8, true, true)) << "unregistering Delete leaves Backspace";

    // In the opposite order the implied registration obeys the same rule that the first one stays,
    // so Backspace keeps 0x55.
    cKJAutoRefCount<Table> backspaceFirst = MakeTable();
    backspaceFirst->RegisterAccelerator(8, 0x55);
    backspaceFirst->RegisterAccelerator(46, kBackspaceType);
    uint32_t type = 0;
    ASSERT_TRUE(backspaceFirst->TestForAccelerator(8, 0, true, type));
    EXPECT_EQ(type, 0x55u);
}

TEST(KJWinKeyAccelerator, KeysOfATypeComeInAscendingOrderAndAreAllCounted) {
    cKJAutoRefCount<Table> table = MakeTable();
    // Registered from the highest key to the lowest, so an ascending answer cannot come from the
    // order of insertion.
    for (uint32_t key : {0x10000041u, 0x20041u, 0x41u}) {
        table->RegisterAccelerator(key, 7);
    }
    // Sorts before the others but has another type, so it must be skipped without taking up room
    // in the array.
    table->RegisterAccelerator(0x40, 8);
    struct Case {
        const char* name;
        uint32_t capacity;
        bool withArray;
        std::vector<uint32_t> stored;
    };
    const Case cases[] = {
        {"capacity 1", 1, true, {0x41}},
        {"capacity 2", 2, true, {0x41, 0x20041}},
        {"room for more", 5, true, {0x41, 0x20041, 0x10000041}},
        {"capacity 0", 0, true, {}},
        {"no array", 5, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> keys(5, 0xBAD);
        // count goes in as the capacity and comes out as the number of keys stored, while the
        // return value is the full total. With capacity 2 the call returns 3, sets count to 2 and
        // stores 0x41 and 0x20041. A null array stores nothing whatever the capacity.
        uint32_t count = c.capacity;
        EXPECT_EQ(table->GetKeysForAccelerator(7, c.withArray ? keys.data() : nullptr, count), 3u);
        ASSERT_EQ(count, c.stored.size());
        // Cut to the stored part, because the slots beyond it still hold 0xBAD.
        keys.resize(count);
        EXPECT_EQ(keys, c.stored);
    }
    uint32_t count = 5;
    uint32_t key = 0;
    EXPECT_EQ(table->GetKeysForAccelerator(9, &key, count), 0u);
    EXPECT_EQ(count, 0u);
}

TEST(KJWinKeyAccelerator, PresenceMasksOnlyTheEntrysKey) {
    cKJAutoRefCount<Table> table = MakeTable();
    table->RegisterAccelerator(0x10010041, 1);
    struct Case {
        uint32_t key;
        bool compareModifiers;
        bool compareDirection;
        bool present;
    };
    // The entry is Shift+A released. A comparison that is switched off clears those bits in the
    // entry but not in the key asked for. With both off the entry becomes 0x41, so 0x41 is present
    // while the entry's own full key 0x10010041 is not.
    const Case cases[] = {
        {0x41, false, false, true},        {0x41, true, false, false},      {0x41, false, true, false},
        {0x10041, true, false, true},      {0x10000041, false, true, true}, {0x10010041, true, true, true},
        {0x10010041, false, false, false}, {0x42, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << c.key << " " << c.compareModifiers << c.compareDirection);
        EXPECT_EQ(table->IsAcceleratorPresent(c.key, c.compareModifiers, c.compareDirection), c.present);
    }
}

TEST(KJWinKeyAccelerator, AnswersItsInterfacesAndEndsAtItsLastRelease) {
    cKJAutoRefCount<Table> table = MakeTable();
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXWinKeyAccelerator::kIID}) {
        void* out = nullptr;
        ASSERT_TRUE(table->QueryInterface(iid, &out));
        // Both interface ids must lead to the same address. The successful query added a
        // reference, which the Release below gives back.
        EXPECT_EQ(out, static_cast<cIVXWinKeyAccelerator*>(table.operator->()));
        static_cast<cIVXUnknown*>(out)->Release();
    }
    void* out = nullptr;
    EXPECT_FALSE(table->QueryInterface(cIVXWin::kIID, &out));
    EXPECT_EQ(out, nullptr);
    // One reference is left, the smart pointer's, so the queries above are balanced and the
    // refused one took none.
    EXPECT_EQ(vx::testing::CurrentRefs(table.operator->()), 1u);
}

// A target of the first-generation server that keeps what it is sent.
class Listener : public cKJUnknown, public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        received.push_back(message);
        // A target may change what it is given; the table's entry must not change with it.
        message.mData1 = 0xDEAD;
        return true;
    }
    std::vector<cVXMessage> received;
};

class KJWinKeyAcceleratorWindow : public WinTest {};

TEST_F(KJWinKeyAcceleratorWindow, AKeyTheFocusedWindowLeavesReachesTheTargetsOfTheType) {
    constexpr uint32_t kSave = 0x7E570010;
    const cVXMessage save{kSave, 11, 22, 33};
    cKJAutoRefCount<Table> table = MakeTable();
    // Control+S; sent before Init, no server is known and nothing goes out.
    table->RegisterAccelerator(0x53 | Table::kKeyControl, save);
    cVXMessage key{kKeyDown, 0x53, kControl, 0};
    EXPECT_TRUE(table->ProcessAccelerator(key)) << "found, though there is no server";
    // Init is where the table gets its server. The key sent before it was answered but reached
    // nobody.
    ASSERT_TRUE(table->Init());

    cKJAutoRefCount<Listener> listener(new Listener());
    ASSERT_TRUE(mServer->AddNotification(listener, kSave));
    cKJAutoRefCount<RecordingWin> window = Make(1, {0, 0, 100, 100}, main);
    window->SetKeyboardAccelerator(table);
    mManager->VXSetFocus(window);

    // The window leaves the key unhandled, so it goes to the window's table, which sends the
    // entry's message to the server. The listener has it by the time the call returns, with no
    // tick in between.
    EXPECT_TRUE(mManager->ProcessKeyboardMessage(key)) << "the window's answer is the table's";
    ASSERT_EQ(listener->received.size(), 1u);
    EXPECT_EQ(listener->received[0], save);
    // The listener has overwritten mData1 of the first message with 0xDEAD. Had it been handed the
    // entry itself, this second message would carry that value and not 11.
    EXPECT_TRUE(mManager->ProcessKeyboardMessage(key));
    ASSERT_EQ(listener->received.size(), 2u);
    EXPECT_EQ(listener->received[1], save) << "the entry stays as registered";

    // A key the window handles itself never reaches the table.
    window->mHandleKeys = true;
    EXPECT_TRUE(mManager->ProcessKeyboardMessage(key));
    EXPECT_EQ(listener->received.size(), 2u);
    window->mHandleKeys = false;

    // The same key without Control packs to a different key, so it finds nothing. It is sent
    // straight to the window to read the window's own answer.
    cVXMessage other{kKeyDown, 0x53, 0, 0};
    EXPECT_FALSE(window->DoMessage(other)) << "a key without an entry stays unhandled";
    EXPECT_EQ(listener->received.size(), 2u);

    // After Shutdown the table finds its entries but sends nothing.
    EXPECT_TRUE(table->Shutdown());
    EXPECT_TRUE(window->DoMessage(key));
    EXPECT_EQ(listener->received.size(), 2u);

    // The window lets go of the table and the server of the listener before the local pointers
    // release both.
    window->SetKeyboardAccelerator(nullptr);
    mServer->RemoveNotification(listener, kSave);
}

TEST(KJWinKeyAccelerator, AnAcceleratorResourceRegistersItsEntriesInAscendingKeyOrder) {
    cKJAutoRefCount<cKJWinKeyAcceleratorRes> resource(new cKJWinKeyAcceleratorRes());
    // Delete stands before Backspace in the text on purpose. Registered in text order, Delete
    // would bring its own Backspace entry along and 0x5 would come too late to count. In ascending
    // order 8 precedes 46, so 0x5 stays, and four lines make exactly four entries.
    resource->ParseLine("delete = 0xECB3FB43 1");
    resource->ParseLine("control s = 0x10 1 2 3");
    resource->ParseLine("back = 0x5");
    resource->ParseLine("shift a up = 0x11");
    cKJAutoRefCount<Table> table = MakeTable();
    ASSERT_TRUE(resource->RegisterResources(table));

    EXPECT_EQ(table->GetEntryCount(), 4u);
    cVXMessage out;
    ASSERT_TRUE(table->TestForAccelerator({kKeyDown, 0x53, kControl, 0}, out));
    EXPECT_EQ(out, (cVXMessage{0x10, 1, 2, 3}));
    ASSERT_TRUE(table->TestForAccelerator({kKeyUp, 0x41, kShift, 0}, out));
    EXPECT_EQ(out.mType, 0x11u);
    ASSERT_TRUE(table->TestForAccelerator({kKeyDown, 46, 0, 0}, out));
    // Data words that a line leaves out are zero.
    EXPECT_EQ(out, (cVXMessage{kBackspaceType, 1, 0, 0}));
    // Backspace (8) came before Delete (46), so Delete's copy did not replace it.
    ASSERT_TRUE(table->TestForAccelerator({kKeyDown, 8, 0, 0}, out));
    EXPECT_EQ(out.mType, 5u);
}

} // namespace
