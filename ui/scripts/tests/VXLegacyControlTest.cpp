#include "ui/scripts/VXLegacyControl.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "testing/VXRefBalance.h"
#include "text/KJVariant.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/VXWinCustom.h"
#include "ui/scripts/tests/VXUIScriptTestSupport.h"

namespace {

class VXLegacyControlTest : public vx::scripttest::ScriptTest {
protected:
    // The first control's window of a one-tag script, or null.
    cIVXWin* WindowOf(cIVXScriptableControlSet* set) {
        return set != nullptr ? set->GetByIndexAsIVXWin(0) : nullptr;
    }
};

TEST_F(VXLegacyControlTest, TheLastControlFreesTheVocabularyAndTheNextRebuildsIt) {
    EXPECT_EQ(cVXLegacyControl::spLocalVocab, nullptr);
    cKJAutoRefCount<cIVXScriptableControl> first;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        first.AsPPVoidParam()));
    cIVXScriptVocab* vocabulary = first->GetControlVocabulary();
    ASSERT_NE(vocabulary, nullptr);
    cKJAutoRefCount<cIVXScriptableControl> second;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        second.AsPPVoidParam()));
    EXPECT_EQ(second->GetControlVocabulary(), vocabulary);
    EXPECT_EQ(vx::testing::CurrentRefs(vocabulary), 2u);
    first = nullptr;
    second = nullptr;
    EXPECT_EQ(cVXLegacyControl::spLocalVocab, nullptr);

    ASSERT_TRUE(VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                        first.AsPPVoidParam()));
    cKJAutoRefCount<cIVXVariant> value;
    ASSERT_TRUE(first->GetControlVocabulary()->GetTranslation("winflag_fadeeffects", value.AsPPTypeParam()));
    EXPECT_EQ(value->AsUint32(), 0xF02Au);
    ASSERT_TRUE(first->GetControlVocabulary()->GetTranslation("wparam", value.AsPPTypeParam()));
    EXPECT_EQ(value->AsUint32(), 0x110u);
}

} // namespace
