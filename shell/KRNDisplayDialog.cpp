/*
 * Runs two modal dialogs, the display preferences and the monitor picker, in windows it draws and
 * hit-tests itself. ModalWindow owns the window, the event handler and the loop; the derived
 * windows turn clicks and keys into changes of their models and draw again from the model's state.
 * Buttons and the close box go through OnKey, so each way out takes the same accept or cancel
 * path. Callers check IsReady before Run and read the result after Run returns.
 */
#include "shell/KRNDisplayDialog.h"

#include <string>
#include <vector>

#include "host/VXHostSignals.h"
#include "shell/KRNDisplayPrefsModel.h"
#include "shell/KRNGameName.h"
#include "shell/Win32Cursor.h"
#include "shell/Win32MessageEvents.h"
#include "shell/Win32Window.h"
#include "shell/internal/DialogDrawing.h"

namespace KRN {

namespace {

using internal::MakeColor;

// When set, it answers in place of the preferences window; null means the real window.
DisplayPreferencesRunner sRunner = nullptr;

// Mac virtual key codes, which name a key's position and not its character.
constexpr uint8_t kReturnKey = 0x24;
constexpr uint8_t kEnterKey = 0x4C;
constexpr uint8_t kEscapeKey = 0x35;

const COLORREF kBackground = MakeColor(0xEC, 0xEC, 0xEC);
const COLORREF kInk = MakeColor(0, 0, 0);
const COLORREF kGrey = MakeColor(0x99, 0x99, 0x99);
const COLORREF kField = MakeColor(0xFF, 0xFF, 0xFF);
const COLORREF kScreenBlue = MakeColor(0x52, 0x8A, 0xCC);

// The left and top edges count as inside, the right and bottom edges do not, so rectangles that
// share an edge never both claim a click.
bool Inside(const RECT& rect, int32_t x, int32_t y) {
    return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
}

// A modal loop over one shell window: host events of other windows go on as usual.
class ModalWindow {
public:
    // When no window can be made, the handle stays null and IsReady reports it. The host id is
    // kept because the handler needs it to recognise this window's events.
    ModalWindow(const std::string& title, int32_t width, int32_t height) {
        mWindow = internal::CreateShellWindow(title, width, height);
        if (HWND_Mac* record = HWND_Mac::FromHandle(mWindow))
            mHostId = record->HostWindow()->Id();
        InstallEventHandler(&Handle, this);
    }
    // The handler is removed before the window is destroyed: the derived part of the object is
    // already gone here, so an event arriving now would end in a pure virtual call.
    virtual ~ModalWindow() {
        RemoveEventHandler(&Handle, this);
        if (mWindow)
            DestroyWindow(mWindow);
    }
    // A copy would destroy the same window a second time, and the registered handler would still
    // point at the first object.
    ModalWindow(const ModalWindow&) = delete;
    ModalWindow& operator=(const ModalWindow&) = delete;

    bool IsReady() const { return mWindow != nullptr; }
    // Blocks until End is called. The first drawing is made here; the later ones come from events.
    void Run() {
        if (HWND_Mac* record = HWND_Mac::FromHandle(mWindow))
            record->HostWindow()->Show();
        Draw();
        while (!mDone) {
            // The program is to end: the window goes as its close box sends it.
            if (vx::host::TerminationUnderWay()) {
                // Escape takes the cancel path, so the caller gets the same result as from the
                // Cancel button.
                OnKey(kEscapeKey);
                break;
            }
            // Pumping is what delivers events to Handle, where End sets mDone; the condition is
            // tested again after each pump.
            internal::PumpHostEvents(100);
        }
    }

protected:
    virtual void Draw() = 0;
    virtual void OnClick(int32_t x, int32_t y) = 0;
    virtual void OnKey(uint8_t keyCode) = 0;
    void End() { mDone = true; }
    HWND Window() const { return mWindow; }

    // A push button; grey when disabled.
    static void Button(internal::WindowPainter& painter, const RECT& rect, const std::string& text,
                       bool enabled) {
        painter.Fill(rect, kField);
        painter.Frame(rect, enabled ? kInk : kGrey, 1);
        painter.Text(rect.left + 8, rect.bottom - 7, text, enabled ? kInk : kGrey);
    }

private:
    // Static so that it can be registered as a plain function; the context installed with it
    // brings the object back.
    static bool Handle(const vx::host::Event& event, void* context) {
        auto* self = static_cast<ModalWindow*>(context);
        // Two dialogs can be open at once, the picker over the preferences, with both handlers
        // installed; the id keeps each to its own window.
        if (event.window != self->mHostId)
            return false;
        switch (event.kind) {
        case vx::host::EventKind::kMouseDown:
            return true;
        case vx::host::EventKind::kMouseUp:
            // A click acts when the button goes up, so the window outlives the whole click.
            self->OnClick(event.x, event.y);
            return true;
        case vx::host::EventKind::kKeyDown:
            self->OnKey(event.keyCode);
            return true;
        case vx::host::EventKind::kWindowExposed:
            self->Draw();
            return true;
        case vx::host::EventKind::kWindowClose:
            self->OnKey(kEscapeKey);
            return true;
        default:
            return false;
        }
    }

    HWND mWindow = nullptr;
    uint32_t mHostId = 0;
    bool mDone = false;
};

// The monitor picker: the displays in miniature, a click picks one.
class PickerWindow final : public ModalWindow {
public:
    // Drawing and hit-testing share these rectangles, so a control moved here moves for both.
    static constexpr RECT kPane{20, 20, 260, 160};
    static constexpr RECT kCancel{100, 175, 180, 200};
    static constexpr RECT kOK{190, 175, 260, 200};

    explicit PickerWindow(uint32_t display) : ModalWindow(Title(), 280, 215) {
        // Only the size of the pane, 240 by 140, goes to the model, whose coordinates start at the
        // pane's corner. Draw adds the pane's offset and OnClick takes it off.
        mPicker.Setup(kPane.right - kPane.left, kPane.bottom - kPane.top, display);
    }
    // The picked display, 0 after Cancel.
    uint32_t Picked() const { return mAccepted ? mPicker.Selected() : 0; }

private:
    static std::string Title() {
        std::string title = "Pick Monitor";
        FormatCFStringWithGameName(title);
        return title;
    }
    void Draw() override {
        internal::WindowPainter painter(Window());
        if (!painter.IsReady())
            return;
        painter.Fill({0, 0, painter.Width(), painter.Height()}, kBackground);
        painter.Fill(kPane, kField);
        for (const PickerScreen& screen : mPicker.Screens()) {
            const RECT at{screen.pane.left + kPane.left, screen.pane.top + kPane.top,
                          screen.pane.right + kPane.left, screen.pane.bottom + kPane.top};
            painter.Fill(at, kScreenBlue);
            if (screen.isMain) {
                // The menu bar: a white strip over the top 6 pixels inside, a black line under it.
                painter.Fill({at.left + 1, at.top + 1, at.right - 1, at.top + 7}, kField);
                painter.Fill({at.left + 1, at.top + 7, at.right - 1, at.top + 8}, kInk);
            }
            // Drawn after the menu bar, so that the thicker frame of the picked display is not
            // painted over.
            painter.Frame(at, kInk, screen.display == mPicker.Selected() ? 3 : 1);
        }
        Button(painter, kCancel, "Cancel", true);
        Button(painter, kOK, "OK", true);
        painter.Present();
    }
    void OnClick(int32_t x, int32_t y) override {
        if (Inside(kPane, x, y)) {
            // The click at (50, 60) in the window reaches the model as (30, 40). The window is
            // drawn again only when the model answers true.
            if (mPicker.Click(x - kPane.left, y - kPane.top))
                Draw();
        } else if (Inside(kOK, x, y)) {
            OnKey(kReturnKey);
        } else if (Inside(kCancel, x, y)) {
            OnKey(kEscapeKey);
        }
    }
    void OnKey(uint8_t keyCode) override {
        if (keyCode == kReturnKey || keyCode == kEnterKey) {
            mAccepted = true;
            End();
        } else if (keyCode == kEscapeKey) {
            mAccepted = false;
            End();
        }
    }

    MonitorPicker mPicker;
    // Starts false, so a window that was never accepted reports 0, as after Cancel.
    bool mAccepted = false;
};

// The display preferences dialog over its model. Menus are stepped with the arrows at their ends.
class PreferencesWindow final : public ModalWindow {
public:
    static constexpr RECT kFullScreen{20, 40, 180, 60};
    static constexpr RECT kWindowMode{200, 40, 360, 60};
    static constexpr RECT kResolution{130, 80, 400, 102};
    static constexpr RECT kRefresh{130, 115, 400, 137};
    static constexpr RECT kPick{130, 150, 260, 172};
    static constexpr RECT kChecks[3] = {{20, 190, 400, 208}, {20, 215, 400, 233}, {20, 240, 400, 258}};
    static constexpr RECT kCancel{220, 280, 300, 305};
    static constexpr RECT kOK{320, 280, 400, 305};
    // Width of the zone at each end of a menu that acts as an arrow. In kResolution, x from 130 to
    // 151 steps back and from 378 to 399 steps forward; a click between them changes nothing.
    static constexpr int32_t kArrowWidth = 22;

    PreferencesWindow(const GameDisplay::GameDisplayInfo& description, GameDisplay::ResolutionFilter filter)
        : ModalWindow(Title(), 420, 320) {
        mModel.Open(description, filter);
        // The check boxes are edited in this copy and go back to the model only on Return, Enter
        // or OK, so Cancel has nothing to undo.
        mChecks[0] = mModel.AlwaysShow();
        mChecks[1] = mModel.CommandClickIsRightClick();
        mChecks[2] = mModel.RemapCommandToControl();
    }
    const DisplayPrefsModel& Model() const { return mModel; }

private:
    static std::string Title() {
        std::string title = "<<<kGameName>>> Display";
        FormatCFStringWithGameName(title);
        return title;
    }
    void Menu(internal::WindowPainter& painter, const RECT& rect, const char* label, const std::string& text,
              bool enabled) {
        // Only the box, its arrows and its text turn grey; the label stays black.
        const COLORREF ink = enabled ? kInk : kGrey;
        painter.Text(20, rect.bottom - 6, label, kInk);
        painter.Fill(rect, kField);
        painter.Frame(rect, ink, 1);
        painter.Text(rect.left + 6, rect.bottom - 6, "<", ink);
        painter.Text(rect.right - 14, rect.bottom - 6, ">", ink);
        painter.Text(rect.left + kArrowWidth + 8, rect.bottom - 6, text, ink);
    }
    void Draw() override {
        internal::WindowPainter painter(Window());
        if (!painter.IsReady())
            return;
        painter.Fill({0, 0, painter.Width(), painter.Height()}, kBackground);
        const bool full = mModel.Mode() == GameDisplay::kModeFullScreen;
        const RECT radios[2] = {kFullScreen, kWindowMode};
        const char* names[2] = {"Full screen", "Window"};
        for (int i = 0; i < 2; ++i) {
            const RECT box{radios[i].left, radios[i].top + 4, radios[i].left + 12, radios[i].top + 16};
            painter.Fill(box, kField);
            painter.Frame(box, kInk, 1);
            // True for the first box in full-screen mode and for the second otherwise, so exactly
            // one of the two is filled.
            if ((i == 0) == full)
                painter.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kInk);
            painter.Text(radios[i].left + 20, radios[i].bottom - 5, names[i], kInk);
        }
        const auto& items = mModel.ResolutionItems();
        // Items count from 1, hence the -1 on the index; 0 means no selection and shows an empty
        // text.
        const int32_t selected = mModel.SelectedResolution();
        Menu(painter, kResolution, "Resolution",
             selected > 0 ? items[static_cast<size_t>(selected) - 1].text : std::string(), !items.empty());
        const std::vector<std::string> rates = mModel.RefreshTexts();
        // Refresh items are numbered with "Any" as 1 and the rates from 3 on, so item 3 shows
        // rates[0].
        const int32_t rate = mModel.SelectedRefresh();
        Menu(painter, kRefresh, "Refresh rate", rate >= 3 ? rates[static_cast<size_t>(rate) - 3] : "Any",
             mModel.RefreshEnabled());
        Button(painter, kPick, "Display...", mModel.CanPickDisplay());
        const char* checks[3] = {"Show this dialog at every start", "Command-click is a right click",
                                 "Command key acts as Control"};
        for (int i = 0; i < 3; ++i) {
            const RECT box{kChecks[i].left, kChecks[i].top + 3, kChecks[i].left + 12, kChecks[i].top + 15};
            painter.Fill(box, kField);
            painter.Frame(box, kInk, 1);
            if (mChecks[i])
                painter.Fill({box.left + 3, box.top + 3, box.right - 3, box.bottom - 3}, kInk);
            painter.Text(kChecks[i].left + 20, kChecks[i].bottom - 4, checks[i], kInk);
        }
        Button(painter, kCancel, "Cancel", true);
        Button(painter, kOK, "OK", true);
        painter.Present();
    }
    // The next (or previous) enabled resolution item from the selected one.
    int32_t StepResolution(int32_t step) const {
        // Walks from the selection in the given direction and passes over disabled items. With
        // items 1 to 4 and item 3 disabled, a step of 1 from item 2 gives 4. The result 0 means
        // there is none in that direction, and the caller then leaves the selection alone.
        const auto& items = mModel.ResolutionItems();
        const int32_t count = static_cast<int32_t>(items.size());
        for (int32_t item = mModel.SelectedResolution() + step; item >= 1 && item <= count; item += step) {
            if (items[static_cast<size_t>(item) - 1].enabled)
                return item;
        }
        return 0;
    }
    void OnClick(int32_t x, int32_t y) override {
        // One pair of tests serves both menus because kResolution and kRefresh have the same left
        // and right edges; moving one menu sideways means testing them separately.
        const bool left = x < kResolution.left + kArrowWidth;
        const bool right = x >= kResolution.right - kArrowWidth;
        if (Inside(kFullScreen, x, y)) {
            mModel.Command(kCommandFullScreen);
        } else if (Inside(kWindowMode, x, y)) {
            mModel.Command(kCommandWindow);
        } else if (Inside(kResolution, x, y) && (left || right)) {
            if (const int32_t item = StepResolution(left ? -1 : 1))
                mModel.Command(kCommandResolution, item);
        } else if (Inside(kRefresh, x, y) && (left || right) && mModel.RefreshEnabled()) {
            // The item number of the last rate: four rates are items 3 to 6.
            const int32_t last = static_cast<int32_t>(mModel.RefreshList().size()) + 2;
            int32_t item = mModel.SelectedRefresh();
            // Steps over the unused item 2: left from 3 gives 1, right from 1 gives 3. It stops at
            // the ends and does not wrap, so right from the last rate stays there.
            item = left ? (item <= 3 ? 1 : item - 1) : (item == 1 ? 3 : std::min(item + 1, last));
            mModel.Command(kCommandRefresh, item);
        } else if (Inside(kPick, x, y) && mModel.CanPickDisplay()) {
            // The picker runs its own loop inside this click, and its window is destroyed at the
            // end of this branch, before the dialog is drawn again.
            PickerWindow picker(mModel.Display());
            if (picker.IsReady()) {
                picker.Run();
                if (const uint32_t display = picker.Picked())
                    mModel.Command(kCommandMonitor, static_cast<int32_t>(display));
            }
        } else if (Inside(kOK, x, y)) {
            // Return and Escape end the dialog, so these two branches leave before the redraw.
            OnKey(kReturnKey);
            return;
        } else if (Inside(kCancel, x, y)) {
            OnKey(kEscapeKey);
            return;
        } else {
            for (int i = 0; i < 3; ++i) {
                if (Inside(kChecks[i], x, y))
                    mChecks[i] = !mChecks[i];
            }
        }
        // One redraw serves the other branches, so every control shows the model's state after the
        // command and not just the one clicked.
        Draw();
    }
    void OnKey(uint8_t keyCode) override {
        if (keyCode == kReturnKey || keyCode == kEnterKey) {
            // The check boxes go to the model before the OK command, so they are in place when it
            // is carried out.
            mModel.SetCheckBoxes(mChecks[0], mChecks[1], mChecks[2]);
            mModel.Command(kCommandOK);
            End();
        } else if (keyCode == kEscapeKey) {
            mModel.Command(kCommandCancel);
            End();
        }
    }

    DisplayPrefsModel mModel;
    bool mChecks[3] = {};
};

} // namespace

// Returning the replaced runner lets a caller put it back when it is done.
DisplayPreferencesRunner SetDisplayPreferencesRunner(DisplayPreferencesRunner runner) {
    const DisplayPreferencesRunner previous = sRunner;
    sRunner = runner;
    return previous;
}

bool RunDisplayPreferencesWindow(GameDisplay::GameDisplayInfo* description,
                                 GameDisplay::ResolutionFilter filter) {
    if (!description)
        return false;
    PreferencesWindow dialog(*description, filter);
    // Tested before the cursor and the display are touched, so a window that could not be made
    // leaves nothing to undo.
    if (!dialog.IsReady())
        return false;
    // The screen goes back to the system while the dialog is up.
    ShowCursor_Win32(TRUE);
    // The steps after Run mirror these in reverse order: the display resumes first, then the
    // cursor is hidden.
    GameDisplay::SuspendGameDisplay();
    dialog.Run();
    GameDisplay::ResumeGameDisplay();
    ShowCursor_Win32(FALSE);
    // The constructor takes the description as const; only this call gets the pointer to write
    // through. It is made while the dialog, which owns the model, still exists.
    return dialog.Model().Result(description);
}

// A window that cannot be made gives the same 0 as Cancel, so a caller can treat both as no
// choice.
uint32_t PickMonitorWindow(uint32_t display) {
    PickerWindow picker(display);
    if (!picker.IsReady())
        return 0;
    picker.Run();
    return picker.Picked();
}

bool RunDisplayPreferences(GameDisplay::GameDisplayInfo* description, GameDisplay::ResolutionFilter filter) {
    // Tested before the choice below, so an installed runner never gets a null description.
    if (!description)
        return false;
    return sRunner ? sRunner(description, filter) : RunDisplayPreferencesWindow(description, filter);
}

} // namespace KRN
