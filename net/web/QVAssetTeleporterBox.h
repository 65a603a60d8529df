#pragma once

// The web transfer dialog: one framed window that shows one of five panels (login, description,
// categories, download, waiting). The first three run modally and leave an outcome and the entered data;
// the last two follow a transfer's messages, report completion and the user's cancel to a notification
// target and close themselves. Created by class id 0x4CBC9FC0 (the UI-common director). Main thread only.

#include <cstdint>
#include <map>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProc4.h"
#include "framework/VXMessage2.h"
#include "text/KJString.h"
#include "ui/controls/VXWinTextEdit.h"

class cIVXScriptableControlSet;

// The keyword map of the categories panel: keyword → checked.
using tQVKeywordMap = std::map<cKJString, bool>;

// The two-column list with a check column that the categories panel fills. No class of this program
// implements it; the dialog asks its window 0x4001 for it.
class cIQVCategoriesList : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAC17CE2E;

    virtual bool SetRowHeight(int32_t height) = 0;
    virtual bool SetVisibleRowCount(int32_t rows) = 0;
    virtual bool SetColumnWidth(int32_t column, int32_t width) = 0;
    // The two further settings of the layout step: (1, 0) and 1.
    virtual bool SetSelectionMode(int32_t mode, int32_t flags) = 0;
    virtual bool SetCheckColumn(int32_t column) = 0;
    // A new last row carrying the check image (borrowed for the call).
    virtual bool AddRow(cIVXBuffer* checkImage) = 0;
    // Four colours: normal, highlighted, checked, disabled (packed).
    virtual bool SetCellText(int32_t row, int32_t column, const cIVXString& text, uint32_t normal,
                             uint32_t highlighted, uint32_t checked, uint32_t disabled) = 0;
    virtual bool SetRowChecked(int32_t row, bool checked) = 0;
    virtual int32_t GetRowCount() = 0;
    // The checked rows, at most `capacity` of them into `rows`; the number of checked rows.
    virtual int32_t GetCheckedRows(int32_t* rows, int32_t capacity) = 0;
    virtual bool GetCellText(int32_t row, int32_t column, cIVXString& text) = 0;
    virtual bool SetScrollImages(cIVXBuffer* up, cIVXBuffer* down) = 0;
    virtual bool SetScrollPosition(int32_t position) = 0;
    // The last setting of the set-up: 3.
    virtual bool SetDrawMode(int32_t mode) = 0;

protected:
    ~cIQVCategoriesList() = default;
};

// The login panel. GetScreenName and GetPassword return references to the dialog's entered texts.
class cIQVLoginBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C76F0F1;

    virtual bool InitLogin(cIVXScriptableControlSet*& controls, const cIVXString& screenName,
                           const cIVXString& password) = 0;
    virtual int32_t GetLoginOutcome() = 0;
    virtual const cIVXString& GetScreenName() = 0;
    virtual const cIVXString& GetPassword() = 0;
    virtual int32_t DoModal() = 0;

protected:
    ~cIQVLoginBox() = default;
};

// The description, categories, download and waiting panels.
class cIQVAssetTeleporterBox : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6CBC9FE1;

    virtual bool InitDescription(cIVXScriptableControlSet*& controls, const cIVXString& description) = 0;
    virtual int32_t GetDescriptionOutcome() = 0;
    virtual cKJString GetDescription() = 0;
    // False when either pointer is null.
    virtual bool GetDescriptionSelectionInfo(uint32_t* start, uint32_t* end) = 0;
    // False when end < start; otherwise stores them and sets the description outcome to 0.
    virtual bool SetDescriptionSelectionInfo(uint32_t start, uint32_t end) = 0;
    // Throw an unsigned 32-bit code on failure (see the class).
    virtual bool InitCategories(cIVXScriptableControlSet*& controls, const tQVKeywordMap& keywords) = 0;
    virtual bool SetUpCategoriesList(const tQVKeywordMap& keywords) = 0;
    virtual bool GetKeywords(tQVKeywordMap* keywords) = 0;
    virtual int32_t GetCategoriesOutcome() = 0;
    virtual void ResetCategoriesResult() = 0;
    // The target is not counted: the caller keeps it alive while the panel shows.
    virtual bool InitDownload(cIVXScriptableControlSet*& controls, uint32_t size,
                              cIVXMessageTarget2* target) = 0;
    virtual int32_t GetDownloadOutcome() = 0;
    virtual int32_t GetTransportState() = 0;
    virtual int32_t GetWaitingOutcome() = 0;
    virtual bool InitWaiting(cIVXScriptableControlSet*& controls, uint32_t size,
                             cIVXMessageTarget2* target) = 0;
    virtual void StopWaiting() = 0;
    virtual int32_t Show() = 0;
    virtual bool Close() = 0;

protected:
    ~cIQVAssetTeleporterBox() = default;
};

class cQVAssetTeleporterBox : public cKJWinProc4,
                              public cIQVAssetTeleporterBox,
                              public cIQVLoginBox,
                              public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kCLSID = 0x4CBC9FC0;

    enum Panel : int32_t {
        kNoPanel = 0,
        kLogin = 1,
        kDescription = 2,
        kCategories = 3,
        kDownload = 4,
        kWaiting = 5
    };
    // Login, description and categories outcomes.
    enum : int32_t { kAccepted = 0, kCancelled = 1, kNotDone = 2 };
    // Download outcomes: 0 shown and running, 1 finished, 2 closed, 3 not shown or failed; waiting: 0, 2, 3.
    enum : int32_t { kRunning = 0, kFinished = 1, kClosed = 2, kNotShown = 3 };
    // Transport states.
    enum : int32_t { kIdle = 0, kTransferring = 1, kCancelRequested = 2, kCancelledTransfer = 3 };

    // Messages of the second-generation message server.
    static constexpr uint32_t kMsgTransferFinished = 0x6D226C4A;
    static constexpr uint32_t kMsgCloseDownload = 0x4E0B6857;
    static constexpr uint32_t kMsgJobEnded = 0x0C4DE331;
    static constexpr uint32_t kMsgAnimationTick = 0xCD7C23C1;
    static constexpr uint32_t kMsgWaitFinished = 0x6D29F531;
    static constexpr uint32_t kMsgWaitFinishedOther = 0xCE0AAF2F;
    static constexpr uint32_t kMsgCancelWait = 0x6D29F540;
    static constexpr uint32_t kMsgCancelDownload = 0xCD254A35;
    static constexpr uint32_t kMsgFurtherButton = 0x0DD96F8F;
    // Window ids of the dialog's script.
    static constexpr uint32_t kCancelButton = 0x1001;
    static constexpr uint32_t kOKButton = 0x1002;
    static constexpr uint32_t kTitleText = 0x1003;
    static constexpr uint32_t kMessageText = 0x1004;
    static constexpr uint32_t kFurtherButton = 0x1005;
    static constexpr uint32_t kLoginPanel = 0x2000;
    static constexpr uint32_t kRememberBox = 0x2001;
    static constexpr uint32_t kScreenNameField = 0x2002;
    static constexpr uint32_t kPasswordField = 0x2003;
    static constexpr uint32_t kBroadcastButton = 0x2004;
    static constexpr uint32_t kDescriptionPanel = 0x3000;
    static constexpr uint32_t kDescriptionField = 0x3001;
    static constexpr uint32_t kCategoriesPanel = 0x4000;
    static constexpr uint32_t kCategoriesControl = 0x4001;
    static constexpr uint32_t kProgressPanel = 0x5000;
    static constexpr uint32_t kProgressFrame = 0x5001;
    static constexpr uint32_t kProgressBar = 0x5002;
    static constexpr uint32_t kOtherCancelButton = 0x42B7C353;
    // The texts' group and type.
    static constexpr uint32_t kTextGroup = 0x7FA7DC7C;

    cQVAssetTeleporterBox() = default;
    ~cQVAssetTeleporterBox() override;

    // The three interface ids with the matching part; every other id goes to cKJWinProc4.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // cIVXMessageTarget2: the six message types the panels follow; always false.
    bool DoMessage(cIVXMessage2* message) override;

    // The window procedure.
    bool DoWinProcMessage(cIVXWin* window, cVXMessage& message) override;
    bool onAttach(cIVXWin* window, cVXMessage& message) override;
    bool onDetach(cIVXWin* window, cVXMessage& message) override;
    bool onCommand(cIVXWin* window, cVXMessage& message) override;
    virtual bool onBtnClickedID(cIVXWin* window, cVXMessage& message);
    virtual bool onBtnToggledID(cIVXWin* window, cVXMessage& message);

    // cIQVLoginBox.
    bool InitLogin(cIVXScriptableControlSet*& controls, const cIVXString& screenName,
                   const cIVXString& password) override;
    int32_t GetLoginOutcome() override { return mLoginOutcome; }
    const cIVXString& GetScreenName() override { return mEnteredScreenName; }
    const cIVXString& GetPassword() override { return mEnteredPassword; }
    int32_t DoModal() override { return Show(); }

    // cIQVAssetTeleporterBox.
    bool InitDescription(cIVXScriptableControlSet*& controls, const cIVXString& description) override;
    int32_t GetDescriptionOutcome() override { return mDescriptionOutcome; }
    cKJString GetDescription() override { return mEnteredDescription; }
    bool GetDescriptionSelectionInfo(uint32_t* start, uint32_t* end) override;
    bool SetDescriptionSelectionInfo(uint32_t start, uint32_t end) override;
    // Throws 1 when Init failed, 2 without a window, or SetUpCategoriesList's code.
    bool InitCategories(cIVXScriptableControlSet*& controls, const tQVKeywordMap& keywords) override;
    // Throws 1 without a window, 2 without the categories panel, 3 without the categories control, 8 when a
    // row is refused, 9 when a row's text is refused.
    bool SetUpCategoriesList(const tQVKeywordMap& keywords) override;
    bool GetKeywords(tQVKeywordMap* keywords) override;
    int32_t GetCategoriesOutcome() override { return mCategoriesOutcome; }
    void ResetCategoriesResult() override { mCategoriesOutcome = kAccepted; }
    bool InitDownload(cIVXScriptableControlSet*& controls, uint32_t size,
                      cIVXMessageTarget2* target) override;
    int32_t GetDownloadOutcome() override { return mDownloadOutcome; }
    int32_t GetTransportState() override { return mTransportState; }
    int32_t GetWaitingOutcome() override { return mWaitingOutcome; }
    bool InitWaiting(cIVXScriptableControlSet*& controls, uint32_t size, cIVXMessageTarget2* target) override;
    void StopWaiting() override;
    int32_t Show() override;
    bool Close() override;

    // Loads the dialog's script 0x6CA51461 and hands its set back in `controls` (one reference; releasing
    // it removes the windows); the set's first window, the framed window, leaves its parent, takes the
    // dialog as its window procedure and is centred on the main window. True when the dialog is attached
    // to a window; false, with `controls` untouched, when the script or its first window is missing.
    bool Init(cIVXScriptableControlSet*& controls);

    // How Init loads a script: nQVUI::LoadUIScript's form. Tests without the UI-script service hand the
    // dialog a set of their own; null gives nQVUI::LoadUIScript back.
    using tScriptLoader = bool (*)(uint32_t script, cIVXWin* parent, cIVXWinProc* procedure,
                                   cIVXScriptableControlSet** controls, bool useResolution);
    static void SetScriptLoader(tScriptLoader loader);
    static constexpr uint32_t kScript = 0x6CA51461;

    // The download bar's width for `bytes` of `size` with the frame's width `maximum`: the share, computed
    // only for a size above 0 and clamped to 0 … maximum before it becomes an integer; never below
    // `current`, never above `maximum`.
    static int32_t DownloadBarWidth(uint32_t bytes, uint32_t size, int32_t maximum, int32_t current);
    // The waiting bar's next width: 40 from nothing, then 40 more, the maximum once the step reaches it or
    // comes within 40 of it, and 0 after the maximum.
    static int32_t NextWaitingWidth(int32_t width, int32_t maximum);
    // The clock of the animation tick and of the finished download's last second, in seconds. Null gives
    // the monotonic clock back.
    static void SetClock(uint32_t (*seconds)());

    Panel GetPanel() const { return static_cast<Panel>(mPanel); }
    int32_t GetBarWidth() const { return mBarWidth; }

private:
    static uint32_t Now();
    static tScriptLoader ScriptLoader();
    cIVXWin* Child(uint32_t id);
    void ShowPanel();
    bool InitTransfer(cIVXScriptableControlSet*& controls, uint32_t size, cIVXMessageTarget2* target,
                      Panel panel);
    void SetBar(int32_t width);
    void UpdateCanvas();
    void HideAndEnd();
    void EndDialog(uint32_t code);
    void CleanupDownload();
    void CleanupWaiting();
    void CleanupTransfer();
    void PostTick(uint32_t lastStep, uint32_t interval);
    void SendToTarget(uint32_t type, cIVXMessage2* message = nullptr);
    void CancelTransfer(uint32_t type);
    void StoreDescriptionSelection();
    void CancelModalPanel();
    void LoginPanelOK();
    void DescriptionPanelOK();
    void CategoriesPanelOK();
    bool OnKey(cIVXWin* window, cVXMessage& message, uint32_t key);
    bool OnActivate();
    void OnTextChanged();
    bool OnTransferMessage(cVXMessage& message);

    uint32_t mCount = 0;
    // Fields in the order of the dialog's description.
    cKJAutoRefCount<cIVXWin> mWindow;
    bool mShowing = false;
    int32_t mPanel = kNoPanel;
    int32_t mLoginOutcome = kNotDone;
    cKJString mGivenScreenName;
    cKJString mGivenPassword;
    cKJString mEnteredScreenName;
    cKJString mEnteredPassword;
    cKJAutoRefCount<cIVXWinTextEdit> mScreenNameEdit;
    cIVXWin* mScreenNameWindow = nullptr;
    cKJAutoRefCount<cIVXWinTextEdit> mPasswordEdit;
    cIVXWin* mPasswordWindow = nullptr;
    bool mRemember = false;
    bool mActivate = true;
    bool mScreenNameUntouched = true;
    bool mPasswordUntouched = true;
    uint32_t mTransferSize = 0;
    uint32_t mBytesDone = 0;
    int32_t mBarWidth = 0;
    int32_t mBarMaximum = 0;
    int32_t mDownloadOutcome = kNotShown;
    int32_t mWaitingOutcome = kNotShown;
    cIVXMessageTarget2* mTarget = nullptr;
    bool mCancelPending = false;
    int32_t mTransportState = kIdle;
    int32_t mDescriptionOutcome = kNotDone;
    cKJString mGivenDescription;
    cKJString mEnteredDescription;
    cKJAutoRefCount<cIVXWinTextEdit> mDescriptionEdit;
    cIVXWin* mDescriptionWindow = nullptr;
    uint32_t mSelectionStart = 0;
    uint32_t mSelectionEnd = 0;
    cKJString mDescriptionPlaceholder;
    int32_t mCategoriesOutcome = kNotDone;
    cKJAutoRefCount<cIQVCategoriesList> mCategories;
    cKJAutoRefCount<cIVXBuffer> mCheckImage;
};

// The factory pair of the class id.
cIVXUnknown* VXCOM_CreatecQVAssetTeleporterBox();
uint32_t VXCOM_cQVAssetTeleporterBoxCLSID();
