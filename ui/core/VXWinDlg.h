#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "ui/core/VXWin.h"

// A dialog's own operation: ends the modal loop that runs the dialog with `code` as the result of
// DoModalWin. False when the end request could not be posted.
class cIVXWinDlg : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC12E57E2;

    virtual bool VXEndDialog(uint32_t code) = 0;

protected:
    ~cIVXWinDlg() = default;
};

// The base of dialog windows: a pressed key goes to the child that claims it as its key equivalent (which
// gets the focus), key releases and characters stop at the dialog, and VXEndDialog ends the dialog's
// modal loop through the host queue. Holds no data of its own. Main thread.
class cVXWinDlg : public cVXWin, public cIVXWinDlg {
public:
    using cVXWin::cVXWin;
    ~cVXWinDlg() override;

    // Answers cIVXWinDlg::kIID with the dialog part, the rest as cVXWin does.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool VXOnCharacter(char character) override;
    // False when no child claims the key; otherwise the claiming child's answer to the key-down.
    bool VXOnKeyDown(uint32_t key, uint32_t flags) override;
    bool VXOnKeyUp(uint32_t key, uint32_t flags) override;
    bool VXEndDialog(uint32_t code) override;
};
