#pragma once

// The clothing tests' fixture: an editor on the host over the sample's editor content whose clothing panel
// is opened by a category button, the panel on a controller that draws thumbnails and keeps the bins'
// fragments. Header-only.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/editor/JQUICreateKivoTaskClothing.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorClothes.h"
#include "family/charcore/tools/QVSampleEditorContent.h"

namespace nJQEditorTest {

// The sample's clothes by the names the tests give them: E(0xB0) is E-B0, S(16) the sample's skin 16.
inline cVXPersistResourceKey E(uint32_t instance) {
    return cVXPersistResourceKey(0xEBCF3E27, nQVSampleGame::kEditorGroup, instance, 0);
}
inline cVXPersistResourceKey S(uint32_t instance) {
    return cVXPersistResourceKey(0xEBCF3E27, nQVSampleGame::kCharacterGroup, instance, 0);
}
using Keys = std::vector<cVXPersistResourceKey>;

inline Keys KeysOf(const nPendra::cJQClothingListing::tEntryList& list) {
    Keys keys;
    for (const nPendra::cJQClothingListing::tEntry& entry : list) {
        keys.push_back(entry->AsIQVSkinEntryBase()->GetKey());
    }
    return keys;
}

class ClothingTest : public EditorTest {
protected:
    static constexpr uint32_t kCasual = 0x4241;
    static constexpr uint32_t kFormal = 0x4242;
    static constexpr uint32_t kSwim = 0x4243;
    static constexpr uint32_t kSleep = 0x4244;
    static constexpr uint32_t kUnderwear = 0x4245;
    static constexpr uint32_t kGym = 0x4246;
    static constexpr uint32_t kTop = 0x4B07;
    static constexpr uint32_t kBottom = 0x4B08;
    static constexpr uint32_t kFullBody = 0x4B09;
    static constexpr uint32_t kFirstCell = 0xF0000000;

    void SetUp() override {
        EditorTest::SetUp();
        panelController = std::make_unique<PanelController>(controller());
    }
    void TearDown() override {
        EditorTest::TearDown();
        program->App().mController = &controller();
    }

    // An editor for a preview of the age and gender whose clothing panel the category button made (on the
    // paint after it), on the drawing controller.
    nPendra::cJQUICreateKivoTaskClothing* Open(uint32_t category = kCasual, uint8_t age = 8,
                                               uint8_t gender = 1) {
        controller().NewPreview(age, gender);
        program->App().mController = &controller();
        MakeEditor();
        program->App().mController = panelController.get();
        EXPECT_TRUE(Click(category));
        editor->VXPaint();
        auto* panel = dynamic_cast<nPendra::cJQUICreateKivoTaskClothing*>(editor->GetCurrentTask());
        EXPECT_NE(panel, nullptr);
        return panel;
    }
    nQVMKRCore::cIQVKivoOutfitData& Preview() { return *controller().mPreview; }
    Keys Worn(uint32_t part, uint32_t category) {
        const nQVMKRCore::tResourceKeyList* keys = Preview().GetEntryList(uint16_t(part), uint16_t(category));
        return keys != nullptr ? Keys(keys->begin(), keys->end()) : Keys();
    }
    static Keys Shown(nPendra::cJQUICreateKivoTaskClothing* panel) {
        Keys keys;
        for (const cKJAutoRefCount<cIVXWin>& button : panel->CellButtons()) {
            if (nQVMKRCore::cIQVSkinEntry* entry = panel->CellEntry(button->GetID())) {
                keys.push_back(entry->AsIQVSkinEntryBase()->GetKey());
            }
        }
        return keys;
    }
    // The cell that shows the key; kFirstCell - 1 when none does.
    static uint32_t CellOf(nPendra::cJQUICreateKivoTaskClothing* panel, const cVXPersistResourceKey& key) {
        for (const cKJAutoRefCount<cIVXWin>& button : panel->CellButtons()) {
            nQVMKRCore::cIQVSkinEntry* entry = panel->CellEntry(button->GetID());
            if (entry != nullptr && entry->AsIQVSkinEntryBase()->GetKey() == key) {
                return button->GetID();
            }
        }
        return kFirstCell - 1;
    }

    std::unique_ptr<PanelController> panelController;
};

} // namespace nJQEditorTest
