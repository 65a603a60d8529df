#pragma once

// What the face panels' tests add to the editor's host: a UI controller that draws a flat thumbnail for
// every request (answering that it rendered anew), notes the preview updates and camera aims, and hands out
// the bin catalog's fragments; and a fixture with the real face system over the sample face, its stack
// started as the editor's preview starts it (the default eye colour at the bottom). Header-only.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/JQFacePanel.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nJQEditorTest {

class FaceController final : public nPendra::testing::UIControllerStandInBase {
public:
    explicit FaceController(RecordingController& preview) : mPreview(preview), mFragments(preview) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != kIID)) {
            return false;
        }
        *out = static_cast<nPendra::cIJQUIController*>(this);
        return true;
    }
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    cIVXWin* AsIVXWin() override { return mPreview.AsIVXWin(); }
    nQVMKRCore::cIQVKivoOutfitData* GetPreviewKivo() override { return mPreview.GetPreviewKivo(); }
    bool GetImage(nPendra::cJQImageGenData& request, bool, cIVXBuffer** out, uint32_t) override {
        mRequests.push_back(request);
        mCalls.push_back("GetImage");
        if (mDuringImage) {
            mDuringImage();
        }
        cKJAutoRefCount<cIVXBuffer> image = MakeBuffer(request.width, request.height, 0xFF808080);
        *out = image;
        if (image != nullptr) {
            image->AddRef();
        }
        return mRendersAnew && image != nullptr;
    }
    void UpdatePreviewKivo(int32_t category, bool flag, bool fade) override {
        mCalls.push_back("UpdatePreviewKivo " + std::to_string(category) + (flag ? " 1" : " 0") +
                         (fade ? " 1" : " 0"));
    }
    void SetLookatTarget(uint32_t age, uint32_t gender, uint32_t parts) override {
        mCalls.push_back("SetLookatTarget " + std::to_string(age) + " " + std::to_string(gender) + " " +
                         std::to_string(parts));
    }
    nPendra::tFragmentList GetBinFragments(const cVXPersistResourceKey& bin) override {
        return mFragments.GetBinFragments(bin);
    }

    RecordingController& mPreview;
    PanelController mFragments;
    bool mRendersAnew = true;
    // Runs inside each GetImage, that is while the panel paints.
    std::function<void()> mDuringImage;
    std::vector<nPendra::cJQImageGenData> mRequests;
    std::vector<std::string> mCalls;
};

class FacePanelTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        faces = program->Faces();
        faceController = std::make_unique<FaceController>(controller());
        program->App().mController = faceController.get();
        nPendra::ResetPreviewFace(true);
        MakeEditor();
    }
    void TearDown() override {
        EditorTest::TearDown();
        if (faces != nullptr) {
            faces->RemoveAllOperations();
        }
        program->App().mController = &controller();
    }

    // The editor's panel of the mode, made on the paint after the mode was set.
    template <typename Panel> Panel* Open(uint32_t mode) {
        editor->SetUIMode(mode);
        editor->VXPaint();
        auto* panel = dynamic_cast<Panel*>(editor->GetCurrentTask());
        EXPECT_NE(panel, nullptr);
        faceController->mCalls.clear();
        return panel;
    }
    cKJAutoRefCount<cIVXWinScrollbar2> Slider(uint32_t number) {
        cKJAutoRefCount<cIVXWinScrollbar2> slider;
        if (cIVXWin* window = Control(number | nPendra::cJQFacePanel::kSliderBit)) {
            window->QueryInterface(cIVXWinScrollbar2::kIID, slider.AsPPVoidParam());
        }
        return slider;
    }
    int32_t SliderValue(uint32_t number) {
        cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
        return slider != nullptr ? slider->GetValue() : -1;
    }
    // The slider moved as a drag moves it: with its notification.
    void Drag(uint32_t number, int32_t value) {
        cKJAutoRefCount<cIVXWinScrollbar2> slider = Slider(number);
        ASSERT_NE(slider, nullptr) << "no slider in cell " << number;
        slider->SetValue(value, true);
    }
    bool CellShown(uint32_t number) {
        cIVXWin* cell = Control(number | nPendra::cJQFacePanel::kCellBit);
        return cell != nullptr && cell->GetFlag(cIVXWin::kWinFlagVisible);
    }
    // The face system's stack as "kind name amount" lines, oldest first.
    std::vector<std::string> Stack() {
        std::vector<std::string> lines;
        for (const nQVMKRCore::cMeshOp& op : faces->TestOperations()) {
            char amount[32];
            std::snprintf(amount, sizeof amount, "%.2f", double(op.amount));
            lines.push_back(std::to_string(int(op.kind)) + " " + op.name + " " + amount);
        }
        return lines;
    }

    nQVMKRCore::cQVMKRFaceSystem* faces = nullptr;
    std::unique_ptr<FaceController> faceController;
};

} // namespace nJQEditorTest
