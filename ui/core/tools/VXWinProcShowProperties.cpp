/*
 * Builds a two-column grid describing one window and keeps its paint count current while the sheet
 * is open. The frame's init message leads to Create, which fills the rows and, as its last act,
 * puts the sheet on the inspected window as a message filter. From then on two streams arrive: the
 * frame's messages, which size the grid and pass button and edit actions to Command and ApplySize,
 * and the inspected window's plots, which update one cell. The detach message ends both by
 * removing the filter and dropping the window reference.
 */
#include "ui/core/tools/VXWinProcShowProperties.h"

#include <bit>
#include <cstdio>

#include "draw/KJColor.h"
#include "draw/KJRect.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/internal/VXWinSpyDetailFrame.h"
#include "ui/views/VXWinGridInterface.h"

namespace {

constexpr uint32_t kGridClassID = 0xDAA6B9BF;
constexpr uint32_t kButtonClassID = 0x22ECFC47;
constexpr uint32_t kTextEditClassID = 0x231A1C58;
constexpr uint32_t kWholeText = 0xFFFFFFFF;
constexpr int32_t kReplaceCell = 1;
constexpr int32_t kValueColumn = 1;
constexpr bool kFitWidth = true;
constexpr bool kFitHeight = true;
constexpr bool kAsButton = true;
constexpr bool kAsWindow = false;

} // namespace

// Table order is display order. A flag's bit position, not its place here, decides its button id,
// so rows can be reordered without touching Command.
const cVXWinProcShowProperties::FlagRow cVXWinProcShowProperties::kFlagRows[14] = {
    {"Visible", cIVXWin::kWinFlagVisible},         {"Enabled", cIVXWin::kWinFlagEnabled},
    {"Moveable", cIVXWin::kWinFlagMoveable},       {"PBuff", cIVXWin::kWinFlagPBuff},
    {"PBuffTrans", cIVXWin::kWinFlagPBuffTrans},   {"PBuffErase", cIVXWin::kWinFlagPBuffErase},
    {"MouseTrans", cIVXWin::kWinFlagMouseTrans},   {"IgnoreMouse", cIVXWin::kWinFlagIgnoreMouse},
    {"FadeEffects", cIVXWin::kWinFlagFadeEffects}, {"DelayedPlot", cIVXWin::kWinFlagDelayedPlot},
    {"AcceptFocus", cIVXWin::kWinFlagAcceptFocus}, {"AlphaBlend", cIVXWin::kWinFlagAlphaBlend},
    {"PreMulAlpha", cIVXWin::kWinFlagPremulAlpha}, {"AlphaTest", cIVXWin::kWinFlagBlendMode2},
};

// Only stores its arguments. The grid stays null until the init message reaches Create, which is
// why the handlers test mGrid first.
cVXWinProcShowProperties::cVXWinProcShowProperties(cIVXWin* window, cIVXWinProcSpy* inspector,
                                                   uint32_t textColor)
    : mWindow(window), mInspector(inspector), mTextColor(textColor) {}

cVXWinProcShowProperties::~cVXWinProcShowProperties() {
    mInspector = nullptr;
    mGrid = nullptr;
    mWindow = nullptr;
}

// The out pointer is untyped, so each cast has to pick the matching base subobject before the
// address is stored. The unknown id is answered with the procedure's address, which gives one
// consistent identity. A refused id yields null and takes no reference.
bool cVXWinProcShowProperties::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cIVXUnknown::kIID || iid == cIVXWinProc::kIID) {
        *out = static_cast<cIVXWinProc*>(this);
    } else if (iid == cIVXWinMessageFilter::kIID) {
        *out = static_cast<cIVXWinMessageFilter*>(this);
    } else {
        *out = nullptr;
        return false;
    }
    AddRef();
    return true;
}

// Forwards to the one counter in cKJRefCount, so references taken through the procedure and
// through the filter interface keep the same object alive.
uint32_t cVXWinProcShowProperties::AddRef() {
    return cKJRefCount::AddRef();
}

uint32_t cVXWinProcShowProperties::Release() {
    return cKJRefCount::Release();
}

bool cVXWinProcShowProperties::DoWinProcMessage(cIVXWin* window, cVXMessage& message) {
    switch (message.mType) {
    case cIVXWinGen::kWinGenMsgInit:
        return Create(window);
    case cIVXWinGen::kWinGenMsgSized:
        // The first data word is the address of a rectangle. A size message that comes before the
        // grid exists, or that carries no rectangle, is accepted without effect.
        if (mGrid != nullptr && message.mData1 != 0) {
            mGrid->AsIVXWin()->SetArea(*reinterpret_cast<const cKJRect*>(message.mData1));
        }
        return true;
    case cIVXWinGen::kWinGenMsgProcDetached:
        // The grid only takes its cell windows out of the tree; the size edit's caret timer holds the
        // edit until the edit is shut down.
        if (mGrid != nullptr) {
            if (cIVXWin* edit = mGrid->AsIVXWin()->GetChildWindowFromIDRecursive(kSizeEditID)) {
                edit->Shutdown();
            }
        }
        if (mWindow != nullptr) {
            // The window's filter list may hold the last reference but the framed window's.
            const cKJAutoRefCount<cIVXWinProc> self(this);
            mWindow->RemoveMessageFilter(this);
            // With the window reference gone, IsWindowAlive answers false, so a late button press
            // or edit notice does nothing.
            mWindow = nullptr;
        }
        return true;
    case cIVXWin::kWinMsgCommand:
        // The first word is the kind of notice and the second the id of the button. Only
        // activation is acted on.
        if (message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
            Command(uint32_t(message.mData2));
        }
        return false;
    case cIVXWinTextEdit::kMsgKeyPassedOn:
    case cIVXWinTextEdit::kMsgFocusLost: {
        // Of the keys passed on, only Return (13) applies the size. Losing the focus applies it
        // whatever the second word holds.
        if (message.mType == cIVXWinTextEdit::kMsgKeyPassedOn && message.mData2 != 13) {
            return false;
        }
        // Only the sheet's own size edit is read; the word is compared, never followed, before that.
        cKJAutoRefCount<cIVXWinTextEdit> edit;
        if (mGrid != nullptr &&
            mGrid->AsIVXWin()->GetChildAsRecursive(kSizeEditID, cIVXWinTextEdit::kIID,
                                                   edit.AsPPVoidParam()) &&
            reinterpret_cast<uintptr_t>(static_cast<cIVXWinTextEdit*>(edit)) == message.mData1) {
            ApplySize(edit->GetText());
        }
        return false;
    }
    default:
        return false;
    }
}

bool cVXWinProcShowProperties::DoMessage(cIVXWin* window, cVXMessage& message) {
    // Plots of a window that is not invalidated are left out of the count.
    if (message.mType != cIVXWin::kWinMsgPlot || window == nullptr || !window->IsInvalidated()) {
        return false;
    }
    ++mPaintCount;
    if (mGrid != nullptr) {
        // Sixteen bytes are enough: the longest 32-bit value, "-2147483648", takes 11 characters
        // and a terminator.
        char count[16];
        std::snprintf(count, sizeof count, "%d", int32_t(mPaintCount));
        mGrid->SetCellTextValue(kValueColumn, kPaintCountRow, count, kWholeText, kReplaceCell, false);
    }
    return false;
}

// Fills the sheet from top to bottom. A failure before the end returns false with no filter added,
// so the inspected window is left without a link to a half-built sheet.
bool cVXWinProcShowProperties::Create(cIVXWin* frame) {
    if (frame == nullptr || mWindow == nullptr) {
        return false;
    }
    // Must be set before any control is made, because AddCellWindow directs the controls' notices
    // to it.
    mFrame = frame;
    nVXSpyDetails::MarkAsOwnWindow(frame);
    cKJString text;
    text.Sprintf("VXWin: %p", static_cast<void*>(mWindow));
    frame->SetCaption(text);
    nVXSpyDetails::PrepareFrame(frame);
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(kGridClassID, cIVXWinGrid::kIID, mGrid.AsPPVoidParam()) ||
        mGrid == nullptr) {
        return false;
    }
    frame->ChildAdd(mGrid->AsIVXWin());
    mGrid->SetFlags(kGridFlags);
    mGrid->SetGutters(0, 0, 0, 0);
    mGrid->SetColumnWidth(0, 1, kLabelWidth);
    // Gives the frame 324 by 300 units. It comes after the grid is stored, so a size message
    // raised by it finds a grid to lay out.
    frame->SetArea(700, 400, 1024, 700);

    // The order of the first two rows is fixed: this one takes row 0 and "Paint count" takes row
    // 1, which must equal kPaintCountRow. A row inserted above would send the count to the wrong
    // cell.
    AddButton(AddRow("VXPaint()"), "Break", kBreakButtonID, kAsWindow);
    AddRow("Paint count");
    AddButton(AddRow("Repaint"), "Repaint", kRepaintButtonID, kAsWindow);
    text.Sprintf("%p", static_cast<void*>(mWindow));
    AddText("Address", text.Data());
    // The id is padded to eight hex digits, so 0x1A2B reads 00001a2b. The cast matches the l in
    // the format.
    text.Sprintf("%08lx", static_cast<unsigned long>(mWindow->GetID()));
    AddText("ID", text.Data());
    const cKJRect area = mWindow->GetArea();
    text.Sprintf("%d, %d", area.left, area.top);
    AddText("RelPos", text.Data());
    const cKJRect absolute = mWindow->GetAreaAbsolute();
    text.Sprintf("%d, %d", absolute.left, absolute.top);
    AddText("AbsPos", text.Data());
    AddSizeEdit();
    // The Find row exists only when there is a target, so the numbers of the rows below vary and
    // must come from AddRow.
    if (cIVXWin* target = mWindow->GetNotificationTarget()) {
        text.Sprintf("%p (%08lx)", static_cast<void*>(target), static_cast<unsigned long>(target->GetID()));
        AddText("NotifyTgt", text.Data());
        AddButton(AddRow(""), "Find", kFindButtonID, kAsButton);
    } else {
        AddText("NotifyTgt", "None");
    }
    for (const FlagRow& row : kFlagRows) {
        // A zero flag has no bit position: countr_zero would give 32, and Command would take that
        // for bit 0. For a flag of 0x10 the position is 4 and the id 0x4D753904.
        if (row.flag != 0) {
            AddButton(AddRow(row.label), mWindow->GetFlag(row.flag) ? "Yes" : "No",
                      kFlagButtonID + uint32_t(std::countr_zero(row.flag)), kAsButton);
        }
    }
    void* probe = nullptr;
    bool hasImage = false;
    for (uint32_t iid : {cIVXWinBtn::kIID, cIVXWinBMP::kIID}) {
        // Only the answer matters, so the reference gained is released at once. The first
        // interface that answers ends the probing; these are the two that ShowImage can read an
        // image from.
        if (!hasImage && mWindow->QueryInterface(iid, &probe)) {
            static_cast<cIVXUnknown*>(probe)->Release();
            hasImage = true;
        }
    }
    if (hasImage) {
        AddButton(AddRow("Image"), "Show", kShowButtonID, kAsButton);
    }
    // The context is this sheet disguised as a variant pointer. It may only be cast back, as
    // AddParamRow does, and never used as a variant.
    mWindow->EnumParams(&AddParamRow, reinterpret_cast<cIVXVariant*>(this));

    frame->PrivateBuffer(true);
    // Added last, so plots are counted only once the grid and its count cell exist.
    mWindow->AddMessageFilter(static_cast<cIVXWinMessageFilter*>(this));
    return true;
}

bool cVXWinProcShowProperties::AddParamRow(cIVXWin*, uint32_t id, cIVXVariant* value, cIVXVariant* context) {
    auto* sheet = reinterpret_cast<cVXWinProcShowProperties*>(context);
    // "WinParam " and eight hex digits make 17 characters, which fits with the terminator. A
    // parameter without a value still gets a row, with empty text.
    char label[24];
    std::snprintf(label, sizeof label, "WinParam %08x", unsigned(id));
    cKJString text;
    if (value != nullptr) {
        value->GetValString(text, 0, ' ');
    }
    sheet->AddText(label, text.Data());
    return true;
}

int32_t cVXWinProcShowProperties::AddRow(const char* label) {
    // Rows are numbered from 0 in order of creation. The returned number is what callers use to
    // fill column 1.
    const auto row = int32_t(mRowCount++);
    mGrid->SetCellTextValue(0, row, label, kWholeText, kReplaceCell, false);
    return row;
}

void cVXWinProcShowProperties::AddText(const char* label, const char* value) {
    const int32_t row = AddRow(label);
    mGrid->SetCellTextValue(kValueColumn, row, value, kWholeText, kReplaceCell, false);
}

void cVXWinProcShowProperties::AddButton(int32_t row, const char* caption, uint32_t id, bool asButton) {
    cIVXCOM* com = VXCOM();
    if (com == nullptr) {
        return;
    }
    // The font colour can be set only through the button interface, so the other branch leaves the
    // default colour. In both, a failed creation leaves the row with just its label.
    if (asButton) {
        cKJAutoRefCount<cIVXWinBtn> button;
        if (com->GetClassObject(kButtonClassID, cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
            button != nullptr) {
            button->SetCaption(cKJString(caption));
            button->SetID(id);
            button->SetFontColor(0, cKJColor(mTextColor));
            AddCellWindow(row, button->AsIVXWin());
        }
        return;
    }
    cKJAutoRefCount<cIVXWin> button;
    if (com->GetClassObject(kButtonClassID, cIVXWin::kIID, button.AsPPVoidParam()) && button != nullptr) {
        button->SetCaption(cKJString(caption));
        button->SetID(id);
        AddCellWindow(row, button);
    }
}

void cVXWinProcShowProperties::AddCellWindow(int32_t row, cIVXWin* control) {
    // Sends the control's notices to the frame, whose procedure is this sheet, so they arrive in
    // DoWinProcMessage.
    control->SetNotificationTarget(mFrame);
    mGrid->SetCellWindow(kValueColumn, row, control, kFitWidth, kFitHeight, kReplaceCell);
}

void cVXWinProcShowProperties::AddSizeEdit() {
    // The row is taken before the edit is created, so the label appears and the numbering holds
    // even when there is no edit.
    const int32_t row = AddRow("Size");
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    if (com == nullptr ||
        !com->GetClassObject(kTextEditClassID, cIVXWinTextEdit::kIID, edit.AsPPVoidParam()) ||
        edit == nullptr) {
        return;
    }
    // These two notices are what trigger ApplySize; without them typed text would never be read.
    edit->SetFlag(int32_t(cIVXWinTextEdit::kNotifyOnLostFocus));
    edit->SetFlag(int32_t(cIVXWinTextEdit::kNotifyOnReturn));
    edit->SetFlag(int32_t(cIVXWinTextEdit::kSingleLine));
    cKJString size;
    // Written in the form ParseSize accepts, such as "640, 480", so leaving the edit untouched
    // reads back the same size.
    size.Sprintf("%d, %d", mWindow->GetW(), mWindow->GetH());
    edit->AsIVXWin()->SetCaption(size);
    edit->AsIVXWin()->SetID(kSizeEditID);
    AddCellWindow(row, edit->AsIVXWin());
}

cIVXWinProc* VXToolsCreateShowProperties(cIVXWin* window, cIVXWinProcSpy* inspector, uint32_t textColor) {
    return new cVXWinProcShowProperties(window, inspector, textColor);
}
