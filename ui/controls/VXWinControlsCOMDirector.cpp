/*
 * Registers the window controls with the COM-style director, so that a control can be made from
 * its class id without the caller naming its class. The constructor passes each id with its
 * creation function to the base class. The accessor at the end hands out a single shared instance,
 * and registration happens when that instance is first asked for.
 */
#include "ui/controls/VXWinControlsCOMDirector.h"

#include "ui/controls/VXWinBMP.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinFlatRect.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinLineInput.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/controls/VXWinOptGrp.h"
#include "ui/controls/VXWinOutline.h"
#include "ui/controls/VXWinPieMenu.h"
#include "ui/controls/VXWinScrollbar2.h"
#include "ui/controls/VXWinSlider.h"
#include "ui/controls/VXWinSpinner.h"
#include "ui/controls/VXWinText.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/VXWinTextTicker.h"

// Each line must pair an id with the creator of the same class; a mixed-up pair could still
// compile and would make the wrong control for that id. A new control needs its own line here and
// its header above.
cVXWinControlsCOMDirector::cVXWinControlsCOMDirector() {
    // In the order of the window library's class table.
    AddCls(cVXWinCtrlMgr::kCLSID, VXCOM_CreatecVXWinCtrlMgr);
    AddCls(cVXWinGen::kCLSID, cVXWinGen::CreateNewObject);
    AddCls(cVXWinFlatRect::kCLSID, VXCOM_CreatecVXWinFlatRect);
    AddCls(cVXWinText::kCLSID, VXCOM_CreatecVXWinText);
    AddCls(cVXWinTextEdit::kCLSID, VXCOM_CreatecVXWinTextEdit);
    AddCls(cVXWinMsgBox::kCLSID, VXCOM_CreatecVXWinMsgBox);
    AddCls(cVXWinListBox::kCLSID, cVXWinListBox::CreateNewObject);
    AddCls(cVXWinCombo::kCLSID, VXCOM_CreatecVXWinCombo);
    AddCls(cVXWinPieMenu::kCLSID, VXCOM_CreatecVXWinPieMenu);
    AddCls(cVXWinBtn::kCLSID, cVXWinBtn::CreateNewObject);
    AddCls(cVXWinBMP::kCLSID, VXCOM_CreatecVXWinBMP);
    AddCls(cVXWinSlider::kCLSID, cVXWinSlider::CreateNewObject);
    AddCls(cVXWinScrollbar::kCLSID, cVXWinScrollbar::CreateNewObject);
    AddCls(cVXWinScrollbar2::kCLSID, cVXWinScrollbar2::CreateNewObject);
    AddCls(cVXWinLineInput::kCLSID, cVXWinLineInput::CreateNewObject);
    AddCls(cVXWinOptGrp::kCLSID, cVXWinOptGrp::CreateNewObject);
    AddCls(cVXWinSpinner::kCLSID, cVXWinSpinner::CreateNewObject);
    AddCls(cVXWinOutline::kCLSID, cVXWinOutline::CreateNewObject);
    AddCls(cVXWinTextTicker::kCLSID, CreateVXWinTextTicker);
}

uint32_t cVXWinControlsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

// The local static is built once, even if several threads make the first call together. The caller
// borrows the pointer and must not delete it.
cKJCOMDllDirector* GetVXWinControlsCOMDllDirector() {
    static cVXWinControlsCOMDirector sDirector;
    return &sDirector;
}
