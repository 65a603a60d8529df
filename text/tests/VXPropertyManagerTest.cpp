/*
 * Exercises cVXPropertyManager, which stores values under names that ignore case and tells
 * registered targets when a value is set. AddNotification ties a target to a key and a message
 * type; SetValue then stores the value and calls DoMessage on the targets of that key with
 * pointers to the key and the value. cRecordingTarget copies what those pointers show and can run
 * a reaction, through which tests call back into the manager in the middle of a notification. The
 * fixture ends by destroying the manager and checking that the targets' reference counts are back
 * at zero.
 */
#include "text/VXPropertyManager.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/VXAny.h"

namespace {

using tKey = cVXPropertyManager::tKey;

// What one message carried, copied during DoMessage.
struct tReceived {
    uint32_t type;
    std::string key;
    // A clone, because the message carries only a pointer and the value may be changed or
    // destroyed after DoMessage returns. Null when the message had no value.
    std::unique_ptr<cIVXAny> value;
    uint8_t hasFlags;
};

// A target on the stack: it counts references without ever being destroyed by them, records every
// message it gets and then runs its reaction.
class cRecordingTarget : public cIVXMessageTarget2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXMessageTarget2::kIID) {
            return false;
        }
        *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override { return --mRefs; }

    bool DoMessage(cIVXMessage2* message) override {
        // These casts are unchecked: the test relies on the manager sending a standard message
        // with a tKey as the first pointer and a cIVXAny as the second.
        auto* standard = static_cast<cKJMessage2Standard*>(message);
        const auto* key = static_cast<const tKey*>(standard->GetVoid1());
        const auto* value = static_cast<const cIVXAny*>(standard->GetVoid2());
        mReceived.push_back({message->GetType(), key != nullptr ? key->c_str() : "<null>",
                             std::unique_ptr<cIVXAny>(value != nullptr ? value->Clone() : nullptr),
                             standard->GetHasFlags()});
        // The message is recorded before the reaction runs, so messages caused by the reaction
        // come after it in mReceived.
        if (mReaction) {
            mReaction();
        }
        return true;
    }

    // The Sint32 carried by message `index`, or a marker when it carried something else.
    int32_t Sint32At(size_t index) const {
        // An absent value is a null pointer, which dynamic_cast passes on as null, so it ends in
        // the marker too. An index past the end makes at() throw.
        const auto* value = dynamic_cast<const AnySint32*>(mReceived.at(index).value.get());
        return value != nullptr ? value->Get() : -999;
    }

    uint32_t mRefs = 0;
    std::vector<tReceived> mReceived;
    std::function<void()> mReaction;
};

class VXPropertyManager : public ::testing::Test {
protected:
    void SetUp() override { mManager->AddRef(); }
    void TearDown() override {
        // The manager has to go here and not with the fixture's members. The targets are declared
        // after it and so are destroyed before it, and it would then release targets that no
        // longer exist. The counts below also have to be read after its last release.
        mManager.reset();
        for (const cRecordingTarget* target : {&mFirst, &mSecond, &mThird}) {
            EXPECT_EQ(target->mRefs, 0u) << "the manager must release every target it held";
        }
    }

    // Released by the holder; the set's Release destroys the manager.
    struct tRelease {
        void operator()(cVXPropertyManager* manager) const { manager->Release(); }
    };
    std::unique_ptr<cVXPropertyManager, tRelease> mManager{new cVXPropertyManager};
    cRecordingTarget mFirst;
    cRecordingTarget mSecond;
    cRecordingTarget mThird;
};

TEST_F(VXPropertyManager, SetValueNotifiesWithTheRegisteredTypeKeyAndValue) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 0x1234, tKey("Volume"), nullptr));
    // With neither a stored value nor a default there is nothing to send, so registering stays
    // silent and only takes a reference.
    EXPECT_TRUE(mFirst.mReceived.empty());
    EXPECT_EQ(mFirst.mRefs, 1u);

    EXPECT_TRUE(mManager->SetValue(tKey("volume"), AnySint32(5)));
    ASSERT_EQ(mFirst.mReceived.size(), 1u);
    EXPECT_EQ(mFirst.mReceived[0].type, 0x1234u);
    EXPECT_EQ(mFirst.mReceived[0].key, "Volume");
    EXPECT_EQ(mFirst.Sint32At(0), 5);
    // Only the type and the two pointers are carried.
    EXPECT_EQ(mFirst.mReceived[0].hasFlags, cKJMessage2Standard::kHasType | cKJMessage2Standard::kHasData1 |
                                                cKJMessage2Standard::kHasData2);

    EXPECT_TRUE(mManager->SetValue(tKey("VOLUME"), AnySint32(6)));
    ASSERT_EQ(mFirst.mReceived.size(), 2u);
    EXPECT_EQ(mFirst.Sint32At(1), 6);
}

TEST_F(VXPropertyManager, EveryTargetOfTheKeyIsToldAndNoOther) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("a"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 2, tKey("A"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mThird, 3, tKey("b"), nullptr));

    mManager->SetValue(tKey("a"), AnyUint32(7));
    ASSERT_EQ(mFirst.mReceived.size(), 1u);
    ASSERT_EQ(mSecond.mReceived.size(), 1u);
    EXPECT_EQ(mFirst.mReceived[0].type, 1u);
    EXPECT_EQ(mSecond.mReceived[0].type, 2u);
    // Registered as "A", yet told "a": the targets of a key share the spelling stored first.
    EXPECT_EQ(mSecond.mReceived[0].key, "a");
    EXPECT_TRUE(mThird.mReceived.empty());
}

TEST_F(VXPropertyManager, RegisteringForAKeyWithAValueTellsOnlyTheNewTarget) {
    mManager->SetValue(tKey("Volume"), AnySint32(3));
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 10, tKey("volume"), nullptr));
    ASSERT_EQ(mFirst.mReceived.size(), 1u);
    EXPECT_EQ(mFirst.Sint32At(0), 3);

    const AnySint32 unusedDefault(99);
    // A value already stored is sent to the newcomer alone and leaves the default unused, so the
    // first target stays at its one message.
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 20, tKey("VOLUME"), &unusedDefault));
    EXPECT_EQ(mFirst.mReceived.size(), 1u);
    ASSERT_EQ(mSecond.mReceived.size(), 1u);
    EXPECT_EQ(mSecond.mReceived[0].type, 20u);
    EXPECT_EQ(mSecond.Sint32At(0), 3) << "the stored value wins over the default";
    EXPECT_EQ(static_cast<const AnySint32*>(mManager->Value(tKey("volume")))->Get(), 3);
}

TEST_F(VXPropertyManager, ADefaultIsStoredAndToldToEveryTargetOfTheKey) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Speed"), nullptr));
    EXPECT_TRUE(mFirst.mReceived.empty()) << "no value and no default: nobody is told";
    EXPECT_FALSE(mManager->HasValue(tKey("Speed")));

    const AnySint32 fallback(4);
    // The key has no value, so the default becomes its value. That counts as a change for the
    // whole key, and the target registered earlier is told as well.
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 2, tKey("speed"), &fallback));
    ASSERT_EQ(mFirst.mReceived.size(), 1u);
    ASSERT_EQ(mSecond.mReceived.size(), 1u);
    EXPECT_EQ(mFirst.Sint32At(0), 4);
    EXPECT_EQ(mSecond.Sint32At(0), 4);
    EXPECT_EQ(mSecond.mReceived[0].key, "Speed");
    EXPECT_NE(mManager->Value(tKey("speed")), &fallback) << "the manager stores a clone";
}

TEST_F(VXPropertyManager, ATargetIsRegisteredOncePerKey) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Key"), nullptr));
    const AnySint32 fallback(8);
    // A duplicate is recognised by target and key alone, so another message type does not make a
    // second registration. The refusal leaves neither a default nor an extra reference behind.
    EXPECT_FALSE(mManager->AddNotification(&mFirst, 2, tKey("KEY"), &fallback));
    EXPECT_FALSE(mManager->HasValue(tKey("Key"))) << "a refused registration stores no default";
    EXPECT_TRUE(mFirst.mReceived.empty());
    EXPECT_EQ(mFirst.mRefs, 1u);

    mManager->SetValue(tKey("key"), AnySint32(1));
    ASSERT_EQ(mFirst.mReceived.size(), 1u) << "one registration, one message";
    EXPECT_EQ(mFirst.mReceived[0].type, 1u) << "the first message type stays in use";

    EXPECT_FALSE(mManager->AddNotification(nullptr, 1, tKey("Key"), nullptr));
}

TEST_F(VXPropertyManager, RemoveNotificationIgnoresTheTypeAndDropsEmptyKeys) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 0x10, tKey("Key"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 0x20, tKey("Key"), nullptr));

    EXPECT_TRUE(mManager->RemoveNotification(&mFirst, 0x99, tKey("KEY")));
    EXPECT_EQ(mFirst.mRefs, 0u);
    // The result tells whether the key has any registrations, not whether this target was among
    // them, so it is true while mSecond is still registered.
    EXPECT_TRUE(mManager->RemoveNotification(&mThird, 0x10, tKey("Key"))) << "an unregistered target";
    mManager->SetValue(tKey("Key"), AnySint32(1));
    EXPECT_TRUE(mFirst.mReceived.empty());
    EXPECT_EQ(mSecond.mReceived.size(), 1u);

    EXPECT_TRUE(mManager->RemoveNotification(&mSecond, 0x20, tKey("key")));
    EXPECT_EQ(mSecond.mRefs, 0u);
    EXPECT_FALSE(mManager->RemoveNotification(&mSecond, 0x20, tKey("Key"))) << "the key has no entry left";
    EXPECT_FALSE(mManager->RemoveNotification(&mSecond, 0x20, tKey("never registered")));
}

TEST_F(VXPropertyManager, RemoveAllNotificationsRemovesEveryKeyOfTheTarget) {
    for (const char* key : {"one", "two", "three"}) {
        ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey(key), nullptr));
    }
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 2, tKey("two"), nullptr));
    // The manager takes one reference for each registration, not one for each target.
    EXPECT_EQ(mFirst.mRefs, 3u);

    EXPECT_TRUE(mManager->RemoveAllNotifications(&mFirst));
    EXPECT_EQ(mFirst.mRefs, 0u);
    EXPECT_FALSE(mManager->RemoveAllNotifications(&mFirst));

    for (const char* key : {"one", "two", "three"}) {
        mManager->SetValue(tKey(key), AnySint32(1));
    }
    EXPECT_TRUE(mFirst.mReceived.empty());
    EXPECT_EQ(mSecond.mReceived.size(), 1u) << "other targets keep their registrations";
    EXPECT_FALSE(mManager->RemoveNotification(&mFirst, 1, tKey("one"))) << "emptied keys have no entry";
}

TEST_F(VXPropertyManager, OnlyAStoredSetValueNotifies) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Key"), nullptr));
    mManager->SetValueDefault(tKey("Key"), AnyUint32(1));
    mManager->SetValueDefault(tKey("Key"), AnyUint32(2));
    // The key already holds an AnyUint32, so the AnySint32 is turned down and nobody is told.
    EXPECT_FALSE(mManager->SetValue(tKey("Key"), AnySint32(3))) << "another kind is refused";
    EXPECT_TRUE(mManager->ClearValue(tKey("Key")));
    EXPECT_TRUE(mFirst.mReceived.empty());

    cVXPropertySetString source;
    source.SetValue(tKey("Key"), AnyUint32(4));
    mManager->CopyFrom(source);
    mManager->ClearAll();
    EXPECT_TRUE(mFirst.mReceived.empty());
}

TEST_F(VXPropertyManager, AnswersItsInterfacesOnOneCount) {
    cVXPropertyManager* manager = mManager.get();
    // The expected pointer is cast to the interface asked for, because an object with several
    // bases can have a different address for each of them.
    vx::testing::ExpectQueryInterface(
        manager, static_cast<cIVXPropertyManager*>(manager),
        {{"manager", 0x6BB22F38, true, true}, {"no out pointer", 0x6BB22F38, false, false}});
    vx::testing::ExpectQueryInterface(manager, static_cast<cIVXPropertySetString*>(manager),
                                      {{"set", 0x4BB0D269, true, true}, {"unknown", 1, true, true}});
    vx::testing::ExpectQueryInterface(manager, static_cast<cIVXSystemService*>(manager),
                                      {{"service", 0x287FB697, true, true},
                                       {"number-key manager", 0x6BB22F3C, true, false},
                                       {"number-key set", 0xEBB10CDD, true, false}});
    EXPECT_EQ(manager->AsPropertySet(), static_cast<cIVXPropertySetString*>(manager));
    EXPECT_EQ(manager->GetServiceID(), 0x0AC1887Eu);
    EXPECT_EQ(manager->GetServicePriority(), 0);
    EXPECT_EQ(manager->GetServiceTickPriority(), 0);
    EXPECT_FALSE(manager->IsServiceRunning());
}

TEST_F(VXPropertyManager, TheSetInterfaceNotifiesAsTheManagerDoes) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 5, tKey("Key"), nullptr));
    // The holder is a local, so its reference is gone before TearDown expects the manager to be
    // destroyed.
    cKJAutoRefCount<cIVXPropertySetString> set;
    ASSERT_TRUE(mManager->QueryInterface(0x4BB0D269, set.AsPPVoidParam()));
    EXPECT_TRUE(set->SetValue(tKey("key"), AnySint32(2)));
    EXPECT_TRUE(mManager->AsPropertySet()->SetValue(tKey("key"), AnySint32(3)));
    ASSERT_EQ(mFirst.mReceived.size(), 2u);
    EXPECT_EQ(mFirst.Sint32At(0), 2);
    EXPECT_EQ(mFirst.Sint32At(1), 3);
}

// A target that lives on the heap, dies on its last Release and unregisters itself from its destructor.
class cSelfRemovingTarget final : public cIVXMessageTarget2 {
public:
    cSelfRemovingTarget(cVXPropertyManager& manager, int& destroyed)
        : mManager(manager), mDestroyed(destroyed) {}
    ~cSelfRemovingTarget() {
        // The destructor calls back into the manager while it is releasing the target. The answer
        // is false only if the manager drops its table entries before it gives up the last
        // reference.
        EXPECT_FALSE(mManager.RemoveAllNotifications(this)) << "released after its registrations are gone";
        ++mDestroyed;
    }

    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefs; }
    uint32_t Release() override {
        if (--mRefs == 0) {
            delete this;
            // mRefs is gone with the object, so the 0 is returned as a constant.
            return 0;
        }
        return mRefs;
    }
    bool DoMessage(cIVXMessage2*) override { return true; }

private:
    cVXPropertyManager& mManager;
    int& mDestroyed;
    uint32_t mRefs = 0;
};

TEST_F(VXPropertyManager, ShutdownReleasesTargetsAndClearsValues) {
    EXPECT_TRUE(mManager->Init());
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("a"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("b"), nullptr));
    int destroyed = 0;
    // The test takes no reference of its own, so the two registrations are the only owners. The
    // object dies when the second one is released, and the counter of 1 shows that this happens
    // once.
    auto* selfRemoving = new cSelfRemovingTarget(*mManager, destroyed);
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("a"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("c"), nullptr));
    mManager->SetValue(tKey("a"), AnySint32(1));

    EXPECT_TRUE(mManager->Shutdown());
    EXPECT_EQ(mFirst.mRefs, 0u);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(mManager->NumValues(), 0u);
    EXPECT_FALSE(mManager->RemoveAllNotifications(&mFirst));
    // The manager still accepts the call after Shutdown, but the registrations are gone, so the
    // target stays at the one message it got before.
    mManager->SetValue(tKey("a"), AnySint32(2));
    EXPECT_EQ(mFirst.mReceived.size(), 1u);
}

TEST_F(VXPropertyManager, DestructionReleasesTargetsThatStillCallBack) {
    int destroyed = 0;
    auto* selfRemoving = new cSelfRemovingTarget(*mManager, destroyed);
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("a"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("b"), nullptr));
    // The target's destructor runs inside the manager's own destruction and calls
    // RemoveAllNotifications, so the table must still be usable at that point. The reset in
    // TearDown then finds an empty holder and does nothing.
    mManager.reset();
    EXPECT_EQ(destroyed, 1);
}

TEST_F(VXPropertyManager, RemovingTheLastReferenceOfATargetIsSafe) {
    int destroyed = 0;
    auto* selfRemoving = new cSelfRemovingTarget(*mManager, destroyed);
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("a"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(selfRemoving, 1, tKey("b"), nullptr));
    EXPECT_TRUE(mManager->RemoveNotification(selfRemoving, 1, tKey("a")));
    EXPECT_EQ(destroyed, 0);
    // The destructor's RemoveAllNotifications runs after the table no longer holds the target.
    EXPECT_TRUE(mManager->RemoveAllNotifications(selfRemoving));
    EXPECT_EQ(destroyed, 1);
}

TEST_F(VXPropertyManager, IsFoundThroughTheFrameworkByServiceId) {
    vx::testing::FakeFrameWork framework;
    ASSERT_TRUE(framework.AddSystemService(mManager.get()));
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Key"), nullptr));

    cKJAutoRefCount<cIVXPropertyManager> manager;
    ASSERT_TRUE(framework.GetSystemService(0x0AC1887E, 0x6BB22F38, manager.AsPPVoidParam()));
    cKJAutoRefCount<cIVXPropertySetString> set;
    ASSERT_TRUE(framework.GetSystemService(0x0AC1887E, 0x4BB0D269, set.AsPPVoidParam()));
    // Both lookups reach the same manager, so a value set through the set interface notifies the
    // target that was registered with the manager directly.
    EXPECT_EQ(manager->AsPropertySet(), static_cast<cIVXPropertySetString*>(set));
    set->SetValue(tKey("key"), AnySint32(1));
    EXPECT_EQ(mFirst.mReceived.size(), 1u);
    framework.RemoveSystemService(mManager.get());
}

// Targets change the registrations and the values from inside DoMessage.
TEST_F(VXPropertyManager, TargetsMayChangeRegistrationsWhileTheyAreTold) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Key"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 2, tKey("Key"), nullptr));
    // Whichever target is told first removes every registration of the key.
    auto removeAll = [this] {
        // Both targets get this reaction because the test does not fix which is told first. The
        // second run finds no entry for the key and changes nothing.
        mManager->RemoveNotification(&mFirst, 0, tKey("Key"));
        mManager->RemoveNotification(&mSecond, 0, tKey("Key"));
    };
    mFirst.mReaction = removeAll;
    mSecond.mReaction = removeAll;

    mManager->SetValue(tKey("Key"), AnySint32(1));
    // The walk goes on over what was registered when it began; the key still reads as first stored.
    ASSERT_EQ(mFirst.mReceived.size(), 1u);
    ASSERT_EQ(mSecond.mReceived.size(), 1u);
    EXPECT_EQ(mFirst.mReceived[0].key, "Key");
    EXPECT_EQ(mSecond.mReceived[0].key, "Key");
    // The registrations ended during the walk, and zero shows that the walk has also given back
    // any reference it took.
    EXPECT_EQ(mFirst.mRefs, 0u);
    EXPECT_EQ(mSecond.mRefs, 0u);
    EXPECT_FALSE(mManager->RemoveNotification(&mFirst, 0, tKey("Key")));

    mFirst.mReceived.clear();
    mSecond.mReceived.clear();
    // AddNotification runs again with each message, but after the first time it is refused as a
    // duplicate, so the second SetValue brings mSecond to 2 messages and not 3. mSecond still has
    // the removeAll reaction, which does nothing here because it names another key.
    mFirst.mReaction = [this] { mManager->AddNotification(&mSecond, 2, tKey("Other"), nullptr); };
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Other"), nullptr));
    mManager->SetValue(tKey("Other"), AnySint32(1));
    EXPECT_EQ(mFirst.mReceived.size(), 1u);
    // Registered during the walk, the new target is sent the value at once, and only once.
    EXPECT_EQ(mSecond.mReceived.size(), 1u);
    mManager->SetValue(tKey("Other"), AnySint32(2));
    EXPECT_EQ(mSecond.mReceived.size(), 2u);
}

TEST_F(VXPropertyManager, ASetValueInsideDoMessageNotifiesAgainAtOnce) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Level"), nullptr));
    mFirst.mReaction = [this] {
        // The value is read from the manager, which already holds the new one when the target is
        // told.
        const auto* level = static_cast<const AnySint32*>(mManager->Value(tKey("Level")));
        // The limit ends the recursion: setting 1 leads to 2 and then 3, three nested
        // notifications in all, each recorded before the next begins.
        if (level->Get() < 3) {
            mManager->SetValue(tKey("Level"), AnySint32(level->Get() + 1));
        }
    };
    mManager->SetValue(tKey("Level"), AnySint32(1));
    ASSERT_EQ(mFirst.mReceived.size(), 3u);
    EXPECT_EQ(mFirst.Sint32At(0), 1);
    EXPECT_EQ(mFirst.Sint32At(2), 3);
}

TEST_F(VXPropertyManager, AWalkStopsWhenATargetClearsTheValue) {
    ASSERT_TRUE(mManager->AddNotification(&mFirst, 1, tKey("Key"), nullptr));
    ASSERT_TRUE(mManager->AddNotification(&mSecond, 2, tKey("Key"), nullptr));
    auto clear = [this] { mManager->ClearValue(tKey("Key")); };
    mFirst.mReaction = clear;
    mSecond.mReaction = clear;

    mManager->SetValue(tKey("Key"), AnySint32(1));
    // Only the sum is fixed, since either target may be told first. The one told clears the value,
    // so the walk has to notice this before it sends the next message.
    EXPECT_EQ(mFirst.mReceived.size() + mSecond.mReceived.size(), 1u)
        << "no message may point at a destroyed value";
    EXPECT_FALSE(mManager->HasValue(tKey("Key")));
}

} // namespace
