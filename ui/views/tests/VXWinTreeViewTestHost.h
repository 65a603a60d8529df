#pragma once

// The tree views' tests: views made by class id on the controls' test host, added to its recording
// background (their notification target), with helpers that fill and read the tree.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/VXWinTreeView.h"
#include "ui/views/VXWinViewsCOMDirector.h"

namespace vx::treeviewtest {

class TreeViewTest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The views and the controls (the factory's scroll bars) by class id, as the window library has them.
        static const bool sChained =
            (KJGetCOMDllDirector()->AddDirector(GetVXWinViewsCOMDllDirector()),
             KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
        (void)sChained;
    }
    // A view made by class id and added to the screen at `area`.
    cIVXWinTreeView* Make(const cKJRect& area, bool add = true) {
        cKJAutoRefCount<cIVXWinTreeView> made;
        EXPECT_TRUE(
            VXCOM()->GetClassObject(cVXWinTreeView::kCLSID, cIVXWinTreeView::kIID, made.AsPPVoidParam()));
        if (made == nullptr) {
            return nullptr;
        }
        cIVXWinTreeView* view = made;
        OwnWin(view->AsIVXWin());
        view->AsIVXWin()->SetArea(area);
        if (add) {
            EXPECT_TRUE(background->ChildAdd(view->AsIVXWin()));
        }
        return view;
    }
    static cVXWinTreeView* Base(cIVXWinTreeView* view) { return static_cast<cVXWinTreeView*>(view); }
    static int32_t Insert(cIVXWinTreeView* view, int32_t parent, const std::string& text,
                          int32_t position = cIVXWinTreeView::kTVPositionLast) {
        return view->InsertNode(parent, position, cKJString(text), nullptr);
    }
    static std::vector<int32_t> Children(cIVXWinTreeView* view, int32_t node) {
        std::vector<int32_t> children(view->GetNodeChildrenCount(node));
        view->GetNodeChildren(node, children.data());
        return children;
    }
    static std::vector<std::string> Texts(cIVXWinTreeView* view, int32_t node) {
        std::vector<std::string> texts;
        for (int32_t child : Children(view, node)) {
            texts.emplace_back(view->GetNodeText(child).Data());
        }
        return texts;
    }
    static std::vector<int32_t> Selection(cIVXWinTreeView* view) {
        std::vector<int32_t> selection(view->GetSelectionSize());
        view->GetSelection(selection.data());
        return selection;
    }
    // The packed colour of the screen pixel at content point (x, y) of a view whose content starts
    // `inset` pixels in from the view's top-left corner.
    uint32_t ContentPixel(const vx::testing::BackBufferPicture& frame, cIVXWinTreeView* view, int32_t x,
                          int32_t y, int32_t inset = 3) {
        const cKJRect area = view->AsIVXWin()->GetAreaAbsolute();
        return frame.At(uint32_t(area.left + inset + x), uint32_t(area.top + inset + y)) & 0xFFFFFF;
    }
    vx::testing::BackBufferPicture Screen() { return program->Program().Frame(); }
};

} // namespace vx::treeviewtest
