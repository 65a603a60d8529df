#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx::preview {

// The controls of the window that the controller changes by name.
enum class InstallerControl { kForwardButton, kQuitButton, kInstallingPathText, kFinishMessageText };

// The two options of the introduction panel.
enum class InstallerOption { kInstallPreviewData, kUninstallPreview };

// An alert: a title, a message and two buttons; the default one is the answer of the Return key.
struct InstallerAlert {
    std::string title;
    std::string message;
    std::string defaultButton;
    std::string alternateButton;
};

// The window of the preview utility as its controller sees it. Every call comes on the main thread.
class InstallerView {
public:
    virtual ~InstallerView() = default;

    // Makes panel 1, 2 or 3 the content of the panel area; other ids are ignored.
    virtual void ShowPanel(int32_t panelID) = 0;
    // The heading of panel 1, 2 or 3.
    virtual void SetPanelTitle(int32_t panelID, const std::string& title) = 0;
    // The text of a text field, or the title of a button.
    virtual void SetStringValue(InstallerControl control, const std::string& text) = 0;
    virtual void SetEnabled(InstallerControl control, bool enabled) = 0;
    // Takes the quit button out of the window for good.
    virtual void RemoveQuitButton() = 0;
    virtual bool IsOptionChosen(InstallerOption option) const = 0;
    virtual void SetProgressAnimating(bool animating) = 0;
    // Shows a modal alert and returns at once; `answer` is called once on the main thread, with true for
    // the default button and false for the alternate one (also when the alert is closed otherwise).
    virtual void ShowAlert(const InstallerAlert& alert, std::function<void(bool defaultChosen)> answer) = 0;
    // Answers every open alert with its alternate button.
    virtual void DismissAlerts() = 0;
    virtual void CenterWindow() = 0;
    virtual void PresentWindow() = 0;
    virtual void HideWindow() = 0;
    // Ends the application's event loop.
    virtual void QuitApplication() = 0;
};

} // namespace vx::preview
