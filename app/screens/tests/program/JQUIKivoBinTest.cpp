/*
 * Runs the character bin screen inside a live program. Each test saves characters through the
 * host's helpers, enters the screen, presses its controls by ID, and then checks the list, the
 * selection, the package files or the mode asked of the controller. The screen fills its list on
 * entry from bins that are cached, so whatever a test saves has to come before EnterBin, which
 * drops the cache and enters the mode anew. Characters are compared by their outfit key
 * throughout, as that is what a listed character's GetKey returns.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/screens/JQUIKivoBin.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra::screenstest {
namespace {

using Bin = cJQUIKivoBin;

class KivoBinTest : public PackageKivoTest {
protected:
    // Leaves for the parts menu first when the bin is already up, because the list is filled by a
    // fresh entry. The result is null if the mode does not come up as this screen. After a second
    // call, use the pointer it returns and not the earlier one.
    Bin* EnterBin() {
        ForgetBinCache();
        if (controller->CurrentMode() == cIJQUIController::kUIModeKivoBin) {
            Enter(cIJQUIController::kUIModeParts);
        }
        return dynamic_cast<Bin*>(Enter(cIJQUIController::kUIModeKivoBin));
    }
    std::vector<cVXPersistResourceKey> Listed(Bin* screen) {
        std::vector<cVXPersistResourceKey> keys;
        for (const auto& character : screen->Characters()) {
            keys.push_back(character->GetKey());
        }
        return keys;
    }
    // The index of the bin in the screen's list, or -1.
    static int32_t IndexOf(Bin* screen, nQVMKRCore::cIQVBinInfo* bin) {
        // Bins are matched by key, so the screen's object and the test's need not be the same one.
        for (size_t i = 0; i < screen->Bins().size(); ++i) {
            if (screen->Bins()[i]->GetKey() == bin->GetKey()) {
                return int32_t(i);
            }
        }
        return -1;
    }
    SavedCharacters::tCharacter Character(const std::string& name) {
        SavedCharacters::tCharacter character;
        // An ASSERT cannot be used here, since it returns without a value. A failed save is
        // therefore recorded and the character is still returned.
        EXPECT_TRUE(saved->Save(name, {}, character)) << name;
        return character;
    }
};

TEST_F(KivoBinTest, ListsTheUserBinNewestFirstThenTheOtherBinsEachCharacterOnce) {
    const SavedCharacters::tCharacter older = Character("Older");
    const SavedCharacters::tCharacter newer = Character("Newer");
    const SavedCharacters::tCharacter other = Character("Other");
    const cKJAutoRefCount<cIVXPersistDBSegment> binPackage = saved->Package("Downloads/", "KivoBinTest");
    const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> bin = saved->Bin(binPackage, 0x50);
    ASSERT_NE(bin, nullptr);
    // "Other" was saved into the user bin too; the other bin names "Newer" (listed already) and "Other"
    // twice.
    ASSERT_TRUE(saved->AddToUserBin(newer, bin));
    ASSERT_TRUE(saved->AddToUserBin(other, bin));
    ASSERT_TRUE(saved->AddToUserBin(other, bin));
    Bin* screen = EnterBin();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SelectedBin(), Bin::kAllBins);
    // Saved in the order Older, Newer, Other, so newest first reverses it. The three entries of
    // the other bin add nothing, because their keys are already listed from the user bin.
    EXPECT_EQ(Listed(screen),
              (std::vector<cVXPersistResourceKey>{other.outfitKey, newer.outfitKey, older.outfitKey}));
    // The argument is the page of bin buttons, counted from 0, and not a bin's index.
    screen->RefreshKivoBinList(0);
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(Control(Bin::kAllCharactersID))) << "every character is listed";
    // The reserved first cell shows nothing; the newest is in the second, selected.
    EXPECT_EQ(screen->Grid().Buttons()[0], nullptr);
    EXPECT_EQ(screen->Selection()->GetKey(), other.outfitKey);
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[1]));
    // Cell k shows character k - 1 because cell 0 is reserved, so cell 2 gives index 1, which is
    // "Newer".
    ASSERT_TRUE(Press(Bin::kFirstCellID + 2));
    EXPECT_EQ(screen->Selection()->GetKey(), newer.outfitKey) << "the third cell shows the second character";

    // One bin: its fragments in order, repeats kept.
    const int32_t index = IndexOf(screen, bin);
    // Both bounds are needed before the index goes into a button ID: -1 would wrap round when cast
    // to unsigned, and only five bins have a button on page 0.
    ASSERT_GE(index, 0);
    ASSERT_LT(index, 5) << "on the first page of bin buttons";
    ASSERT_TRUE(Press(Bin::kFirstBinButtonID + uint32_t(index)));
    EXPECT_EQ(screen->SelectedBin(), index);
    EXPECT_EQ(Listed(screen),
              (std::vector<cVXPersistResourceKey>{newer.outfitKey, other.outfitKey, other.outfitKey}));
    EXPECT_FALSE(cJQThumbnailGrid::IsToggledOn(Control(Bin::kAllCharactersID)));
    // The same bin again loads nothing: a character added meanwhile does not appear.
    ASSERT_TRUE(saved->AddToUserBin(older, bin));
    ASSERT_TRUE(Press(Bin::kFirstBinButtonID + uint32_t(index)));
    // The bin holds four entries by now, so 3 shows that the list was not read again.
    EXPECT_EQ(screen->Characters().size(), 3u);
    // A bins-changed notice while every character is listed refills from the list as it is.
    screen->SelectBin(Bin::kAllBins);
    // Adding "Older" to the bin must not raise this count, since the user bin lists that character
    // already.
    const size_t listed = screen->Characters().size();
    cVXMessage notice{Bin::kMsgBinsChanged, 0, 0, 0};
    KJ::MS()->MessageSend(notice);
    EXPECT_EQ(screen->Characters().size(), listed);
}

TEST_F(KivoBinTest, PagesOfCharactersAndOfBins) {
    Bin* screen = EnterBin();
    ASSERT_NE(screen, nullptr);
    const uint32_t cells = screen->Grid().CellsPerPage();
    ASSERT_GT(cells, 2u);
    const uint32_t perPage = cells - 1;
    // One more than two full pages. With 12 cells, for example, that is 11 per page and 23
    // characters, which need three pages; counting all 12 cells as usable would give only two, so
    // the scroll bar's maximum tells the two rules apart.
    for (uint32_t i = 0; i < 2 * perPage + 1; ++i) {
        Character("Kivo" + std::to_string(i));
    }
    screen = EnterBin();
    ASSERT_EQ(screen->Characters().size(), 2 * perPage + 1);
    auto* bar = dynamic_cast<cIVXWinScrollbar2*>(Control(Bin::kScrollBarID));
    ASSERT_NE(bar, nullptr);
    int32_t maximum = 0;
    bar->GetMaximumValue(maximum);
    EXPECT_EQ(maximum, 3) << "a page holds one character fewer than there are cells";
    ASSERT_TRUE(Press(Bin::kNextPageID));
    ASSERT_TRUE(Press(Bin::kNextPageID));
    // Two steps on, the page starts at the last character, which stands there alone, so there is
    // no further page.
    EXPECT_EQ(screen->FirstShown(), 2 * perPage);
    EXPECT_FALSE(Control(Bin::kNextPageID)->IsEnabled());

    // Seven character bins with five buttons: page 1 shows bins 5 and 6.
    const cKJAutoRefCount<cIVXPersistDBSegment> binPackage = saved->Package("Downloads/", "ManyBins");
    // Tops the bins up to seven from however many the screen listed on its last entry. With one
    // listed, i runs from 0 to 5 and makes six more, each with its own number.
    for (uint32_t i = 0; screen->Bins().size() + i < 7; ++i) {
        ASSERT_NE(saved->Bin(binPackage, 0x60 + i), nullptr);
    }
    screen = EnterBin();
    ASSERT_EQ(screen->Bins().size(), 7u);
    screen->RefreshKivoBinList(1);
    EXPECT_EQ(screen->BinPage(), 1u);
    for (uint32_t k = 0; k < 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Control(Bin::kFirstBinButtonID + k)->IsVisible(), k < 2);
    }
    EXPECT_FALSE(Control(Bin::kBinPageOnID)->IsEnabled());
    EXPECT_TRUE(Control(Bin::kBinPageBackID)->IsEnabled());
    // A page past the bins shows the last one.
    screen->RefreshKivoBinList(4);
    EXPECT_EQ(screen->BinPage(), 1u);
    ASSERT_TRUE(Press(Bin::kBinPageBackID));
    EXPECT_EQ(screen->BinPage(), 0u);
    EXPECT_TRUE(Control(Bin::kBinPageOnID)->IsEnabled());
}

TEST_F(KivoBinTest, DeletesAUserMadeCharacterAfterYes) {
    const SavedCharacters::tCharacter kept = Character("Kept");
    const SavedCharacters::tCharacter doomed = Character("Doomed");
    Bin* screen = EnterBin();
    ASSERT_NE(screen, nullptr);
    // The newest character is selected on entry, so Delete acts on "Doomed" without a click.
    ASSERT_EQ(screen->Selection()->GetKey(), doomed.outfitKey);
    Paint();
    ASSERT_TRUE(Control(Bin::kDeleteID)->IsEnabled()) << "a user-made character can be deleted";
    {
        // Each set of answers lives in its own block, so it covers one press of Delete only.
        DialogAnswers answers({tAnswer{DialogAnswers::kNo, nullptr}});
        ASSERT_TRUE(Press(Bin::kDeleteID));
        EXPECT_EQ(answers.messages, std::vector<std::string>{Localized(8, 2)});
        EXPECT_EQ(screen->Characters().size(), 2u) << "No changes nothing";
        EXPECT_TRUE(std::filesystem::exists(doomed.path));
    }
    {
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, nullptr}});
        ASSERT_TRUE(Press(Bin::kDeleteID));
        EXPECT_EQ(answers.unexpected, 0u);
    }
    EXPECT_EQ(Listed(screen), std::vector<cVXPersistResourceKey>{kept.outfitKey});
    EXPECT_FALSE(std::filesystem::exists(doomed.path)) << "its package file is gone";
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    // This fails only if the key is still found and the segment found is the deleted character's
    // own package. Finding nothing, or finding the key in another segment, both pass.
    EXPECT_FALSE(QV::PersistSystem()->FindPreferredGameSegment(doomed.outfitKey, cIVXPersistDBSegment::kIID,
                                                               package.AsPPVoidParam()) &&
                 package == doomed.package)
        << "unregistered";
    nQVMKRCore::tFragmentList fragments;
    // Reads the user bin directly, so an entry left behind is noticed even if the screen does not
    // show it.
    tBins()->GetSortedFragments(tBins()->GetUserBin(nQVMKRCore::eBITypeFlags(1)), fragments);
    for (const auto& fragment : fragments) {
        EXPECT_NE(fragment->ObjectKey(), doomed.outfitKey) << "its bin entries are gone";
    }
    // The list checked above was changed in place; this one is built again from the stored bins.
    ForgetBinCache();
    EXPECT_EQ(Listed(EnterBin()), std::vector<cVXPersistResourceKey>{kept.outfitKey});
}

TEST_F(KivoBinTest, DeletesNoFileOutsideTheUserData) {
    // A user-made character whose package lies in the game's folder.
    saved->characterFolder = program->Layout().gameDataDir + "Elsewhere/";
    const SavedCharacters::tCharacter stray = Character("Stray");
    saved->characterFolder.clear();
    // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
    // Without it the test could pass on a file that was never outside the user data.
    ASSERT_EQ(stray.path.rfind(program->Layout().gameDataDir, 0), 0u) << stray.path;
    Bin* screen = EnterBin();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->Selection()->GetKey(), stray.outfitKey);
    {
        DialogAnswers answers({tAnswer{DialogAnswers::kYesOK, nullptr}});
        ASSERT_TRUE(Press(Bin::kDeleteID));
        EXPECT_EQ(answers.unexpected, 0u);
    }
    EXPECT_TRUE(screen->Characters().empty()) << "its bin entries are gone";
    EXPECT_TRUE(std::filesystem::exists(stray.path)) << "a file outside the user data is never deleted";
}

TEST_F(KivoBinTest, ANewRandomCharacterIsAnAdultOfEitherGender) {
    Bin* screen = EnterBin();
    ASSERT_NE(screen, nullptr);
    cVXPersistResourceKey skeleton;
    nKJSceneGraph::CreateKeyFromName(&skeleton, "auskel_cres", 0, nullptr);
    std::set<uint32_t> genders;
    // Fixed seeds make the 64 draws the same on every run. The factor is odd, so the products stay
    // distinct even though they wrap at 32 bits.
    for (uint32_t i = 1; i <= 64; ++i) {
        screen->Random().Seed(i * 0x9E3779B9u);
        ASSERT_TRUE(screen->VXOnCommand(0x287259F6, Bin::kNewCharacterID));
        nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->Age(), 8);
        EXPECT_EQ(preview->SkeletonKey(), skeleton);
        genders.insert(preview->Gender());
    }
    // Both values have to turn up over the 64 draws, and no third one may.
    EXPECT_EQ(genders, (std::set<uint32_t>{1, 2}));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeCreateKivo);
}

} // namespace
} // namespace nPendra::screenstest
