#pragma once

// What the tests of the face overlay panels (make-up, accessories) share: the editor with the panel's
// controller, the real face system, clicks as a toggle button makes them, the cells' states and a package
// of more overlays taken in by both catalogs. Header-only.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/JQFaceOverlayActions.h"
#include "app/editor/JQTaskPanel.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/face/QVFaceSystemTypes.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWork.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {

// A case of the paging tables: pages of M entries for page size N, M given from N as pagesOfStep × (N − 1)
// + more.
struct tPageCase {
    const char* name;
    int pagesOfStep;
    int more;
};

inline auto PageCases() {
    return ::testing::Values(tPageCase{"OnePageFull", 1, 0}, tPageCase{"OneMoreThanAPage", 1, 1},
                             tPageCase{"TwoPagesFull", 2, 0}, tPageCase{"ThreePages", 2, 1});
}

inline std::string PageCaseName(const ::testing::TestParamInfo<tPageCase>& info) {
    return info.param.name;
}

// Yes to the delete of a worn user-made overlay, with the action that put it on current (undone) or another
// edit after it (kept; the overlay comes off by an action of its own).
struct tYesCase {
    const char* name;
    bool editAfter;
};

inline auto YesCases() {
    return ::testing::Values(tYesCase{"WhileItsActionIsCurrent", false}, tYesCase{"AfterAnotherEdit", true});
}

inline std::string YesCaseName(const ::testing::TestParamInfo<tYesCase>& info) {
    return info.param.name;
}

inline cQVLID EditorId(uint32_t number) {
    return cQVLID(nQVSampleGame::kEditorGroup, 0, 0, number);
}

class OverlayPanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        panelController = std::make_unique<PanelController>(controller());
        faces = program->Faces();
        faces->RemoveAllOperations();
        MakeEditor();
    }
    void TearDown() override {
        EditorTest::TearDown();
        if (faces != nullptr) {
            faces->RemoveAllOperations();
        }
        program->App().mController = &controller();
    }

    // The panel of the mode, made by the editor on the paint after the mode, for a new preview of that age
    // and gender (flags) and, when given, hair colour.
    template <typename Panel>
    Panel* OpenPanel(uint32_t mode, uint8_t age, uint8_t gender, const cQVLID* hair = nullptr) {
        controller().NewPreview(age, gender);
        if (hair != nullptr) {
            controller().mPreview->SetHairColor(*hair);
        }
        program->App().mController = panelController.get();
        editor->SetUIMode(mode);
        editor->VXPaint();
        auto* panel = dynamic_cast<Panel*>(editor->GetCurrentTask());
        EXPECT_NE(panel, nullptr);
        return panel;
    }

    // The step of the panel's pages (its page size less the none cell) and the number of entries the case
    // asks for.
    static void PagesOf(const nPendra::cJQTaskPanel* panel, const tPageCase& c, uint32_t& step,
                        uint32_t& count) {
        const uint32_t size = panel->PageSize();
        ASSERT_GT(size, 2u);
        step = size - 1;
        EXPECT_EQ(panel->PageStep(), step);
        count = uint32_t(c.pagesOfStep) * step + uint32_t(c.more);
    }
    // Page `page` of `pages`: the none cell shown, back enabled from the second page on, forward up to the
    // last but one, the bar shown only with more than one page.
    void ExpectPageControls(const nPendra::cJQTaskPanel* panel, uint32_t page, uint32_t pages, uint32_t left,
                            uint32_t right, uint32_t bar) {
        EXPECT_TRUE(CellShown(panel, 0)) << "the none cell";
        EXPECT_EQ(IsEnabled(left), page != 0);
        EXPECT_EQ(IsEnabled(right), page + 1 != pages);
        EXPECT_EQ(IsShown(bar), pages > 1);
    }
    static cIVXWin* CellOf(const nPendra::cJQTaskPanel* panel, std::size_t index) {
        return panel->CellButtons()[index]->GetParentWin();
    }
    static bool CellShown(const nPendra::cJQTaskPanel* panel, std::size_t index) {
        return CellOf(panel, index)->GetFlag(cIVXWin::kWinFlagVisible);
    }
    static std::vector<std::size_t> ShownCells(const nPendra::cJQTaskPanel* panel) {
        std::vector<std::size_t> shown;
        for (std::size_t index = 0; index < panel->CellButtons().size(); ++index) {
            if (CellShown(panel, index)) {
                shown.push_back(index);
            }
        }
        return shown;
    }
    static std::vector<std::size_t> PressedCells(const nPendra::cJQTaskPanel* panel) {
        std::vector<std::size_t> pressed;
        for (std::size_t index = 0; index < panel->CellButtons().size(); ++index) {
            cKJAutoRefCount<cIVXWinBtn> button;
            if (panel->CellButtons()[index]->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
                button->IsOn()) {
                pressed.push_back(index);
            }
        }
        return pressed;
    }
    static std::string TipText(const nPendra::cJQTaskPanel* panel, std::size_t index) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cKJString tip;
        if (!panel->CellButtons()[index]->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) ||
            !button->GetTipText(tip)) {
            return "<none>";
        }
        return std::string(tip);
    }
    // What a click on a toggle button does: its state changes, then the command goes to the editor.
    bool Press(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        cIVXWin* window = Control(id);
        if (window != nullptr && window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam())) {
            if (button->IsOn()) {
                button->ToggleOff();
            } else {
                button->ToggleOn();
            }
        }
        return Click(id);
    }
    // The face of an adult female wears the overlay of the family.
    bool Worn(const cQVLID& family, uint32_t age = 3, uint32_t gender = 1) {
        return faces->OverlayOperation(age, gender, nPendra::OverlayName(family).c_str());
    }
    // The current action when it is of the class `Action` (borrowed).
    template <typename Action> Action* Current() {
        cKJAutoRefCount<nPendra::cIJQUndoable> answered;
        nPendra::cIJQUndoable* current = editor->CurrentAction();
        if (current == nullptr || !current->QueryInterface(Action::kIID, answered.AsPPVoidParam())) {
            return nullptr;
        }
        return static_cast<Action*>(current);
    }
    // The operation stack, each record as text.
    std::vector<std::string> Stack() {
        std::vector<std::string> stack;
        for (const nQVMKRCore::cMeshOp& op : faces->TestOperations()) {
            std::string text = op.name + " " + std::to_string(op.kind) + " " + std::to_string(op.amount);
            for (float amount : op.ageAmounts) {
                text += " " + std::to_string(amount);
            }
            stack.push_back(text);
        }
        return stack;
    }

    // Opens the package `name` of the user data's "Downloads/" in both catalogs and drops the controller's
    // kept fragments of the bin (fragments of new bins are not kept yet).
    void TakeIn(const char* name, const cVXPersistResourceKey& bin) {
        const std::string folder = program->Layout().userDataDir + "Downloads/";
        cKJAutoRefCount<cIVXPersistDBSegment> segment;
        ASSERT_TRUE(QV::PersistSystem()->CreateGameDataSegment(
            cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1, cKJString(folder.c_str()),
            cKJString(name), cIQVPersistSystem::kSegmentTypePackage, true));
        ASSERT_TRUE(nQVMKRCore::OutfitSkinCatalog()->AddSegment(segment));
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        ASSERT_TRUE(KJGetFramework()->GetSystemService(
            nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam()));
        ASSERT_TRUE(bins->AddSegment(segment));
        // The package's own bins join when the catalog reads its segments again.
        bins->ParseCatalog();
        panelController->ClearBinFragmentCache(bin);
    }

    std::unique_ptr<PanelController> panelController;
    nQVMKRCore::cQVMKRFaceSystem* faces = nullptr;
};

} // namespace nJQEditorTest
