/*
 * Tests an expat-based XML parser through its public interface: documents go in as strings, a
 * recorder installed as handler writes the events to a log, and the log, error code and position
 * are compared with what is expected. The fixture supplies one parser, one recorder and the log
 * they share; tests that run many cases make a new parser for each, since handlers and settings
 * stay on a parser from one document to the next. Handlers are installed before the first chunk,
 * as parsing is refused without a content handler. Later tests change handlers during events,
 * reuse one parser for many documents, and create the classes through their director.
 */
#include "files/VXExpatXmlParser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files/VXExpatCOMDirector.h"
#include "files/VXExpatTester.h"
#include "files/tests/VXExpatTestRecorder.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

using vx::testing::cExpatRecorder;

namespace {

using Log = std::vector<std::string>;

// expat's error codes that the tests name.
constexpr int32_t kSyntaxError = 2;
constexpr int32_t kNoElements = 3;
constexpr int32_t kInvalidToken = 4;
constexpr int32_t kUnclosedToken = 5;
constexpr int32_t kTagMismatch = 7;
constexpr int32_t kDuplicateAttribute = 8;
constexpr int32_t kJunkAfterRoot = 9;
constexpr int32_t kUndefinedEntity = 11;
constexpr int32_t kRecursiveEntity = 12;
constexpr int32_t kUnboundPrefix = 27;
// Reported when entities expand far out of proportion to the size of the input.
constexpr int32_t kAmplificationLimit = 43;

// The log is declared before the two smart pointers, so it is destroyed after them and the
// recorder's reference to it stays valid.
class cExpatXmlParserTest : public ::testing::Test {
protected:
    void SetUp() override {
        mRecorder = new cExpatRecorder(mLog);
        mParser = new cVXExpatXmlParser();
    }

    // Installs the recorder as all six handlers (the DTD handler only when asked).
    void InstallRecorder(bool withDtdHandler) {
        // A failed ASSERT in a helper leaves the helper only; the calling test would carry on.
        ASSERT_TRUE(mParser->SetContentHandler(mRecorder));
        mParser->SetCommentHandler(mRecorder);
        // In expat a plain default handler turns off the expansion of internal entities. The tests
        // expect &e; to arrive as text with this handler installed, so the parser must keep
        // expansion on.
        mParser->SetDefaultHandler(mRecorder);
        mParser->SetExternalEntityReferenceHandler(mRecorder);
        mParser->SetProcessingInstructionHandler(mRecorder);
        // Left out unless asked for because its presence changes the parse: parameter entities are
        // read only when it is set.
        if (withDtdHandler) {
            mParser->SetDtdHandler(mRecorder);
        }
    }

    bool ParseAll(const std::string& document) {
        // Passing true marks this chunk as the last, so a call covers one complete document.
        return mParser->Parse(document.data(), static_cast<int32_t>(document.size()), true);
    }

    Log mLog;
    cKJAutoRefCount<cExpatRecorder> mRecorder;
    cKJAutoRefCount<cIVXExpatXmlParser> mParser;
};

} // namespace

TEST_F(cExpatXmlParserTest, ForwardsEveryEventToItsHandler) {
    struct Case {
        const char* name;
        std::string document;
        bool withDtdHandler;
        bool namespacesOff;
        bool logDefault;
        Log events;
    };
    // In the expansion case the declaration turns &#38; into &, so the entity's value is "some
    // &#60;text"; the reference then yields < as plain text, not as markup. Where parameter
    // entities are not read, the undeclared &e; is no error, since the skipped %p; might have
    // declared it; it simply gives no text. In the external entity case nothing is logged between
    // the brackets, so the recorder joins them to "[]".
    const Case kCases[] = {
        {"elements, attributes and text",
         "<a x=\"1\" y='2'>hi <b/>there</a>",
         false,
         false,
         false,
         {"start a x=1 y=2 (4/4)", "text hi ", "start b (0/0)", "end b", "text there", "end a"}},
        {"character references and predefined entities arrive as text",
         "<a>&lt;&#65;&amp;&#x42;</a>",
         false,
         false,
         false,
         {"start a (0/0)", "text <A&B", "end a"}},
        {"CDATA section",
         "<a><![CDATA[x<y&]]></a>",
         false,
         false,
         false,
         {"start a (0/0)", "cdata {", "text x<y&", "cdata }", "end a"}},
        {"comment",
         "<a><!-- note --></a>",
         false,
         false,
         false,
         {"start a (0/0)", "comment  note ", "end a"}},
        {"processing instructions, with and without data",
         "<?style sheet=\"s\"?><a><?bare?></a>",
         false,
         false,
         false,
         {"pi style sheet=\"s\"", "start a (0/0)", "pi bare ", "end a"}},
        {"default text: the XML declaration and white space after the root",
         "<?xml version=\"1.0\"?><a/>\n",
         false,
         false,
         true,
         {"default <?xml version=\"1.0\"?>", "start a (0/0)", "end a", "default \n"}},
        {"internal entity declaration, then its expansion",
         "<!DOCTYPE a [<!ENTITY e \"some &#38;#60;text\">]><a>&e;</a>",
         false,
         false,
         false,
         {"entity e=some &#60;text", "start a (0/0)", "text some <text", "end a"}},
        {"without a DTD handler parameter entities are not parsed",
         "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>",
         false,
         false,
         false,
         {"start a (0/0)", "end a"}},
        {"with a DTD handler they are, and are not reported as internal entities",
         "<!DOCTYPE a [<!ENTITY % p \"<!ENTITY e 'x'>\"> %p;]><a>&e;</a>",
         true,
         false,
         false,
         {"entity e=x", "start a (0/0)", "text x", "end a"}},
        {"notation declaration",
         "<!DOCTYPE a [<!NOTATION gif PUBLIC \"-//GIF\" \"viewer\">]><a/>",
         false,
         false,
         false,
         {"notation gif base=- system=viewer public=-//GIF", "start a (0/0)", "end a"}},
        {"unparsed entity declaration goes to the DTD handler",
         "<!DOCTYPE a [<!NOTATION n SYSTEM \"v\"><!ENTITY pic SYSTEM \"pic.gif\" NDATA n>]><a/>",
         true,
         false,
         false,
         {"notation n base=- system=v public=-", "unparsed pic base=- system=pic.gif public=- notation=n",
          "start a (0/0)", "end a"}},
        {"attribute defaults from the DTD are counted apart from the written ones",
         "<!DOCTYPE a [<!ATTLIST a d CDATA \"dv\">]><a x=\"1\"/>",
         false,
         false,
         false,
         {"start a x=1 d=dv (4/2)", "end a"}},
        {"names in a namespace are joined with @, declarations are not reported",
         "<a xmlns=\"urn:x\"><p:b xmlns:p=\"urn:y\" p:c=\"1\" d=\"2\"/></a>",
         false,
         false,
         false,
         {"start urn:x@a (0/0)", "start urn:y@b urn:y@c=1 d=2 (4/4)", "end urn:y@b", "end urn:x@a"}},
        {"with namespaces switched off names come as written",
         "<a xmlns=\"urn:x\"><p:b xmlns:p=\"urn:y\"/></a>",
         false,
         true,
         false,
         {"start a xmlns=urn:x (2/2)", "start p:b xmlns:p=urn:y (2/2)", "end p:b", "end a"}},
        {"an external general entity is not read and its handler not called",
         "<!DOCTYPE a [<!ENTITY x SYSTEM \"/etc/hostname\">]><a>[&x;]</a>",
         false,
         false,
         false,
         {"start a (0/0)", "text []", "end a"}},
        {"an external DTD subset is not read, with parameter entities on",
         "<!DOCTYPE a SYSTEM \"/etc/hostname\"><a>t</a>",
         true,
         false,
         false,
         {"start a (0/0)", "text t", "end a"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        mRecorder->mLogDefault = c.logDefault;
        // A new parser for each case keeps the DTD handler and the namespace setting of one case
        // out of the next; the recorder is shared, so its log and default flag are reset above.
        mParser = new cVXExpatXmlParser();
        InstallRecorder(c.withDtdHandler);
        // The argument true is what switches namespace processing off: the case that passes it
        // expects p:b with its xmlns:p attribute, while false gives urn:y@b. It has to be set
        // before parsing starts, because an open document refuses a change.
        ASSERT_TRUE(mParser->SetNamespacesEnabled(c.namespacesOff));
        EXPECT_TRUE(ParseAll(c.document)) << mParser->ErrorCode();
        EXPECT_EQ(mLog, c.events);
        EXPECT_EQ(mParser->ErrorCode(), 0);
    }
}

TEST_F(cExpatXmlParserTest, ReportsASyntaxErrorWithItsPosition) {
    InstallRecorder(false);
    const std::string document = "<?xml version=\"1.0\"?>\n<!DOCTYPE a [\n<!ELEMENT a (b,)>\n]>\n<a/>";
    EXPECT_FALSE(ParseAll(document));
    // The parser is gone (the namespace switch may change again), and the error is still described.
    EXPECT_TRUE(mParser->SetNamespacesEnabled(false));
    EXPECT_EQ(mParser->ErrorCode(), kSyntaxError);
    EXPECT_EQ(mParser->CurrentLineNumber(), 3u);
    EXPECT_EQ(mParser->CurrentColumnNumber(), 15u);
    EXPECT_EQ(mParser->CurrentByteIndex(), 51);
    cKJString message;
    EXPECT_TRUE(mParser->GetErrorString(message, mParser->ErrorCode()));
    EXPECT_EQ(message, "syntax error");
}

TEST_F(cExpatXmlParserTest, BadInputFailsWithExpatsErrorCode) {
    // Each level holds ten references to the one below, so l1 stands for 10 copies of l0, l2 for
    // 100 and l9 for a thousand million, all from a few hundred bytes of input. The parse has to
    // end with an error long before that text is produced.
    std::string laughs = "<!DOCTYPE a [<!ENTITY l0 \"lollollollollollollollollollol\">";
    for (int level = 1; level <= 9; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) {
            laughs += "&l" + std::to_string(level - 1) + ";";
        }
        laughs += "\">";
    }
    laughs += "]><a>&l9;</a>";
    struct Case {
        const char* name;
        std::string document;
        int32_t code;
        uint32_t line;
    };
    const Case kCases[] = {
        {"empty document", " ", kNoElements, 1},
        {"bad token", "<a>\n<b/>\n<c =\"1\"/>\n</a>", kInvalidToken, 3},
        {"unclosed start tag", "<a", kUnclosedToken, 1},
        {"mismatched end tag", "<a>\n<b></c></a>", kTagMismatch, 2},
        {"duplicate attribute", "<a x='1' x='2'/>", kDuplicateAttribute, 1},
        {"second root element", "<a/><b/>", kJunkAfterRoot, 1},
        {"byte that is not UTF-8", "<a>\xff</a>", kInvalidToken, 1},
        {"undefined entity", "<a>&nothing;</a>", kUndefinedEntity, 1},
        {"recursive entity", "<!DOCTYPE a [<!ENTITY e \"&f;\"><!ENTITY f \"&e;\">]><a>&e;</a>",
         kRecursiveEntity, 1},
        {"unbound namespace prefix (a code above 22)", "<a>\n<p:b/></a>", kUnboundPrefix, 2},
        {"billion laughs", laughs, kAmplificationLimit, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Namespace processing is left at its initial setting, which must be on for the unbound
        // prefix to be an error.
        mParser = new cVXExpatXmlParser();
        InstallRecorder(false);
        EXPECT_FALSE(ParseAll(c.document));
        EXPECT_EQ(mParser->ErrorCode(), c.code);
        EXPECT_EQ(mParser->CurrentLineNumber(), c.line);
        cKJString message;
        EXPECT_TRUE(mParser->GetErrorString(message, c.code));
        EXPECT_FALSE(message.empty());
    }
}

TEST_F(cExpatXmlParserTest, ErrorStringsOnlyForKnownCodes) {
    // The text is a marker: a refused code has to leave the caller's string as it was. No document
    // has been parsed here, so the lookup must work without one.
    cKJString message("untouched");
    EXPECT_FALSE(mParser->GetErrorString(message, -1));
    EXPECT_FALSE(mParser->GetErrorString(message, 1000));
    EXPECT_FALSE(mParser->GetErrorString(message, 60));
    // expat has no message for "no error".
    EXPECT_FALSE(mParser->GetErrorString(message, 0));
    EXPECT_EQ(message, "untouched");
    EXPECT_TRUE(mParser->GetErrorString(message, kAmplificationLimit));
    EXPECT_NE(message, "untouched");
}

// A failed document is over at once. The next call starts a new one with the same handlers, and
// its success sets the code back to 0.
TEST_F(cExpatXmlParserTest, AGoodDocumentClearsTheLastDocumentsError) {
    InstallRecorder(false);
    EXPECT_FALSE(ParseAll("<a>\n</b>"));
    EXPECT_EQ(mParser->ErrorCode(), kTagMismatch);
    EXPECT_TRUE(ParseAll("<a/>"));
    EXPECT_EQ(mParser->ErrorCode(), 0);
}

TEST_F(cExpatXmlParserTest, RefusesWithoutDataOrContentHandler) {
    // No handler is installed yet, so all three ways of feeding the parser must refuse, even with
    // a good document.
    EXPECT_FALSE(ParseAll("<a/>"));
    EXPECT_EQ(mParser->GetBuffer(16), nullptr);
    EXPECT_FALSE(mParser->ParseBuffer(0, true));

    InstallRecorder(false);
    // With a content handler in place, an empty length and a null pointer are still refused,
    // although the call is marked as final.
    EXPECT_FALSE(mParser->Parse("<a/>", 0, true));
    EXPECT_FALSE(mParser->Parse(nullptr, 4, true));
    // No parser was made: the namespace switch still takes a new value.
    EXPECT_TRUE(mParser->SetNamespacesEnabled(false));
    EXPECT_TRUE(mLog.empty());
}

TEST_F(cExpatXmlParserTest, ChunksShareOneDocumentUntilTheFinalOne) {
    InstallRecorder(false);
    // The cut falls inside the text, after 8 bytes. The second chunk goes on with "xt", and the
    // recorder joins both pieces to "text text".
    EXPECT_TRUE(mParser->Parse("<a><b>te", 8, false));
    // While a document is open the namespace mode cannot change; once the final chunk is through,
    // the same call succeeds.
    EXPECT_FALSE(mParser->SetNamespacesEnabled(true));
    EXPECT_EQ(mParser->CurrentLineNumber(), 1u);
    EXPECT_TRUE(mParser->Parse("xt</b></a>", 10, true));
    EXPECT_EQ(mLog, (Log{"start a (0/0)", "start b (0/0)", "text text", "end b", "end a"}));
    EXPECT_TRUE(mParser->SetNamespacesEnabled(true));
    // The next chunk begins a new document.
    mLog.clear();
    EXPECT_TRUE(ParseAll("<c/>"));
    EXPECT_EQ(mLog, (Log{"start c (0/0)", "end c"}));
}

// Feeds the parser in pairs of calls: GetBuffer lends memory, the test fills it, and ParseBuffer
// says how many bytes were written. The 64 is only room; strlen leaves out the terminating zero,
// which would be an invalid character in XML.
TEST_F(cExpatXmlParserTest, ParsesFromExpatsOwnBuffer) {
    InstallRecorder(false);
    const char part1[] = "<a>one";
    const char part2[] = "</a>";
    void* buffer = mParser->GetBuffer(64);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, part1, std::strlen(part1));
    EXPECT_TRUE(mParser->ParseBuffer(static_cast<int32_t>(std::strlen(part1)), false));
    // The address is asked for again because expat may move or reuse its buffer between chunks.
    buffer = mParser->GetBuffer(64);
    ASSERT_NE(buffer, nullptr);
    std::memcpy(buffer, part2, std::strlen(part2));
    EXPECT_TRUE(mParser->ParseBuffer(static_cast<int32_t>(std::strlen(part2)), true));
    EXPECT_EQ(mLog, (Log{"start a (0/0)", "text one", "end a"}));
    // The document has ended and no new buffer was requested, so there is nothing to parse.
    EXPECT_FALSE(mParser->ParseBuffer(0, true));
}

TEST_F(cExpatXmlParserTest, PopRestoresEveryPushedHandler) {
    InstallRecorder(true);
    // Saves the current handlers; the calls below then replace all six, and the pop has to bring
    // the old ones back. A handler that was not restored would write to otherLog or be missing
    // from mLog.
    mParser->PushHandlers("saved");
    Log otherLog;
    cKJAutoRefCount<cExpatRecorder> other(new cExpatRecorder(otherLog));
    mParser->SetContentHandler(other);
    mParser->SetCommentHandler(other);
    mParser->SetDefaultHandler(other);
    mParser->SetDtdHandler(other);
    mParser->SetExternalEntityReferenceHandler(other);
    mParser->SetProcessingInstructionHandler(other);
    mParser->PopHandlers();

    // The document touches several handlers at once. The unparsed entity line needs the DTD
    // handler, which is why the recorder was installed with it.
    const std::string document = "<!DOCTYPE a [<!NOTATION n SYSTEM \"v\"><!ENTITY u SYSTEM \"u\" NDATA n>]>"
                                 "<a><?pi x?><!--c--></a>";
    EXPECT_TRUE(ParseAll(document));
    EXPECT_TRUE(otherLog.empty());
    EXPECT_EQ(mLog,
              (Log{"notation n base=- system=v public=-", "unparsed u base=- system=u public=- notation=n",
                   "start a (0/0)", "pi pi x", "comment c", "end a"}));

    // An empty stack changes nothing.
    mParser->PopHandlers();
    mLog.clear();
    EXPECT_TRUE(ParseAll("<b/>"));
    EXPECT_EQ(mLog, (Log{"start b (0/0)", "end b"}));
}

// Shows how a reader hands part of a document to another one. The outer recorder logs the start of
// sub, pushes its handlers and puts the nested recorder in place; that one receives everything up
// to and including the end of sub, then pops, and c goes to the outer recorder again. The outer
// one therefore sees a start of sub without its end.
TEST_F(cExpatXmlParserTest, ANestedReaderTakesOverASubTree) {
    InstallRecorder(false);
    cKJAutoRefCount<cExpatRecorder> nested(new cExpatRecorder(mLog, "sub"));
    mRecorder->mOnStart = [&](const std::string& name) {
        if (name == "sub") {
            mParser->PushHandlers("sub");
            mParser->SetContentHandler(nested);
        }
    };
    nested->mOnEnd = [&](const std::string& name) {
        // The end of b must not pop, hence the test of the name. It works because this sub holds
        // no further sub, whose end would return control too early.
        if (name == "sub") {
            mParser->PopHandlers();
        }
    };
    EXPECT_TRUE(ParseAll("<a><sub><b/>x</sub><c/></a>"));
    EXPECT_EQ(mLog, (Log{"start a (0/0)", "start sub (0/0)", "sub start b (0/0)", "sub end b", "sub text x",
                         "sub end sub", "start c (0/0)", "end c", "end a"}));
}

TEST_F(cExpatXmlParserTest, AHandlerThatReplacesItselfLivesUntilItReturns) {
    Log replacementLog;
    cKJAutoRefCount<cExpatRecorder> replacement(new cExpatRecorder(replacementLog));
    // Kept as a plain pointer so that the test adds no reference of its own. It must not be used
    // after the parse, when the object is gone.
    auto* first = new cExpatRecorder(mLog, "first");
    // The parser holds the only reference to the first handler and drops it during the handler's own call;
    // the handler then still writes its log line.
    first->mOnStart = [&](const std::string&) {
        // The running action is itself a member of the handler being dropped. If the object were
        // deleted here, the rest of the action would run on freed memory, so the parser has to
        // hold a reference until the callback returns.
        mParser->SetContentHandler(replacement);
        first->HandleComment("still here");
    };
    ASSERT_TRUE(mParser->SetContentHandler(first));
    EXPECT_TRUE(ParseAll("<a><b/></a>"));
    EXPECT_EQ(mLog, (Log{"first start a (0/0)", "first comment still here"}));
    // The new handler takes over with the next event, so it gets the end of a without having seen
    // its start.
    EXPECT_EQ(replacementLog, (Log{"start b (0/0)", "end b", "end a"}));
}

TEST_F(cExpatXmlParserTest, HandlersCannotFeedTheParserFromInsideAnEvent) {
    InstallRecorder(false);
    // Starts as true, so a false at the end proves that the action ran. The || chain goes on only
    // after a refusal, so false also means that all three calls were refused.
    bool nestedResult = true;
    mRecorder->mOnStart = [&](const std::string& name) {
        if (name == "a") {
            nestedResult = mParser->Parse("<x/>", 4, true) || mParser->GetBuffer(4) != nullptr ||
                           mParser->ParseBuffer(4, true);
        }
    };
    EXPECT_TRUE(ParseAll("<a><b/></a>"));
    EXPECT_FALSE(nestedResult);
    // The refused calls leave the outer document untouched: it goes on to b, and no x appears.
    EXPECT_EQ(mLog, (Log{"start a (0/0)", "start b (0/0)", "end b", "end a"}));
}

TEST_F(cExpatXmlParserTest, BaseReachesHandlersAndSurvivesTheDocument) {
    InstallRecorder(false);
    cKJString base;
    EXPECT_FALSE(mParser->GetBase(base));
    EXPECT_TRUE(mParser->SetBase(cKJString("docs/")));
    // The base must also be readable while a document is being parsed, not just before and after
    // it.
    mRecorder->mOnStart = [&](const std::string&) {
        cKJString during;
        EXPECT_TRUE(mParser->GetBase(during));
        EXPECT_EQ(during, "docs/");
    };
    EXPECT_TRUE(ParseAll("<!DOCTYPE a [<!NOTATION n SYSTEM \"v\">]><a/>"));
    EXPECT_EQ(mLog.front(), "notation n base=docs/ system=v public=-");
    EXPECT_TRUE(mParser->GetBase(base));
    EXPECT_EQ(base, "docs/");
}

TEST_F(cExpatXmlParserTest, EncodingOverridesTheDocumentsDeclaration) {
    InstallRecorder(false);
    EXPECT_TRUE(mParser->SetEncoding(cKJString("ISO-8859-1")));
    // 0xE9 is "é" in Latin-1; expat hands it on as UTF-8.
    EXPECT_TRUE(ParseAll("<?xml version=\"1.0\" encoding=\"UTF-8\"?><a>\xe9</a>"));
    EXPECT_EQ(mLog, (Log{"start a (0/0)", "text \xc3\xa9", "end a"}));
}

// The final chunk never comes, so the expat parser for this document still exists when the last
// reference goes.
TEST_F(cExpatXmlParserTest, ADocumentLeftOpenIsFreedWithTheParser) {
    InstallRecorder(false);
    EXPECT_TRUE(mParser->Parse("<a><b>", 6, false));
    // Releasing the last reference frees the open document (the leak checker would see it otherwise).
    mParser = nullptr;
}

TEST_F(cExpatXmlParserTest, EachDocumentParsesAsOnANewParser) {
    // Documents in turn on one parser, each of which would go wrong if something of the one before it (its
    // entities, default attributes, namespace bindings, open elements, error, position, parameter entity
    // setting, namespace mode) were still there. Every document must give what a new parser gives.
    std::string large = "<big>";
    // Each element adds 17 bytes, so the document has about six thousand of them and its two
    // chunks are some 50 KB each.
    while (large.size() < 100 * 1024) {
        large += "<i n=\"x\">text</i>";
    }
    large += "</big>";
    struct Step {
        const char* name;
        std::string document;
        bool namespacesOff;
        bool withDtdHandler;
        bool inTwoChunks;
    };
    // The order matters: a step often looks for what the one before it could have left behind,
    // such as an entity, a default attribute or a bound prefix. A new step belongs at the end or
    // between unrelated ones. In the step that fails in its second chunk, 22 bytes are cut after
    // 11, inside the end tag of b.
    const Step kSteps[] = {
        {"declares an entity and a default attribute",
         "<!DOCTYPE a [<!ENTITY e \"ent\"><!ATTLIST a d CDATA \"dv\">]><a>&e;</a>", false, false, false},
        {"uses the entity without declaring it", "<a>\n &e;</a>", false, false, false},
        {"the same element without a DTD gets no default attribute", "<a/>", false, false, false},
        {"binds a prefix", "<p:a xmlns:p=\"urn:p\"><p:b/></p:a>", false, false, false},
        {"uses the prefix unbound", "<x>\n<p:b/></x>", false, false, false},
        {"fails inside an element, in the second chunk", "<a><b>text</b>\n<c></a>", false, false, true},
        {"a good document after the failure", "<?xml version=\"1.0\"?>\n<a>\n<b/></a>", false, false, false},
        {"names as written", "<p:a xmlns:p=\"urn:p\"/>", true, false, false},
        {"prefixes unbound without namespace processing", "<p:a/>", true, false, false},
        {"back to namespace processing", "<p:a xmlns:p=\"urn:p\"/>", false, false, false},
        {"a parameter entity with the DTD handler",
         "<!DOCTYPE a [<!ENTITY % pe \"<!ENTITY g 'gee'>\">%pe;]><a>&g;</a>", false, true, false},
        {"a large document", large, false, false, true},
        {"after the large one", "<a x=\"1\">\n<b>\n</a>", false, false, false},
        {"ends open", "<a><b>", false, false, false},
        {"after one that ended open", "<a/>", false, false, false},
    };
    struct Outcome {
        bool parsed;
        Log log;
        int32_t code;
        uint32_t line;
        uint32_t column;
        int32_t byteIndex;
        int32_t byteCount;
    };
    // Runs one step and collects all that can be seen from outside. Both parsers go through this
    // same sequence, so a difference in outcome can only come from what the reused parser kept.
    auto run = [](cIVXExpatXmlParser* parser, const Step& step, Log& log, cExpatRecorder* recorder) {
        log.clear();
        // This succeeds only when no document is open, so it also checks that the previous step's
        // document is over, even if it failed.
        EXPECT_TRUE(parser->SetNamespacesEnabled(step.namespacesOff));
        parser->SetContentHandler(recorder);
        parser->SetCommentHandler(recorder);
        parser->SetDefaultHandler(recorder);
        parser->SetProcessingInstructionHandler(recorder);
        // Null has to be passed explicitly, because the reused parser would otherwise keep the DTD
        // handler, and with it parameter entities, from an earlier step.
        parser->SetDtdHandler(step.withDtdHandler ? recorder : nullptr);
        const std::string& text = step.document;
        // A split of 0 means the whole text goes in one final call.
        const size_t split = step.inTwoChunks ? text.size() / 2 : 0;
        bool parsed = true;
        if (split > 0) {
            parsed = parser->Parse(text.data(), static_cast<int32_t>(split), false);
        }
        // After a failed first chunk the second must not be sent: it would be taken as the start
        // of a new document and overwrite the error being recorded.
        if (parsed) {
            parsed = parser->Parse(text.data() + split, static_cast<int32_t>(text.size() - split), true);
        }
        return Outcome{parsed,
                       log,
                       parser->ErrorCode(),
                       parser->CurrentLineNumber(),
                       parser->CurrentColumnNumber(),
                       parser->CurrentByteIndex(),
                       parser->CurrentByteCount()};
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        Log freshLog;
        cKJAutoRefCount<cExpatRecorder> freshRecorder(new cExpatRecorder(freshLog));
        cKJAutoRefCount<cIVXExpatXmlParser> fresh(new cVXExpatXmlParser());
        const Outcome expected = run(fresh, step, freshLog, freshRecorder);
        // Two empty logs would compare as equal and prove nothing, so the new parser must have
        // reported at least one event.
        EXPECT_FALSE(expected.log.empty());
        const Outcome reused = run(mParser, step, mLog, mRecorder);
        EXPECT_EQ(reused.parsed, expected.parsed);
        EXPECT_EQ(reused.log, expected.log);
        EXPECT_EQ(reused.code, expected.code);
        EXPECT_EQ(reused.line, expected.line);
        EXPECT_EQ(reused.column, expected.column);
        EXPECT_EQ(reused.byteIndex, expected.byteIndex);
        EXPECT_EQ(reused.byteCount, expected.byteCount);
    }
    // The steps do what their names say.
    mParser = new cVXExpatXmlParser();
    InstallRecorder(false);
    EXPECT_TRUE(ParseAll(kSteps[0].document));
    EXPECT_FALSE(ParseAll(kSteps[1].document));
    EXPECT_EQ(mParser->ErrorCode(), kUndefinedEntity);
    EXPECT_TRUE(ParseAll(kSteps[3].document));
    EXPECT_FALSE(ParseAll(kSteps[4].document));
    EXPECT_EQ(mParser->ErrorCode(), kUnboundPrefix);
}

TEST(cVXExpatCOMDirector, RegistersTheParserAndTheTester) {
    cVXExpatCOMDirector* director = GetVXExpatCOMDirector();
    // Both calls must return the same object.
    EXPECT_EQ(director, GetVXExpatCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xCB6B39F6u);
    EXPECT_TRUE(director->OnStart(nullptr));

    cKJAutoRefCount<cIVXExpatXmlParser> parser;
    // The first number picks the class, the second the interface wanted from it; the result comes
    // back through the pointer.
    ASSERT_TRUE(director->GetClassObject(0x6B6B01D1, 0x6B6B01CD, parser.AsPPVoidParam()));

    struct Case {
        const char* name;
        uint32_t iid;
    };
    // One class must answer to all six handler interfaces, and each request is made through a
    // separate creation call.
    const Case kCases[] = {
        {"content", 0x4B6B9C9B},
        {"comment", 0x6B6B9CA9},
        {"default", 0x6B6B9CA6},
        {"DTD", 0x4B6B9CA3},
        {"external entity reference", 0x4B6B9C9F},
        {"processing instruction", 0x6B6B9CAD},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIVXUnknown> handler;
        EXPECT_TRUE(director->GetClassObject(0x8B6B99CA, c.iid, handler.AsPPVoidParam()));
        EXPECT_NE(handler, nullptr);
    }
    cKJAutoRefCount<cIVXUnknown> refused;
    // This pairs the tester's class with the interface number that was used for the parser above.
    // The class exists but does not offer that interface, so the call must fail.
    EXPECT_FALSE(director->GetClassObject(0x8B6B99CA, 0x6B6B01CD, refused.AsPPVoidParam()));

    // The tester takes a whole document with every kind of event.
    cKJAutoRefCount<cIVXExpatContentHandler> tester;
    ASSERT_TRUE(director->GetClassObject(0x8B6B99CA, 0x4B6B9C9B, tester.AsPPVoidParam()));
    ASSERT_TRUE(parser->SetContentHandler(tester));
    const std::string document = "<?xml version=\"1.0\"?><!DOCTYPE a [<!ENTITY e \"x\">]>"
                                 "<a k=\"v\"><?pi d?><!--c--><![CDATA[z]]>&e;</a>";
    EXPECT_TRUE(parser->Parse(document.data(), static_cast<int32_t>(document.size()), true));

    // Without a framework the test-service look-up finds nothing and has no effect.
    RunVXMiscTests();
}
