#pragma once

#include <cstdint>
#include <vector>

#include "shell/Win32Message.h"
#include "shell/Win32Types.h"

// The input-method functions and messages. The composition comes from the host's text editing (SDL's
// composition events, see KRN::HostImeComposition): the event translation keeps the key window's
// composition and posts the input-method messages of its changes; these functions read it back through
// a replaceable composition source. There is never a candidate list, and a composition cannot be set.
// Main thread only.

typedef void* HIMC;

constexpr UINT WM_INPUTLANGCHANGE = 0x0051;
constexpr UINT WM_IME_STARTCOMPOSITION = 0x010D;
constexpr UINT WM_IME_ENDCOMPOSITION = 0x010E;
// lParam: the GCS_* parts that changed.
constexpr UINT WM_IME_COMPOSITION = 0x010F;
constexpr UINT WM_IME_SETCONTEXT = 0x0281;
// wParam: an IMN_* notification, lParam: the candidate lists it concerns (one bit per list).
constexpr UINT WM_IME_NOTIFY = 0x0282;
constexpr UINT WM_IME_COMPOSITIONFULL = 0x0284;
constexpr UINT WM_IME_CHAR = 0x0286;

constexpr WPARAM IMN_CHANGECANDIDATE = 3;
constexpr WPARAM IMN_CLOSECANDIDATE = 4;
constexpr WPARAM IMN_OPENCANDIDATE = 5;
// The bit of WM_IME_SETCONTEXT's lParam that asks the input method to show its own composition window.
constexpr LPARAM ISC_SHOWUICOMPOSITIONWINDOW = static_cast<LPARAM>(0x80000000u);

// Parts of a composition.
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_RESULTSTR = 0x0800;
// Attributes, one byte per UTF-16 code unit of the composition.
constexpr uint8_t ATTR_INPUT = 0;
constexpr uint8_t ATTR_TARGET_CONVERTED = 1;
constexpr uint8_t ATTR_INPUT_ERROR = 4;

constexpr DWORD SCS_SETSTR = 9;
constexpr DWORD NI_OPENCANDIDATE = 0x10;
constexpr DWORD NI_CLOSECANDIDATE = 0x11;
constexpr DWORD NI_SELECTCANDIDATESTR = 0x12;
constexpr DWORD NI_COMPOSITIONSTR = 0x15;
constexpr DWORD CPS_CANCEL = 4;

constexpr DWORD IME_CAND_CODE = 2;
constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

// A candidate list as ImmGetCandidateListW writes it: this header, then one offset per candidate,
// measured from the start of the list, to the candidate's zero-terminated UTF-16 text.
struct CANDIDATELIST {
    DWORD dwSize;
    DWORD dwStyle;
    DWORD dwCount;
    DWORD dwSelection;
    DWORD dwPageStart;
    DWORD dwPageSize;
    DWORD dwOffset[1];
};

// A context for any live window of the program (the window's own handle stands for it); null otherwise.
HIMC ImmGetContext(HWND window);
// TRUE for the context ImmGetContext gave for the window.
BOOL ImmReleaseContext(HWND window, HIMC context);
// The size in bytes of candidate list `index` with a null buffer or a size of 0, else the bytes written;
// 0 when there is none (always, from the host).
DWORD ImmGetCandidateListW(HIMC context, DWORD index, void* list, DWORD size);
// One part of the composition: GCS_COMPSTR and GCS_RESULTSTR in UTF-16 code units, GCS_COMPATTR one
// byte per unit, each as its size in bytes with a null buffer or a size of 0, else the bytes written
// (cut to `size`); GCS_CURSORPOS the cursor in code units. IMM_ERROR_GENERAL without a context.
LONG ImmGetCompositionStringW(HIMC context, DWORD part, LPVOID buffer, DWORD size);
// FALSE: the host's input method takes no composition from the program.
BOOL ImmSetCompositionStringW(HIMC context, DWORD action, LPVOID composition, DWORD compositionSize,
                              LPVOID reading, DWORD readingSize);
// NI_COMPOSITIONSTR with CPS_CANCEL ends the composition (its window is sent WM_IME_ENDCOMPOSITION)
// and answers TRUE; the candidate actions answer FALSE, as there is no candidate list.
BOOL ImmNotifyIME(HIMC context, DWORD action, DWORD index, DWORD value);

namespace KRN {

// What the input-method functions read: the host's composition unless a test put its own in place.
class ImeCompositionSource {
public:
    virtual ~ImeCompositionSource() = default;
    // The functions of the same names, with a valid context.
    virtual LONG CompositionString(DWORD part, void* buffer, DWORD size) = 0;
    virtual BOOL SetCompositionString(DWORD action, const void* composition, DWORD size) = 0;
    virtual DWORD CandidateList(DWORD index, void* list, DWORD size) = 0;
    virtual BOOL Notify(DWORD action, DWORD index, DWORD value) = 0;
};

// Borrowed: the source must outlive its use. Null puts the host's composition back.
void SetImeCompositionSource(ImeCompositionSource* source);
ImeCompositionSource& GetImeCompositionSource();

// The composition that the host's input method is making for the key window, as SDL reports it.
class HostImeComposition final : public ImeCompositionSource {
public:
    // A text edit for `window`: the composition becomes `text` (UTF-8) with the cursor and the selection
    // in characters. A first non-empty edit makes WM_IME_STARTCOMPOSITION and WM_IME_COMPOSITION, a later
    // one WM_IME_COMPOSITION, an empty one during a composition WM_IME_ENDCOMPOSITION. The first message
    // goes into `msg` (stamped with its time and point) and the others are queued behind it; false when
    // the edit makes none.
    bool Edit(HWND window, const char* text, int32_t cursor, int32_t selection, tagMSG* msg);
    // Text typed for `window` (UTF-8). During a composition it is the composition's result:
    // WM_IME_COMPOSITION with GCS_RESULTSTR, then WM_IME_ENDCOMPOSITION. Without one, text with a character
    // above U+00FF is a composition of its own (start, result, end); false for other text, which goes as
    // plain characters.
    bool Input(HWND window, const char* text, tagMSG* msg);
    bool IsActive() const { return mActive; }
    // Forgets the composition and the result without a message. Tests.
    void Reset();

    LONG CompositionString(DWORD part, void* buffer, DWORD size) override;
    BOOL SetCompositionString(DWORD action, const void* composition, DWORD size) override;
    DWORD CandidateList(DWORD index, void* list, DWORD size) override;
    BOOL Notify(DWORD action, DWORD index, DWORD value) override;

private:
    // Fills `msg` with the first message and queues the rest.
    static void Emit(HWND window, const std::vector<tagMSG>& messages, tagMSG* msg);

    HWND mWindow = nullptr;
    bool mActive = false;
    std::vector<uint16_t> mComposition;
    std::vector<uint8_t> mAttributes;
    DWORD mCursor = 0;
    std::vector<uint16_t> mResult;
};

HostImeComposition& GetHostImeComposition();

// The default handling of WM_IME_COMPOSITION: a result goes to the window as WM_CHAR messages, one per
// byte of its UTF-8 form, sign-extended, as text typed without a composition arrives. 0.
LRESULT DefaultImeComposition(HWND window, LPARAM parts);

} // namespace KRN
