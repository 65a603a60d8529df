#pragma once

// The clothing tests' fixture: an editor on the host over the sample's editor content whose clothing panel
// is opened by a category button, the panel on a controller that draws thumbnails and keeps the bins'
// fragments. Header-only.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivoTaskClothing.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/charcore/tools/QVSampleEditorClothes.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWork.h"

namespace nJQEditorTest {

// The sample's clothes by the names the tests give them: E(0xB0) is E-B0, S(16) the sample's skin 16.
inline cVXPersistResourceKey E(uint32_t instance) {
    return cVXPersistResourceKey(0xEBCF3E27, nQVSampleGame::kEditorGroup, instance, 0);
}
inline cVXPersistResourceKey S(uint32_t instance) {
    return cVXPersistResourceKey(0xEBCF3E27, nQVSampleGame::kCharacterGroup, instance, 0);
}
using Keys = std::vector<cVXPersistResourceKey>;
inline cVXPersistResourceKey ClothesBin() {
    return cVXPersistResourceKey(nQVMKRCore::cQVBinInfo::kCLSID, nQVSampleGame::kEditorBinGroup,
                                 nQVSampleGame::kEditorClothesBin, 0);
}

// Puts an adult female Casual1 top E(instance) with the flags, and its fragment `number` in the sample's
// clothing bin, into a new package "Downloads/<name>.package" of the user data and both catalogs; made by
// the user (creator C-AA) when `userMade`. The catalogs keep it: for tests in programs of their own.
inline ::testing::AssertionResult AddTop(const std::string& userData, const char* name, uint32_t instance,
                                         uint32_t flags, uint32_t number, bool userMade) {
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!QV::PersistSystem()->CreateGameDataSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam(), 1,
                                                    cKJString((userData + "Downloads/").c_str()),
                                                    cKJString(name), cIQVPersistSystem::kSegmentTypePackage,
                                                    true)) {
        return ::testing::AssertionFailure() << "no package";
    }
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
    skin->SetKey(E(instance));
    skin->SetSpecies(1);
    skin->SetAge(8);
    skin->SetGender(1);
    skin->SetOutfit(4);
    skin->SetCategory(1);
    skin->SetFlags(flags);
    if (userMade) {
        skin->SetCreator(cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 0xAA));
    }
    if (!nQVMKRCore::OutfitSkinCatalog()->AddEntry(skin->AsIQVSkinEntryBase(), segment)) {
        return ::testing::AssertionFailure() << "the skin was not added";
    }
    cKJAutoRefCount<nQVMKRCore::cQVKivoFragment> fragment(new nQVMKRCore::cQVKivoFragment());
    fragment->SetKey(cVXPersistResourceKey(nQVMKRCore::cQVKivoFragment::kCLSID,
                                           nQVSampleGame::kEditorBinGroup, number, 0));
    fragment->SetBinKey(ClothesBin());
    fragment->SetObjectKey(E(instance));
    fragment->SetSortIndex(number);
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    if (!KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                            nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam()) ||
        !bins->AddFragment(fragment, segment) || !bins->AddSegment(segment)) {
        return ::testing::AssertionFailure() << "the fragment was not added";
    }
    return ::testing::AssertionSuccess();
}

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
