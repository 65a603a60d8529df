#include "app/screens/previews/JQUIPreviewHairPrj.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/core/JQImageGenData.h"
#include "app/projects/JQProjectHair.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kHairKind = 0xCCAE1B57;
constexpr uint32_t kHairTone = 6;
const cQVLID kFamily13(0x7f00c001, 0, 0, 13);
using tEntries = std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>;

// The hair preview with its grid made 4 cells wide and 2 high before the cells are built (the sample's
// cell is 80 x 96), or too small for one cell.
class FixtureGridHairPrj : public cJQUIPreviewHairPrj {
public:
    static inline int32_t sGridWidth = 4 * 80 + 20;
    static inline int32_t sGridHeight = 2 * 96 + 20;
    void SetUIState(int32_t state) override {
        if (cIVXWin* grid = GetChildWindowFromIDRecursive(kGridID)) {
            grid->SetSize(sGridWidth, sGridHeight);
        }
        cJQUIPreviewHairPrj::SetUIState(state);
    }
};

cKJAutoRefCount<cIVXWin> MakeFixtureGrid(cJQUIController&, eUIModes, eUIModes) {
    return cKJAutoRefCount<cIVXWin>((new FixtureGridHairPrj())->AsIVXWin());
}

// The hair project with more preview entries after those its import made (the sample's family gives one
// per age): copies of them under keys of their own.
class ListedHairProject : public cJQProjectHair {
public:
    void GetPreviewList(tEntries& out) override {
        cJQProjectHair::GetPreviewList(out);
        out.insert(out.end(), extra.begin(), extra.end());
    }
    tEntries extra;

protected:
    ~ListedHairProject() override = default;
};

uint32_t AgeOf(nQVMKRCore::cIQVSkinEntry* entry) {
    return entry->AsIQVSkinEntryBase()->Age();
}
nQVMKRCore::cQVSkinEntry& Editable(nQVMKRCore::cIQVSkinEntry* entry) {
    return *dynamic_cast<nQVMKRCore::cQVSkinEntry*>(entry);
}

class PreviewHairTest : public PreviewHost {
protected:
    // The hair project of the sample's family C-13 in hair tone 6, for an adult female, not saved.
    static cKJAutoRefCount<ListedHairProject> HairProject() {
        cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                      nQVMKRCore::cQVSkinCatalog::kServiceID>
            catalog;
        if (catalog == nullptr) {
            return nullptr;
        }
        ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
        catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
        const cVXPersistResourceKey key(nQVMKRCore::kHairToneResourceType, nQVSampleGame::kCharacterGroup,
                                        kHairTone, 0);
        for (const nQVMKRCore::cIQVHairToneEntry* entry : found) {
            if (const_cast<nQVMKRCore::cIQVHairToneEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
                cKJAutoRefCount<ListedHairProject> project(new ListedHairProject());
                project->SetAge(0x08);
                project->SetGender(0x01);
                project->SetTemplateFamilyId(kFamily13);
                project->SetTemplateTone(entry);
                project->SetProjectType(kHairKind);
                return project;
            }
        }
        return nullptr;
    }
    // The project exported, edited and imported on the hair preview the export leads to.
    void ImportHair(const char* name) {
        mProject = HairProject();
        ASSERT_NE(mProject, nullptr);
        ASSERT_NE(ExportedProject(static_cast<ListedHairProject*>(mProject), name), nullptr);
        ASSERT_NE(Hair(), nullptr) << "the export did not go on to the hair preview";
        ASSERT_NO_FATAL_FAILURE(EditFolder(ProjectsFolder() + name + "/"));
        ASSERT_NO_FATAL_FAILURE(Import());
    }
    void Import() {
        DialogRecorder dialogs(cConfirmationDialog::kYesOKButtonID);
        ASSERT_TRUE(Press(cJQUIPreviewPrj::kImportButtonID));
        EXPECT_EQ(dialogs.messages, std::vector<std::string>{});
    }
    tEntries Made() {
        tEntries made;
        mProject->GetPreviewList(made);
        return made;
    }
    // The hair preview entered afresh on the current project, with the grid of the fixture.
    cJQUIPreviewHairPrj* EnterFixtureGrid() {
        tUIModeRow row = controller->UIModeRow(cIJQUIController::kUIModePreviewHair);
        row.makeScreen = &MakeFixtureGrid;
        controller->SetUIModeRow(cIJQUIController::kUIModePreviewHair, row);
        return dynamic_cast<cJQUIPreviewHairPrj*>(
            EnterPreview(static_cast<ListedHairProject*>(mProject), cIJQUIController::kUIModePreviewHair));
    }
    // The list rebuilt and redrawn, as an import does it (entering the preview imports afresh, so the
    // entries are edited on the screen entered).
    void Relist() {
        Hair()->UpdatePreviewList();
        Hair()->UpdateThumbnails();
    }
    // Exactly `listed` entries listed: the import's, copied under keys of their own for more, the first
    // `listed` of them at one age and the others at two.
    void KeepListed(size_t listed) {
        mProject->extra.clear();
        tEntries made = Made();
        ASSERT_FALSE(made.empty());
        for (size_t index = 0; made.size() + mProject->extra.size() < listed; ++index) {
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> copy(new nQVMKRCore::cQVSkinEntry());
            copy->CopyData(made[index % made.size()]->AsIQVSkinEntryBase());
            cVXPersistResourceKey key = made[index % made.size()]->AsIQVSkinEntryBase()->GetKey();
            key.instance += 0x1000 + uint32_t(index);
            copy->SetKey(key);
            mProject->extra.emplace_back(static_cast<nQVMKRCore::cIQVSkinEntry*>(copy.operator->()));
        }
        made = Made();
        for (size_t index = 0; index < made.size(); ++index) {
            Editable(made[index]).SetAge(index < listed ? 0x08 : 0x0C);
        }
        Relist();
    }
    cJQUIPreviewHairPrj* Hair() { return dynamic_cast<cJQUIPreviewHairPrj*>(Screen()); }

    // The thumbnail cells shown, by button id.
    std::vector<uint32_t> ShownCells() {
        std::vector<uint32_t> shown;
        for (uint32_t index = 0; index < 64; ++index) {
            cIVXWin* button = Control(cJQUIPreviewHairPrj::kFirstThumbnailID + index);
            if (button != nullptr && button->GetParentWin()->IsVisible()) {
                shown.push_back(index);
            }
        }
        return shown;
    }
    std::vector<uint32_t> OnCells() {
        std::vector<uint32_t> on;
        for (uint32_t index = 0; index < 64; ++index) {
            auto* button = dynamic_cast<cIVXWinBtn*>(Control(cJQUIPreviewHairPrj::kFirstThumbnailID + index));
            if (button != nullptr && button->IsOn()) {
                on.push_back(index);
            }
        }
        return on;
    }
    struct tPager {
        bool back;
        bool forward;
        bool barShown;
        int32_t maximum;
        int32_t value;
        bool operator==(const tPager&) const = default;
    };
    tPager Pager() {
        tPager pager{Control(cJQUIPreviewHairPrj::kBackButtonID)->IsEnabled(),
                     Control(cJQUIPreviewHairPrj::kForwardButtonID)->IsEnabled(),
                     Control(cJQUIPreviewHairPrj::kScrollBarID)->IsVisible(), -1, -1};
        cKJAutoRefCount<cIVXWinScrollbar2> bar;
        if (pager.barShown && Control(cJQUIPreviewHairPrj::kScrollBarID)
                                  ->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam())) {
            bar->GetMaximumValue(pager.maximum);
            pager.value = bar->GetValue();
        }
        return pager;
    }

    cKJAutoRefCount<ListedHairProject> mProject;
};

TEST_F(PreviewHairTest, TheListIsGroupedByAgeAndDrawnFromTheControllersPictures) {
    ASSERT_NO_FATAL_FAILURE(ImportHair("Hair"));
    tEntries made = Made();
    ASSERT_GE(made.size(), 4u);
    // The last entry the import made becomes a baby's, the second has two ages.
    Editable(made.back()).SetAge(32);
    Editable(made[1]).SetAge(0x18);
    Relist();

    const tEntries& listed = Hair()->PreviewList();
    ASSERT_EQ(listed.size(), made.size() - 1);
    EXPECT_EQ(listed.front(), made.back());
    EXPECT_EQ(std::find(listed.begin(), listed.end(), made[1]), listed.end());
    constexpr uint32_t kOrder[] = {32, 1, 2, 4, 8, 16};
    const auto rank = [&](nQVMKRCore::cIQVSkinEntry* entry) {
        return std::find(std::begin(kOrder), std::end(kOrder), AgeOf(entry)) - std::begin(kOrder);
    };
    const auto position = [&](nQVMKRCore::cIQVSkinEntry* entry) {
        return std::find(made.begin(), made.end(), entry) - made.begin();
    };
    for (size_t index = 1; index < listed.size(); ++index) {
        SCOPED_TRACE(index);
        const auto before = rank(listed[index - 1]);
        const auto now = rank(listed[index]);
        EXPECT_LE(before, now);
        if (before == now) {
            EXPECT_LT(position(listed[index - 1]), position(listed[index]));
        }
    }

    // The page's thumbnails come from the controller at the entry's values, cut and masked to the mask.
    const size_t page = std::min<size_t>(listed.size(), Hair()->PageSize());
    controller->imageRequests.clear();
    Hair()->UpdateThumbnails();
    ASSERT_EQ(controller->imageRequests.size(), page);
    for (size_t index = 0; index < page; ++index) {
        SCOPED_TRACE(index);
        const cJQImageGenData& request = controller->imageRequests[index];
        const cJQUIPreviewHairPrj::tEntryFlags flags = cJQUIPreviewHairPrj::EntryFlags(*listed[index]);
        EXPECT_EQ(request.cameraSetting, 15);
        EXPECT_EQ(request.imageKind, 1);
        EXPECT_EQ(request.outfitPart, 1);
        EXPECT_EQ(request.itemKey, listed[index]->AsIQVSkinEntryBase()->GetKey());
        EXPECT_EQ(request.age, flags.age);
        EXPECT_EQ(request.gender, flags.gender);
        EXPECT_EQ(request.categoryFlags, flags.category);
        cIVXWin* cell = Control(cJQUIPreviewHairPrj::kFirstThumbnailID + uint32_t(index))->GetParentWin();
        cKJAutoRefCount<cIVXWinBMP> maskControl;
        cKJAutoRefCount<cIVXWinBMP> pictureControl;
        ASSERT_TRUE(cell->GetChildAsRecursive(3, cIVXWinBMP::kIID, maskControl.AsPPVoidParam()));
        ASSERT_TRUE(cell->GetChildAsRecursive(4, cIVXWinBMP::kIID, pictureControl.AsPPVoidParam()));
        cKJAutoRefCount<cIVXBuffer> maskImage;
        cKJAutoRefCount<cIVXBuffer> picture;
        maskControl->GetBMP(cIVXBuffer::kIID, maskImage.AsPPVoidParam());
        pictureControl->GetBMP(cIVXBuffer::kIID, picture.AsPPVoidParam());
        const tPixels mask = PixelsOf(maskImage);
        ASSERT_GT(mask.width, 0u);
        const uint32_t side = std::max(mask.width, mask.height) > 99 ? 256 : 128;
        EXPECT_EQ(request.width, side);
        EXPECT_EQ(request.height, side);
        const tPixels shown = PixelsOf(picture);
        // The controller's picture of the character wearing the entry, cut to the mask's size and masked.
        EXPECT_EQ(shown.width, mask.width);
        EXPECT_EQ(shown.height, mask.height);
        ExpectZeroWhereMaskIsClear(shown, mask);
        ExpectCharacterDrawn(shown, mask);
    }
}

TEST_F(PreviewHairTest, PagesOfTheFixtureGrid) {
    ASSERT_NO_FATAL_FAILURE(ImportHair("Pages"));

    // Ten entries, pages of eight.
    ASSERT_NE(EnterFixtureGrid(), nullptr);
    ASSERT_NO_FATAL_FAILURE(KeepListed(10));
    ASSERT_EQ(Hair()->PageSize(), 8u);
    ASSERT_EQ(Hair()->PreviewList().size(), 10u);
    const std::vector<uint32_t> firstPage{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(ShownCells(), firstPage);
    EXPECT_EQ(Pager(), (tPager{false, true, true, 2, 0}));
    ASSERT_TRUE(Press(cJQUIPreviewHairPrj::kForwardButtonID));
    EXPECT_EQ(ShownCells(), (std::vector<uint32_t>{0, 1}));
    EXPECT_EQ(Hair()->FirstShown(), 8u);
    EXPECT_EQ(Pager(), (tPager{true, false, true, 2, 1}));
    ASSERT_TRUE(Press(cJQUIPreviewHairPrj::kBackButtonID));
    EXPECT_EQ(ShownCells(), firstPage);
    EXPECT_EQ(Pager(), (tPager{false, true, true, 2, 0}));

    // The scroll bar's value moves the page; a value past the pages shows the last page.
    cKJAutoRefCount<cIVXWinScrollbar2> bar;
    ASSERT_TRUE(Control(cJQUIPreviewHairPrj::kScrollBarID)
                    ->QueryInterface(cIVXWinScrollbar2::kIID, bar.AsPPVoidParam()));
    struct Case {
        int32_t value;
        size_t firstShown;
        std::vector<uint32_t> shown;
    };
    const Case values[] = {{1, 8, {0, 1}}, {0, 0, firstPage}, {7, 8, {0, 1}}, {-3, 0, firstPage}};
    for (const Case& c : values) {
        SCOPED_TRACE(c.value);
        bar->SetMaximumValue(10, false);
        bar->SetMinimumValue(-10, false);
        bar->SetValue(c.value, false);
        cVXMessage changed;
        changed.mType = cJQUIPreviewHairPrj::kCmdScrollValueChanged;
        changed.mData2 = cJQUIPreviewHairPrj::kScrollBarID;
        EXPECT_TRUE(Hair()->DoMessage(changed));
        EXPECT_EQ(Hair()->FirstShown(), c.firstShown);
        EXPECT_EQ(ShownCells(), c.shown);
    }

    // One page, and none.
    ASSERT_NO_FATAL_FAILURE(KeepListed(5));
    EXPECT_EQ(ShownCells(), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Pager(), (tPager{false, false, false, -1, -1}));
    ASSERT_NO_FATAL_FAILURE(KeepListed(0));
    EXPECT_EQ(ShownCells(), std::vector<uint32_t>{});
    EXPECT_EQ(Pager(), (tPager{false, false, false, -1, -1}));

    // A grid smaller than one cell: no cell, no pages, no division by the page size.
    FixtureGridHairPrj::sGridWidth = 40;
    ASSERT_NE(EnterFixtureGrid(), nullptr);
    FixtureGridHairPrj::sGridWidth = 4 * 80 + 20;
    ASSERT_NO_FATAL_FAILURE(KeepListed(10));
    EXPECT_EQ(Hair()->PageSize(), 0u);
    EXPECT_EQ(ShownCells(), std::vector<uint32_t>{});
    EXPECT_EQ(Pager(), (tPager{false, false, false, -1, -1}));
    ASSERT_TRUE(Press(cJQUIPreviewHairPrj::kForwardButtonID));
    ASSERT_TRUE(Press(cJQUIPreviewHairPrj::kBackButtonID));
    EXPECT_EQ(Hair()->FirstShown(), 0u);
}

TEST_F(PreviewHairTest, PressingAThumbnailDressesThePreviewCharacter) {
    ASSERT_NO_FATAL_FAILURE(ImportHair("Dress"));
    ASSERT_GE(Made().size(), 3u);
    // The third shown entry is for both genders.
    nQVMKRCore::cIQVSkinEntry* chosen = Hair()->PreviewList()[2];
    Editable(chosen).SetGender(3);
    const cJQUIPreviewHairPrj::tEntryFlags flags = cJQUIPreviewHairPrj::EntryFlags(*chosen);
    EXPECT_EQ(flags.gender, 1u);

    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    // What the other parts wear before the press.
    constexpr uint16_t kParts[] = {2, 4, 8, 16};
    const auto others = [&] {
        std::vector<std::vector<cVXPersistResourceKey>> lists;
        for (uint16_t part : kParts) {
            const auto* keys = preview->GetEntryList(part, uint16_t(flags.category));
            lists.emplace_back(keys != nullptr ? *keys : std::vector<cVXPersistResourceKey>{});
        }
        return lists;
    };
    // The controller dresses the character anew for the age; after that only the hair changes.
    std::vector<std::vector<cVXPersistResourceKey>> before;
    controller->afterAgeGender = [&] { before = others(); };
    controller->lookats.clear();
    ASSERT_TRUE(Click(cJQUIPreviewHairPrj::kFirstThumbnailID + 2));
    controller->afterAgeGender = nullptr;
    EXPECT_EQ(OnCells(), std::vector<uint32_t>{2});
    preview = controller->GetPreviewKivo();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Age(), flags.age);
    EXPECT_EQ(preview->Gender(), 1u);
    EXPECT_EQ(preview->ActiveCategory(), flags.category);
    EXPECT_EQ(preview->HairColor(), chosen->HairTone());
    const auto* worn = preview->GetEntryList(1, uint16_t(flags.category));
    ASSERT_NE(worn, nullptr);
    EXPECT_EQ(*worn, std::vector<cVXPersistResourceKey>{chosen->AsIQVSkinEntryBase()->GetKey()});
    EXPECT_EQ(others(), before);
    EXPECT_EQ(controller->lookats, (std::vector<tLookat>{{flags.age, 1, 1}}));

    // A press elsewhere turns every thumbnail off; the next redraw shows the worn entry on again.
    constexpr uintptr_t kButtonPressed = 0x287259F6;
    EXPECT_TRUE(Hair()->VXOnCommand(kButtonPressed, cJQUIPreviewHairPrj::kFirstThumbnailID + 60));
    EXPECT_EQ(OnCells(), std::vector<uint32_t>{});
    Hair()->UpdateThumbnails();
    EXPECT_EQ(OnCells(), std::vector<uint32_t>{2});

    // After an import the list is rebuilt and the first page shown.
    ASSERT_NO_FATAL_FAILURE(Import());
    EXPECT_EQ(Hair()->FirstShown(), 0u);
    tEntries listedAfter = Hair()->PreviewList();
    tEntries madeAfter = Made();
    EXPECT_EQ(listedAfter.size(), madeAfter.size());
    for (const auto& entry : listedAfter) {
        EXPECT_NE(std::find(madeAfter.begin(), madeAfter.end(), entry), madeAfter.end());
    }
}

} // namespace
} // namespace nPendra::screenstest
