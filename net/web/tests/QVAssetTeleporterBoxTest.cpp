/*
 * Drives the dialog from three sides: window messages through DoWinProcMessage, server messages
 * either handed to DoMessage or posted and delivered by OnTick, and direct calls. What comes of it
 * is read from the outcome getters, the widths the bar was given, the messages the target recorded
 * and the dialog ends the window manager collected. The script set and the clock value are shared
 * by the tests at namespace scope, because the dialog takes its loader and clock as plain
 * functions; SetUp puts both back to known values. A panel can start only while a window is
 * attached, so the fixture attaches one before each test and detaches it afterwards.
 */
#include "net/web/QVAssetTeleporterBox.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer2.h"
#include "net/web/QVWebService.h"
#include "net/web/tests/QVCategoriesListStandIn.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXWinMgrStandIn.h"
#include "testing/VXWinStandIn.h"
#include "ui/scripts/VXArray.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The transfer dialog without the window system: its results, the bar rules, the message-server side of
// the download and waiting panels and the cancel protocol, on a tree of window stand-ins that a script
// loader of the test's own hands over, attached the way SetWinProc attaches the dialog, a window manager
// stand-in with a main window, the real message server and a web service that only answers its last error.
namespace {

using Box = cQVAssetTeleporterBox;

// A window of the dialog's tree: its id, width, flags and children, and every width it was given.
class TreeWindow : public vx::testing::WinStandIn {
public:
    explicit TreeWindow(uint32_t id, int32_t width = 0) : mId(id), mWidth(width) {}
    // Hands out the window itself with a reference added; other ids go to QueryOther, which knows
    // at most one further interface.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != cIVXWin::kIID)
            return QueryOther(iid, out);
        *out = static_cast<cIVXWin*>(this);
        AddRef();
        return true;
    }
    // The count is kept but deletes nothing, even at 0: the windows belong to the fixture or to a
    // test's stack, so a pointer here says nothing about lifetime.
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    uint32_t GetID() override { return mId; }
    int32_t GetW() override { return mWidth; }
    // A width equal to the present one is recorded too, so a test can tell a bar that was set
    // again from a bar that was left alone.
    bool SetW(int32_t width) override {
        mWidth = width;
        widths.push_back(width);
        return true;
    }
    bool ChildAdd(cIVXWin* child) override {
        children.push_back(child);
        return true;
    }
    // Looks at the direct children only. A window deeper in the tree, such as the bar inside the
    // progress panel, has to be asked for from its own parent or through the recursive search.
    cIVXWin* GetChildWindowFromID(uint32_t id) override {
        for (cIVXWin* child : children)
            if (child->GetID() == id)
                return child;
        return nullptr;
    }
    // Searches depth first and tests the window itself last, so a descendant with the same id wins
    // over its ancestor, and the window can find itself.
    cIVXWin* GetChildWindowFromIDRecursive(uint32_t id) override {
        for (cIVXWin* child : children) {
            if (cIVXWin* found = child->GetChildWindowFromIDRecursive(id))
                return found;
        }
        return mId == id ? this : nullptr;
    }
    // One matching bit is enough when several flags are asked for together.
    bool GetFlag(uint32_t flags) override { return (mFlags & flags) != 0; }
    uint32_t SetFlag(uint32_t flags, bool on) override {
        mFlags = on ? mFlags | flags : mFlags & ~flags;
        return mFlags;
    }
    // SetFlag returns the whole flag word, which can be 0 after hiding; the comma drops it so that
    // showing and hiding both report success.
    bool ShowWindow() override { return SetFlag(cIVXWin::kWinFlagVisible, true), true; }
    bool HideWindow() override { return SetFlag(cIVXWin::kWinFlagVisible, false), true; }
    bool IsVisible() override { return GetFlag(cIVXWin::kWinFlagVisible); }
    bool IsEnabled() override { return GetFlag(cIVXWin::kWinFlagEnabled); }
    bool InvalidateSelf() override { return true; }
    bool PullToFront() override { return true; }
    bool SetCaption(const cIVXString&) override { return true; }
    int32_t GetH() override { return mHeight; }
    void SetHeight(int32_t height) { mHeight = height; }
    // A missing child gives false and leaves the out pointer as it was; a found one adds the
    // reference in its own QueryInterface.
    bool GetChildAs(uint32_t id, uint32_t iid, void** out) override {
        cIVXWin* child = GetChildWindowFromID(id);
        return child != nullptr && child->QueryInterface(iid, out);
    }
    // A further interface the window answers (not counted).
    void Answer(uint32_t iid, cIVXUnknown* part) {
        // Holds a single interface, so a second call replaces the first. The pointer is borrowed:
        // no reference is taken here, and the part must outlive the window's use of it.
        mOtherIID = iid;
        mOther = part;
    }
    bool QueryOther(uint32_t iid, void** out) {
        // The reference is added on the part's own count, not on the window's.
        if (mOther == nullptr || iid != mOtherIID)
            return false;
        *out = mOther;
        mOther->AddRef();
        return true;
    }

    // Borrowed pointers: adding a child takes no reference, and children are never removed.
    std::vector<cIVXWin*> children;
    // Holds what SetW was given, in order. The width passed to the constructor is not among them,
    // so the list starts empty.
    std::vector<int32_t> widths;

private:
    uint32_t mId;
    int32_t mWidth;
    int32_t mHeight = 0;
    uint32_t mOtherIID = 0;
    cIVXUnknown* mOther = nullptr;
    uint32_t mFlags = cIVXWin::kWinFlagDefault;
    // Starts at 1 for the owner, which never releases it.
    uint32_t mCount = 1;
};

// The window manager's main window and the dialog ends it is asked for.
class DialogWinMgr : public vx::testing::WinMgrStandIn {
public:
    cIVXWin* GetMainWindow() override { return &main; }
    // Keeps only the end requests, as window and result code; other posts are answered true and
    // dropped. Nothing is really ended, so a test can go on using the dialog after an end was
    // asked for.
    bool VXWinMsgPost(uint32_t type, uintptr_t window, uintptr_t code) override {
        if (type == cIVXWin::kWinMsgEndModal)
            ends.push_back({window, code});
        return true;
    }
    // Returns at once with the answer set beforehand, and keeps the style and text so that a test
    // can count the questions asked.
    int32_t VXMsgBox(const cIVXString& message, const cIVXString&, uint32_t style, bool, uint32_t) override {
        boxes.push_back(style);
        boxTexts.emplace_back(message.ToChar());
        return boxAnswer;
    }
    TreeWindow main{0};
    std::vector<std::pair<uintptr_t, uintptr_t>> ends;
    std::vector<uint32_t> boxes;
    std::vector<std::string> boxTexts;
    int32_t boxAnswer = 0;
};

// The web service's automatic-login setting as the dialog reads and changes it.
class AutoLoginWeb : public cQVWebService {
public:
    bool GetAutoLogin() override { return autoLogin; }
    // Records the change without applying it: GetAutoLogin goes on giving the value the test set,
    // so a case's starting state stays fixed while the dialog runs.
    void SetAutoLogin(bool on) override { calls.push_back(on); }
    bool autoLogin = false;
    std::vector<bool> calls;
};

// The caller's notification target: records what it is told and answers as set.
class Target : public cIVXMessageTarget2 {
public:
    struct Told {
        uint32_t type;
        uintptr_t data1;
    };
    // Unlike the windows, adds no reference on success. The counts below are constants, so there
    // is nothing to keep in balance, and the target lives as long as the fixture.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != cIVXMessageTarget2::kIID)
            return false;
        *out = static_cast<cIVXMessageTarget2*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    // A message without the standard interface is not recorded but still gets the answer. The type
    // and first data value are copied out, so the record stays good after the message is gone.
    bool DoMessage(cIVXMessage2* message) override {
        cKJAutoRefCount<cIVXMessage2Standard> standard;
        if (message->QueryInterface(cIVXMessage2Standard::kIID, standard.AsPPVoidParam()))
            told.push_back({standard->GetType(), standard->GetData1()});
        return answer;
    }
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (const Told& t : told)
            types.push_back(t.type);
        return types;
    }
    // What DoMessage returns. To a cancel by button, true means the transfer goes on and false
    // lets the cancel stand.
    bool answer = false;
    std::vector<Told> told;
};

// The set the dialog's script loader hands over: the test's framed window alone, or nothing.
class FramedSet : public cIVXScriptableControlSet {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // Starts from 0 rather than 1, so the number is exactly the references handed out and not yet
    // given back. The set is a static object and is not deleted at 0.
    uint32_t AddRef() override { return ++references; }
    uint32_t Release() override { return --references; }
    cVXArray<cIVXScriptableControl*>& AsVXArray() override { return mControls; }
    bool Insert(cIVXScriptableControl*) override { return false; }
    cIVXScriptableControl* GetByID(uint32_t) override { return nullptr; }
    cIVXScriptableControl* GetByIndex(uint32_t) override { return nullptr; }
    cIVXWin* GetByIDAsIVXWin(uint32_t) override { return nullptr; }
    // The dialog's window is expected at index 0; with framed null the set is empty, which stands
    // for a script that loads but holds no window.
    cIVXWin* GetByIndexAsIVXWin(uint32_t index) override { return index == 0 ? framed : nullptr; }
    bool SetOwnControls(bool) override { return true; }
    uint32_t GetSize() override { return framed != nullptr ? 1 : 0; }
    bool ThroughClass(uint32_t, cIVXVariant*) override { return false; }

    cIVXWin* framed = nullptr;
    bool loads = true;
    uint32_t script = 0;
    int32_t references = 0;

private:
    // Stays empty; it exists because AsVXArray has to return a reference to something.
    cVXArray<cIVXScriptableControl*> mControls;
};

FramedSet sSet;

// Notes the script number before it can fail, so the number is known even for a refused load. A
// failure leaves the caller's pointer alone; a success passes on one reference that the caller
// must release.
bool LoadFramedSet(uint32_t script, cIVXWin*, cIVXWinProc*, cIVXScriptableControlSet** controls, bool) {
    sSet.script = script;
    if (!sSet.loads)
        return false;
    *controls = &sSet;
    sSet.AddRef();
    return true;
}

// Moves only when a test adds to it. One step counts as one second for the dialog's waiting and
// finishing rules.
uint32_t sNow = 1000;
uint32_t TestClock() {
    return sNow;
}

class QVAssetTeleporterBox : public ::testing::Test {
protected:
    // Loader, clock and services are in place before the dialog is made. The window tree is
    // complete before the attach as well, so the dialog can find its controls from its first
    // message on.
    void SetUp() override {
        KJ::ResetServiceCaches();
        sNow = 1000;
        Box::SetClock(TestClock);
        sSet.framed = &mFramed;
        sSet.loads = true;
        sSet.script = 0;
        sSet.references = 0;
        Box::SetScriptLoader(LoadFramedSet);
        mMessages->Init();
        mFramework.AddSystemService(mMessages);
        mFramework.AddSystemService(mWindows);
        mFramework.AddSystemService(mWeb);
        // The framed window's tree as the dialog's script lays it out.
        for (uint32_t id :
             {Box::kCancelButton, Box::kOKButton, Box::kTitleText, Box::kMessageText, Box::kFurtherButton})
            Add(mFramed, id);
        // The order of these additions matters: tests pick windows by position in mWindowsMade.
        // Positions 0 to 4 are the cancel button, OK button, title, message and further button, 5
        // is this panel, 6 its frame and 7 the bar.
        TreeWindow& progress = Add(mFramed, Box::kProgressPanel);
        // The frame's width is the bar's full length, so with the usual size of 10000 a download
        // of 2500 bytes gives a bar of 50.
        Add(progress, Box::kProgressFrame, 200);
        mBar = &Add(progress, Box::kProgressBar);
        mBox = new Box();
        Attach(*mBox);
    }
    void TearDown() override {
        // The message server holds a dialog that is still registered: it lets go of the windows first.
        mBox->Close();
        Detach(*mBox);
        // The dialog is given up while the services are still registered, so its last steps can
        // still reach them; only then are they removed, and the clock and loader, which belong to
        // the class and not to one dialog, are reset.
        mBox = nullptr;
        mFramework.RemoveSystemService(mWeb);
        mFramework.RemoveSystemService(mWindows);
        mFramework.RemoveSystemService(mMessages);
        mMessages->Shutdown();
        Box::SetClock(nullptr);
        Box::SetScriptLoader(nullptr);
        KJ::ResetServiceCaches();
        // The stand-in's cursor manager loaded the standard cursors.
        KRN::ResetCursorsForTesting();
    }
    // The reference returned stays good when the vector grows, because the vector moves the owning
    // pointers and not the windows.
    TreeWindow& Add(TreeWindow& parent, uint32_t id, int32_t width = 0) {
        mWindowsMade.emplace_back(std::make_unique<TreeWindow>(id, width));
        parent.ChildAdd(mWindowsMade.back().get());
        return *mWindowsMade.back();
    }
    // As the framed window's SetWinProc does.
    void Attach(Box& box) {
        cVXMessage attach{cKJWinProc4::kAttach};
        box.DoWinProcMessage(&mFramed, attach);
    }
    void Detach(Box& box) {
        cVXMessage detach{cKJWinProc4::kDetach};
        box.DoWinProcMessage(&mFramed, detach);
    }
    bool Window(uint32_t type, uintptr_t data1, uintptr_t data2) {
        cVXMessage message{type, data1, data2, 0};
        return mBox->DoWinProcMessage(&mFramed, message);
    }
    // The button's id travels as the second data value. No button window is looked up, so an id
    // that has no window in the tree can be clicked too.
    void Click(uint32_t id) {
        cVXMessage command{cIVXWin::kWinMsgCommand, 0x287259F6, id, 0};
        mBox->DoWinProcMessage(&mFramed, command);
    }
    // The dialog sees keys as a filter message that carries the target window, the kind of message
    // and the address of the key message itself. Both live on this stack frame, so the inner one
    // is valid only during the call.
    void Key(uint32_t key) {
        cVXMessage down{cIVXWin::kWinMsgKeyDown, key, 0, 0};
        cVXMessage filter{cIVXWin::kWinMsgKeyFilter, reinterpret_cast<uintptr_t>(&mFramed),
                          cIVXWin::kWinMsgKeyDown, reinterpret_cast<uintptr_t>(&down)};
        mBox->DoWinProcMessage(&mFramed, filter);
    }
    // A message of the message server handed to the dialog.
    void Tell(uint32_t type, uintptr_t data1 = 0, uintptr_t data2 = 0) {
        // Goes straight to the dialog and past the message server, so it arrives even when the
        // dialog is no longer registered. Each message told this way is expected to be answered
        // false, whether the dialog acts on it or not.
        cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
        message->SetType(type);
        message->SetData1(data1);
        message->SetData2(data2);
        EXPECT_FALSE(static_cast<cIVXMessageTarget2*>(mBox)->DoMessage(message));
    }
    // The set handed back is dropped without a release. That is harmless for a static set that
    // only counts, but it means references cannot be checked after a start made this way.
    bool StartDownload(uint32_t size = 10000) {
        cIVXScriptableControlSet* controls = nullptr;
        return mBox->InitDownload(controls, size, &mTarget);
    }
    bool StartWaiting() {
        cIVXScriptableControlSet* controls = nullptr;
        return mBox->InitWaiting(controls, 0, &mTarget);
    }

    vx::testing::FakeFrameWork mFramework;
    cKJAutoRefCount<cVXMessageServer2> mMessages{new cVXMessageServer2()};
    cKJAutoRefCount<DialogWinMgr> mWindows{new DialogWinMgr()};
    cKJAutoRefCount<AutoLoginWeb> mWeb{new AutoLoginWeb()};
    // Has the same number as the script the dialog is expected to load.
    TreeWindow mFramed{0x6CA51461};
    std::vector<std::unique_ptr<TreeWindow>> mWindowsMade;
    // Points into mWindowsMade and owns nothing.
    TreeWindow* mBar = nullptr;
    Target mTarget;
    // Outlives the dialog, which holds it.
    vx::webtest::CategoriesList mList;
    cKJAutoRefCount<Box> mBox;
};

TEST_F(QVAssetTeleporterBox, AnswersItsThreeInterfacesAndThoseOfAWindowProcedure) {
    const uint32_t ids[] = {cIQVAssetTeleporterBox::kIID, cIQVLoginBox::kIID, cIVXMessageTarget2::kIID,
                            cIVXWinProc::kIID, 1};
    for (uint32_t iid : ids) {
        SCOPED_TRACE(iid);
        cKJAutoRefCount<cIVXUnknown> part;
        EXPECT_TRUE(mBox->QueryInterface(iid, part.AsPPVoidParam()));
        EXPECT_TRUE(part);
    }
    // A null out pointer is refused even for an interface the dialog has.
    EXPECT_FALSE(mBox->QueryInterface(cIQVLoginBox::kIID, nullptr));
    void* none = nullptr;
    EXPECT_FALSE(mBox->QueryInterface(0x12345678, &none));
}

// Every panel starts by loading the dialog's script; the set goes back to the caller, one reference.
TEST_F(QVAssetTeleporterBox, InitLoadsTheDialogsScriptAndHandsItsSetBack) {
    cIVXScriptableControlSet* controls = nullptr;
    ASSERT_TRUE(mBox->Init(controls));
    EXPECT_EQ(sSet.script, 0x6CA51461u);
    EXPECT_EQ(controls, &sSet);
    EXPECT_EQ(sSet.references, 1);
    // The pointer is a plain one, so the reference received with the set has to be given back by
    // hand.
    sSet.Release();

    struct Case {
        const char* name;
        bool loads;
        bool framed;
    };
    const Case kCases[] = {{"no script", false, true}, {"a set without a first window", true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        sSet.loads = c.loads;
        sSet.framed = c.framed ? &mFramed : nullptr;
        // A marker that is never followed: if it is unchanged afterwards, a failed Init did not
        // write to the caller's pointer.
        cIVXScriptableControlSet* untouched = reinterpret_cast<cIVXScriptableControlSet*>(uintptr_t(8));
        EXPECT_FALSE(mBox->Init(untouched));
        EXPECT_EQ(untouched, reinterpret_cast<cIVXScriptableControlSet*>(uintptr_t(8)));
        // Reached in two ways: without a script no reference was ever added, and with an empty set
        // the loader's reference was given back.
        EXPECT_EQ(sSet.references, 0) << "a set refused is released";
        EXPECT_FALSE(StartDownload());
    }

    // The window of an earlier run letting go of the dialog late leaves it on the later run's window.
    sSet.loads = true;
    sSet.framed = &mFramed;
    TreeWindow later{0x6CA51461};
    cVXMessage attach{cKJWinProc4::kAttach};
    // The dialog now belongs to the later window while the first has not yet let go, which is the
    // overlap being tested. The first window's detach must then be ignored, as the successful Init
    // after it shows.
    mBox->DoWinProcMessage(&later, attach);
    Detach(*mBox);
    EXPECT_TRUE(mBox->Init(controls));
    sSet.Release();
    cVXMessage detach{cKJWinProc4::kDetach};
    mBox->DoWinProcMessage(&later, detach);
    EXPECT_FALSE(mBox->Init(controls)) << "no window holds the dialog";
    sSet.Release();
    // Puts the fixture's window back, so that the end of the test finds the state SetUp made.
    Attach(*mBox);
}

TEST_F(QVAssetTeleporterBox, DescriptionSelectionAndStartingOutcomes) {
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kNotDone);
    EXPECT_EQ(mBox->GetDescriptionOutcome(), Box::kNotDone);
    EXPECT_EQ(mBox->GetCategoriesOutcome(), Box::kNotDone);
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kNotShown);
    EXPECT_EQ(mBox->GetWaitingOutcome(), Box::kNotShown);
    EXPECT_EQ(mBox->GetTransportState(), Box::kIdle);

    // A start beyond the end is refused and must not count as an accepted description, so the
    // outcome is checked again after it.
    EXPECT_FALSE(mBox->SetDescriptionSelectionInfo(5, 3));
    EXPECT_EQ(mBox->GetDescriptionOutcome(), Box::kNotDone);
    EXPECT_TRUE(mBox->SetDescriptionSelectionInfo(3, 5));
    EXPECT_EQ(mBox->GetDescriptionOutcome(), Box::kAccepted);
    uint32_t start = 0;
    uint32_t end = 0;
    EXPECT_FALSE(mBox->GetDescriptionSelectionInfo(&start, nullptr));
    ASSERT_TRUE(mBox->GetDescriptionSelectionInfo(&start, &end));
    EXPECT_EQ(start, 3u);
    EXPECT_EQ(end, 5u);
    // The reset leaves the categories outcome at accepted, not at the not-done value the dialog
    // began with.
    mBox->ResetCategoriesResult();
    EXPECT_EQ(mBox->GetCategoriesOutcome(), Box::kAccepted);
}

TEST_F(QVAssetTeleporterBox, DownloadBarWidthRule) {
    struct Case {
        uint32_t bytes;
        uint32_t size;
        int32_t maximum;
        int32_t current;
        int32_t width;
    };
    // The width is bytes * maximum / size, kept between the current width and the maximum: 2500 *
    // 200 / 10000 is 50, 1000 bytes would give 20 but the bar stays at 150, and 20000 would give
    // 400 but stops at 200. The case of 0xFFFFFFFF bytes makes a product beyond 32 bits. A size of
    // 0 keeps the current width instead of dividing.
    const Case cases[] = {
        {2500, 10000, 200, 0, 50},     {7500, 10000, 200, 100, 150}, {1000, 10000, 200, 150, 150},
        {10000, 10000, 200, 150, 200}, {20000, 10000, 200, 0, 200},  {0xFFFFFFFF, 1, 200, 10, 200},
        {5000, 0, 200, 30, 30},        {5000, 10000, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " of " << c.size);
        EXPECT_EQ(Box::DownloadBarWidth(c.bytes, c.size, c.maximum, c.current), c.width);
    }
}

TEST_F(QVAssetTeleporterBox, WaitingBarStepRule) {
    // Steps are 40 wide, and a full bar starts again from 0. With a maximum of 100 the step after
    // 40 goes straight to 100 and not to 80; with 200 the steps fit evenly and 80, 120 and 160 all
    // appear.
    const std::map<int32_t, std::vector<int32_t>> sequences = {{100, {40, 100, 0, 40}},
                                                               {200, {40, 80, 120, 160, 200, 0, 40}}};
    for (const auto& [maximum, expected] : sequences) {
        SCOPED_TRACE(maximum);
        std::vector<int32_t> widths;
        int32_t width = 0;
        // Each result is fed back as the next current width, so one wrong step shows in all that
        // follow.
        for (size_t i = 0; i < expected.size(); ++i)
            widths.push_back(width = Box::NextWaitingWidth(width, maximum));
        EXPECT_EQ(widths, expected);
    }
}

TEST_F(QVAssetTeleporterBox, TheDownloadBarFollowsTheTransferMessages) {
    EXPECT_FALSE(StartDownload(0)) << "a size of 0";
    ASSERT_TRUE(StartDownload(10000));
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kRunning);
    EXPECT_EQ(mBox->GetTransportState(), Box::kTransferring);
    EXPECT_EQ(mWindows->main.children.size(), 1u) << "the framed window joins the main window";
    EXPECT_EQ(mWeb->GetMessageTarget(), static_cast<cIVXWin*>(&mFramed));
    EXPECT_FALSE(mWindowsMade[1]->IsEnabled()) << "OK is off";
    // The bar starts at a width of 1, not 0.
    ASSERT_EQ(mBar->widths, (std::vector<int32_t>{1}));
    for (uintptr_t bytes : {2500, 5000, 7500, 1000})
        EXPECT_TRUE(Window(0x789AF323, 1, bytes));
    EXPECT_TRUE(Window(0x789AF322, 0, 10000));
    // After the starting 1, the four reports give 50, 100 and 150, then 150 again because 1000
    // bytes would give only 20 and the bar does not shrink. The last message fills it to 200.
    EXPECT_EQ(mBar->widths, (std::vector<int32_t>{1, 50, 100, 150, 150, 200}));
    // Starting a panel made the framed window the service's target. The fixture destroys that
    // window before the service, being declared after it, so the pointer is cleared first.
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, TheWaitingBarStepsOncePerSecondOfTheTickClock) {
    // A frame of 100 gives the short sequence of the step rule, so four seconds cover a full bar
    // and the restart.
    mWindowsMade[6]->SetW(100); // the progress frame
    ASSERT_TRUE(StartWaiting());
    EXPECT_EQ(mBox->GetWaitingOutcome(), Box::kRunning);
    // Drops the widths set by the start, so that the list holds the timed steps alone.
    mBar->widths.clear();
    // Two deliveries per second: only the first after the second has passed moves the bar.
    for (int second = 0; second < 4; ++second) {
        ++sNow;
        mMessages->OnTick(0);
        mMessages->OnTick(0);
    }
    // Four seconds and eight deliveries give four widths. The 0 of the step rule reaches the bar
    // as 1, and the step after it is 40 again, not 41.
    EXPECT_EQ(mBar->widths, (std::vector<int32_t>{40, 100, 1, 40}));
    // Cancel pending stops the tick.
    mBox->StopWaiting();
    // Stopping fills the bar to the frame's width before it comes to rest.
    EXPECT_EQ(mBar->widths.back(), 100);
    const size_t moves = mBar->widths.size();
    ++sNow;
    mMessages->OnTick(0);
    ++sNow;
    mMessages->OnTick(0);
    EXPECT_EQ(mBar->widths.size(), moves);
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, CancellingADownloadAsksTheTarget) {
    // The number has no meaning of its own; it comes back as the first data value of the cancel
    // message, which shows that the target is told the service's last error.
    mWeb->SetLastError(40);
    // Answered true: the cancel is withdrawn and the dialog stays.
    mTarget.answer = true;
    ASSERT_TRUE(StartDownload());
    Click(Box::kCancelButton);
    ASSERT_EQ(mTarget.told.size(), 1u);
    EXPECT_EQ(mTarget.told[0].type, Box::kMsgCancelDownload);
    EXPECT_EQ(mTarget.told[0].data1, 40u);
    EXPECT_EQ(mBox->GetTransportState(), Box::kTransferring);
    EXPECT_TRUE(mWindows->ends.empty());
    EXPECT_TRUE(Window(0x789AF323, 1, 5000));
    // 5000 of 10000 bytes on a frame of 200.
    EXPECT_EQ(mBar->widths.back(), 100) << "the bar still moves";

    // Answered false: cancelled; the target is forgotten and the bar stands.
    mTarget.told.clear();
    mTarget.answer = false;
    // The same dialog starts a second download without being closed; the new start registers the
    // target again.
    ASSERT_TRUE(StartDownload());
    Click(Box::kOtherCancelButton);
    EXPECT_EQ(mBox->GetTransportState(), Box::kCancelledTransfer);
    EXPECT_EQ(mTarget.Types(), (std::vector<uint32_t>{Box::kMsgCancelDownload}));
    Click(Box::kCancelButton);
    EXPECT_EQ(mTarget.told.size(), 1u) << "later cancels send nothing";
    const size_t moves = mBar->widths.size();
    Window(0x789AF323, 1, 9000);
    Window(0x789AF322, 0, 10000);
    EXPECT_EQ(mBar->widths.size(), moves) << "nothing moves while the cancel is pending";
    // A cancel by button does not end the dialog by itself, unlike Escape, even when the target
    // has agreed.
    EXPECT_TRUE(mWindows->ends.empty());
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, EscapeEndsATransferPanelAfterTellingTheTarget) {
    mWeb->SetLastError(7);
    struct Case {
        bool download;
        uint32_t told;
    };
    for (const Case c : {Case{true, Box::kMsgCancelDownload}, Case{false, Box::kMsgCancelWait}}) {
        SCOPED_TRACE(c.download);
        mTarget.told.clear();
        mWindows->ends.clear();
        // Here the answer true does not keep the dialog open: Escape tells the target and ends the
        // panel whatever it says, where the cancel button would withdraw.
        mTarget.answer = true;
        ASSERT_TRUE(c.download ? StartDownload() : StartWaiting());
        Key(27);
        ASSERT_EQ(mTarget.told.size(), 1u);
        EXPECT_EQ(mTarget.told[0].type, c.told);
        EXPECT_EQ(mTarget.told[0].data1, 7u);
        ASSERT_EQ(mWindows->ends.size(), 1u);
        EXPECT_EQ(mWindows->ends[0].first, reinterpret_cast<uintptr_t>(&mFramed));
        // The dialog ends with result code 0.
        EXPECT_EQ(mWindows->ends[0].second, 0u);
        Key(27);
        EXPECT_EQ(mTarget.told.size(), 1u) << "the target was forgotten";
    }
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, CompletionAndClosingWithoutAWindow) {
    ASSERT_TRUE(StartDownload());
    // With the window gone the dialog has no bar to fill, so a finished transfer can be completed
    // in the same call rather than a second later.
    Detach(*mBox);
    // A job's end tells the target to cancel only in the download panel.
    Tell(Box::kMsgJobEnded, 0, 0);
    EXPECT_TRUE(mTarget.told.empty());
    // The second data value decides: with 0 above, the job's end said nothing to the target; with
    // 1 it is passed on as a cancelled download.
    Tell(Box::kMsgJobEnded, 0, 1);
    EXPECT_EQ(mTarget.Types(), (std::vector<uint32_t>{Box::kMsgCancelDownload}));
    // Finished: passed on, outcome 1, registrations gone.
    mTarget.told.clear();
    Tell(Box::kMsgTransferFinished, 5, 0);
    // The finished message still arrives after the cancel above, so a job's end does not make the
    // dialog forget its target. The 5 is passed through unchanged.
    ASSERT_EQ(mTarget.told.size(), 1u);
    EXPECT_EQ(mTarget.told[0].type, Box::kMsgTransferFinished);
    EXPECT_EQ(mTarget.told[0].data1, 5u);
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kFinished);
    EXPECT_EQ(mBox->GetTransportState(), Box::kIdle);
    // Posted now, it no longer reaches the dialog.
    cKJAutoRefCount<cKJMessage2Standard> late(new cKJMessage2Standard());
    // This goes through the server to show that the registration is gone. The same message handed
    // over directly below does change the outcome, so it is the missing registration, and not the
    // dialog's state, that stops it here.
    late->SetType(Box::kMsgCloseDownload);
    mMessages->MessagePost(late, false);
    mMessages->OnTick(0);
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kFinished);
    Tell(Box::kMsgCloseDownload);
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kClosed);

    // The waiting panel's two completions; a job's end outside the download panel says nothing.
    for (uint32_t finished : {Box::kMsgWaitFinished, Box::kMsgWaitFinishedOther}) {
        SCOPED_TRACE(finished);
        Attach(*mBox);
        // The window has to be attached for the start and is let go right after it, since a panel
        // cannot start without one.
        ASSERT_TRUE(StartWaiting());
        Detach(*mBox);
        mTarget.told.clear();
        Tell(Box::kMsgJobEnded, 0, 1);
        Tell(Box::kMsgCancelWait);
        EXPECT_TRUE(mTarget.told.empty());
        Tell(finished);
        // A finished wait ends as closed, where a finished download ends as finished.
        EXPECT_EQ(mBox->GetWaitingOutcome(), Box::kClosed);
        EXPECT_EQ(mBox->GetTransportState(), Box::kIdle);
    }
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, AFinishedDownloadShowsTheFullBarUntilItsSecondHasPassed) {
    ASSERT_TRUE(StartDownload());
    ASSERT_TRUE(Window(0x789AF323, 1, 5000));
    // Posted as the web service's last message would be: the dialog fills the bar and stamps the message.
    cKJAutoRefCount<cKJMessage2Standard> finished(new cKJMessage2Standard());
    finished->SetType(Box::kMsgTransferFinished);
    mMessages->MessagePost(finished, false);
    mMessages->OnTick(0);
    EXPECT_EQ(mBar->widths.back(), 200);
    // The stamp is the clock at the moment the bar filled. The dialog compares later deliveries
    // with it, so the first tick only fills the bar and marks the message.
    EXPECT_EQ(finished->GetData2(), 1000u);
    mMessages->OnTick(0);
    mMessages->OnTick(0);
    EXPECT_TRUE(mTarget.told.empty()) << "within the second in which the bar filled";
    EXPECT_TRUE(mWindows->ends.empty());
    ++sNow;
    // One step of the clock is enough: the target is told, the window hidden and the end asked for
    // in this single delivery.
    mMessages->OnTick(0);
    EXPECT_EQ(mTarget.Types(), (std::vector<uint32_t>{Box::kMsgTransferFinished}));
    EXPECT_EQ(mBox->GetDownloadOutcome(), Box::kFinished);
    EXPECT_FALSE(mFramed.IsVisible());
    EXPECT_EQ(mWindows->ends.size(), 1u);
    mWeb->SetMessageTarget(nullptr);
}

TEST_F(QVAssetTeleporterBox, TheCategoriesListIsLaidOutFilledAndReadBack) {
    cIVXScriptableControlSet* controls = nullptr;
    const tQVKeywordMap keywords = {
        {cKJString("beach"), true}, {cKJString("city"), false}, {cKJString("forest"), true}};
    // The codes thrown: no categories panel, then no control in it.
    EXPECT_THROW(mBox->InitCategories(controls, keywords), uint32_t);
    try {
        mBox->SetUpCategoriesList(keywords);
        ADD_FAILURE() << "no panel";
    } catch (uint32_t code) {
        EXPECT_EQ(code, 2u);
    }
    TreeWindow& panel = Add(mFramed, Box::kCategoriesPanel);
    // The 300 by 100 size is what the row and column figures further down are worked out from.
    TreeWindow& control = Add(panel, Box::kCategoriesControl, 300);
    control.SetHeight(100);
    try {
        mBox->SetUpCategoriesList(keywords);
        ADD_FAILURE() << "no control";
    } catch (uint32_t code) {
        EXPECT_EQ(code, 3u);
    }

    // No image resource here: the check image is taken as 0 by 0.
    vx::webtest::CategoriesList& list = mList;
    // The control is an ordinary window; the dialog reaches the list by asking that window for the
    // list's interface.
    control.Answer(cIQVCategoriesList::kIID, &list);
    ASSERT_TRUE(mBox->InitCategories(controls, keywords));
    EXPECT_EQ(mBox->GetPanel(), Box::kCategories);
    // With an image height of 0 a row is 2 high, so 100 / 2 gives 50 visible rows. The check
    // column is 4 wide and the text column takes the rest, 300 - 4 = 296.
    EXPECT_EQ(list.rowHeight, 2);
    EXPECT_EQ(list.visibleRows, 50);
    EXPECT_EQ(list.widths, (std::map<int32_t, int32_t>{{0, 4}, {1, 296}}));
    ASSERT_EQ(list.rows.size(), 3u);
    EXPECT_EQ(list.rows[0], std::make_pair(cKJString("beach"), true));
    EXPECT_EQ(list.rows[1], std::make_pair(cKJString("city"), false));
    EXPECT_EQ(list.firstColor, 0xFF050671u);

    // The ticks are changed in the list and not in the map, so the values read back can only come
    // from the rows.
    list.rows[1].second = true;
    list.rows[2].second = false;
    tQVKeywordMap read;
    ASSERT_TRUE(mBox->GetKeywords(&read));
    EXPECT_EQ(
        read,
        (tQVKeywordMap{{cKJString("beach"), true}, {cKJString("city"), true}, {cKJString("forest"), false}}));
    EXPECT_FALSE(mBox->GetKeywords(nullptr));

    list.refuseRows = true;
    try {
        mBox->SetUpCategoriesList(keywords);
        ADD_FAILURE() << "a refused row";
    } catch (uint32_t code) {
        EXPECT_EQ(code, 8u);
    }
    // Enter accepts the categories panel and ends the dialog.
    Key(13);
    // The layout that just failed did not undo the panel chosen by InitCategories, so Enter still
    // counts for the categories.
    EXPECT_EQ(mBox->GetCategoriesOutcome(), Box::kAccepted);
    EXPECT_EQ(mWindows->ends.size(), 1u);
}

// Without text fields the login is not done, but remember-me is still settled: turning it on asks once
// (buttons 3) and only the answer 0x5301814C changes the setting; turning it off asks nothing.
TEST_F(QVAssetTeleporterBox, TurningRememberMeOnAsksFirst) {
    // The panel is there but its text fields are not, which makes InitLogin fail while the
    // remember-me box can still be toggled and settled by OK.
    Add(mFramed, Box::kLoginPanel);
    struct Case {
        bool autoLogin;
        bool toggledTo;
        int32_t answer;
        size_t boxes;
        std::vector<bool> calls;
    };
    // Turning the setting on asks one question, and the calls show whether it was then changed:
    // two of the answers leave it alone and one turns it on. The last case turns it off, with no
    // question and one call with false.
    const Case cases[] = {
        {false, true, 0x53018146, 1, {}},
        {false, true, -1, 1, {}},
        {false, true, 0x5301814C, 1, {true}},
        {true, false, 0x53018146, 0, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.answer << " " << c.toggledTo);
        mWeb->autoLogin = c.autoLogin;
        mWeb->calls.clear();
        mWindows->boxes.clear();
        mWindows->boxAnswer = c.answer;
        cIVXScriptableControlSet* controls = nullptr;
        EXPECT_FALSE(mBox->InitLogin(controls, cKJString("ab"), cKJString("cd"))) << "no text fields";
        // Unlike a click, a toggle carries the new state of the box as the last data value.
        cVXMessage toggled{cIVXWin::kWinMsgCommand, 0x287259F7, Box::kRememberBox, c.toggledTo ? 1u : 0u};
        EXPECT_TRUE(mBox->DoWinProcMessage(&mFramed, toggled));
        Click(Box::kOKButton);
        EXPECT_EQ(mBox->GetLoginOutcome(), Box::kNotDone);
        EXPECT_EQ(mWindows->boxes.size(), c.boxes);
        if (!mWindows->boxes.empty()) {
            EXPECT_EQ(mWindows->boxes[0], 3u);
        }
        EXPECT_EQ(mWeb->calls, c.calls);
    }
}

} // namespace
