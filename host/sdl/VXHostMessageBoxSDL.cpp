#include "host/VXHostMessageBox.h"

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
    int chosen = -1;
    const bool shown = SDL_ShowMessageBox(&data, &chosen) == 0;
    if (chosenButton)
        *chosenButton = shown && chosen >= 0 && static_cast<size_t>(chosen) < names.size()
                            ? static_cast<size_t>(chosen)
                            : defaultButton;
    return shown;
}

} // namespace vx::host
