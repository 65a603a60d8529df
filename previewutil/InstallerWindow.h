#pragma once

#include <functional>
#include <vector>

#include <gtk/gtk.h>

#include "previewutil/InstallerView.h"

namespace vx::preview {

class InstallerController;

// The GTK window of the utility, built from its GtkBuilder description (compiled into the program as a
// resource): the panel stack, the three panels, the forward and quit buttons, the two options, the progress
// bar, the path label and the finishing message. Ctrl+Q asks the controller to quit; so does closing the
// window. Alerts are modal GtkMessageDialogs over the window. Main thread only.
class InstallerWindow : public InstallerView {
public:
    // `quit` ends the application's event loop (gtk_main_quit in the program). GTK must be initialised.
    explicit InstallerWindow(std::function<void()> quit);
    ~InstallerWindow() override;
    InstallerWindow(const InstallerWindow&) = delete;
    InstallerWindow& operator=(const InstallerWindow&) = delete;

    // Routes the window's actions to the controller, which must outlive the window's use.
    void Connect(InstallerController& controller);

    InstallerController* Controller() const { return mController; }
    GtkWindow* Window() const { return mWindow; }
    // A control of the description by its id ("forwardButton", "panelView", …); null when there is none,
    // as for the quit button once it was removed.
    GtkWidget* Widget(const char* id) const;

    void ShowPanel(int32_t panelID) override;
    void SetPanelTitle(int32_t panelID, const std::string& title) override;
    void SetStringValue(InstallerControl control, const std::string& text) override;
    void SetEnabled(InstallerControl control, bool enabled) override;
    void RemoveQuitButton() override;
    bool IsOptionChosen(InstallerOption option) const override;
    void SetProgressAnimating(bool animating) override;
    void ShowAlert(const InstallerAlert& alert, std::function<void(bool defaultChosen)> answer) override;
    void DismissAlerts() override;
    void CenterWindow() override;
    void PresentWindow() override;
    void HideWindow() override;
    void QuitApplication() override;

    // The response ids of an alert's buttons.
    static constexpr int kDefaultResponse = 1;
    static constexpr int kAlternateResponse = 0;

private:
    struct OpenAlert;
    GtkWidget* ControlWidget(InstallerControl control) const;
    static void OnAlertResponse(GtkDialog* dialog, int response, gpointer data);

    GtkBuilder* mBuilder;
    GtkWindow* mWindow;
    GtkAccelGroup* mAccelerators;
    GtkWidget* mQuitButton;
    InstallerController* mController = nullptr;
    std::function<void()> mQuit;
    guint mPulseSource = 0;
    std::vector<OpenAlert*> mAlerts;
};

} // namespace vx::preview
