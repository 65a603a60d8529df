#include "host/VXHostMessageBox.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include <SDL2/SDL.h>

namespace vx::host {

bool ShowSDLAlert(const Alert& alert, size_t* chosenButton) {
    std::vector<std::string> names = alert.buttons;
    if (names.empty())
        names.push_back("OK");
    const size_t defaultButton = alert.defaultButton < names.size() ? alert.defaultButton : 0;

    std::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < names.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = static_cast<int>(i);
        button.text = names[i].c_str();
        if (i == defaultButton)
            button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        buttons.push_back(button);
    }
    std::string text = alert.message;
    if (!alert.explanation.empty())
        text += (text.empty() ? "" : "\n\n") + alert.explanation;

    SDL_MessageBoxData data{};
    switch (alert.kind) {
    case AlertKind::kStop:
        data.flags = SDL_MESSAGEBOX_ERROR;
        break;
    case AlertKind::kCaution:
        data.flags = SDL_MESSAGEBOX_WARNING;
        break;
    case AlertKind::kNote:
        data.flags = SDL_MESSAGEBOX_INFORMATION;
        break;
    }
    data.title = alert.title.c_str();
    data.message = text.c_str();
    data.numbuttons = static_cast<int>(buttons.size());
    data.buttons = buttons.data();
    // SDL's box opens a connection of its own to the X server, and an X server turns connections
    // away while it resets, which it does whenever its last client leaves (one without a session, such
    // as Xvfb): a box refused then was never seen, so it is tried again for a while before the alert
    // counts as one that cannot be shown. A box that was shown always comes back with an answer.
    constexpr int kAttempts = 10;
    constexpr auto kPause = std::chrono::milliseconds(250);
    int chosen = -1;
    bool shown = false;
    for (int attempt = 1;; ++attempt) {
        chosen = -1;
        shown = SDL_ShowMessageBox(&data, &chosen) == 0;
        if (shown || attempt == kAttempts)
            break;
        std::fprintf(stderr, "the alert \"%s\" could not be shown (%s), trying again\n", data.title,
                     SDL_GetError());
        std::this_thread::sleep_for(kPause);
    }
    if (!shown)
        std::fprintf(stderr, "the alert \"%s\" could not be shown (%s)\n", data.title, SDL_GetError());
    if (chosenButton)
        *chosenButton = shown && chosen >= 0 && static_cast<size_t>(chosen) < names.size()
                            ? static_cast<size_t>(chosen)
                            : defaultButton;
    return shown;
}

} // namespace vx::host
