/*
 * Covers the vocabulary, which maps words to reference-counted variants, and the way an
 * interpreter stacks vocabularies. Lookups fold ASCII case, the first definition of a word wins,
 * and an interpreter searches from the top of its stack down to a vocabulary of its own. Much of
 * the checking is done by counting references: a stored word or a pushed vocabulary holds one, and
 * removal, popping or destruction must return it.
 */
#include "ui/scripts/VXScriptVocab.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptTerp.h"

namespace {

// A missing word fails the calling test and gives 0, so that the test goes on without using a null
// variant.
uint32_t ValueOf(cIVXScriptVocab& vocab, const char* word) {
    cKJAutoRefCount<cIVXVariant> value;
    EXPECT_TRUE(vocab.GetTranslation(word, value.AsPPTypeParam())) << word;
    return value != nullptr ? value->AsUint32() : 0;
}

TEST(cVXScriptVocab, TheFirstDefinitionOfAWordWinsInAnyCase) {
    cKJAutoRefCount<cVXScriptVocab> vocab(new cVXScriptVocab());
    EXPECT_TRUE(vocab->AddTranslation("Caption", 0x105u));
    EXPECT_FALSE(vocab->AddTranslation("CAPTION", 0x999u));
    cKJAutoRefCount<cIVXVariant> other(new cKJVariant(uint32_t(7)));
    // A refused definition must not keep a reference to the variant it was offered.
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXVariant*>(other),
                                          [&] { EXPECT_FALSE(vocab->AddTranslation("caption", other)); }));
    EXPECT_EQ(ValueOf(*vocab, "cApTiOn"), 0x105u);

    // Lookups that miss leave the output untouched.
    cIVXVariant* untouched = other;
    // One word is a letter shorter than the stored one and the other a letter longer, so a match
    // on a mere prefix would show.
    EXPECT_FALSE(vocab->GetTranslation("captio", &untouched));
    EXPECT_FALSE(vocab->GetTranslation("captions", &untouched));
    EXPECT_EQ(untouched, other);

    EXPECT_TRUE(vocab->AddTranslation("caption_", 1u));
    // The N folds while the two bytes after it, the UTF-8 form of a capital A umlaut, must match
    // exactly; the small umlaut ends in A4 instead of 84 and is not found.
    EXPECT_TRUE(vocab->AddTranslation("captioN\xC3\x84", 2u));
    EXPECT_EQ(ValueOf(*vocab, "CAPTION_"), 1u);
    EXPECT_EQ(ValueOf(*vocab, "caption\xC3\x84"), 2u);
    // Only the ASCII letters fold.
    EXPECT_FALSE(vocab->GetTranslation("caption\xC3\xA4", &untouched));
}

TEST(cVXScriptVocab, RemovingAndClearingReleaseTheValues) {
    cKJAutoRefCount<cVXScriptVocab> vocab(new cVXScriptVocab());
    cKJAutoRefCount<cIVXVariant> value(new cKJVariant(uint32_t(7)));
    ASSERT_TRUE(vocab->AddTranslation("one", value));
    ASSERT_TRUE(vocab->AddTranslation("two", value));
    // One reference is the test's own and each of the two words holds another.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(value)), 3u);
    EXPECT_FALSE(vocab->RemoveTranslation("three"));
    EXPECT_TRUE(vocab->RemoveTranslation("ONE"));
    EXPECT_FALSE(vocab->RemoveTranslation("one"));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(value)), 2u);
    EXPECT_TRUE(vocab->Clear());
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(value)), 1u);
    EXPECT_FALSE(vocab->RemoveTranslation("two"));

    // The destructor releases what is left.
    ASSERT_TRUE(vocab->AddTranslation("two", value));
    vocab = nullptr;
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(value)), 1u);
}

TEST(cVXScriptVocab, ComparesBytesAfterFoldingAsciiLetters) {
    struct Case {
        const char* left;
        const char* right;
        int sign;
    };
    // "_" before "A" shows that letters fold to lower case: "_" is 0x5F and "a" 0x61, whereas "A"
    // is 0x41 and would come first. "Z" before 0xC3 shows that bytes compare as unsigned, since a
    // signed 0xC3 would be negative. A null string equals an empty one.
    const Case kCases[] = {
        {"abc", "ABC", 0}, {"", "", 0},    {"a", "B", -1},        {"B", "a", 1},
        {"ab", "abc", -1}, {"_", "A", -1}, {"Z", "\xC3\x84", -1}, {nullptr, "", 0},
    };
    for (const Case& c : kCases) {
        // A std::string cannot be built from a null pointer, so a null left side is given a
        // printable name; the right side has no such guard and must not be null.
        SCOPED_TRACE(std::string(c.left != nullptr ? c.left : "(null)") + " / " + c.right);
        const int result = cVXScriptVocab::l_stricmp(c.left, c.right);
        EXPECT_EQ((result > 0) - (result < 0), c.sign);
    }
}

TEST(cVXScriptVocab, AnswersItsInterfaceAndOne) {
    cKJAutoRefCount<cVXScriptVocab> vocab(new cVXScriptVocab());
    const void* expected = static_cast<cIVXScriptVocab*>(vocab);
    // Each row gives a label, an interface id, whether an out pointer is passed, and the expected
    // answer.
    vx::testing::ExpectQueryInterface(static_cast<cIVXScriptVocab*>(vocab), expected,
                                      {{"vocabulary", 0x1A2BDEBB, true, true},
                                       {"unknown", 1, true, true},
                                       {"interpreter", 0x5A2C1570, true, false},
                                       {"no out pointer", 0x1A2BDEBB, false, false}});
}

TEST(cVXScriptTerp, VocabulariesStackWithTheOwnOneAtTheBottom) {
    cKJAutoRefCount<cVXScriptTerp> terp(new cVXScriptTerp());
    // A fresh interpreter fills its own vocabulary.
    EXPECT_TRUE(terp->AddToken("word", 1u));
    EXPECT_FALSE(terp->AddToken("WORD", 2u));
    // The interpreter's own vocabulary cannot be popped, even when it is the only one.
    EXPECT_FALSE(terp->PopVocabulary());
    uint32_t id = 0;
    EXPECT_TRUE(terp->GetUint32("Word", id));
    EXPECT_EQ(id, 1u);

    // A word of a lower vocabulary is hidden by one pushed above; words go to the top one.
    cKJAutoRefCount<cVXScriptVocab> upper(new cVXScriptVocab());
    upper->AddTranslation("word", 3u);
    EXPECT_FALSE(terp->PushVocabulary(nullptr));
    EXPECT_TRUE(terp->PushVocabulary(upper));
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptVocab*>(upper)), 2u);
    EXPECT_TRUE(terp->GetUint32("word", id));
    EXPECT_EQ(id, 3u);
    EXPECT_TRUE(terp->AddToken("other", 4u));
    EXPECT_EQ(ValueOf(*upper, "other"), 4u);
    // Removal touches the top vocabulary only, so the value 1 from the one below shows through
    // again.
    EXPECT_TRUE(terp->RemoveToken("word"));
    EXPECT_TRUE(terp->GetUint32("word", id));
    EXPECT_EQ(id, 1u);
    // This too empties only the top vocabulary: "word" is still 1 after the pop below.
    EXPECT_TRUE(terp->RemoveAllTokens());
    EXPECT_FALSE(terp->GetUint32("other", id));

    EXPECT_TRUE(terp->PopVocabulary());
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptVocab*>(upper)), 1u);
    EXPECT_FALSE(terp->PopVocabulary());
    EXPECT_TRUE(terp->GetUint32("word", id));
    EXPECT_EQ(id, 1u);

    // The destructor pops what is still pushed.
    terp->PushVocabulary(upper);
    terp = nullptr;
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptVocab*>(upper)), 1u);
}

TEST(cVXScriptTerp, AnswersItsInterfaceAndOne) {
    cKJAutoRefCount<cVXScriptTerp> terp(new cVXScriptTerp());
    const void* expected = static_cast<cIVXScriptTerp*>(terp);
    vx::testing::ExpectQueryInterface(static_cast<cIVXScriptTerp*>(terp), expected,
                                      {{"interpreter", 0x5A2C1570, true, true},
                                       {"unknown", 1, true, true},
                                       {"vocabulary", 0x1A2BDEBB, true, false},
                                       {"no out pointer", 0x5A2C1570, false, false}});
}

} // namespace
