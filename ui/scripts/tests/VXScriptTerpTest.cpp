/*
 * Feeds short scripts to an interpreter and compares the calls its target receives, kept as lines
 * of text, with the expected ones. The shared fixture supplies a small vocabulary and a recorder
 * as the target; Run empties the recorder's log and executes one script, so the log tells of the
 * last run only. Tests that must act in the middle of a run set a hook on the recorder. Others
 * look at the last error, the limit on properties, and whether references are given back.
 */
#include "ui/scripts/VXScriptTerp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptVocab.h"
#include "ui/scripts/tests/VXScriptRecorder.h"

namespace {

using Log = std::vector<std::string>;
using vx::testing::ScriptRecorder;

constexpr uint32_t kTagT = 0x10;
constexpr uint32_t kNameA = 0x20;
constexpr uint32_t kNameB = 0x21;

// An interpreter whose target is a recorder, with a pushed test vocabulary that knows the tag T and the
// property names a and b.
class VXScriptTerpTest : public ::testing::Test {
protected:
    void SetUp() override {
        mVocab->AddTranslation("T", kTagT);
        mVocab->AddTranslation("a", kNameA);
        mVocab->AddTranslation("b", kNameB);
        mTerp->SetScriptTarget(&mRecorder);
        // The interpreter keeps a reference to this vocabulary, not a copy, so words a test adds
        // to mVocab later are known in its next run.
        mTerp->PushVocabulary(mVocab);
    }

    // Returns the interpreter's verdict on the script. Only the log is cleared: a hook set on the
    // recorder stays in force for later runs.
    bool Run(const std::string& script) {
        mRecorder.log.clear();
        return mTerp->ExecuteScriptString(cKJString(script));
    }

    // Declared first so that it outlives the interpreter that holds it.
    ScriptRecorder mRecorder;
    cKJAutoRefCount<cVXScriptVocab> mVocab{new cVXScriptVocab()};
    cKJAutoRefCount<cVXScriptTerp> mTerp{new cVXScriptTerp()};
};

TEST_F(VXScriptTerpTest, ScriptsGiveTheirCallsAndResult) {
    struct Case {
        const char* script;
        bool result;
        Log log;
    };
    const std::string kBegin = "ScriptBegin";
    const std::string kEndTrue = "ScriptEnd true";
    const std::string kEndFalse = "ScriptEnd false";
    const std::string kBeginT = "BeginExecuteTag 0x10";
    const std::string kEndT = "EndExecuteTag 0x10";
    // Take T with a and b=2. Reading T logs BeginExecuteTag; a waits as the pending property and
    // is applied with null when b turns up; b=2 is applied at the closing bracket, followed by
    // EndExecuteTag and ScriptTag. A text that ends inside a tag still succeeds, but without those
    // last two calls. Unknown tags and names are skipped without failing, though an "=" with no
    // value after it fails even for an unknown name.
    const Case kCases[] = {
        {"", true, {kBegin, kEndTrue}},
        {"<>", true, {kBegin, kEndTrue}},
        // A quoted string where the tag word belongs fails the run.
        {"<\"x\">", false, {kBegin, kEndFalse}},
        {"<T a b=2>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 null", "ApplyProperty 0x21 u32:2", kEndT,
          "ScriptTag 0x10 [0x20 null, 0x21 u32:2]", kEndTrue}},
        // a is applied as soon as the next name is read; b, still pending at the end, is dropped.
        {"<T a b", true, {kBegin, kBeginT, "ApplyProperty 0x20 null", kEndTrue}},
        {"<T a=>", false, {kBegin, kBeginT, kEndFalse}},
        {"<T =1>", false, {kBegin, kBeginT, kEndFalse}},
        {"<T zz=>", false, {kBegin, kBeginT, kEndFalse}},
        // The pending property of a failed tag is not applied.
        {"<T a <U>", false, {kBegin, kBeginT, kEndFalse}},
        {"<T a=1 \"x\">", false, {kBegin, kBeginT, kEndFalse}},
        {"<T zz=\"q>\" a=1>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 u32:1", kEndT, "ScriptTag 0x10 [0x20 u32:1]", kEndTrue}},
        {"<T a=1 zz b=2>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 u32:1", "ApplyProperty 0x21 u32:2", kEndT,
          "ScriptTag 0x10 [0x20 u32:1, 0x21 u32:2]", kEndTrue}},
        // Duplicates are kept in script order.
        {"<T b=1 a b=3>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x21 u32:1", "ApplyProperty 0x20 null", "ApplyProperty 0x21 u32:3",
          kEndT, "ScriptTag 0x10 [0x21 u32:1, 0x20 null, 0x21 u32:3]", kEndTrue}},
        {"<U x=\"<y>\" z=3>lit", true, {kBegin, "ScriptLiteral lit", kEndTrue}},
        {"<T a=\"x>y\">z",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 text:x>y", kEndT, "ScriptTag 0x10 [0x20 text:x>y]",
          "ScriptLiteral z", kEndTrue}},
        {"<T a=x>y",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 text:x", kEndT, "ScriptTag 0x10 [0x20 text:x]",
          "ScriptLiteral y", kEndTrue}},
        {"<T a=1", true, {kBegin, kBeginT, kEndTrue}},
        {"<T a=\"", true, {kBegin, kBeginT, kEndTrue}},
        // Literals keep their white space; inside a tag any separator and none next to "=" will do.
        {" x\n<T\ta\r\n=\n1>\n",
         true,
         {kBegin, "ScriptLiteral  x\n", kBeginT, "ApplyProperty 0x20 u32:1", kEndT,
          "ScriptTag 0x10 [0x20 u32:1]", "ScriptLiteral \n", kEndTrue}},
        // The properties of one tag do not carry into the next.
        {"<T a=1><T>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 u32:1", kEndT, "ScriptTag 0x10 [0x20 u32:1]", kBeginT, kEndT,
          "ScriptTag 0x10 []", kEndTrue}},
        // A word may hold "/", ",", "(", ")", "{", "}" and ":".
        {"<T a=(1,2)/{x:y}>",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x20 text:(1,2)/{x:y}", kEndT,
          "ScriptTag 0x10 [0x20 text:(1,2)/{x:y}]", kEndTrue}},
        // Tags are known by number too; an unknown name's quoted value is skipped with it.
        {"<16 33=\"v\" zz=\"w\">",
         true,
         {kBegin, kBeginT, "ApplyProperty 0x21 text:v", kEndT, "ScriptTag 0x10 [0x21 text:v]", kEndTrue}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(Run(c.script), c.result);
        EXPECT_EQ(mRecorder.log, c.log);
        EXPECT_EQ(vx::testing::CheckRunShape(mRecorder.log, c.result), "");
    }
}

// A bare word that the vocabulary knows gives the vocabulary's variant, one that begins with a
// digit gives a number, and others stay text. A quoted value is text even if it holds only digits.
TEST_F(VXScriptTerpTest, ValuesAreNumbersTextsOrVocabularyVariants) {
    cKJAutoRefCount<cIVXVariant> flat(new cKJVariant(uint32_t(0xF009)));
    cKJAutoRefCount<cIVXVariant> caption(new cKJVariant(static_cast<const cIVXString&>(cKJString("N"))));
    ASSERT_TRUE(mVocab->AddTranslation("flat", flat));
    ASSERT_TRUE(mVocab->AddTranslation("name", caption));
    struct Case {
        const char* value;
        const char* expected;
    };
    // Numbers are unsigned: a sign makes the word text, 08 is decimal 8, 12ab keeps its leading
    // digits, and 99999999999 stops at 4294967295, the largest 32-bit value. Entities are replaced
    // in one pass and only in lower case, so "&amp;lt;" gives "&lt;", which is not read a second
    // time. An ampersand that begins no known entity stays as it is.
    const Case kCases[] = {
        {"12", "u32:12"},
        {"\"12\"", "text:12"},
        {"-12", "text:-12"},
        {"+1", "text:+1"},
        {"0x1F", "u32:31"},
        {"0X1f", "u32:31"},
        {"08", "u32:8"},
        {"12ab", "u32:12"},
        {"99999999999", "u32:4294967295"},
        {"FLAT", "u32:61449"},
        {"name", "text:N"},
        {"(10,10,200,30)", "text:(10,10,200,30)"},
        {"\"&lt;&amp;\"", "text:<&"},
        {"\"&gt;&quot;&apos;\"", "text:>\"'"},
        {"\"&foo;\"", "text:&foo;"},
        {"\"&;\"", "text:&;"},
        {"\"&abcdefghij\"", "text:&abcdefghij"},
        // The ";" of an eight-character name is the ninth character; no known name is that long.
        {"\"&abcdefgh;&lt;\"", "text:&abcdefgh;<"},
        {"\"&amp;lt;\"", "text:&lt;"},
        {"\"&AMP;\"", "text:&AMP;"},
        {"\"a&b&lt;c\"", "text:a&b<c"},
        {"\"&&lt;\"", "text:&<"},
        {"\"&lt\"", "text:&lt"},
        {"\"\"", "text:"},
        {"\"a b\n=c\"", "text:a b\n=c"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.value);
        ASSERT_TRUE(Run(std::string("<T a=") + c.value + ">"));
        // Entries 0 and 1 are ScriptBegin and BeginExecuteTag, so the property is entry 2. The
        // size is asserted first because indexing past the end of a vector is undefined.
        ASSERT_GE(mRecorder.log.size(), 3u);
        EXPECT_EQ(mRecorder.log[2], std::string("ApplyProperty 0x20 ") + c.expected);
    }

    // A vocabulary value is used unchanged, not copied.
    const cIVXVariant* seen = nullptr;
    mRecorder.onScriptTag = [&](cIVXScriptTerp*, uint32_t, const cVXScriptPropertyArray& properties) {
        seen = properties[0].second;
    };
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXVariant*>(caption), [&] { Run("<T a=name>"); }));
    EXPECT_EQ(seen, caption);
}

TEST_F(VXScriptTerpTest, TagAndPropertyWordsResolveCaseInsensitivelyOrAsNumbers) {
    // The loop below also spells this value in decimal, as 4198826562.
    constexpr uint32_t kLegacy = 0xFA450242;
    ASSERT_TRUE(mTerp->AddToken("LEGACY", kLegacy));
    cKJAutoRefCount<cIVXVariant> text(new cKJVariant(static_cast<const cIVXString&>(cKJString("x"))));
    ASSERT_TRUE(mTerp->AddToken("words", text));
    for (const char* tag : {"legacy", "LeGaCy", "4198826562", "0xFA450242", "0xfa450242"}) {
        SCOPED_TRACE(tag);
        EXPECT_TRUE(Run(std::string("<") + tag + ">"));
        EXPECT_EQ(mRecorder.log, (Log{"ScriptBegin", "BeginExecuteTag 0xfa450242", "EndExecuteTag 0xfa450242",
                                      "ScriptTag 0xfa450242 []", "ScriptEnd true"}));
    }
    // A word defined as a text is neither a tag nor a name, and is not read as a number either.
    EXPECT_TRUE(Run("<words a=1>"));
    EXPECT_EQ(mRecorder.log, (Log{"ScriptBegin", "ScriptEnd true"}));
    EXPECT_TRUE(Run("<T words=1 A=2>"));
    EXPECT_EQ(mRecorder.log[2], "ApplyProperty 0x20 u32:2");
    // The vocabulary is asked before a number is read: with 7 defined as a text, a tag written 7
    // is skipped rather than taken as id 7.
    ASSERT_TRUE(mTerp->AddToken("7", text));
    EXPECT_TRUE(Run("<7>"));
    EXPECT_EQ(mRecorder.log, (Log{"ScriptBegin", "ScriptEnd true"}));

    uint32_t id = 0;
    EXPECT_TRUE(mTerp->GetUint32("B", id));
    EXPECT_EQ(id, kNameB);
    EXPECT_FALSE(mTerp->GetUint32("-1", id));
    EXPECT_FALSE(mTerp->GetUint32("words", id));
    EXPECT_EQ(id, kNameB);
}

TEST_F(VXScriptTerpTest, ParseErrorsTellWhereTheyHappened) {
    EXPECT_FALSE(Run("<T a=1>\n<T =1>"));
    cVXScriptTerp::tError error = mTerp->GetLastError();
    EXPECT_EQ(error.code, cVXScriptTerp::eError::kUnexpectedToken);
    EXPECT_EQ(error.line, 2u);
    EXPECT_EQ(error.column, 4u);
    EXPECT_EQ(error.offset, 11u);
    EXPECT_STREQ(cVXScriptTerp::DescribeError(error.code), "unexpected token");

    EXPECT_TRUE(Run("<T a=1>"));
    EXPECT_EQ(mTerp->GetLastError().code, cVXScriptTerp::eError::kNone);
}

TEST_F(VXScriptTerpTest, ATagHoldsAtMost65536Properties) {
    // The array starts with room for 8 and grows as needed.
    uint32_t capacity = 0;
    mRecorder.onScriptTag = [&](cIVXScriptTerp*, uint32_t, const cVXScriptPropertyArray& properties) {
        capacity = properties.capacity();
    };
    EXPECT_TRUE(Run("<T a a a a a a a a>"));
    EXPECT_EQ(capacity, 8u);
    EXPECT_TRUE(Run("<T a a a a a a a a b>"));
    EXPECT_EQ(capacity, 16u);

    std::string script = "<T";
    // The tag is left open so that it can serve twice: closed as it is, with exactly
    // kMaxProperties names, and then with one name more.
    for (uint32_t i = 0; i < cVXScriptTerp::kMaxProperties; ++i) {
        script += " a";
    }
    uint32_t reported = 0;
    mRecorder.onScriptTag = [&](cIVXScriptTerp*, uint32_t, const cVXScriptPropertyArray& properties) {
        reported = properties.size();
    };
    EXPECT_TRUE(Run(script + ">"));
    EXPECT_EQ(reported, cVXScriptTerp::kMaxProperties);

    // Zeroed so that it shows whether the hook ran: the tag that fails must not be reported
    // through ScriptTag.
    reported = 0;
    script += " b>";
    EXPECT_FALSE(Run(script));
    EXPECT_EQ(reported, 0u);
    EXPECT_EQ(mRecorder.log.back(), "ScriptEnd false");
    // The last a is applied when b is read, and still fits. b is one too many, but that shows only
    // when the closing bracket would apply it, so the error's offset is that of the script's last
    // character.
    EXPECT_EQ(mRecorder.log[mRecorder.log.size() - 2], "ApplyProperty 0x20 null");
    EXPECT_EQ(mTerp->GetLastError().code, cVXScriptTerp::eError::kTooManyProperties);
    EXPECT_EQ(mTerp->GetLastError().offset, script.size() - 1);
}

TEST_F(VXScriptTerpTest, TargetsChangeTheVocabularyDuringARun) {
    cKJAutoRefCount<cVXScriptVocab> tagWords(new cVXScriptVocab());
    tagWords->AddTranslation("c", 0x30u);
    // c is still unknown here, so it is skipped with its value and EndExecuteTag comes straight
    // after BeginExecuteTag.
    EXPECT_TRUE(Run("<T c=1>"));
    EXPECT_EQ(mRecorder.log[2], "EndExecuteTag 0x10");

    // The next name resolves with the stack as the target left it.
    mRecorder.onBeginTag = [&](cIVXScriptTerp* terp, uint32_t) { terp->PushVocabulary(tagWords); };
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXScriptVocab*>(tagWords), [&] {
        EXPECT_TRUE(Run("<T c=1>"));
        // PushVocabulary took a reference in the hook; popping inside the measured call gives it
        // back, so that the counts can match.
        EXPECT_TRUE(mTerp->PopVocabulary());
    }));
    EXPECT_EQ(mRecorder.log[2], "ApplyProperty 0x30 u32:1");
}

TEST_F(VXScriptTerpTest, ARunInProgressRefusesAnother) {
    bool nested = true;
    size_t logged = 0;
    mRecorder.onScriptTag = [&](cIVXScriptTerp* terp, uint32_t, const cVXScriptPropertyArray&) {
        // The length before the nested call, to show that a refused run tells the target nothing,
        // not even ScriptBegin.
        logged = mRecorder.log.size();
        nested = terp->ExecuteScriptString(cKJString("<T b=2>"));
        EXPECT_EQ(mTerp->GetLastError().code, cVXScriptTerp::eError::kRunInProgress);
        EXPECT_EQ(mRecorder.log.size(), logged);
    };
    EXPECT_TRUE(Run("<T a=1>x"));
    EXPECT_FALSE(nested);
    EXPECT_EQ(mRecorder.log,
              (Log{"ScriptBegin", "BeginExecuteTag 0x10", "ApplyProperty 0x20 u32:1", "EndExecuteTag 0x10",
                   "ScriptTag 0x10 [0x20 u32:1]", "ScriptLiteral x", "ScriptEnd true"}));
    EXPECT_EQ(mTerp->GetLastError().code, cVXScriptTerp::eError::kNone);
    // The interpreter is idle again.
    mRecorder.onScriptTag = nullptr;
    EXPECT_TRUE(Run("<T>"));
}

TEST_F(VXScriptTerpTest, ATextStopsAtItsFirstNul) {
    mRecorder.log.clear();
    // The length is passed because the literal has a NUL inside: 7 characters, the NUL and 7 more
    // make 15. The tag after the NUL leaves no trace in the log, and the run still succeeds.
    EXPECT_TRUE(mTerp->ExecuteScriptString(cKJString("<T a=1>\0<T b=2>", 15)));
    EXPECT_EQ(mRecorder.log, (Log{"ScriptBegin", "BeginExecuteTag 0x10", "ApplyProperty 0x20 u32:1",
                                  "EndExecuteTag 0x10", "ScriptTag 0x10 [0x20 u32:1]", "ScriptEnd true"}));
}

TEST_F(VXScriptTerpTest, TargetsWithoutTheFurtherInterfacesGetLiteralsOnly) {
    ScriptRecorder plain(false, false);
    mTerp->SetScriptTarget(&plain);
    EXPECT_TRUE(mTerp->ExecuteScriptString(cKJString("<T a=1>x")));
    EXPECT_EQ(plain.log, (Log{"ScriptBegin", "ScriptLiteral x", "ScriptEnd true"}));
    // The recorder is a local here, while the interpreter lives as long as the fixture, so the
    // target has to be taken away before the test ends.
    mTerp->SetScriptTarget(nullptr);
    EXPECT_EQ(plain.References(), 0u);
    // With no target a script is still parsed, so the result still tells a well-formed script from
    // a malformed one.
    EXPECT_TRUE(mTerp->ExecuteScriptString(cKJString("<T a=1>x")));
    EXPECT_FALSE(mTerp->ExecuteScriptString(cKJString("<T =1>")));
}

TEST_F(VXScriptTerpTest, EveryReferenceComesBack) {
    cKJAutoRefCount<cIVXVariant> context(new cKJVariant(uint32_t(5)));
    cKJAutoRefCount<cIVXVariant> defined(new cKJVariant(uint32_t(0x40)));
    mVocab->AddTranslation("d", defined);
    EXPECT_TRUE(mTerp->SetContext(context));
    EXPECT_EQ(mTerp->GetContext(), context);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 2u);
    // The vocabulary's variant ends up in different places: applied in a complete tag, pending
    // when the text runs out, pending when a stray "=" fails the run, and listed beside values
    // that do not come from the vocabulary.
    const auto runAll = [&] {
        Run("<T a=d b=d>");
        Run("<T a=d b=d");
        Run("<T a=d =>");
        Run("<T a=d b=\"x\" a=7 a=y>");
    };
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXVariant*>(defined), runAll));
    EXPECT_TRUE(vx::testing::RefsBalanced(static_cast<cIVXScriptVocab*>(mVocab), runAll));
    EXPECT_TRUE(mTerp->SetContext(nullptr));
    EXPECT_EQ(mTerp->GetContext(), nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 1u);

    // The interpreter gives back its target, its vocabularies and its context when it goes.
    mTerp->SetContext(context);
    // This drops the test's reference and so destroys the interpreter here, not with the fixture,
    // which lets the counts be checked afterwards.
    mTerp = nullptr;
    EXPECT_EQ(mRecorder.References(), 0u);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXScriptVocab*>(mVocab)), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 1u);
}

} // namespace
