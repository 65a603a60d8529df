/*
 * Tests the set that holds the controls a script makes. Stub controls show lookup by id and index,
 * the walk of ThroughClass and the references the set holds. Real windows, made by running
 * scripts, then show that a set removes its windows from their parent when it is released, unless
 * it was told not to own them.
 */
#include "ui/scripts/VXScriptableControlSet.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

// A control that only has an id and answers ImplementInterface as told, recording its calls.
class StubControl : public cIVXScriptableControl {
public:
    // The calls vector is borrowed, not owned, and may be shared by several stubs; it has to
    // outlive their last ImplementInterface call.
    StubControl(uint32_t id, bool answer, std::vector<uint32_t>* calls)
        : mId(id), mAnswer(answer), mCalls(calls) {}
    virtual ~StubControl() = default;
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != cIVXScriptableControl::kIID) {
            return false;
        }
        *out = static_cast<cIVXScriptableControl*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    // A new stub starts with a count of 0 and the first holder raises it to 1, so the Release that
    // finds 1 is the last and deletes the object.
    uint32_t Release() override {
        if (mRefCount < 2) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    bool SetParameters(const cVXScriptPropertyArray&) override { return true; }
    cIVXScriptVocab* GetControlVocabulary() override { return nullptr; }
    uint32_t GetID() override { return mId; }
    bool SetID(uint32_t id) override { return mId = id, true; }
    bool SetOwnControl(bool) override { return true; }
    bool ImplementInterface(cIVXScriptableControlSet*, uint32_t index, uint32_t, cIVXVariant*) override {
        mCalls->push_back(index);
        return mAnswer;
    }
    bool SetParent(cIVXScriptableControl*) override { return true; }

    uint32_t mRefCount = 0;
    uint32_t mId;
    bool mAnswer;
    std::vector<uint32_t>* mCalls;
};

TEST(cVXScriptableControlSet, FindsTheFirstOfAnIdAndStopsThroughClassAtTheFirstFalse) {
    std::vector<uint32_t> calls;
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    ASSERT_TRUE(cVXScriptableControlSet::Create()->QueryInterface(cIVXScriptableControlSet::kIID,
                                                                  set.AsPPVoidParam()));
    cKJAutoRefCount<cIVXScriptableControl> first(new StubControl(7, true, &calls));
    cKJAutoRefCount<cIVXScriptableControl> second(new StubControl(7, false, &calls));
    cKJAutoRefCount<cIVXScriptableControl> third(new StubControl(8, true, &calls));
    EXPECT_FALSE(set->Insert(nullptr));
    for (cIVXScriptableControl* control : {first.operator->(), second.operator->(), third.operator->()}) {
        EXPECT_TRUE(set->Insert(control));
    }
    EXPECT_EQ(vx::testing::CurrentRefs(first.operator->()), 2u);
    EXPECT_EQ(set->GetSize(), 3u);
    // Two stubs have the id 7; the one inserted first is found.
    EXPECT_EQ(set->GetByID(7), first.operator->());
    EXPECT_EQ(set->GetByID(9), nullptr);
    // With three controls the valid indexes are 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(set->GetByIndex(3), nullptr);
    EXPECT_EQ(set->GetByIDAsIVXWin(7), nullptr) << "no legacy control";
    // The stub at index 0 answers true and the one at index 1 false, which ends the walk: the
    // third is never asked, the calls hold 0 and 1, and the result is false.
    EXPECT_FALSE(set->ThroughClass(cIVXScriptableControl::kIID, nullptr));
    EXPECT_EQ(calls, (std::vector<uint32_t>{0, 1}));
    set = nullptr;
    EXPECT_EQ(vx::testing::CurrentRefs(first.operator->()), 1u);
}

class VXScriptableControlSetTest : public vx::scripttest::ScriptTest {};

TEST_F(VXScriptableControlSetTest, AReleasedSetTakesItsWindowsUnlessToldNotTo) {
    const uint32_t before = main->GetChildCount();
    {
        // The inner block matters: set goes out of scope at its closing brace, so the windows are
        // already gone when the children are counted again.
        auto set = Run("<LEGACY clsid=VXWin id=1><LEGACY clsid=VXWin id=2>");
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(main->GetChildCount(), before + 2);
    }
    EXPECT_EQ(main->GetChildCount(), before);
    {
        auto set = Run("<LEGACY clsid=VXWin id=1><LEGACY clsid=VXWin id=2>");
        ASSERT_NE(set, nullptr);
        // From here on the windows no longer depend on the set, and both remain children of main
        // after it is released.
        set->SetOwnControls(false);
    }
    EXPECT_EQ(main->GetChildCount(), before + 2);
}

} // namespace
