/*
 * Runs small tag scripts through the script service, from package records by key or from plain
 * strings, and looks at the window tree, the reference counts and the error record they leave. The
 * fixture hangs a parent window under the main window; a script builds into it when it is passed
 * to CreateWindowFromScript or set with SetLegacyParent before a run. The cases cover nesting,
 * defines, screen-size variants, clean-up after a failed run and a run started inside another.
 */
#include "ui/scripts/VXUIScriptService.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

constexpr uint32_t kScriptGroup = 0xA99D8A11;
const cVXPersistResourceKey kScript(0, kScriptGroup, 1);

std::string Tag(uint32_t id) {
    return "<LEGACY clsid=VXWin id=" + std::to_string(id) + ">";
}

// The parent's children's ids, topmost first.
std::vector<uint32_t> ChildIds(cIVXWin* parent) {
    std::vector<uint32_t> ids;
    // The callback's context is typed as a window pointer, so the vector's address travels through
    // it by cast. The callback has to cast it back and must not use it as a window.
    parent->EnumChildren(
        cIVXWin::kIID,
        [](cIVXWin*, uint32_t id, void*, cIVXWin* context) {
            reinterpret_cast<std::vector<uint32_t>*>(context)->push_back(id);
            return true;
        },
        reinterpret_cast<cIVXWin*>(&ids));
    return ids;
}

class VXUIScriptServiceTest : public vx::scripttest::ScriptTest {
protected:
    // The base fixture goes first: it brings up the main window and the service that the parent
    // depends on.
    void SetUp() override {
        ScriptTest::SetUp();
        mParent = new cVXWin();
        mParent->SetID(0x50);
        main->ChildAdd(mParent);
    }
    void TearDown() override {
        main->ChildRemove(mParent);
        mParent = nullptr;
        ScriptTest::TearDown();
    }
    cKJAutoRefCount<cIVXWin> mParent;
};

TEST_F(VXUIScriptServiceTest, CreateWindowFromScriptHandsOutTheAskedWindowAndLeavesTheRest) {
    AddPackage({{kScript, Tag(5)}, {cVXPersistResourceKey(0, kScriptGroup, 2), Tag(5)}});
    cIVXWin* window = mService->CreateWindowFromScript(kScript, mParent, 5);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->GetParentWin(), mParent.operator->());
    // The parent's list and the caller hold it.
    EXPECT_EQ(vx::testing::CurrentRefs(window), 2u);
    // Gives back the caller's reference. The parent's list still holds the window, which is why it
    // is counted again below.
    window->Release();

    // The script makes only id 5, so asking for 6 gives null, but the window it made stays in the
    // parent. Together with the first run that leaves two children with id 5.
    EXPECT_EQ(mService->CreateWindowFromScript(cVXPersistResourceKey(0, kScriptGroup, 2), mParent, 6),
              nullptr);
    EXPECT_EQ(ChildIds(mParent), (std::vector<uint32_t>{5, 5}));

    // Top-level tags without a parent go to the main window.
    const uint32_t before = main->GetChildCount();
    cKJAutoRefCount<cIVXWin> top;
    *top.AsPPTypeParam() = mService->CreateWindowFromScript(kScript, nullptr, 5);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetParentWin(), main);
    EXPECT_EQ(main->GetChildCount(), before + 1);
    // This window hangs under the main window, not under mParent, so the fixture's TearDown would
    // not take it off.
    main->ChildRemove(top);
}

TEST_F(VXUIScriptServiceTest, ChildrenTagsNestTheFollowingTags) {
    // Window 1 becomes the parent of 2 and 3, and the closing tag leads back to mParent for 4.
    // Lists read newest first, hence {4, 1} and {3, 2}.
    AddPackage({{kScript, Tag(1) + "<children>" + Tag(2) + Tag(3) + "</children>" + Tag(4) +
                              "<children><children></children></children>"}});
    cKJAutoRefCount<cIVXWin> first;
    *first.AsPPTypeParam() = mService->CreateWindowFromScript(kScript, mParent, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ChildIds(mParent), (std::vector<uint32_t>{4, 1}));
    EXPECT_EQ(ChildIds(first), (std::vector<uint32_t>{3, 2}));
    // The second "children" found no control and the extra "/children" an empty stack: nothing moved.
    cIVXWin* four = mParent->GetChildWindowFromID(4);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->GetChildCount(), 0u);
}

TEST_F(VXUIScriptServiceTest, DefineLastsForOneRun) {
    auto set = Run("<define name=\"w\" val=7>" + std::string("<LEGACY clsid=VXWin id=w>"));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 1u);
    EXPECT_EQ(set->GetByIndex(0)->GetID(), 7u);
    // The name was defined in the run before, not in this one, so it no longer stands for 7 and
    // the id reads as 0.
    auto next = Run("<LEGACY clsid=VXWin id=w>");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetByIndex(0)->GetID(), 0u);
}

TEST_F(VXUIScriptServiceTest, ScreenSizeVariantsAreUsedWhenThePackageHoldsThem) {
    struct Case {
        int32_t width;
        int32_t height;
        bool variant;
        uint32_t expectedId;
    };
    // The variant's window has id 9, the plain script's id 5.
    AddPackage({{kScript, Tag(5)},
                {cVXPersistResourceKey(0, 0x08000600, 1), Tag(9)},
                {cVXPersistResourceKey(0, 0x10240768, 1), Tag(9)}});
    // The variant's group spells the screen size in hex digits, four for the width and four for
    // the height: 1024 by 768 is looked up under 0x10240768. No record matches 640 by 480, so the
    // plain script runs.
    const Case kCases[] = {{800, 600, true, 9}, {1024, 768, true, 9}, {640, 480, false, 5}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.width);
        main->SetArea(0, 0, c.width, c.height);
        // Asking for the expected id is the check itself: the other script makes a window with
        // another id, and the call would give null.
        cKJAutoRefCount<cIVXWin> window;
        *window.AsPPTypeParam() = mService->CreateWindowFromScript(kScript, mParent, c.expectedId);
        EXPECT_NE(window, nullptr);
    }
}

TEST_F(VXUIScriptServiceTest, FailedRunsReleaseEverythingTheyMade) {
    // The id without a value stops the interpreter when windows 1 and 2 are already made, so the
    // run has something to undo.
    EXPECT_EQ(Run(Tag(1) + Tag(2) + "<LEGACY id=>"), nullptr);
    mService->SetLegacyParent(mParent);
    EXPECT_EQ(Run(Tag(1) + Tag(2) + "<LEGACY id=>"), nullptr);
    EXPECT_EQ(mParent->GetChildCount(), 0u);
    EXPECT_EQ(mService->GetLastError().code, cVXUIScriptService::eError::kScriptFailed);
    // The interpreter's stop is given as line and column.
    EXPECT_EQ(Run(Tag(1) + "\n\n  <LEGACY id=>"), nullptr);
    EXPECT_EQ(mService->GetLastError().line, 3u);
    EXPECT_EQ(mService->GetLastError().column, 14u);

    // Too deep a nesting fails the whole run.
    std::string deep;
    // The loop opens one level more than allowed. A level is two tags, so the failing tag 2 * (max
    // + 1) is the last "children", the first beyond the limit.
    for (uint32_t level = 0; level <= cVXUIScriptService::kMaxChildrenDepth; ++level) {
        deep += Tag(level + 1) + "<children>";
    }
    mService->SetLegacyParent(mParent);
    EXPECT_EQ(Run(deep), nullptr);
    EXPECT_EQ(mService->GetLastError().code, cVXUIScriptService::eError::kTooDeep);
    EXPECT_EQ(mService->GetLastError().tag, 2u * (cVXUIScriptService::kMaxChildrenDepth + 1));
    EXPECT_EQ(mParent->GetChildCount(), 0u);
    std::string almost;
    for (uint32_t level = 0; level < cVXUIScriptService::kMaxChildrenDepth - 1; ++level) {
        almost += Tag(level + 1) + "<children>";
    }
    // The levels are still open when the script ends, and that is no error.
    EXPECT_NE(Run(almost), nullptr);
}

// A parent that runs a script through the service when a child is added to it, as a screen built
// inside a run would.
class NestingWin : public cVXWin {
public:
    // Calls the service before the base class adds the child, so the nested request falls in the
    // middle of the outer run.
    bool ChildAdd(cIVXWin* child) override {
        ++mCalls;
        mNestedResult = mService->CreateWindowFromScript(mKey, nullptr, 5);
        return cVXWin::ChildAdd(child);
    }
    cVXUIScriptService* mService = nullptr;
    cVXPersistResourceKey mKey;
    int mCalls = 0;
    // Starts as a pointer that is not null, so a null seen later must come from the nested call.
    // It must not be dereferenced.
    cIVXWin* mNestedResult = reinterpret_cast<cIVXWin*>(1);
};

TEST_F(VXUIScriptServiceTest, ARunStartedInsideARunGivesNull) {
    AddPackage({{kScript, Tag(5)}});
    cKJAutoRefCount<NestingWin> nesting(new NestingWin());
    nesting->mService = mService;
    nesting->mKey = kScript;
    main->ChildAdd(nesting);
    mService->SetLegacyParent(nesting);
    auto set = Run(Tag(1) + "<children>" + Tag(2) + "</children>");
    ASSERT_NE(set, nullptr);
    // Only window 1 is added to the nesting window; window 2 goes into window 1, a plain one.
    EXPECT_EQ(nesting->mCalls, 1);
    EXPECT_EQ(nesting->mNestedResult, nullptr);
    // The outer run kept its tree.
    cIVXWin* one = nesting->GetChildWindowFromID(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(ChildIds(one), (std::vector<uint32_t>{2}));
    set->SetOwnControls(false);
    main->ChildRemove(nesting);
}

} // namespace
