/*
 * Builds a dialog with two line inputs, an option group and a polygon outline from one script,
 * then compares its painting with the stored picture. The test reads the group's value first,
 * gives the first input the focus, takes the picture and drops the focus again before comparing.
 * The base fixture supplies the program, the script runner and the picture taking.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/VXWinMgr.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/scripts/tests/program/VXScriptKindProgram.h"

namespace {

// The size repeats the area of window 1 in the script, so a change to one needs the other. The
// outline's nodes span 90 x 100 from (214,96) and end at (304,196), inside this area.
constexpr int32_t kDialogWidth = 320;
constexpr int32_t kDialogHeight = 240;

// A dialog of the kinds: two line inputs with text and a selection, a group of three options with the
// second on, and a sunken, filled outline of five vertices, on a custom window.
const char* const kDialog =
    "<LEGACY clsid=0x478D1E6F id=1 area=(0,0,320,240) fillcolor=(36,44,60)><children>"
    "<LEGACY clsid=VXWinLineInput id=2 area=(16,16,200,36) caption=\"Kivo Morpheus\" selection=(5,12) "
    "font=0x68963C4C style=outline3d fillcolor=(250,250,240) colorfontnormal=(20,20,20) "
    "colorfonthilited=(255,255,255) fillcolorhilite=(60,90,170) fillalphahilite=255 "
    "colorlt=(90,90,90) colorrb=(230,230,230) colorltinside=(40,40,40) colorrbinside=(200,200,200)>"
    "<LEGACY clsid=VXWinLineInput id=3 area=(16,48,200,68) caption=\"kivo@example.org\" selection=(0,4) "
    "font=0x68963C4C style=normal fillcolor=(220,230,250) colorlt=(10,10,120) colorrb=(10,10,120) "
    "colorfontnormal=(0,0,60) colorfonthilited=(255,255,0) fillcolorhilite=(160,40,40) fillalphahilite=200>"
    "<LEGACY clsid=VXWinOptGrp id=4 area=(16,84,200,224) itemcaption=1 drawfill=1 outline=1 "
    "fillcolor=(70,80,100) outlinecolor=(200,200,200)(200,200,200)(20,20,20)(20,20,20) autofilltype=manual "
    "option=\"1:Small:0::\" option=\"2:Medium:0::\" option=\"3:Large:0::\" "
    "optionmoveto=\"1:(12,12)\" optionmoveto=\"2:(12,48)\" optionmoveto=\"3:(12,84)\" "
    "optionsetsize=\"1:(150,24)\" optionsetsize=\"2:(150,24)\" optionsetsize=\"3:(150,24)\" initselection=2>"
    "<LEGACY clsid=VXWinOutline id=5 pos=(214,96) style=sunken style=fill fillcolor=(150,140,110) "
    "colordark=(30,30,30) colorlight=(240,240,240) "
    "node=(45,0) node=(90,38) node=(72,100) node=(18,100) node=(0,38)>"
    "</children>";

// Adds nothing to the base fixture and just gives these tests a suite name of their own.
class VXUIScriptOptionDialogTest : public vx::scriptkinds::KindProgramTest {};

TEST_F(VXUIScriptOptionDialogTest, TheDialogPaintsAsReviewed) {
    auto set = Run(kDialog);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 5u);
    cIVXWin* dialog = set->GetByIDAsIVXWin(1);
    ASSERT_NE(dialog, nullptr);
    cKJAutoRefCount<cIVXWinOptGrp> group;
    ASSERT_TRUE(set->GetByIDAsIVXWin(4)->QueryInterface(cIVXWinOptGrp::kIID, group.AsPPVoidParam()));
    // The value is the number before the first colon of the chosen option, so initselection=2
    // means "2:Medium" and not a zero-based position.
    EXPECT_EQ(group->GetValue(), 2u);
    // A line input shows its selection while it has the focus; the first one gets it.
    cIVXWinMgr* manager = sProgram->Manager();
    ASSERT_EQ(manager->VXSetFocus(set->GetByIDAsIVXWin(2)), set->GetByIDAsIVXWin(2));
    const vx::testing::BackBufferPicture picture = Picture(dialog, kDialogWidth, kDialogHeight);
    // The picture is already held in memory, so the focus can be dropped here, while the input
    // still exists and before the set is released.
    manager->VXSetFocus(nullptr);
    vx::testing::ExpectPicture(picture, "option_dialog");
}

} // namespace
