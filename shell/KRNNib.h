#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/Win32Types.h"

// Nibs: tables of the builders of the windows and menu bars a module offers by name. The shell
// keeps the registered nibs in a chain, newest first, and asks them in turn. Main thread.

namespace KRN {

constexpr int32_t kIBCarbonRuntimeCantFindObject = -10962;
constexpr int32_t kMenuItemNotFoundErr = -5623;
constexpr uint32_t kAboutCommand = 0x61626F75; // 'abou'

struct MenuItem {
    uint32_t command; // four-character command id, 0 for none
    std::string text;
};
struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};
typedef std::vector<Menu> MenuBar;

struct NibWindowBuilder {
    const char* name;
    // 0 with the window made, or an error.
    int32_t (*build)(HWND* window);
};
struct NibMenuBarBuilder {
    const char* name;
    int32_t (*build)(MenuBar* menuBar);
};
struct Nib {
    const char* name;
    const NibWindowBuilder* windows;
    size_t windowCount;
    const NibMenuBarBuilder* menuBars;
    size_t menuBarCount;
};

// The nib is borrowed and must stay while registered. Unregistering removes the first equal entry.
void RegisterNib(const Nib* nib);
void UnregisterNib(const Nib* nib);

// Asks each nib in turn until one makes the window: the last nib's answer (a nib without the
// window answers kIBCarbonRuntimeCantFindObject), which is also the answer without nibs.
int32_t CreateWindowFromNib(const char* name, HWND* window);
// The same search for a menu bar, which becomes the program's menu bar; the About item's text
// then gets the game name. kMenuItemNotFoundErr when there is no About item (the bar stays set).
int32_t SetMenuBarFromNib(const char* name);
const MenuBar& CurrentMenuBar();

} // namespace KRN
