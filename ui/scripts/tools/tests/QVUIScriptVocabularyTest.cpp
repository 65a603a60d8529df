// The script vocabulary the package's scripts are read with, once every kind's row has run.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "text/KJString.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/tests/QVSampleUIPackageTestSupport.h"

namespace {

// The kinds whose rows are not built yet: their words and map entries are not there.
constexpr uint32_t kFileBrowserCLSID = 0x1AA52EA4;
constexpr uint32_t kTreeViewCLSID = 0x3AE8BAE1;
constexpr uint32_t kGridCLSID = 0xDAA6B9BF;

// Each test gets its own reference to the legacy control, made through the component object that
// the suite's set-up starts. The vocabulary it reads is the shared one, so the tests only look
// things up in it.
class QVUIScriptVocabulary : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(vx::uipackagetest::StartComponents()); }
    void SetUp() override {
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                            mControl.AsPPVoidParam()));
    }
    // The id of a word of the shared vocabulary, or -1 when it has none.
    int64_t Word(const char* word) {
        // The result is wider than an id so that -1 cannot be one: even 0xFFFFFFFF comes back as
        // 4294967295. Zero is a real id, as "lefttop" shows, and must not be taken for a missing
        // word.
        cKJAutoRefCount<cIVXVariant> value;
        if (!mControl->GetControlVocabulary()->GetTranslation(word, value.AsPPTypeParam()) ||
            value == nullptr) {
            return -1;
        }
        return value->GetValUint32();
    }

    cKJAutoRefCount<cIVXScriptableControl> mControl;
};

TEST_F(QVUIScriptVocabulary, SharedWordsKeepTheIdOfTheirFirstKind) {
    struct Case {
        const char* word;
        uint32_t id;
    };
    // Two spellings, VXWinGen and QX3WinGen, lead to the same class id, and IVXWinScrollbar2 gives
    // an interface id. Both numbers appear again in the class map below.
    const Case kCases[] = {
        {"center", 0xF008},
        {"lefttop", 0},
        {"horizontal", 0x0C02},
        {"VXWinGen", 0x4386D516},
        {"QX3WinGen", 0x4386D516},
        {"outline3dEx", 0x0E02},
        {"IVXWinScrollbar2", 0x4B42DA53},
        {"rowheight", 0x1336},
        {"filter", 0x1342},
        {"name", 0x1314},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Word(c.word), int64_t(c.id));
    }
}

TEST_F(QVUIScriptVocabulary, TheClassMapListsEveryKindInAscendingClassIds) {
    struct Kind {
        uint32_t clsid;
        uint32_t iid;
    };
    const Kind kKinds[] = {
        {0xC2AFA76E, 0xC2AFA76F},     {0x592, 0x212CDC1F},      {0x231A1C58, 0x231A1C57},
        {0x598, 0x4132242B},          {0x59B, 0x412CE496},      {0x22ECFC47, 0x8810},
        {0x82FE68C4, 0xC12CEA13},     {0x21325208, 0x21325207}, {0x61325A2E, 0x61325A2D},
        {0x21335C5A, 0x21335C59},     {0xA1336CC1, 0xA1336CC0}, {0x612CE0C4, 0x612CE0C3},
        {0x4303E5B6, 0xE303E5AE},     {0xE32F0B31, 0x032F0B3C}, {kFileBrowserCLSID, 0x3AA52E64},
        {kTreeViewCLSID, 0x3AE8BAD2}, {0x078E8055, 0xA13351B8}, {kGridCLSID, 0xDAA6B9BE},
        {0x478D1E6F, 0x678D1E84},     {0x4B42DA5D, 0x4B42DA53}, {0x4386D516, 0x5386D516},
    };
    // Guards the table itself: a row dropped here by mistake would otherwise loosen the size
    // checks that follow.
    ASSERT_EQ(std::size(kKinds), 21u);
    const auto& classes = cVXLegacyControl::sCLSIDtoIIDMap;
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(std::to_string(kind.clsid));
        const auto found = classes.find(kind.clsid);
        // Fatal, because the iterator is dereferenced on the next line.
        ASSERT_NE(found, classes.end());
        EXPECT_EQ(found->second, kind.iid);
        // The vocabularies are keyed by interface id and not by class id, so the lookup uses the
        // second column.
        EXPECT_EQ(cVXLegacyControl::sInterpretVocab.count(kind.iid), 1u);
    }
    // Each listed kind was found above, so equal sizes mean that the maps hold no further ones.
    EXPECT_EQ(classes.size(), std::size(kKinds));
    EXPECT_EQ(cVXLegacyControl::sInterpretVocab.size(), std::size(kKinds));
    ASSERT_FALSE(classes.empty());
    // The ends show that the ids are ordered as unsigned numbers: taken as signed, 0xE32F0B31
    // would be negative and come first.
    EXPECT_EQ(classes.begin()->first, 0x592u);
    EXPECT_EQ(classes.rbegin()->first, 0xE32F0B31u);
}

// In a "define" tag "name" is the define's own property (4), so a defined word serves the rest of the run.
TEST_F(QVUIScriptVocabulary, NameInADefineTagNamesTheWord) {
    nQVSampleGame::nUIScripts::cUIScriptWorkshop workshop;
    ASSERT_TRUE(workshop.Start());
    cVXUIScriptService* service = workshop.Service();
    // The parent has to be set before the script runs, because the script's top-level window is
    // placed under it.
    service->SetLegacyParent(workshop.Main());
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = service->ExecuteScriptString(cKJString(
        "<define name=\"panelid\" val=0x77><LEGACY clsid=VXWinFlatRect id=panelid area=(0,0,4,4)>"));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->GetSize(), 1u);
    // The id attribute says panelid, so the window is found under 0x77 only if the define was
    // applied before the next tag was read.
    EXPECT_NE(set->GetByIDAsIVXWin(0x77), nullptr);
    // Let go here and not at the end of the scope, which would come after the workshop has
    // stopped.
    set = nullptr;
    workshop.Stop();
}

} // namespace
