/*
 * Loads the dialog's window from a UI script and runs it as one of five panels: login,
 * description, categories, download or waiting. The set-up methods go through Init, which makes
 * this object the window's procedure, then set mPanel before ShowPanel picks the controls to show;
 * mPanel later decides how messages are handled. Messages enter at DoWinProcMessage and branch to
 * the focus, key, text and transfer handlers, while button notifications arrive at onCommand. The
 * modal panels record an outcome, and any entered text, before EndDialog; the transfer panels
 * count bytes and report to mTarget.
 */
#include "net/web/QVAssetTeleporterBox.h"

#include <algorithm>
#include <vector>

#include "family/common/QVString.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "framework/VXMessageServer2.h"
#include "framework/KJMessage2Standard.h"
#include "framework/VXWinMgr.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "net/web/QVWebService.h"
#include "resdb/VXPersistResourceManager.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/scripts/VXUIScriptInterfaces.h"

// The panels on the dialog's windows: the set-up of each panel, the window procedure (buttons, keys,
// activation, text changes, the web service's transfer messages) and the categories list.

namespace {

using tWebService = cKJSysServPtr<cIQVWebService, cIQVWebService::kIID, cQVWebService::kServiceID>;

// Command words of the controls' notifications.
constexpr uint32_t kButtonClicked = 0x287259F6;
constexpr uint32_t kButtonToggled = 0x287259F7;
constexpr uint32_t kListNotification = 0x1949781A;
// The web service's window messages: its HTTP jobs' completion and progress.
constexpr uint32_t kTransferComplete = 0x789AF322;
constexpr uint32_t kTransferProgress = 0x789AF323;
constexpr uint32_t kTextChanged = 0x9B1552D8;
// Text-field flags the login fields get; 0x20000 has no further name here.
constexpr int32_t kFieldFlags = 0x800 | 0x20000;
constexpr uint32_t kSystemFont = 0xAD76C7CB;
constexpr uint32_t kConfirmAnswer = 0x5301814C;
constexpr uint32_t kKeyTab = 9;
constexpr uint32_t kKeyEnter = 13;
constexpr uint32_t kKeyEscape = 27;
// The images of the categories list.
constexpr uint32_t kImageType = 0x856DDBAC;
constexpr uint32_t kImageGroup = 0x499DB772;
constexpr uint32_t kCheckImage = 0xAC76E159;
constexpr uint32_t kScrollUpImage = 0xC9090525;
constexpr uint32_t kScrollDownImage = 0xC9090520;
constexpr uint32_t kRowColors[] = {0xFF050671, 0xFF050671, 0xFF00FF00, 0xFF969696};

// The key of one caption: Text looks the pair up within the dialog's text group.
struct tTitle {
    int16_t set;
    int16_t index;
};

// The title of each panel (login, description, categories, download, waiting).
constexpr tTitle kTitles[] = {{167, 8}, {167, 5}, {169, 32}, {167, 6}, {167, 7}};

cKJString Text(int16_t set, int16_t index) {
    cQVString text(set, index, cQVAssetTeleporterBox::kTextGroup);
    return cKJString(text.ToChar());
}

// GetResource's result is not looked at, so a null reference is the only sign of failure. Callers
// must test for it before they use the image.
cKJAutoRefCount<cIVXBuffer> LoadImage(uint32_t instance) {
    cKJAutoRefCount<cIVXBuffer> image;
    if (cIVXPersistResourceManager* resources = KJ::RM())
        resources->GetResource(cVXPersistResourceKey(kImageType, kImageGroup, instance), cIVXBuffer::kIID,
                               image.AsPPVoidParam(), 0, nullptr);
    return image;
}

// Null is accepted, so ShowPanel can pass on what Child returns without testing each control.
void SetVisible(cIVXWin* window, bool visible) {
    if (window == nullptr)
        return;
    if (visible)
        window->ShowWindow();
    else
        window->HideWindow();
}

// The window is sortable only while it is pulled to the front. The flag is off on return, even if
// it was set before the call.
void BringToFront(cIVXWin* window) {
    if (window == nullptr)
        return;
    window->SetFlag(cIVXWin::kWinFlagSortable, true);
    window->PullToFront();
    window->SetFlag(cIVXWin::kWinFlagSortable, false);
}

// The flag is set only on a real change, so typing in the login fields does not set it anew on the
// OK button with each letter.
void SetEnabled(cIVXWin* window, bool enabled) {
    if (window != nullptr && window->IsEnabled() != enabled)
        window->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
}

// One loader shared by all dialogs of the process.
cQVAssetTeleporterBox::tScriptLoader sScriptLoader = nQVUI::LoadUIScript;

} // namespace

// Null brings back the default loader, so ScriptLoader never returns null and Init can call it
// without a test.
void cQVAssetTeleporterBox::SetScriptLoader(tScriptLoader loader) {
    sScriptLoader = loader != nullptr ? loader : nQVUI::LoadUIScript;
}

cQVAssetTeleporterBox::tScriptLoader cQVAssetTeleporterBox::ScriptLoader() {
    return sScriptLoader;
}

// The two early failures leave controls untouched. Once it is assigned it holds the loaded set
// even if the result is false, so a caller has to look at controls as well as at the result.
bool cQVAssetTeleporterBox::Init(cIVXScriptableControlSet*& controls) {
    cIVXScriptableControlSet* loaded = nullptr;
    if (!ScriptLoader()(kScript, nullptr, nullptr, &loaded, true) || loaded == nullptr)
        return false;
    cIVXWin* framed = loaded->GetSize() > 0 ? loaded->GetByIndexAsIVXWin(0) : nullptr;
    if (framed == nullptr) {
        // Releasing the set takes its windows down with it.
        loaded->Release();
        return false;
    }
    controls = loaded;
    // The window is taken out of the script's parent here; InitTransfer later adds it to the main
    // window itself.
    if (cIVXWin* parent = framed->GetParentWin())
        parent->ChildRemove(framed);
    cKJAutoRefCount<cIVXWinGen> frame;
    // Becoming the window procedure leads to onAttach, which sets mWindow. The return value below
    // depends on that having happened.
    if (framed->QueryInterface(cIVXWinGen::kIID, frame.AsPPVoidParam()) && frame)
        frame->SetWinProc(this);
    cIVXWinMgr* windows = KJ::WM();
    // Centres the window: a 400 x 300 frame in an 800 x 600 main window goes to (200, 150). A
    // frame larger than the main window gets negative coordinates.
    if (cIVXWin* main = windows != nullptr ? windows->GetMainWindow() : nullptr)
        framed->VXWinMoveTo((main->GetW() - framed->GetW()) / 2, (main->GetH() - framed->GetH()) / 2);
    return static_cast<bool>(mWindow);
}

// Reads mPanel and, for the two transfer panels, mTransferSize, so both have to be set before the
// call.
void cQVAssetTeleporterBox::ShowPanel() {
    cIVXWin* title = Child(kTitleText);
    cIVXWin* message = Child(kMessageText);
    SetVisible(message, false);
    if (title != nullptr && KJ::RM() != nullptr) {
        // The range test guards the table access. kLogin uses entry 0 and kWaiting entry 4, so the
        // table must keep the order of the Panel values.
        if (mPanel >= kLogin && mPanel <= kWaiting) {
            const tTitle& key = kTitles[mPanel - 1];
            title->SetCaption(Text(key.set, key.index));
        }
        if ((mPanel == kDownload || mPanel == kWaiting) && message != nullptr) {
            cKJString format = Text(167, 10);
            cKJString text;
            // The shift turns bytes into units of 1024, rounded down: 1536 is shown as 1, and a
            // size below 1024 as 0.
            text.Sprintf(format.c_str(), mTransferSize >> 10);
            message->SetCaption(text);
            SetVisible(message, true);
        }
        SetVisible(title, mPanel != kNoPanel);
    }
    SetVisible(Child(kLoginPanel), mPanel == kLogin);
    SetVisible(Child(kDescriptionPanel), mPanel == kDescription);
    SetVisible(Child(kCategoriesPanel), mPanel == kCategories);
    cIVXWin* progress = Child(kProgressPanel);
    cIVXWin* buttons[] = {Child(kFurtherButton), Child(kCancelButton), Child(kOKButton)};
    // The progress panel and the three buttons change together or not at all: if one is missing,
    // the others keep the state they have.
    if (progress != nullptr && buttons[0] != nullptr && buttons[1] != nullptr && buttons[2] != nullptr) {
        const bool transfer = mPanel == kDownload || mPanel == kWaiting;
        SetVisible(progress, transfer);
        for (cIVXWin* button : buttons)
            SetVisible(button, !transfer);
        // Pulled up after the progress panel has been shown, so that it does not lie over the two
        // texts.
        if (transfer) {
            BringToFront(title);
            BringToFront(message);
        }
    }
}

// ---- login ----

bool cQVAssetTeleporterBox::InitLogin(cIVXScriptableControlSet*& controls, const cIVXString& screenName,
                                      const cIVXString& password) {
    if (!Init(controls))
        return false;
    mPanel = kLogin;
    ShowPanel();
    cIVXWin* panel = Child(kLoginPanel);
    if (panel == nullptr)
        return false;
    cKJAutoRefCount<cIVXWinBtn> remember;
    // The box starts from the web service's current setting, or unchecked without the service.
    // LoginPanelOK compares mRemember with that setting to see whether the user changed it.
    if (panel->GetChildAs(kRememberBox, cIVXWinBtn::kIID, remember.AsPPVoidParam()) && remember) {
        tWebService web;
        mRemember = web && web->GetAutoLogin();
        remember->SetChecked(mRemember);
    }
    // An empty name keeps the one given in an earlier call. The password further down is replaced
    // in any case, even by an empty one.
    if (screenName.Strlen() != 0)
        mGivenScreenName = screenName;
    mScreenNameWindow = panel->GetChildWindowFromIDRecursive(kScreenNameField);
    // Cleared first, so a failed lookup cannot leave the edit interface of an earlier window
    // behind. The password and description fields are treated the same way.
    mScreenNameEdit = nullptr;
    if (mScreenNameWindow != nullptr &&
        mScreenNameWindow->QueryInterface(cIVXWinTextEdit::kIID, mScreenNameEdit.AsPPVoidParam())) {
        if (!mGivenScreenName.empty())
            mScreenNameEdit->SetText(mGivenScreenName, false);
        mScreenNameEdit->SetFlag(kFieldFlags);
    }
    mGivenPassword = password;
    mPasswordWindow = panel->GetChildWindowFromIDRecursive(kPasswordField);
    mPasswordEdit = nullptr;
    if (mPasswordWindow != nullptr &&
        mPasswordWindow->QueryInterface(cIVXWinTextEdit::kIID, mPasswordEdit.AsPPVoidParam())) {
        if (!mGivenPassword.empty())
            mPasswordEdit->SetText(mGivenPassword, false);
        // Shown masked: the field is a password field.
        mPasswordEdit->SetFlag(kFieldFlags | cIVXWinTextEdit::kPasswordMode);
    }
    // OK waits until both texts are there; OnTextChanged enables it later. The test uses the kept
    // name, which may come from an earlier call.
    if (mGivenScreenName.empty() || mGivenPassword.empty())
        SetEnabled(Child(kOKButton), false);
    // False if either field is missing, although the panel has been set up and shown by then.
    return mScreenNameEdit && mPasswordEdit;
}

void cQVAssetTeleporterBox::LoginPanelOK() {
    if (mPanel != kLogin || !mWindow || Child(kLoginPanel) == nullptr)
        return;
    // Cleared so that a missing field yields an empty text and not the entry of an earlier run.
    mEnteredScreenName.clear();
    mEnteredPassword.clear();
    if (mScreenNameEdit)
        mScreenNameEdit->GetText(mEnteredScreenName);
    if (mPasswordEdit)
        mPasswordEdit->GetText(mEnteredPassword);
    // Both texts are needed. A name with an empty password gives kNotDone, yet the button handler
    // still closes the dialog afterwards.
    mLoginOutcome = !mEnteredScreenName.empty() && !mEnteredPassword.empty() ? kAccepted : kNotDone;
    tWebService web;
    // The service is written to only if the box differs from its setting, so an unchanged box
    // never brings up the question below.
    if (!web || mRemember == web->GetAutoLogin())
        return;
    // Only switching automatic login on needs a confirmation; switching it off is stored at once.
    // Any other answer, including the 0 used without a window manager, leaves the setting alone,
    // while the login outcome decided above stands.
    if (mRemember) {
        cIVXWinMgr* windows = KJ::WM();
        cIVXFrameWork* framework = KJGetFramework();
        cIVXApp* app = framework != nullptr ? framework->Application() : nullptr;
        const cKJString caption(app != nullptr && app->ModuleName() != nullptr ? app->ModuleName() : "");
        const int32_t answer = windows != nullptr ? windows->VXMsgBox(Text(22, 13), caption, 3, true, 0) : 0;
        if (static_cast<uint32_t>(answer) != kConfirmAnswer)
            return;
    }
    web->SetAutoLogin(mRemember);
}

void cQVAssetTeleporterBox::OnTextChanged() {
    cIVXWin* ok = Child(kOKButton);
    if (mPanel != kLogin || !mScreenNameEdit || !mPasswordEdit || ok == nullptr)
        return;
    // An untouched field counts as missing whatever its length, because it may still show
    // placeholder text. OnKey clears the flag with the first key typed into the field.
    const bool nameMissing = mScreenNameUntouched || mScreenNameEdit->GetTextLength() == 0;
    const bool passwordMissing = mPasswordUntouched || mPasswordEdit->GetTextLength() == 0;
    SetEnabled(ok, !nameMissing && !passwordMissing);
}

// ---- description ----

bool cQVAssetTeleporterBox::InitDescription(cIVXScriptableControlSet*& controls,
                                            const cIVXString& description) {
    if (!Init(controls))
        return false;
    mPanel = kDescription;
    ShowPanel();
    cIVXWin* panel = Child(kDescriptionPanel);
    // A new text is marked for full selection on activation: "hello" gives the range 0 to 5. An
    // empty argument keeps the earlier text together with the range that cancelling stored.
    if (description.Strlen() != 0) {
        mGivenDescription = description;
        mSelectionStart = 0;
        mSelectionEnd = description.Strlen();
    }
    mDescriptionWindow = panel != nullptr ? panel->GetChildWindowFromIDRecursive(kDescriptionField) : nullptr;
    mDescriptionEdit = nullptr;
    // A missing field is no failure here, unlike in InitLogin. Accepting the panel then yields an
    // empty description.
    if (mDescriptionWindow == nullptr)
        return true;
    if (mDescriptionWindow->QueryInterface(cIVXWinTextEdit::kIID, mDescriptionEdit.AsPPVoidParam())) {
        // Read before the given text is written, because this is the only moment the field still
        // holds the script's own text. OnActivate compares with it later.
        mDescriptionEdit->GetText(mDescriptionPlaceholder);
        if (!mGivenDescription.empty())
            mDescriptionEdit->SetText(mGivenDescription, false);
        mDescriptionEdit->SetMaximumTextToAllow(256);
        mDescriptionEdit->SetFlag(cIVXWinTextEdit::kVScrollbar);
        // The cursor starts behind the given text, or at 0 if there is none.
        mDescriptionEdit->SetInsertionIndex(static_cast<uint32_t>(mGivenDescription.size()));
    }
    return true;
}

// An empty text is accepted here, whereas the login panel needs both of its fields filled.
void cQVAssetTeleporterBox::DescriptionPanelOK() {
    if (mPanel != kDescription)
        return;
    mEnteredDescription.clear();
    if (mDescriptionEdit)
        mDescriptionEdit->GetText(mEnteredDescription);
    mDescriptionOutcome = kAccepted;
}

void cQVAssetTeleporterBox::StoreDescriptionSelection() {
    uint32_t start = 0;
    uint32_t end = 0;
    // The two ends are put in order, since OnActivate needs start below end: a selection reported
    // as 9 and 4 is stored as 4 and 9. If there is no selection to read, the earlier range stays.
    if (mDescriptionEdit && mDescriptionEdit->GetSelection(start, end)) {
        mSelectionStart = std::min(start, end);
        mSelectionEnd = std::max(start, end);
    }
}

// Cancel or Esc in a modal panel: its outcome; the description keeps the field's selection for the next run.
void cQVAssetTeleporterBox::CancelModalPanel() {
    // Must run before EndDialog, while the description field can still be asked for its selection.
    // The download and waiting panels pass through unchanged; the callers deal with those.
    if (mPanel == kLogin) {
        mLoginOutcome = kCancelled;
    } else if (mPanel == kDescription) {
        mDescriptionOutcome = kCancelled;
        // OnActivate switches this off after its first use, so it is switched on again to let the
        // next run restore the selection.
        mActivate = true;
        StoreDescriptionSelection();
    } else if (mPanel == kCategories) {
        mCategoriesOutcome = kCancelled;
    }
}

// ---- categories ----

bool cQVAssetTeleporterBox::InitCategories(cIVXScriptableControlSet*& controls,
                                           const tQVKeywordMap& keywords) {
    // Unlike the other set-up methods, this one reports failure by throwing an unsigned number, so
    // callers must be ready to catch it.
    if (!Init(controls))
        throw 1u;
    mPanel = kCategories;
    ShowPanel();
    if (!mWindow)
        throw 2u;
    SetUpCategoriesList(keywords);
    return true;
}

// Throws 1 without a window, 2 without the panel, 3 without the list control, 8 if a row cannot be
// added and 9 if its text cannot be set. Otherwise the result is true.
bool cQVAssetTeleporterBox::SetUpCategoriesList(const tQVKeywordMap& keywords) {
    if (!mWindow)
        throw 1u;
    cIVXWin* panel = Child(kCategoriesPanel);
    if (panel == nullptr)
        throw 2u;
    mCategories = nullptr;
    if (!panel->GetChildAs(kCategoriesControl, cIQVCategoriesList::kIID, mCategories.AsPPVoidParam()) ||
        !mCategories)
        throw 3u;
    mCheckImage = LoadImage(kCheckImage);
    cIVXWin* control = panel->GetChildWindowFromID(kCategoriesControl);
    // The layout follows from the check image and the control. With a 64 x 16 image and a 200 x 90
    // control, rows are 18 high, 5 are visible, and the columns are 64 / 4 + 4 = 20 and 200 - 20 =
    // 180 wide.
    const int32_t imageWidth = mCheckImage ? static_cast<int32_t>(mCheckImage->Width()) : 0;
    const int32_t imageHeight = mCheckImage ? static_cast<int32_t>(mCheckImage->Height()) : 0;
    // The 2 added here also keeps the division below valid when the image is missing and its
    // height counts as 0.
    const int32_t rowHeight = imageHeight + 2;
    const int32_t width = control != nullptr ? control->GetW() : 0;
    const int32_t height = control != nullptr ? control->GetH() : 0;
    mCategories->SetRowHeight(rowHeight);
    mCategories->SetVisibleRowCount(height / rowHeight);
    mCategories->SetColumnWidth(0, imageWidth / 4 + 4);
    mCategories->SetColumnWidth(1, width - imageWidth / 4 - 4);
    mCategories->SetSelectionMode(1, 0);
    mCategories->SetCheckColumn(1);
    for (const auto& [keyword, checked] : keywords) {
        if (!mCategories->AddRow(mCheckImage))
            throw 8u;
        // AddRow reports only success, so the index of the new row is taken from the count: the
        // third row is row 2.
        const int32_t row = mCategories->GetRowCount() - 1;
        if (!mCategories->SetCellText(row, 1, keyword, kRowColors[0], kRowColors[1], kRowColors[2],
                                      kRowColors[3]))
            throw 9u;
        if (checked)
            mCategories->SetRowChecked(row, true);
    }
    cKJAutoRefCount<cIVXBuffer> up = LoadImage(kScrollUpImage);
    cKJAutoRefCount<cIVXBuffer> down = LoadImage(kScrollDownImage);
    mCategories->SetScrollImages(up, down);
    mCategories->SetScrollPosition(0);
    if (control != nullptr)
        control->SetFlag(cIVXWin::kWinFlagVisible, true);
    mCategories->SetDrawMode(3);
    return true;
}

bool cQVAssetTeleporterBox::GetKeywords(tQVKeywordMap* keywords) {
    // Works only after SetUpCategoriesList has found the list; before that, or without a map to
    // fill, the result is false.
    if (!mCategories || keywords == nullptr)
        return false;
    const int32_t rows = mCategories->GetRowCount();
    // A call without a buffer gives just the number of checked rows; the second call below fills a
    // vector of that size.
    const int32_t checkedCount = mCategories->GetCheckedRows(nullptr, 0);
    if (checkedCount > rows)
        return false;
    if (checkedCount <= 0)
        return true;
    std::vector<int32_t> checked(static_cast<size_t>(checkedCount));
    mCategories->GetCheckedRows(checked.data(), checkedCount);
    for (int32_t row = 0; row < rows; ++row) {
        cKJString text;
        // With three rows and rows 0 and 2 checked, the map gets true, false, true. A row whose
        // text cannot be read is skipped, and a keyword already in the map is overwritten.
        if (mCategories->GetCellText(row, 1, text))
            (*keywords)[text] = std::find(checked.begin(), checked.end(), row) != checked.end();
    }
    return true;
}

void cQVAssetTeleporterBox::CategoriesPanelOK() {
    // Only the outcome is recorded; the checked keywords stay in the list until GetKeywords reads
    // them.
    if (mPanel == kCategories && Child(kCategoriesPanel) != nullptr)
        mCategoriesOutcome = kAccepted;
}

// ---- download and waiting ----

bool cQVAssetTeleporterBox::InitTransfer(cIVXScriptableControlSet*& controls, uint32_t size,
                                         cIVXMessageTarget2* target, Panel panel) {
    if (!Init(controls))
        return false;
    // The counters belong to one run, so they restart here before any transfer message can add to
    // them.
    mBytesDone = 0;
    mBarWidth = 0;
    mBarMaximum = 0;
    (panel == kDownload ? mDownloadOutcome : mWaitingOutcome) = kNotShown;
    // No target is held while the window is being set up, so nothing is reported to the one from
    // an earlier run. The new target is stored further down.
    mTarget = nullptr;
    mPanel = panel;
    // Has to precede ShowPanel, which writes the size into the message text.
    mTransferSize = size;
    ShowPanel();
    if (!mWindow)
        return false;
    SetEnabled(Child(kOKButton), false);
    if (cIVXWin* progress = Child(kProgressPanel)) {
        // The frame's inner bar may grow to the frame's width. Without a frame the maximum stays
        // 0.
        if (cIVXWin* frame = progress->GetChildWindowFromIDRecursive(kProgressFrame))
            mBarMaximum = frame->GetW();
        if (cIVXWin* bar = progress->GetChildWindowFromIDRecursive(kProgressBar))
            bar->SetW(1);
    }
    tWebService web;
    // Directs the service's progress and completion messages to this window, from where they reach
    // DoWinProcMessage and OnTransferMessage.
    if (web)
        web->SetMessageTarget(mWindow);
    cIVXWinMgr* windows = KJ::WM();
    cIVXWin* main = windows != nullptr ? windows->GetMainWindow() : nullptr;
    const bool added = main != nullptr && main->ChildAdd(mWindow);
    if (added) {
        (panel == kDownload ? mDownloadOutcome : mWaitingOutcome) = kRunning;
        mWindow->InvalidateSelf();
        UpdateCanvas();
    }
    mTarget = target;
    cIVXMessageServer2* server = KJ::MS2();
    mTransportState = kTransferring;
    if (panel == kDownload) {
        if (server != nullptr)
            for (uint32_t type : {kMsgTransferFinished, kMsgCloseDownload, kMsgJobEnded})
                server->AddNotification(this, type);
        mDownloadOutcome = kRunning;
    } else {
        if (server != nullptr)
            for (uint32_t type : {kMsgAnimationTick, kMsgWaitFinished, kMsgCancelWait, kMsgJobEnded})
                server->AddNotification(this, type);
        // The waiting panel is driven by ticks, and this posts the first one. The download panel
        // needs none, since its bar moves with the transfer messages.
        PostTick(Now(), 1);
    }
    return added;
}

bool cQVAssetTeleporterBox::InitDownload(cIVXScriptableControlSet*& controls, uint32_t size,
                                         cIVXMessageTarget2* target) {
    // Progress is measured against the size, so 0 is refused before the script is loaded, and
    // controls stays untouched.
    if (size == 0)
        return false;
    return InitTransfer(controls, size, target, kDownload);
}

bool cQVAssetTeleporterBox::InitWaiting(cIVXScriptableControlSet*& controls, uint32_t size,
                                        cIVXMessageTarget2* target) {
    // Any size is taken here, 0 included; it then appears as 0 in the message text.
    return InitTransfer(controls, size, target, kWaiting);
}

bool cQVAssetTeleporterBox::OnTransferMessage(cVXMessage& message) {
    if (message.mType == kTransferProgress) {
        // Progress counts the bytes of the current job on top of the finished ones and is not
        // added to mBytesDone. With 3000 bytes done, reports of 500 and 900 put the bar at 3500
        // and 3900; completion with 1000 then makes the total 4000.
        if (message.mData1 == 1 && mPanel == kDownload && !mCancelPending) {
            const uint64_t bytes = static_cast<uint64_t>(mBytesDone) + message.mData2;
            // Summed in 64 bits and capped, so the bar cannot jump back: 4294967000 + 1000 stays
            // at 4294967295, where 32 bits would wrap to 704.
            const uint32_t clamped = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));
            SetBar(std::max(DownloadBarWidth(clamped, mTransferSize, mBarMaximum, mBarWidth), 0));
        }
        return true;
    }
    // Only a completion with mData1 of 0 counts. Other completions, and those arriving while a
    // cancel is pending, are consumed without any effect.
    if (message.mData1 == 0 && !mCancelPending) {
        mBytesDone += static_cast<uint32_t>(message.mData2);
        if (mPanel == kDownload)
            SetBar(DownloadBarWidth(mBytesDone, mTransferSize, mBarMaximum, mBarWidth));
        else if (mPanel == kWaiting)
            SendToTarget(kMsgWaitFinished);
    }
    return true;
}

// ---- the window procedure ----

bool cQVAssetTeleporterBox::onAttach(cIVXWin* window, cVXMessage&) {
    // Another window simply replaces the one held, which is how a new run takes over the dialog;
    // attaching the same window again changes nothing.
    if (window == nullptr)
        return false;
    if (window == mWindow)
        return true;
    mWindow = window;
    return true;
}

bool cQVAssetTeleporterBox::onDetach(cIVXWin* window, cVXMessage&) {
    // A window of an earlier run may let go of the dialog after the new run's window has taken it.
    if (window == nullptr || window == mWindow)
        mWindow = nullptr;
    return true;
}

bool cQVAssetTeleporterBox::onCommand(cIVXWin* window, cVXMessage& message) {
    if (message.mData1 == kButtonClicked)
        return onBtnClickedID(window, message);
    if (message.mData1 == kButtonToggled)
        return onBtnToggledID(window, message);
    // Nothing is done with the notification; the result only claims it when it comes from the
    // categories list on its own panel.
    if (message.mData1 == kListNotification)
        return mPanel == kCategories && mCategories && message.mData2 == kCategoriesControl;
    return false;
}

bool cQVAssetTeleporterBox::onBtnToggledID(cIVXWin*, cVXMessage& message) {
    if (message.mData2 != kRememberBox || mPanel != kLogin)
        return false;
    // Held only in the dialog for now; LoginPanelOK passes it to the web service.
    mRemember = message.mData3 != 0;
    return true;
}

bool cQVAssetTeleporterBox::onBtnClickedID(cIVXWin*, cVXMessage& message) {
    // Holds a reference until the handler returns, since ending the dialog may release the last
    // one held elsewhere.
    cKJAutoRefCount<cIQVAssetTeleporterBox> self(this);
    const uintptr_t id = message.mData2;
    if (id == kCancelButton || id == kOtherCancelButton) {
        // Records the outcome of a modal panel before EndDialog. For the transfer panels it does
        // nothing, and CancelTransfer is used in place of EndDialog.
        CancelModalPanel();
        if (mPanel == kDownload)
            CancelTransfer(kMsgCancelDownload);
        else if (mPanel == kWaiting)
            CancelTransfer(kMsgCancelWait);
        else
            EndDialog(0);
        return true;
    }
    if (id == kOKButton) {
        if (mPanel == kLogin)
            LoginPanelOK();
        else if (mPanel == kDescription)
            DescriptionPanelOK();
        else if (mPanel == kCategories)
            CategoriesPanelOK();
        // The dialog closes whatever outcome the panel recorded, so the caller has to check the
        // outcome.
        EndDialog(0);
        return true;
    }
    if (id == kBroadcastButton) {
        // This button leaves the dialog open; without a message server the click is consumed and
        // nothing is sent.
        if (cIVXMessageServer2* server = KJ::MS2()) {
            cKJAutoRefCount<cKJMessage2Standard> broadcast(new cKJMessage2Standard());
            broadcast->SetType(kMsgFurtherButton);
            server->MessageSend(broadcast);
        }
        return true;
    }
    return false;
}

bool cQVAssetTeleporterBox::OnActivate() {
    // Works once each time mActivate is set. On false the focus message goes on to the ordinary
    // handling.
    if (!mActivate || (mPanel != kLogin && mPanel != kDescription))
        return false;
    cIVXWinMgr* windows = KJ::WM();
    if (mPanel == kLogin && mScreenNameEdit) {
        if (windows != nullptr)
            windows->VXSetFocus(mScreenNameWindow);
        // The whole name is selected, so typing replaces it.
        mScreenNameEdit->SetSelection(0, mScreenNameEdit->GetTextLength());
    } else if (mPanel == kDescription && mDescriptionEdit) {
        if (windows != nullptr)
            windows->VXSetFocus(mDescriptionWindow);
        const uint32_t length = mDescriptionEdit->GetTextLength();
        // The stored range is used only if it still fits: 4 to 9 is selected in a text of 12
        // characters but not in one of 6. With an empty range, the text is selected whole only if
        // it is still the placeholder.
        if (mSelectionStart < mSelectionEnd && length >= mSelectionEnd) {
            mDescriptionEdit->SetSelection(mSelectionStart, mSelectionEnd);
        } else if (mSelectionStart == mSelectionEnd) {
            cKJString text;
            mDescriptionEdit->GetText(text);
            if (text.IsEqual(mDescriptionPlaceholder.c_str(), true))
                mDescriptionEdit->SetSelection(0, length);
        }
    }
    // Switched off so that later focus changes do not override the user's own selection.
    mActivate = false;
    return true;
}

bool cQVAssetTeleporterBox::OnKey(cIVXWin* window, cVXMessage& message, uint32_t key) {
    cIVXWinMgr* windows = KJ::WM();
    if (key == kKeyEscape) {
        cKJAutoRefCount<cIQVAssetTeleporterBox> self(this);
        CancelModalPanel();
        if (mPanel == kDownload || mPanel == kWaiting) {
            // The target is told first and then dropped, so this cancel is the last message it
            // gets from the dialog.
            SendToTarget(mPanel == kDownload ? kMsgCancelDownload : kMsgCancelWait);
            mTarget = nullptr;
        }
        EndDialog(0);
        return true;
    }
    if (mPanel == kLogin) {
        cIVXWin* focus = windows != nullptr ? windows->VXGetFocus() : nullptr;
        if (key == kKeyTab) {
            if (focus == mScreenNameWindow && mPasswordEdit) {
                windows->VXSetFocus(mPasswordWindow);
                // A field not yet typed into is selected whole on entry; one with typed text keeps
                // its own selection.
                if (mPasswordUntouched)
                    mPasswordEdit->SetSelection(0, mPasswordEdit->GetTextLength());
            } else if (focus == mPasswordWindow && mScreenNameEdit) {
                windows->VXSetFocus(mScreenNameWindow);
                if (mScreenNameUntouched)
                    mScreenNameEdit->SetSelection(0, mScreenNameEdit->GetTextLength());
            }
            return true;
        }
        if (key == kKeyEnter) {
            cIVXWin* ok = Child(kOKButton);
            // Enter follows the state of the OK button, so it cannot accept an incomplete login.
            // It is consumed even when the button is disabled.
            if (ok != nullptr && ok->IsEnabled()) {
                LoginPanelOK();
                EndDialog(0);
            }
            return true;
        }
        // The first key in an untouched field empties it; the key then goes on to the base class
        // below and lands in an empty field. The password field also changes its font and loses
        // its clipboard flag at this point.
        if (focus != nullptr && focus == mScreenNameWindow && mScreenNameUntouched && mScreenNameEdit) {
            mScreenNameEdit->SetText("", 0, false);
            mScreenNameUntouched = false;
        } else if (focus != nullptr && focus == mPasswordWindow && mPasswordUntouched && mPasswordEdit) {
            mPasswordEdit->SetText("", 0, false);
            if (cIVXWinCtrlMgr* controls = KJ::WCM())
                mPasswordEdit->SetFont(controls->SystemFont(kSystemFont));
            mPasswordEdit->ClearFlag(cIVXWinTextEdit::kEnableClipboard);
            mPasswordUntouched = false;
        }
    } else if (mPanel == kCategories && key == kKeyEnter) {
        CategoriesPanelOK();
        EndDialog(0);
        return true;
    }
    // Enter in the description panel also ends up here, so it does not close the dialog as it does
    // in the login and categories panels.
    return cKJWinProc4::DoWinProcMessage(window, message);
}

bool cQVAssetTeleporterBox::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    // Only focus on the dialog's own window counts, not focus on one of its controls.
    if (message.mType == cIVXWin::kWinMsgSetFocus && window == mWindow && window != nullptr && OnActivate())
        return true;
    if (message.mType == cIVXWin::kWinMsgKeyFilter && message.mData2 == cIVXWin::kWinMsgKeyDown &&
        message.mData3 != 0) {
        // The filter message carries the address of the original key message in mData3, and the
        // key code is in that message's mData1.
        const auto* key = reinterpret_cast<const cVXMessage*>(message.mData3);
        return OnKey(window, message, static_cast<uint32_t>(key->mData1));
    }
    if (message.mType == kTextChanged && mPanel == kLogin) {
        OnTextChanged();
        // The text change is passed on after the OK button has been updated, so the base class
        // still sees it.
        return cKJWinProc4::DoWinProcMessage(window, message);
    }
    // Once the window has detached, late transfer messages go to the base class and no longer
    // touch the bar or the byte count.
    if ((message.mType == kTransferProgress || message.mType == kTransferComplete) && mWindow)
        return OnTransferMessage(message);
    return cKJWinProc4::DoWinProcMessage(window, message);
}
