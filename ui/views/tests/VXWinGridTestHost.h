#pragma once

// The grid's tests: grids made by class id on the controls' test host and added to its recording
// background, with helpers for cells and colours.

#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/VXWinGrid.h"
#include "ui/views/VXWinViewsCOMDirector.h"

namespace vx::gridtest {

class GridTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The scroll bars come from the control factory, which makes them by class id.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()),
             KJGetCOMDllDirector()->AddDirector(GetVXWinViewsCOMDllDirector()), true);
        (void)sChained;
    }
    // A grid made by class id with the style flags, on the screen at `area` unless `add` is false.
    cVXWinGrid* Make(uint32_t flags, const cKJRect& area = {0, 0, 300, 210}, bool add = true) {
        cKJAutoRefCount<cIVXWinGrid> made;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXWinGrid::kCLSID, cIVXWinGrid::kIID, made.AsPPVoidParam()));
        if (made == nullptr) {
            return nullptr;
        }
        OwnWin(made->AsIVXWin());
        made->SetFlags(flags);
        made->SetArea(area.left, area.top, area.right, area.bottom);
        if (add) {
            EXPECT_TRUE(background->ChildAdd(made->AsIVXWin()));
        }
        return static_cast<cVXWinGrid*>(made.operator->());
    }
    static void Text(cIVXWinGrid* grid, int32_t column, int32_t row, const std::string& text,
                     int32_t mode = 1) {
        EXPECT_TRUE(grid->SetCellTextValue(column, row, text.c_str(), uint32_t(text.size()), mode, false));
    }
    uint32_t Native(uint8_t red, uint8_t green, uint8_t blue) {
        return main->MakeFillColor(red, green, blue);
    }
    cIVXFont* SystemFont() { return factory->SystemFont(vx::controlstest::kSystemFontID); }
};

} // namespace vx::gridtest
