#include "previewutil/InstallerWindow.h"

#include <algorithm>

#include "previewutil/InstallerController.h"

extern "C" void previewutil_register_resource(void);

namespace vx::preview {

namespace {

constexpr const char* kDescription = "/com/verovev/MorpheryPreviewUtility/InstallerWindow.ui";
constexpr const char* kPanelIDs[] = {"introPanel", "installPanel", "finishPanel"};
constexpr const char* kTitleIDs[] = {"introTitle", "installTitle", "finishTitle"};
constexpr guint kPulseMilliseconds = 80;

InstallerController* ControllerOf(gpointer window) {
    return static_cast<InstallerWindow*>(window)->Controller();
}

gboolean installer_window_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    InstallerController* controller = ControllerOf(data);
    // TRUE keeps the window: closing is refused while installing.
    return controller != nullptr && !controller->WindowShouldClose();
}

void installer_forward_clicked(GtkButton*, gpointer data) {
    if (InstallerController* controller = ControllerOf(data))
        controller->ForwardButtonClicked();
}

void installer_quit_clicked(GtkButton*, gpointer data) {
    if (InstallerController* controller = ControllerOf(data))
        controller->Terminate();
}

void installer_option_toggled(GtkToggleButton*, gpointer data) {
    if (InstallerController* controller = ControllerOf(data))
        controller->IntroPanelButtonClicked();
}

gboolean OnQuitAccelerator(GtkAccelGroup*, GObject*, guint, GdkModifierType, gpointer data) {
    if (InstallerController* controller = ControllerOf(data))
        controller->Terminate();
    return TRUE;
}

gboolean Pulse(gpointer bar) {
    gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
    return G_SOURCE_CONTINUE;
}

} // namespace

struct InstallerWindow::OpenAlert {
    InstallerWindow* window;
    GtkWidget* dialog;
    std::function<void(bool)> answer;
};

InstallerWindow::InstallerWindow(std::function<void()> quit) : mQuit(std::move(quit)) {
    // Registered once for the process; the resource lives in the program's data.
    static const bool registered = [] {
        previewutil_register_resource();
        return true;
    }();
    (void)registered;
    mBuilder = gtk_builder_new();
    gtk_builder_add_callback_symbols(mBuilder, "installer_window_delete_event",
                                     G_CALLBACK(installer_window_delete_event), "installer_forward_clicked",
                                     G_CALLBACK(installer_forward_clicked), "installer_quit_clicked",
                                     G_CALLBACK(installer_quit_clicked), "installer_option_toggled",
                                     G_CALLBACK(installer_option_toggled), nullptr);
    GError* error = nullptr;
    if (!gtk_builder_add_from_resource(mBuilder, kDescription, &error))
        g_error("the window description does not load: %s", error->message);
    gtk_builder_connect_signals(mBuilder, this);
    mWindow = GTK_WINDOW(gtk_builder_get_object(mBuilder, "installerWindow"));
    // The builder gives up its hold on toplevels; the window is ours until the destructor.
    g_object_ref(mWindow);
    mQuitButton = GTK_WIDGET(gtk_builder_get_object(mBuilder, "quitButton"));
    mAccelerators = gtk_accel_group_new();
    gtk_accel_group_connect(mAccelerators, GDK_KEY_q, GDK_CONTROL_MASK, GtkAccelFlags(0),
                            g_cclosure_new(G_CALLBACK(OnQuitAccelerator), this, nullptr));
    gtk_window_add_accel_group(mWindow, mAccelerators);
    gtk_widget_grab_default(Widget("forwardButton"));
}

InstallerWindow::~InstallerWindow() {
    SetProgressAnimating(false);
    while (!mAlerts.empty()) {
        OpenAlert* alert = mAlerts.back();
        mAlerts.pop_back();
        gtk_widget_destroy(alert->dialog);
        delete alert;
    }
    gtk_widget_destroy(GTK_WIDGET(mWindow));
    g_object_unref(mWindow);
    g_object_unref(mAccelerators);
    g_object_unref(mBuilder);
}

void InstallerWindow::Connect(InstallerController& controller) {
    mController = &controller;
}

GtkWidget* InstallerWindow::Widget(const char* id) const {
    if (std::string_view(id) == "quitButton")
        return mQuitButton;
    GObject* object = gtk_builder_get_object(mBuilder, id);
    return object != nullptr && GTK_IS_WIDGET(object) ? GTK_WIDGET(object) : nullptr;
}

GtkWidget* InstallerWindow::ControlWidget(InstallerControl control) const {
    switch (control) {
    case InstallerControl::kForwardButton:
        return Widget("forwardButton");
    case InstallerControl::kQuitButton:
        return mQuitButton;
    case InstallerControl::kInstallingPathText:
        return Widget("installingPathTextField");
    case InstallerControl::kFinishMessageText:
        return Widget("finishMessageTextField");
    }
    return nullptr;
}

void InstallerWindow::ShowPanel(int32_t panelID) {
    if (panelID < 1 || panelID > 3)
        return;
    gtk_stack_set_visible_child(GTK_STACK(Widget("panelView")), Widget(kPanelIDs[panelID - 1]));
}

void InstallerWindow::SetPanelTitle(int32_t panelID, const std::string& title) {
    if (panelID >= 1 && panelID <= 3)
        gtk_label_set_text(GTK_LABEL(Widget(kTitleIDs[panelID - 1])), title.c_str());
}

void InstallerWindow::SetStringValue(InstallerControl control, const std::string& text) {
    GtkWidget* widget = ControlWidget(control);
    if (widget == nullptr)
        return;
    if (GTK_IS_BUTTON(widget))
        gtk_button_set_label(GTK_BUTTON(widget), text.c_str());
    else
        gtk_label_set_text(GTK_LABEL(widget), text.c_str());
}

void InstallerWindow::SetEnabled(InstallerControl control, bool enabled) {
    if (GtkWidget* widget = ControlWidget(control))
        gtk_widget_set_sensitive(widget, enabled);
}

void InstallerWindow::RemoveQuitButton() {
    if (mQuitButton == nullptr)
        return;
    gtk_widget_destroy(mQuitButton);
    mQuitButton = nullptr;
}

bool InstallerWindow::IsOptionChosen(InstallerOption option) const {
    const char* id = option == InstallerOption::kInstallPreviewData ? "installMRPreviewDataButton"
                                                                    : "uninstallMRPreviewButton";
    return gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(Widget(id)));
}

void InstallerWindow::SetProgressAnimating(bool animating) {
    if (animating == (mPulseSource != 0))
        return;
    GtkWidget* bar = Widget("installingProgressIndicator");
    if (animating) {
        mPulseSource = g_timeout_add(kPulseMilliseconds, Pulse, bar);
    } else {
        g_source_remove(mPulseSource);
        mPulseSource = 0;
        gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(bar), 0.0);
    }
}

void InstallerWindow::ShowAlert(const InstallerAlert& alert, std::function<void(bool defaultChosen)> answer) {
    GtkWidget* dialog =
        gtk_message_dialog_new(mWindow, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                               GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", alert.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", alert.message.c_str());
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.alternateButton.c_str(), kAlternateResponse);
    gtk_dialog_add_button(GTK_DIALOG(dialog), alert.defaultButton.c_str(), kDefaultResponse);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), kDefaultResponse);
    gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(mWindow));
    auto* open = new OpenAlert{this, dialog, std::move(answer)};
    mAlerts.push_back(open);
    g_signal_connect(dialog, "response", G_CALLBACK(OnAlertResponse), open);
    gtk_widget_show(dialog);
}

void InstallerWindow::OnAlertResponse(GtkDialog* dialog, int response, gpointer data) {
    auto* open = static_cast<OpenAlert*>(data);
    auto& alerts = open->window->mAlerts;
    alerts.erase(std::remove(alerts.begin(), alerts.end(), open), alerts.end());
    // Disconnected first, so that destroying the dialog answers only once.
    g_signal_handlers_disconnect_by_data(dialog, open);
    std::function<void(bool)> answer = std::move(open->answer);
    delete open;
    gtk_widget_destroy(GTK_WIDGET(dialog));
    answer(response == kDefaultResponse);
}

void InstallerWindow::DismissAlerts() {
    while (!mAlerts.empty())
        gtk_dialog_response(GTK_DIALOG(mAlerts.back()->dialog), kAlternateResponse);
}

void InstallerWindow::CenterWindow() {
    gtk_window_set_position(mWindow, GTK_WIN_POS_CENTER);
}

void InstallerWindow::PresentWindow() {
    gtk_window_present(mWindow);
}

void InstallerWindow::HideWindow() {
    gtk_widget_hide(GTK_WIDGET(mWindow));
}

void InstallerWindow::QuitApplication() {
    if (mQuit)
        mQuit();
}

} // namespace vx::preview
