/*
 * Compares the exact bytes of the XML writer with expected text and reads some of them back
 * through the Expat parser. A helper runs a script of writer calls on a new in-memory writer and
 * returns its text, so an open tag or CDATA section cannot leak from one case into the next. For
 * the way back, a recorder set as the parser's handler turns events into strings in a log, which
 * the test then compares. The remaining tests cover refused calls, the interfaces of the buffer
 * and file writers, and their creation through the COM director.
 */
#include "files/VXXmlWriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/VXExpatXmlParser.h"
#include "files/VXXmlBufferWriter.h"
#include "files/VXXmlFileWriter.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "files/tests/VXExpatTestRecorder.h"
#include "framework/KJAutoRefCount.h"

namespace {

using Script = std::function<void(cIVXXmlWriter& writer)>;

// Nothing is finished on the script's behalf: a tag it leaves open stays open in the result. The
// text is copied out before the holder releases the writer that owns the buffer.
std::string Written(const Script& script) {
    cKJAutoRefCount<cVXXmlBufferWriter> writer(new cVXXmlBufferWriter());
    script(*writer);
    return std::string(writer->GetBuffer(), writer->GetBufferLength());
}

} // namespace

TEST(cVXXmlWriter, WritesIndentedMarkup) {
    struct Case {
        const char* name;
        Script script;
        std::string output;
    };
    const Case kCases[] = {
        {"header and an empty element with an attribute",
         [](cIVXXmlWriter& w) {
             w.WriteXmlHeader();
             // The line feed before the element comes from this call, not from the header; without
             // a header the output starts with it.
             w.BeginElement("a");
             w.AppendAttribute("id", "1");
             // No content followed the start tag, so it is still open and ends as an empty
             // element.
             w.EndElement("a");
         },
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a id=\"1\"/>"},
        {"text ends on its line, child elements put the end tag on a new one",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.BeginElement("b");
             w.WriteCharData("t");
             // The element holds just text, so its end tag stays on the same line. An indent here
             // would become part of the text.
             w.EndElement("b");
             w.BeginElement("c");
             w.BeginElement("d");
             w.EndElement("d");
             // This element has a child, so its end tag goes on a new line at its own depth, two
             // spaces in.
             w.EndElement("c");
             w.EndElement("a");
         },
         "\n<a>\n  <b>t</b>\n  <c>\n    <d/>\n  </c>\n</a>"},
        {"the five markup characters in values and text",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.AppendAttribute("v", "\"&'<>");
             w.WriteCharData("x<y & \"z\" > 'w'");
             w.EndElement("a");
         },
         "\n<a v=\"&quot;&amp;&apos;&lt;&gt;\">x&lt;y &amp; &quot;z&quot; &gt; &apos;w&apos;</a>"},
        {"bytes of UTF-8 sequences, tab and line feed pass, carriage return as a reference",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             // A parser would normalise a raw carriage return away; as a numeric reference it
             // survives.
             w.AppendAttribute("v", "\r");
             w.WriteCharData("\xc3\xa9\t\n\r\xf0\x9f\x99\x82");
             w.EndElement("a");
         },
         "\n<a v=\"&#13;\">\xc3\xa9\t\n&#13;\xf0\x9f\x99\x82</a>"},
        {"control characters XML forbids become U+FFFD everywhere",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             // XML 1.0 forbids even a numeric reference to such a character, and CDATA and
             // comments have no references at all, so replacement is the form that works in all
             // four places.
             w.AppendAttribute("v", "1\x01");
             // The literal is split because a hexadecimal escape takes in every hex digit after
             // it, and b is one.
             w.WriteCharData("\x1f"
                             "b\x0b");
             w.WriteCDATA("\x0c");
             w.WriteComment("\x08");
             w.EndElement("a");
         },
         "\n<a v=\"1\xef\xbf\xbd\">\xef\xbf\xbd"
         "b\xef\xbf\xbd<![CDATA[\xef\xbf\xbd]]><!-- \xef\xbf\xbd --></a>"},
        {"consecutive CDATA calls share one section, closed before the end tag",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.WriteCDATA("x<&");
             w.WriteCDATA("y");
             w.EndElement("a");
         },
         "\n<a><![CDATA[x<&y]]></a>"},
        {"a \"]]>\" in CDATA text is split over two sections",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             // The cut falls between the second bracket and the >. The sections hold "1]]",
             // ">2]]]" and ">3", which join to the original text; the third bracket after the 2 is
             // ordinary content.
             w.WriteCDATA("1]]>2]]]>3");
             w.EndElement("a");
         },
         "\n<a><![CDATA[1]]]]><![CDATA[>2]]]]]><![CDATA[>3]]></a>"},
        {"also when it is spread over two calls",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.WriteCDATA("x]]");
             // The writer has to remember the two brackets that ended the previous call, or this >
             // would close the section early.
             w.WriteCDATA(">y]");
             // The text now ends in two brackets, and the section's own terminator follows them
             // directly. That is legal, since a parser takes the first two of the four brackets as
             // content.
             w.WriteCDATA("]");
             w.EndElement("a");
         },
         "\n<a><![CDATA[x]]]]><![CDATA[>y]]]]></a>"},
        {"hyphen runs in comments become one hyphen", [](cIVXXmlWriter& w) { w.WriteComment("a--b---c-"); },
         "<!-- a-b-c- -->"},
        {"processing instruction with attributes, then the end tag on a new line",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.BeginProcessingInstruction("pi");
             w.AppendAttribute("k", "<v>");
             w.EndProcessingInstruction();
             // An instruction counts like a child element here: the end tag moves to a new line,
             // although the instruction itself was written without one.
             w.EndElement("a");
         },
         "\n<a><?pi k=\"&lt;v&gt;\"?>\n</a>"},
        {"the next operation closes an open instruction",
         [](cIVXXmlWriter& w) {
             w.BeginProcessingInstruction("pi");
             // The instruction was not ended by the script, so this call writes its closing mark
             // before starting the element.
             w.BeginElement("a");
             w.EndElement("a");
         },
         "<?pi?>\n<a/>"},
        {"null texts count as empty",
         [](cIVXXmlWriter& w) {
             w.BeginElement("a");
             w.AppendAttribute("v", nullptr);
             w.WriteCharData(nullptr);
             // A comment is padded with one blank on either side, so an empty one shows two.
             w.WriteComment(nullptr);
             w.EndElement("a");
         },
         "\n<a v=\"\"><!--  --></a>"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Written(c.script), c.output);
    }
}

TEST(cVXXmlWriter, DeepIndentationComesInPieces) {
    const std::string output = Written([](cIVXXmlWriter& w) {
        // This opens 41 elements, the last with 40 ancestors, so its indent is 2 * 40 = 80 spaces.
        for (int depth = 0; depth <= 40; ++depth) {
            w.BeginElement("e");
        }
    });
    const std::string deepest = "\n" + std::string(80, ' ') + "<e";
    // The sizes are unsigned: a shorter output would make the subtraction below wrap and substr
    // throw.
    ASSERT_GE(output.size(), deepest.size());
    EXPECT_EQ(output.substr(output.size() - deepest.size()), deepest);
    // The character before the line feed closes the parent's start tag, which was left open until
    // the child began.
    EXPECT_EQ(output.substr(output.size() - deepest.size() - 1, 1), ">");
}

TEST(cVXXmlWriter, RefusesOperationsOutOfPlace) {
    cKJAutoRefCount<cVXXmlBufferWriter> writer(new cVXXmlBufferWriter());
    // No start tag or instruction is open yet, so there is nothing an attribute could belong to.
    EXPECT_FALSE(writer->AppendAttribute("x", "1"));
    EXPECT_FALSE(writer->EndProcessingInstruction());
    EXPECT_TRUE(writer->BeginElement("a"));
    EXPECT_TRUE(writer->WriteCharData("t"));
    // The text has closed the start tag, so it is too late for attributes.
    EXPECT_FALSE(writer->AppendAttribute("x", "1"));
    EXPECT_TRUE(writer->BeginProcessingInstruction("pi"));
    // EndElement does not close an open instruction, although BeginElement does. The refusal also
    // leaves the instruction open, as the next call shows.
    EXPECT_FALSE(writer->EndElement("a"));
    EXPECT_TRUE(writer->EndProcessingInstruction());
    // The refused calls left no bytes behind.
    EXPECT_EQ(std::string(writer->GetBuffer()), "\n<a>t<?pi?>");
}

TEST(cVXXmlWriter, WrittenTextComesBackFromTheParser) {
    // Text that needs every kind of protection is written, parsed again and compared.
    const std::string value = "q\"a'l<g>&;";
    // The text contains a spelled-out reference, so its ampersand must itself be escaped or the
    // parser would return a bare ampersand.
    const std::string text = "x]]>y<z>&amp;--";
    const std::string output = Written([&](cIVXXmlWriter& w) {
        w.WriteXmlHeader();
        w.BeginElement("root");
        w.AppendAttribute("v", value.c_str());
        w.BeginElement("t");
        w.WriteCharData(text.c_str());
        w.EndElement("t");
        w.BeginElement("c");
        w.WriteCDATA(text.c_str());
        w.EndElement("c");
        w.WriteComment("--a---");
        w.EndElement("root");
    });
    // The recorder fills this vector, so it is declared first and outlives the recorder.
    std::vector<std::string> log;
    cKJAutoRefCount<vx::testing::cExpatRecorder> recorder(new vx::testing::cExpatRecorder(log));
    cKJAutoRefCount<cIVXExpatXmlParser> parser(new cVXExpatXmlParser());
    parser->SetContentHandler(recorder);
    parser->SetCommentHandler(recorder);
    ASSERT_TRUE(parser->Parse(output.data(), static_cast<int32_t>(output.size()), true)) << output;
    // Indentation comes back as text events of its own. The split CDATA section comes back as two,
    // whose texts "x]]" and ">y<z>&amp;--" join to the original. The comment's hyphen runs have
    // shrunk to single hyphens, with the padding blanks around them: that is the one text here
    // that does not survive unchanged.
    const std::vector<std::string> expected = {
        "start root v=" + value + " (2/2)",
        "text \n  ",
        "start t (0/0)",
        "text " + text,
        "end t",
        "text \n  ",
        "start c (0/0)",
        "cdata {",
        "text x]]",
        "cdata }",
        "cdata {",
        "text >y<z>&amp;--",
        "cdata }",
        "end c",
        "comment  -a- ",
        "text \n",
        "end root",
    };
    EXPECT_EQ(log, expected);
}

TEST(cVXXmlWriter, CarriageReturnsComeBackFromTheParser) {
    // A reader turns CR LF and a lone CR into LF; written as references they come back as they were.
    const std::string text = "a\r\nb\rc\n";
    const std::string output = Written([&](cIVXXmlWriter& w) {
        w.BeginElement("t");
        w.AppendAttribute("v", text.c_str());
        w.WriteCharData(text.c_str());
        w.EndElement("t");
    });
    std::vector<std::string> log;
    cKJAutoRefCount<vx::testing::cExpatRecorder> recorder(new vx::testing::cExpatRecorder(log));
    cKJAutoRefCount<cIVXExpatXmlParser> parser(new cVXExpatXmlParser());
    parser->SetContentHandler(recorder);
    ASSERT_TRUE(parser->Parse(output.data(), static_cast<int32_t>(output.size()), true)) << output;
    std::string read;
    for (const std::string& entry : log) {
        // A parser may deliver one text in several events, so the pieces are joined. Searching
        // backwards from position 0 tests for the prefix, whose five characters are then cut off.
        if (entry.rfind("text ", 0) == 0) {
            read += entry.substr(5);
        }
    }
    EXPECT_EQ(read, text);
    // The attribute keeps its carriage returns; its line feed reads as a blank, as XML reads attributes.
    ASSERT_FALSE(log.empty());
    // Of the two blanks before the parenthesis, the first is the value's final line feed and the
    // second belongs to the log format.
    EXPECT_EQ(log[0], "start t v=a\r b\rc  (2/2)");
}

TEST(cVXXmlWriter, AnswersItsInterfaces) {
    struct Case {
        const char* name;
        cIVXUnknown* writer;
        uint32_t ownIID;
        uint32_t otherIID;
    };
    // The table below stores plain pointers, so these holders keep both writers alive during the
    // loop.
    cKJAutoRefCount<cVXXmlBufferWriter> buffer(new cVXXmlBufferWriter());
    cKJAutoRefCount<cVXXmlFileWriter> file(new cVXXmlFileWriter());
    const Case kCases[] = {
        {"buffer writer", static_cast<cIVXXmlWriter*>(buffer), 0xED50B6AC, 0x2C7EA02C},
        {"file writer", static_cast<cIVXXmlWriter*>(file), 0x2C7EA02C, 0xED50B6AC},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (uint32_t iid : {1u, 0x8C0F3D0Du, c.ownIID}) {
            // The holder is new for each id, so the reference handed out by a successful query is
            // released before the next one.
            cKJAutoRefCount<cIVXUnknown> answer;
            EXPECT_TRUE(c.writer->QueryInterface(iid, answer.AsPPVoidParam())) << std::hex << iid;
        }
        cKJAutoRefCount<cIVXUnknown> refused;
        EXPECT_FALSE(c.writer->QueryInterface(c.otherIID, refused.AsPPVoidParam()));
        // A null out-pointer is refused even for an id that the object otherwise answers.
        EXPECT_FALSE(c.writer->QueryInterface(1, nullptr));
    }
    // Both sides of one object share its count.
    cKJAutoRefCount<cIVXXmlBufferWriter> bufferSide;
    ASSERT_TRUE(buffer->QueryInterface(cIVXXmlBufferWriter::kIID, bufferSide.AsPPVoidParam()));
    // Written through one interface and read through the other, the text shows that both lead to
    // the same object.
    buffer->WriteComment("x");
    EXPECT_STREQ(bufferSide->GetBufferText().ToChar(), "<!-- x -->");
}

TEST(cVXXmlUtilsCOMDirector, RegistersBothWriters) {
    cVXXmlUtilsCOMDirector* director = GetVXXmlUtilsCOMDirector();
    // A second call returns the same director, so classes registered with it stay registered.
    EXPECT_EQ(director, GetVXXmlUtilsCOMDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xCC7E8CD1u);
    EXPECT_TRUE(director->OnStart(nullptr));

    cKJAutoRefCount<cIVXXmlBufferWriter> buffer;
    ASSERT_TRUE(director->GetClassObject(0xED50B6AC, 0xED50B6AC, buffer.AsPPVoidParam()));
    EXPECT_EQ(buffer->GetBufferLength(), 0u);
    cKJAutoRefCount<cIVXXmlWriter> writer;
    ASSERT_TRUE(buffer->QueryInterface(cIVXXmlWriter::kIID, writer.AsPPVoidParam()));
    // Made with indentation on.
    writer->BeginElement("a");
    // The line feed proves the indentation; the tag has no end yet because attributes may still
    // follow.
    EXPECT_STREQ(buffer->GetBuffer(), "\n<a");

    cKJAutoRefCount<cIVXXmlFileWriter> file;
    // The file writer's class id differs from its interface id, whereas the buffer writer uses one
    // number for both.
    EXPECT_TRUE(director->GetClassObject(0x0C7E8D17, 0x2C7EA02C, file.AsPPVoidParam()));
}

// Bytes that are not UTF-8 (a key read from a binary property set, say) must never reach the document:
// each one becomes U+FFFD and the document still parses.
TEST(cVXXmlWriter, NeverWritesBytesThatAreNotUtf8) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string text;
        std::string written;
    };
    // Replacement goes byte by byte for malformed input: a cut sequence of two bytes gives two
    // marks, an encoded surrogate three. U+FFFE is well-formed UTF-8 that XML excludes, so its
    // three bytes give one mark.
    const std::vector<Case> cases = {
        {"lead byte 0xC0", "a\xC0z", "a" + r + "z"},
        {"overlong slash", "\xC0\xAF", r + r},
        {"stray continuation", "\x80x", r + "x"},
        {"cut sequence at the end", "ok\xE2\x82", "ok" + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"above U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"byte 0xFF", "\xFF", r},
        {"non-character U+FFFE", "\xEF\xBF\xBE!", r + "!"},
        {"valid sequences stay", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x99\x82"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Written([&](cIVXXmlWriter& w) {
            w.BeginElement("e");
            w.AppendAttribute("a", c.text.c_str());
            w.WriteCharData(c.text.c_str());
            w.WriteCDATA(c.text.c_str());
            w.WriteComment(c.text.c_str());
            w.EndElement("e");
        });
        const std::string& x = c.written;
        // The cases contain no markup characters, so the same replaced text is expected in the
        // attribute, text, CDATA and comment.
        EXPECT_EQ(output, "\n<e a=\"" + x + "\">" + x + "<![CDATA[" + x + "]]><!-- " + x + " --></e>");
        std::vector<std::string> log;
        cKJAutoRefCount<vx::testing::cExpatRecorder> recorder(new vx::testing::cExpatRecorder(log));
        cKJAutoRefCount<cIVXExpatXmlParser> parser(new cVXExpatXmlParser());
        parser->SetContentHandler(recorder);
        ASSERT_TRUE(parser->Parse(output.data(), static_cast<int32_t>(output.size()), true)) << output;
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), "start e a=" + x + " (2/2)");
        // Names are the caller's to choose well, yet they too reach the file only as UTF-8.
        const std::string named = Written([&](cIVXXmlWriter& w) {
            w.BeginProcessingInstruction(("p" + c.text).c_str());
            w.EndProcessingInstruction();
            w.BeginElement(("e" + c.text).c_str());
            w.AppendAttribute(("a" + c.text).c_str(), "");
            w.EndElement(("e" + c.text).c_str());
            // The first pair ends as an empty element; this one has text, so the name is also
            // written in an end tag.
            w.BeginElement(("e" + c.text).c_str());
            w.WriteCharData("t");
            w.EndElement(("e" + c.text).c_str());
        });
        // The result is compared but not parsed, because some names contain a blank or an
        // exclamation mark, which XML does not allow in names.
        EXPECT_EQ(named, "<?p" + x + "?>\n<e" + x + " a" + x + "=\"\"/>\n<e" + x + ">t</e" + x + ">");
    }
}
