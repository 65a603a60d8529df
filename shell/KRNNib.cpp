/*
 * Finds window and menu bar builders by name in a chain of registered nibs. Both searches go from
 * the newest nib to the oldest and stop at the first builder that returns 0, so a newer nib
 * overrides an older one and an older one stands in when the newer fails.
 */
#include "shell/KRNNib.h"

#include <algorithm>
#include <cstring>

#include "shell/KRNGameName.h"

namespace KRN {

namespace {

std::vector<const Nib*>& Chain() {
    static auto* chain = new std::vector<const Nib*>();
    return *chain;
}

MenuBar& Bar() {
    static auto* bar = new MenuBar();
    return *bar;
}

} // namespace

void RegisterNib(const Nib* nib) {
    if (nib)
        Chain().insert(Chain().begin(), nib);
}

void UnregisterNib(const Nib* nib) {
    auto& chain = Chain();
    const auto found = std::find(chain.begin(), chain.end(), nib);
    if (found != chain.end())
        chain.erase(found);
}

int32_t CreateWindowFromNib(const char* name, HWND* window) {
    int32_t result = kIBCarbonRuntimeCantFindObject;
    if (!name || !window)
        return result;
    // A copy is walked, so a builder may register or unregister nibs without invalidating the
    // loop.
    const std::vector<const Nib*> chain = Chain();
    for (const Nib* nib : chain) {
        // Reset for each nib: if a newer nib's builder fails and the last nib lacks the name, the
        // answer is "can't find object", not the builder's error.
        result = kIBCarbonRuntimeCantFindObject;
        for (size_t i = 0; i < nib->windowCount; ++i) {
            if (std::strcmp(nib->windows[i].name, name) == 0) {
                result = nib->windows[i].build(window);
                break;
            }
        }
        if (result == 0)
            break;
    }
    return result;
}

int32_t SetMenuBarFromNib(const char* name) {
    int32_t result = kIBCarbonRuntimeCantFindObject;
    if (!name)
        return result;
    const std::vector<const Nib*> chain = Chain();
    MenuBar made;
    for (const Nib* nib : chain) {
        result = kIBCarbonRuntimeCantFindObject;
        for (size_t i = 0; i < nib->menuBarCount; ++i) {
            if (std::strcmp(nib->menuBars[i].name, name) == 0) {
                // Drops whatever an earlier failed builder left behind.
                made.clear();
                result = nib->menuBars[i].build(&made);
                break;
            }
        }
        if (result == 0)
            break;
    }
    if (result != 0)
        return result;
    // The current bar is replaced only after a builder succeeded; a failed search leaves it as it
    // was.
    Bar() = std::move(made);
    for (Menu& menu : Bar()) {
        for (MenuItem& item : menu.items) {
            if (item.command == kAboutCommand) {
                FormatCFStringWithGameName(item.text);
                return 0;
            }
        }
    }
    return kMenuItemNotFoundErr;
}

const MenuBar& CurrentMenuBar() {
    return Bar();
}

} // namespace KRN
