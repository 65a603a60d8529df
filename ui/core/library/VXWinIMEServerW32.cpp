/*
 * Connects the input-method server to the canvas window and translates in both directions.
 * SetEnabled registers the server as a window-procedure filter; WindowProcW32 then turns the
 * host's input-method messages into record updates and outgoing messages. Changes are read into a
 * record before they are announced, while the end and close messages go out before the record is
 * emptied, so receivers can read the contents through the pointer in data 1. The setters go the
 * other way and ask the host through an input context, which is released again before they return.
 */
#include "ui/core/library/VXWinIMEServerW32.h"

#include <new>
#include <vector>

#include "draw/draw2d/VXCanvas.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "shell/Win32Ime.h"
#include "shell/Win32MessageDispatch.h"
#include "text/KJLanguageManager.h"
#include "ui/core/library/internal/VXWinIMEServices.h"

namespace {

// The start message's second data word points at a 1.
constexpr uint32_t kOne = 1;

// The canvas as the Win32 canvas, or null.
cKJAutoRefCount<cIVXCanvasW32> CanvasW32() {
    cKJAutoRefCount<cIVXCanvas> canvas;
    cKJAutoRefCount<cIVXCanvasW32> canvasW32;
    if (vx::ime::TakeService(cIVXCanvas::kServiceID, canvas)) {
        canvas->QueryInterface(cIVXCanvasW32::kIID, canvasW32.AsPPVoidParam());
    }
    return canvasW32;
}

} // namespace

cIVXUnknown* cVXWinIMEServerW32::CreateNewObject() {
    // The cast goes through the same base that QueryInterface gives for id 1, so both yield the
    // same pointer. A failed allocation stays null through it.
    return static_cast<cIVXWinIMEServer*>(new (std::nothrow) cVXWinIMEServerW32());
}

cVXWinIMEServerW32::cVXWinIMEServerW32() = default;

cVXWinIMEServerW32::~cVXWinIMEServerW32() = default;

bool cVXWinIMEServerW32::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXWinProcFilterW32::kIID) {
        *out = static_cast<cIVXWinProcFilterW32*>(this);
        AddRef();
        return true;
    }
    return cVXWinIMEServer::QueryInterface(iid, out);
}

bool cVXWinIMEServerW32::SetEnabled(bool enabled) {
    // Registers or removes the filter just once per change. Init relies on this test: it sets the
    // flag to false first, so that its SetEnabled (true) counts as a change.
    if (enabled == GetEnabled()) {
        return true;
    }
    // The flag changes even when no canvas is found; the host window then stays null.
    cVXWinIMEServer::SetEnabled(enabled);
    const cKJAutoRefCount<cIVXCanvasW32> canvas = CanvasW32();
    if (enabled) {
        if (canvas != nullptr) {
            mHostWindow = canvas->Handle();
            canvas->AddWinProcFilter(this, true);
        }
        return true;
    }
    if (canvas != nullptr) {
        canvas->AddWinProcFilter(this, false);
    }
    mHostWindow = nullptr;
    return true;
}

bool cVXWinIMEServerW32::SetCompositionActive(bool active) {
    // Only a request to end a running composition gets past this test. The record's active flag is
    // not touched below; it falls when WM_IME_ENDCOMPOSITION arrives.
    if (active || active == GetCompositionActive()) {
        return true;
    }
    HIMC context = ImmGetContext(mHostWindow);
    if (context == nullptr) {
        return true;
    }
    const bool cancelled = ImmNotifyIME(context, NI_COMPOSITIONSTR, CPS_CANCEL, 0) != FALSE;
    ImmReleaseContext(mHostWindow, context);
    return cancelled;
}

bool cVXWinIMEServerW32::SetCompositionString(const uint16_t* text, uint32_t count) {
    if (mHostWindow == nullptr) {
        return false;
    }
    HIMC context = ImmGetContext(mHostWindow);
    if (context == nullptr) {
        return false;
    }
    // The host takes the length in bytes, so 3 code units are passed as 6.
    const bool set = ImmSetCompositionStringW(context, SCS_SETSTR, const_cast<uint16_t*>(text), count * 2,
                                              nullptr, 0) != FALSE;
    ImmReleaseContext(mHostWindow, context);
    // The record takes the text only after the host has accepted it, so a refused string leaves
    // the record as it was.
    return set && cVXWinIMEServer::SetCompositionString(text, count);
}

bool cVXWinIMEServerW32::SetCandidateListActive(bool active) {
    if (active == GetCandidateListActive()) {
        return true;
    }
    HIMC context = ImmGetContext(mHostWindow);
    if (context == nullptr) {
        return false;
    }
    const bool done = ImmNotifyIME(context, active ? NI_OPENCANDIDATE : NI_CLOSECANDIDATE, 0, 0) != FALSE;
    ImmReleaseContext(mHostWindow, context);
    return done;
}

bool cVXWinIMEServerW32::SetCandidateListSelection(uint32_t index) {
    if (index >= CandidateRecord().mCandidateStorage.size()) {
        return false;
    }
    HIMC context = ImmGetContext(mHostWindow);
    if (context == nullptr) {
        return false;
    }
    // Selects in the host's list 0. The record's mSelection is not set here; it follows when a
    // candidate list is next read from the host.
    const bool done = ImmNotifyIME(context, NI_SELECTCANDIDATESTR, 0, index) != FALSE;
    ImmReleaseContext(mHostWindow, context);
    return done;
}

void cVXWinIMEServerW32::Send(uint32_t type, uintptr_t data1, uintptr_t data2) {
    // Without a message server, as before Init and after Shutdown, the message is dropped. The
    // message object lives on the stack, so it must not be kept beyond the MessageSend call.
    if (cIVXMessageServer* server = MessageServer()) {
        cVXMessage message{type, data1, data2, 0};
        server->MessageSend(message);
    }
}

LRESULT cVXWinIMEServerW32::WindowProcW32(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                          bool& handled) {
    handled = false;
    cVXIMECompositionStringDataEx& composition = CompositionRecord();
    const auto record = reinterpret_cast<uintptr_t>(&composition);
    switch (message) {
    case WM_INPUTLANGCHANGE:
        // The new language goes into both records, but handled stays false, so the message is not
        // claimed.
        if (cIVXLanguageManager* languages = KJ::LM()) {
            const uint32_t language = languages->GetLanguageFromSystemLanguage(static_cast<uint32_t>(lParam));
            composition.mLanguage = language;
            CandidateRecord().mLanguage = language;
        }
        return 0;
    case WM_IME_STARTCOMPOSITION:
        handled = true;
        // A repeated start during a running composition keeps the text and sends no second start
        // message.
        if (!composition.mActive) {
            composition.Clear();
            composition.mActive = true;
            Send(kMsgIMECompositionStart, record, reinterpret_cast<uintptr_t>(&kOne));
        }
        return 1;
    case WM_IME_ENDCOMPOSITION:
        handled = true;
        // Sent before Clear, which would empty the text and lower the result-ready flag that the
        // receivers are given.
        Send(kMsgIMECompositionEnd, record, composition.mResultReady ? 1 : 0);
        composition.Clear();
        composition.mActive = false;
        return 1;
    case WM_IME_COMPOSITION:
        handled = true;
        return OnComposition(hwnd, lParam);
    case WM_IME_SETCONTEXT:
        handled = true;
        // The composition window is the program's own, so the host must not show one.
        return DefWindowProcA(hwnd, message, wParam, lParam & ~ISC_SHOWUICOMPOSITIONWINDOW);
    case WM_IME_NOTIFY:
        handled = true;
        OnNotify(wParam, lParam);
        return 1;
    case WM_IME_COMPOSITIONFULL:
    case WM_IME_CHAR:
        // Taken here, so that the default procedure makes no characters of them.
        handled = true;
        return 1;
    default:
        return 0;
    }
}

LRESULT cVXWinIMEServerW32::OnComposition(HWND hwnd, LPARAM parts) {
    cVXIMECompositionStringDataEx& composition = CompositionRecord();
    const auto record = reinterpret_cast<uintptr_t>(&composition);
    // Copies, because the read below overwrites the record; comparing with them keeps messages for
    // an unchanged text or caret from going out.
    const std::vector<uint16_t> previousText = composition.mTextStorage;
    const uint32_t previousCaret = composition.mCaret;
    SetIMECompositionStringData(parts);
    if (composition.mTextStorage != previousText) {
        Send(kMsgIMECompositionString, record);
    }
    if (composition.mCaret != previousCaret) {
        Send(kMsgIMECompositionCaret, record);
    }
    if (composition.mResultReady) {
        // The receivers of the characters may change the record; go through a copy.
        const std::vector<uint16_t> result = composition.mTextStorage;
        for (const uint16_t unit : result) {
            OnUnicodeChar(hwnd, unit, 0, 0);
        }
        // A high surrogate at the very end has no partner to come. It goes out now, so that it
        // cannot join the first code unit of the next result.
        FlushSurrogate(0, 0);
        Send(kMsgIMECompositionResult, record);
        // Reading the host only ever raises this flag. Left standing, it would make the next
        // WM_IME_COMPOSITION send its text as finished characters.
        composition.mResultReady = false;
    }
    return 1;
}

void cVXWinIMEServerW32::OnNotify(WPARAM notification, LPARAM lists) {
    cVXIMECandidateListDataEx& candidates = CandidateRecord();
    const auto record = reinterpret_cast<uintptr_t>(&candidates);
    switch (notification) {
    case IMN_CHANGECANDIDATE:
        SetIMECandidateListData(lists);
        Send(kMsgIMECandidateListChange, record);
        break;
    case IMN_CLOSECANDIDATE:
        Send(kMsgIMECandidateListClose, record);
        candidates.Clear();
        break;
    case IMN_OPENCANDIDATE:
        SetIMECandidateListData(lists);
        // The open message carries no data, so a change message with the record follows and gives
        // the receivers the candidates.
        Send(kMsgIMECandidateListOpen);
        Send(kMsgIMECandidateListChange, record);
        break;
    default:
        break;
    }
}
