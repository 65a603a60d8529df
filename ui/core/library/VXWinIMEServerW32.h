#pragma once

#include <cstdint>

#include "draw/draw2d/VXCanvasMessages.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "shell/Win32Types.h"
#include "ui/core/library/VXWinIMEServer.h"

// A character message of the input-method server, of the canvas's key-message type. Its count starts at 0;
// the last Release destroys it. Create makes nothing (false).
class cVXWinIMEKeyMessage final : public cIVXKeyMessage {
public:
    static constexpr uint32_t kType = 0x7A104750;

    cVXWinIMEKeyMessage() = default;
    cVXWinIMEKeyMessage(const cVXWinIMEKeyMessage&) = delete;
    cVXWinIMEKeyMessage& operator=(const cVXWinIMEKeyMessage&) = delete;

    // Ids 1, cIVXKeyMessage and cIVXMessage2.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;
    bool Create(uint32_t iid, void** out) override;
    uint32_t GetType() const override { return mType; }
    void SetType(uint32_t type) override { mType = type; }
    bool operator==(const cIVXMessage2& other) const override { return other.GetType() == mType; }
    bool operator<(const cIVXMessage2& other) const override { return mType < other.GetType(); }
    void Initialize(KeyEvent eventType, uint32_t key, uint32_t keyFlags, uint32_t repeatCount) override;
    int32_t EventType() const override { return mEventType; }
    uint32_t Key() const override { return mKey; }
    uint32_t KeyFlags() const override { return mKeyFlags; }
    uint32_t RepeatCount() const override { return mRepeatCount; }

private:
    ~cVXWinIMEKeyMessage() = default;

    uint32_t mRefCount = 0;
    uint32_t mType = kType;
    int32_t mEventType = kKeyEventNone;
    uint32_t mKey = 0;
    uint32_t mKeyFlags = 0;
    uint32_t mRepeatCount = 0;
};

// The input-method server with the host behind it: a filter of the canvas window's procedure that reads the
// host's composition and candidate lists through the Win32 input-method functions when the input-method
// messages arrive, keeps the two records current, sends the input-method messages and delivers each
// finished string as character messages on the second-generation message server, where the canvas's typed
// characters go. Connected (filter registered, host window known) while enabled between Init and Shutdown.
// Main thread only.
class cVXWinIMEServerW32 : public cVXWinIMEServer, public cIVXWinProcFilterW32 {
public:
    static constexpr uint32_t kCLSID = 0x2AC4516B;
    // Key flag passed through from OnUnicodeChar's caller.
    static constexpr uint32_t kKeyFlagPassed = 0x40000000;
    // Sizes the host reports above this count as nothing, as do negative ones (error codes).
    static constexpr int32_t kLargestHostSize = 0x10000;

    // A new server with a count of 0, or null; the window library's host director registers it.
    static cIVXUnknown* CreateNewObject();

    cVXWinIMEServerW32();
    ~cVXWinIMEServerW32() override;

    // cIVXWinProcFilterW32::kIID gives the filter part; other ids go to the server.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cVXWinIMEServer::AddRef(); }
    uint32_t Release() override { return cVXWinIMEServer::Release(); }

    bool IsIMEAvailable() override { return true; }
    // Enabling registers the filter with the canvas and takes its window; disabling removes it. True.
    bool SetEnabled(bool enabled) override;
    // The host switches composition itself: false, and only a request to disable succeeds.
    bool GetCompositionEnabled() override { return false; }
    bool SetCompositionEnabled(bool enabled) override { return !enabled; }
    // False cancels a running composition through the host; true when there is nothing to do, no
    // context, or the host did it.
    bool SetCompositionActive(bool active) override;
    // False without a host window or context, or when the host refuses the string; else stored. The host
    // of this port refuses every string.
    bool SetCompositionString(const uint16_t* text, uint32_t count) override;
    bool SetCandidateListActive(bool active) override;
    bool SetCandidateListSelection(uint32_t index) override;

    // The canvas window's messages: the input-method ones are handled (see the source), others not.
    LRESULT WindowProcW32(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Reads the composition parts named by `parts` (GCS_* bits) from the host into the composition record.
    void SetIMECompositionStringData(LPARAM parts);
    // Reads the candidate lists named by the bits of `lists` (list i = bit i) into the candidate record; a
    // list that does not hold together is skipped.
    void SetIMECandidateListData(LPARAM lists);
    // Sends one UTF-16 code unit as character messages, one per UTF-8 byte. A high surrogate waits for the
    // low one that follows; a surrogate without its partner goes as U+FFFD.
    void OnUnicodeChar(HWND hwnd, uint16_t unit, uint32_t repeatCount, uint32_t flags);

    // The canvas's window while connected, else null.
    HWND HostWindow() const { return mHostWindow; }

private:
    void Send(uint32_t type, uintptr_t data1 = 0, uintptr_t data2 = 0);
    void SendCharacter(char32_t character, uint32_t repeatCount, uint32_t flags);
    // A high surrogate left over goes as U+FFFD.
    void FlushSurrogate(uint32_t repeatCount, uint32_t flags);
    LRESULT OnComposition(HWND hwnd, LPARAM parts);
    void OnNotify(WPARAM notification, LPARAM lists);

    HWND mHostWindow = nullptr;
    uint16_t mHighSurrogate = 0;
};
