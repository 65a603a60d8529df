/*
 * Turns the messages a capture filter reports for one window into grid rows of three text cells.
 * The frame's init message leads to Create, which marks the frame, builds the grid and only then
 * attaches the filter. After that CapturedMessage formats each reported message through
 * FormatMessage into stack buffers and writes its row. The frame's background paints serve as the
 * regular check that the watched window still exists. mWindow and mFilter are cleared together
 * once it does not, which also tells the destructor that nothing is left to detach.
 */
#include "ui/core/tools/VXWinProcSpyMessages.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXWinMgr.h"
#include "text/KJString.h"
#include "text/KJVariant.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/internal/VXWinSpyDetailFrame.h"
#include "ui/views/VXWinGridInterface.h"

namespace {

constexpr uint32_t kGridClassID = 0xDAA6B9BF;
// The types that get no row: mouse moves and the two plot messages.
constexpr uint32_t kMouseMove = 13;
constexpr uint32_t kPlotBegin = 21;
constexpr uint32_t kPlot = 22;
constexpr uint32_t kLastNamedType = 25;
// SetCellTextValue's arguments for a whole text that replaces the cell.
constexpr uint32_t kWholeText = 0xFFFFFFFF;
constexpr int32_t kReplaceCell = 1;

// How a type's data words are printed. kLostTo and kGainedFrom both print the first word as a
// pointer and differ only in the label.
enum class Data { kNone, kWords, kCharacter, kKey, kMouse, kWheel, kDialogEnd, kLostTo, kGainedFrom };

// Types 13, 21 and 22 have null names in the table too, but FormatMessage turns them away before
// the lookup. Of the listed types only 0 therefore shows in hexadecimal.
struct MessageKind {
    const char* name;
    Data data;
};

// By message type, 0 to 25; a null name is shown as the type in hexadecimal.
constexpr MessageKind kKinds[kLastNamedType + 1] = {
    {nullptr, Data::kWords},
    {"ChildDelete", Data::kNone},
    {"ChildRemove", Data::kNone},
    {"Command", Data::kWords},
    {"Character", Data::kCharacter},
    {"KeyDown", Data::kKey},
    {"KeyUp", Data::kKey},
    {"MouseDownL", Data::kMouse},
    {"MouseDownR", Data::kMouse},
    {"MouseDownM", Data::kMouse},
    {"MouseUpL", Data::kMouse},
    {"MouseUpR", Data::kMouse},
    {"MouseUpM", Data::kMouse},
    {nullptr, Data::kNone},
    {"MouseWheel", Data::kWheel},
    {"DlgEnd", Data::kDialogEnd},
    {"KillFocus", Data::kLostTo},
    {"SetFocus", Data::kGainedFrom},
    {"CaptureChanged", Data::kLostTo},
    {"MouseEnter", Data::kNone},
    {"MouseExit", Data::kNone},
    {nullptr, Data::kNone},
    {nullptr, Data::kNone},
    {"WinMoving", Data::kNone},
    {"WinMoveStart", Data::kNone},
    {"WinMoveEnd", Data::kNone},
};

void* AsPointer(uintptr_t word) {
    return reinterpret_cast<void*>(word);
}

} // namespace

void nVXSpyDetails::MarkAsOwnWindow(cIVXWin* window) {
    cKJAutoRefCount<cKJVariant> own(new cKJVariant(true));
    window->SetParam(cVXWinProcSpy::kSpyOwnWindowParam, own);
}

void nVXSpyDetails::PrepareFrame(cIVXWin* frame) {
    // A window that does not answer cIVXWinGen is left as it is, its private buffer flag included.
    cKJAutoRefCount<cIVXWinGen> framed;
    if (frame->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
        frame->SetFlag(cIVXWin::kWinFlagPBuff, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoBackground, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoFrame, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenNoPaint, false);
        framed->SetWinGenFlag(cIVXWinGen::kWinGenSizeable, true);
    }
}

cVXWinProcSpyMessages::cVXWinProcSpyMessages(cIVXWin* window) : mWindow(window) {}

cVXWinProcSpyMessages::~cVXWinProcSpyMessages() {
    // The frame may be gone by now; the manager is the program's.
    cIVXWinMgr* manager = KJ::WM();
    // Detaching keeps the filter from calling back into this object once it is destroyed. If the
    // window is already gone the filter is only released, as in CheckWindow.
    if (mWindow != nullptr && mFilter != nullptr && manager != nullptr && manager->IsWindowValid(mWindow)) {
        mFilter->Detach();
    }
    mGrid = nullptr;
    mFilter = nullptr;
}

bool cVXWinProcSpyMessages::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXWinProc::kIID) {
        *out = static_cast<cIVXWinProc*>(this);
        AddRef();
        return true;
    }
    *out = nullptr;
    return false;
}

uint32_t cVXWinProcSpyMessages::AddRef() {
    // The qualified name is required: a plain AddRef() would call this override again without end.
    // The same holds for Release.
    return cKJRefCount::AddRef();
}

uint32_t cVXWinProcSpyMessages::Release() {
    return cKJRefCount::Release();
}

bool cVXWinProcSpyMessages::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    switch (message.mType) {
    case cIVXWinGen::kWinGenMsgPaintBackground:
        CheckWindow();
        // The framed window still draws its background.
        return false;
    case cIVXWinGen::kWinGenMsgInit:
        return Create(window);
    case cIVXWinGen::kWinGenMsgSized:
        // The rectangle is the frame's user area, which the grid fills completely. Before the grid
        // exists, or without a rectangle, the message still counts as handled.
        if (mGrid != nullptr && message.mData1 != 0) {
            mGrid->AsIVXWin()->SetArea(*reinterpret_cast<const cKJRect*>(message.mData1));
        }
        return true;
    default:
        return false;
    }
}

bool cVXWinProcSpyMessages::Create(cIVXWin* frame) {
    if (frame == nullptr) {
        return false;
    }
    mFrame = frame;
    nVXSpyDetails::MarkAsOwnWindow(frame);
    cKJString caption;
    caption.Sprintf("VXMessages: %p", static_cast<void*>(mWindow));
    frame->SetCaption(caption);
    nVXSpyDetails::PrepareFrame(frame);
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(kGridClassID, cIVXWinGrid::kIID, mGrid.AsPPVoidParam()) ||
        mGrid == nullptr) {
        return false;
    }
    frame->ChildAdd(mGrid->AsIVXWin());
    mGrid->SetFlags(kGridFlags);
    mGrid->SetGutters(0, 0, 0, 0);
    static constexpr const char* kHeadings[3] = {"#", "Type", "Data"};
    for (int32_t column = 0; column < 3; ++column) {
        mGrid->SetColumnWidth(column, 1, kColumnWidths[column]);
        // The headings take row 0, so the first message goes to row 1 and its row index equals its
        // number.
        mGrid->SetCellTextValue(column, 0, kHeadings[column], kWholeText, kReplaceCell, false);
    }
    frame->SetArea(700, 400, 1024, 600);
    // Attached after the grid is made, so a failure above leaves no filter behind. Without a
    // window the log opens with its headings and stays empty.
    if (mWindow != nullptr) {
        mFilter = new cVXWinSpyMessageFilter(mWindow, this);
    }
    frame->PrivateBuffer(true);
    return true;
}

void cVXWinProcSpyMessages::SetGrid(cIVXWinGrid* grid) {
    mGrid = grid;
}

void cVXWinProcSpyMessages::CheckWindow() {
    if (mWindow == nullptr || mFrame == nullptr) {
        return;
    }
    cIVXWinMgr* manager = mFrame->GetWindowManager();
    // Clearing both members makes later paints return at once. Without a manager the question
    // cannot be answered, so nothing is dropped.
    if (manager != nullptr && !manager->IsWindowValid(mWindow)) {
        // The window went with its filters: nothing to take the filter off.
        mFilter = nullptr;
        mWindow = nullptr;
    }
}

bool cVXWinProcSpyMessages::FormatMessage(const cVXMessage& message, char* name, size_t nameSize, char* data,
                                          size_t dataSize) {
    const uint32_t type = message.mType;
    // The zero sizes have to be refused here: nameSize - 1 below would wrap to a huge length, and
    // data[0] would be written outside an empty buffer.
    if (type == kMouseMove || type == kPlotBegin || type == kPlot || nameSize == 0 || dataSize == 0) {
        return false;
    }
    // Types past the table get the general form. Type 0x1AF5A13B with the words 0x11, 5 and 0
    // gives the name "1af5a13b" and the data "00000011, 00000005, 00000000".
    const MessageKind kind = type <= kLastNamedType ? kKinds[type] : MessageKind{nullptr, Data::kWords};
    if (kind.name != nullptr) {
        // One byte is kept for the terminator: with nameSize 8, "MouseDownL" becomes "MouseDo".
        // The longest name, "CaptureChanged", needs 15 bytes and fits the 16 that CapturedMessage
        // gives.
        const size_t length = std::min(std::strlen(kind.name), nameSize - 1);
        std::memcpy(name, kind.name, length);
        name[length] = '\0';
    } else {
        std::snprintf(name, nameSize, "%08lx", static_cast<unsigned long>(type));
    }
    const uintptr_t d1 = message.mData1;
    const uintptr_t d2 = message.mData2;
    const uintptr_t d3 = message.mData3;
    switch (kind.data) {
    case Data::kNone:
        data[0] = '\0';
        break;
    case Data::kWords:
        std::snprintf(data, dataSize, "%08lx, %08lx, %08lx", static_cast<unsigned long>(d1),
                      static_cast<unsigned long>(d2), static_cast<unsigned long>(d3));
        break;
    case Data::kCharacter: {
        // A control character would cut the text short and a lone byte above 0x7E is no UTF-8: both
        // show as '.', the hexadecimal keeping the value.
        const unsigned character = unsigned(d1);
        const char shown = character >= 0x20 && character <= 0x7E ? char(character) : '.';
        // A word of 0x41 shows as 'A' (41), and a line feed as '.' (a).
        std::snprintf(data, dataSize, "char = '%c' (%x), srcWin = %p", shown, character, AsPointer(d3));
        break;
    }
    case Data::kKey:
        std::snprintf(data, dataSize, "key = %x, mod = %x, srcWin = %p", unsigned(d1), unsigned(d2),
                      AsPointer(d3));
        break;
    case Data::kMouse:
        // The signed casts bring back negative coordinates: a word of 0xFFFFFFFF prints as -1.
        std::snprintf(data, dataSize, "%d, %d", int32_t(d1), int32_t(d2));
        break;
    case Data::kWheel:
        // The third word packs two values: the modifiers in bits 16 to 31 and a signed delta in
        // the low 16 bits. 0x0008FF88 prints mods=8 and zDelta=-120; without the int16_t step the
        // delta would read 65416.
        std::snprintf(data, dataSize, "%d, %d, mods=%x, zDelta=%d", int32_t(d1), int32_t(d2),
                      unsigned(uint32_t(d3) >> 16), int(int16_t(uint16_t(d3 & 0xFFFF))));
        break;
    case Data::kDialogEnd:
        std::snprintf(data, dataSize, "child=%p, code=%d", AsPointer(d1), int32_t(d2));
        break;
    case Data::kLostTo:
        std::snprintf(data, dataSize, "lostTo = %p", AsPointer(d1));
        break;
    case Data::kGainedFrom:
        std::snprintf(data, dataSize, "gainedFrom = %p", AsPointer(d1));
        break;
    }
    return true;
}

void cVXWinProcSpyMessages::CapturedMessage(cIVXWin*, cVXMessage& message) {
    char name[16];
    char data[96];
    if (mGrid == nullptr || !FormatMessage(message, name, sizeof name, data, sizeof data)) {
        return;
    }
    // Counted only after the message has passed FormatMessage, so left-out types make no gaps in
    // the numbering.
    ++mRowCount;
    const auto row = int32_t(mRowCount);
    // Three cells for every message: the number and both texts go with their lengths.
    char number[16];
    // to_chars writes no terminator, so the length comes from the returned end pointer: row 12
    // gives 2 characters. An int32_t needs at most 11, so the buffer cannot be too small.
    const auto written = std::to_chars(number, number + sizeof number, row);
    mGrid->SetCellTextValue(0, row, number, uint32_t(written.ptr - number), kReplaceCell, false);
    mGrid->SetCellTextValue(1, row, name, uint32_t(std::strlen(name)), kReplaceCell, false);
    mGrid->SetCellTextValue(2, row, data, uint32_t(std::strlen(data)), kReplaceCell, false);
}

cIVXWinProc* VXToolsCreateSpyMessages(cIVXWin* window) {
    return new cVXWinProcSpyMessages(window);
}
