#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinGen.h"
#include "ui/core/library/VXWinIMEServer.h"
#include "ui/core/library/internal/VXWinIMEWindowLink.h"

class cIVXFont;
class cVXWinGrid;

// The candidate window: the input method's candidates as a numbered list under the focused window.
// Fonts and windows returned are borrowed.
class cIVXWinIMECandidateList : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2AC44A93;

    virtual cIVXWin* AsIVXWin() = 0;
    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    virtual cIVXFont* GetFont() = 0;
    // Holds the font (null allowed). The grid takes it at Init only; SetupWindow measures with it.
    virtual bool SetFont(cIVXFont* font) = 0;
    // Indices 0 to 5 (native values, handed to the grid at Init); others answer false.
    virtual bool GetCandidateListFontColor(int32_t index, uint32_t& native) = 0;
    virtual bool SetCandidateListFontColor(int32_t index, uint32_t native) = 0;
    // Kept for callers; nothing in the window reads them.
    virtual bool SetCandidateListFlag(uint32_t bits) = 0;
    virtual bool SetCandidateListFlags(uint32_t flags) = 0;
    virtual bool ClearCandidateListFlag(uint32_t bits) = 0;
    virtual bool IsCandidateListFlagSet(uint32_t bits) = 0;
    virtual uint32_t GetCandidateListFlags() = 0;

protected:
    virtual ~cIVXWinIMECandidateList() = default;
};

// The candidate window, a framed window holding a two-column grid: the number, then the candidate, at
// most kMaxVisibleRows rows high and kept inside its parent. Between Init and Shutdown it holds the window
// that had the focus at Init and its registration for the candidate change and selection messages.
// Main thread only.
class cVXWinIMECandidateList : public cIVXWinIMECandidateList, public cVXWinGen {
public:
    static constexpr uint32_t kCLSID = 0x2AC45173;
    static constexpr uint32_t kIMECandidateListWinID = 0x0AC57ED7;
    static constexpr uint32_t kMaxVisibleRows = 9;
    static constexpr uint32_t kColorCount = 6;

    // A new window as its candidate-list interface, with no reference yet.
    static cIVXUnknown* CreateNewObject();

    cVXWinIMECandidateList();
    ~cVXWinIMECandidateList() override;

    // kIID gives the candidate-list interface; every other id goes to the framed window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWinGen::AddRef(); }
    uint32_t Release() override { return cVXWinGen::Release(); }
    cIVXWin* AsIVXWin() override { return static_cast<cVXWinGen*>(this); }

    // Once; true.
    bool Init() override;
    bool Shutdown() override;
    cIVXFont* GetFont() override { return mFont; }
    bool SetFont(cIVXFont* font) override;
    bool GetCandidateListFontColor(int32_t index, uint32_t& native) override;
    bool SetCandidateListFontColor(int32_t index, uint32_t native) override;
    bool SetCandidateListFlag(uint32_t bits) override;
    bool SetCandidateListFlags(uint32_t flags) override;
    bool ClearCandidateListFlag(uint32_t bits) override;
    bool IsCandidateListFlagSet(uint32_t bits) override { return (mCandidateListFlags & bits) != 0; }
    uint32_t GetCandidateListFlags() override { return mCandidateListFlags; }

    // Characters go to the held focus window; the candidate messages rebuild the list; then the plain
    // window's handling (not the framed window's) gives the answer.
    bool DoMessage(cVXMessage& message) override;
    // Both run SetupWindow.
    virtual bool SetCandidateListData(const cVXIMECandidateListData* record);
    virtual bool SetCandidateListSelectionPosition(const cVXIMECandidateListData* record);
    // Fills the grid with the record's candidates, sizes the grid and the window to them and moves the
    // window inside its parent. Nothing for a null record.
    virtual bool SetupWindow(const cVXIMECandidateListData* record);

    // The grid, borrowed (null before Init).
    cVXWinGrid* GetGrid() const { return mGrid; }
    cIVXWin* GetFocusWindow() const { return mLink.FocusWindow(); }

private:
    static constexpr uint32_t kMessages[] = {kMsgIMECandidateListChange, kMsgIMECandidateListSelection};

    // Moves the window inside its parent: left and top edges at least 1, right and bottom edges below the
    // parent's width and height.
    void FitIntoParent();

    uint32_t mCandidateListFlags = 0;
    uint32_t mColors[kColorCount] = {};
    vx::ime::cWindowLink mLink;
    cKJAutoRefCount<cVXWinGrid> mGrid;
    cKJAutoRefCount<cIVXFont> mFont;
};
