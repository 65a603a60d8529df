#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/core/JQUIController.h"
#include "framework/KJAutoRefCount.h"

class cIVXWin;

namespace nPendra {

class cJQUIController;

// How a mode is entered: with a screen of its own, with no screen (the old one is still torn down), as the
// quit sequence, or never by a switch (startup, the quit request and "none").
enum class eUIModeKind : uint8_t { kNoSwitch, kScreen, kNoScreen, kQuit };

// One row of the controller's mode table: what a switch into the mode does around building its screen.
struct tUIModeRow {
    // Constructs the mode's screen and makes the row's extra call on it (target segment, sub-mode, mode,
    // return mode); `previous` is the mode that was current. The screen's window, held; empty when the
    // screen could not be made. Null while the mode's screen class does not exist yet: such a mode is
    // refused at the tick.
    using tMakeScreen = cKJAutoRefCount<cIVXWin> (*)(cJQUIController& controller,
                                                     cIJQUIController::eUIModes mode,
                                                     cIJQUIController::eUIModes previous);

    eUIModeKind kind = eUIModeKind::kNoSwitch;
    tMakeScreen makeScreen = nullptr;
    // The preview character is released and rebuilt empty before the screen is built.
    bool resetsPreview = false;
    // The toggle states of the frame's buttons 0x502 and 0x503, and whether 0x501 is enabled.
    bool buildToggle = false;
    bool partsToggle = false;
    bool mannequinEnabled = false;
};

inline constexpr size_t kUIModeCount = 35;
using tUIModeTable = std::array<tUIModeRow, kUIModeCount>;

// The program's mode table, indexed by mode. Each screen class has its row here; the controller copies the
// table when it is made.
const tUIModeTable& DefaultUIModeTable();

} // namespace nPendra
