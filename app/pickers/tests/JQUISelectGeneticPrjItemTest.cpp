/*
 * Checks the genetic menu screen through a fixture built on a picker host: a test enters the menu
 * by its UI mode, then reads window states by control ID or clicks buttons. A click leaves a
 * requested mode on the controller, and the tests compare that number rather than the screen that
 * would follow. Controls belong to the entered screen, so EnterMenu comes before the lookups and a
 * null answer ends the test.
 */
#include <gtest/gtest.h>

#include "app/pickers/JQUISelectGeneticPrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"

namespace nPendra::pickerstest {
namespace {

class GeneticMenuTest : public PickerHost {
protected:
    cJQUISelectGeneticPrjItem* EnterMenu() {
        return EnterAs<cJQUISelectGeneticPrjItem>(cIJQUIController::kUIModeSelectGenetic);
    }
    // The mode the controller was asked for last (the next tick would build it).
    int32_t RequestedMode() { return controller->RequestedMode(); }
};

TEST_F(GeneticMenuTest, ShowsItsGroupWithTheAgeGenderFitnessAndCreateButtonsOff) {
    cJQUISelectGeneticPrjItem* menu = EnterMenu();
    ASSERT_NE(menu, nullptr);
    cKJAutoRefCount<cIJQUISelectGeneticPrjItem> own;
    EXPECT_TRUE(menu->QueryInterface(cIJQUISelectGeneticPrjItem::kIID, own.AsPPVoidParam()));
    // The conversion operator is called by name to get the raw controller pointer, which is then
    // cast to the interface so that both sides compare as the same type.
    EXPECT_EQ(menu->GetUIController(),
              static_cast<cIJQUIController*>(controller.operator PickerController*()));
    EXPECT_EQ(controller->ageEnabled, 0);
    EXPECT_EQ(controller->genderEnabled, 0);
    EXPECT_EQ(controller->fitnessEnabled, 0);
    for (uint32_t id : {0x401u, 0x402u, 0x411u, 0x412u}) {
        SCOPED_TRACE(id);
        ASSERT_NE(Control(id), nullptr);
        EXPECT_FALSE(Control(id)->IsEnabled());
    }
    EXPECT_TRUE(IsShown(0x4E00));
    EXPECT_FALSE(IsEnabled(0x4E00));
    EXPECT_TRUE(IsShown(0x4210));
    EXPECT_FALSE(IsShown(0x4230));
    EXPECT_FALSE(IsShown(0x4C00));
    EXPECT_TRUE(IsOn(0x4101));
}

TEST_F(GeneticMenuTest, ButtonsRequestTheirModesAndThePartsButtonStaysPressed) {
    const struct {
        uint32_t button;
        int32_t mode;
    } cases[] = {{0x4211, 14}, {0x4212, 15}, {0x4213, 16}, {0x502, 2}, {0x4D00, 6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        cJQUISelectGeneticPrjItem* menu = EnterMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_TRUE(Click(c.button));
        EXPECT_EQ(RequestedMode(), c.mode);
        // The menu answers its own buttons as handled.
        EXPECT_TRUE(menu->VXOnCommand(cJQUISelectGeneticPrjItem::kButtonCommand, c.button));
    }
    cJQUISelectGeneticPrjItem* menu = EnterMenu();
    ASSERT_NE(menu, nullptr);
    // A button that toggles would come up at the second click, so two rounds are needed to show
    // that it stays pressed.
    for (int click = 0; click < 2; ++click) {
        ASSERT_TRUE(Click(0x503));
        EXPECT_TRUE(IsOn(0x503));
    }
    EXPECT_EQ(RequestedMode(), cIJQUIController::kUIModeSelectGenetic);
    // An unknown button is refused, and so is the known button 0x4211 under another command: the
    // menu tests both values.
    EXPECT_FALSE(menu->VXOnCommand(cJQUISelectGeneticPrjItem::kButtonCommand, 0x4E00));
    EXPECT_FALSE(menu->VXOnCommand(cJQUISelectGeneticPrjItem::kButtonCommand, 0x4214));
    EXPECT_FALSE(menu->VXOnCommand(0x12345678, 0x4211));
}

TEST_F(GeneticMenuTest, ASecondInitAddsNoWindow) {
    cJQUISelectGeneticPrjItem* menu = EnterMenu();
    ASSERT_NE(menu, nullptr);
    cIVXWin* controls = menu->GetChildWindowFromIDRecursive(0x100);
    ASSERT_NE(controls, nullptr);
    const uint32_t before = controls->GetChildCount();
    // Without this, the comparison below could pass on a window that had no children at all.
    EXPECT_GT(before, 0u);
    EXPECT_TRUE(menu->Init());
    EXPECT_EQ(controls->GetChildCount(), before);
}

} // namespace
} // namespace nPendra::pickerstest
