/*
 * Runs the XML property set serializer against sets built in memory and compares the text it
 * writes, and the set it reads back, with exact expectations. A shared fixture owns one text-keyed
 * set and one serializer. Write turns a set into a string through a plain memory stream, and Read
 * feeds a string back into the fixture's own set. Because the set outlives each call, tests clear
 * or replace it before a read whose result they compare. Further tests cover overwriting a record,
 * reference counting and keys that cannot be put into XML.
 */
#include "text/VXPropertySetSerializerXml.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXTempHome.h"
#include "text/VXPropertySetSerializer.h"
#include "text/tests/VXPropertySetTestSupport.h"

using vx::testing::cTestRecord;
using vx::testing::cTestRecordAccess;
using vx::testing::Dump;

namespace {

using tStringSerializer = cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>;
using tNumberSerializer = cVXPropertySetSerializerXmlT<tVXPropertyKeyUint32Traits>;

// The table tests wrap each body in these tags and add no XML declaration, so they also show that
// the reader does without one.
const char kRootOpen[] = "<cVXPropertySetString>";
const char kRootClose[] = "</cVXPropertySetString>";

// The fixture's constructor runs before SetUp of the base, so the set and the serializer are
// created before the framework's COM part is initialised. Both are destroyed before the base's
// framework member.
class PropertySetXmlFormTest : public vx::testing::PropertySetXmlTest {
protected:
    PropertySetXmlFormTest() : mSet(new cVXPropertySetString()), mSerializer(new tStringSerializer()) {}

    // A failed write is reported by EXPECT_TRUE but does not stop the test; the caller still gets
    // whatever bytes reached the stream.
    std::string Write(cIVXPropertySetString& set) {
        auto stream = vx::testing::PlainStream();
        EXPECT_TRUE(mSerializer->Write(*stream->AsIVXOStream(), set, false));
        return vx::testing::PlainBytes(*stream);
    }
    // The result is handed back unchecked because some tests expect a refusal. The set is not
    // cleared here, so that is left to the caller.
    bool Read(const std::string& xml) {
        auto stream = vx::testing::PlainStream(xml);
        return mSerializer->Read(*stream->AsIVXIStream(), *mSet);
    }

    cKJAutoRefCount<cVXPropertySetString> mSet;
    cKJAutoRefCount<tStringSerializer> mSerializer;
};

} // namespace

TEST_F(PropertySetXmlFormTest, WritesTheDocumentedExampleAsWellFormedXml) {
    // The keys go in as b, then A, but are expected as A, then b: the output follows the set's key
    // order, not the order of insertion.
    mSet->SetValue("b", AnyUint32(7));
    mSet->SetValue("A", AnyBoolean(true));
    const std::string xml = Write(*mSet);
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<cVXPropertySetString>\n"
                   "  <AnyBoolean key=\"A\" type=\"0xcba908e1\">true</AnyBoolean>\n"
                   "  <AnyUint32 key=\"b\" type=\"0xeb61e4f7\">7</AnyUint32>\n"
                   "</cVXPropertySetString>");

    // A missing tool fails the test instead of skipping it, so a machine without xmllint cannot
    // pass with the check left out. FAIL also returns from the test here.
    if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
        FAIL() << "xmllint is missing (Debian package libxml2-utils)";
    }
    vx::testing::TempDir folder;
    const std::string path = folder.Path() + "/propertyset.xml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path, std::ios::binary) << xml;
    const std::string command = "xmllint --noout '" + path + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

TEST_F(PropertySetXmlFormTest, NumberKeysAreWrittenInHexadecimal) {
    cKJAutoRefCount<cVXPropertySetUint32> numbers(new cVXPropertySetUint32());
    numbers->SetValue(0x1234, AnySint32(-3));
    // The fixture's serializer is built for text keys, so number keys need one of their own type.
    cKJAutoRefCount<tNumberSerializer> serializer(new tNumberSerializer());
    auto stream = vx::testing::PlainStream();
    ASSERT_TRUE(serializer->Write(*stream->AsIVXOStream(), *numbers, false));
    // The key is padded to eight digits, 0x1234 becoming 0x00001234, while the value stays
    // decimal.
    EXPECT_EQ(vx::testing::PlainBytes(*stream),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<cVXPropertySetUint32>\n"
              "  <AnySint32 key=\"0x00001234\" type=\"0x0c264712\">-3</AnySint32>\n"
              "</cVXPropertySetUint32>");
}

// Each document is read into an empty set; `dump` is what the set then holds.
TEST_F(PropertySetXmlFormTest, ReadsWhatItCanAndSkipsTheRest) {
    const std::string u = "type=\"0xeb61e4f7\"";
    struct Case {
        const char* name;
        std::string body;
        std::string dump;
    };
    // An empty dump means the entry was dropped. Signed text is read up to the first character
    // that is not a digit, so " 12ab " gives 12, but 2147483648, one above the largest int32_t, is
    // dropped and not limited to the range.
    const Case kCases[] = {
        {"type in capitals without prefix", "<AnyBoolean key=\"k\" type=\"CBA908E1\">true</AnyBoolean>",
         "k:AnyBoolean=true"},
        {"empty key, later entries still read",
         "<AnyUint32 key=\"\" " + u + ">1</AnyUint32><AnyUint32 key=\"n\" " + u + ">2</AnyUint32>",
         "n:AnyUint32=2"},
        {"no type, children passed over",
         "<AnyStringSet key=\"s\"><Element>x</Element></AnyStringSet><AnyUint32 key=\"n\" " + u +
             ">2</AnyUint32>",
         "n:AnyUint32=2"},
        {"unexpected child inside an entry", "<AnyUint32 key=\"n\" " + u + "><x>9</x>5</AnyUint32>",
         "n:AnyUint32=5"},
        {"unknown type id",
         "<Other key=\"o\" type=\"0x12345678\">1</Other><AnyUint32 key=\"n\" " + u + ">3</AnyUint32>",
         "n:AnyUint32=3"},
        {"text kept as written", "<AnyString key=\"s\" type=\"0x0b8bea18\">  a b\t</AnyString>",
         "s:AnyString=  a b\t"},
        {"member kept as written",
         "<AnyStringSet key=\"m\" type=\"0xad9a861e\"><Element> x </Element></AnyStringSet>",
         "m:AnyStringSet={ x }"},
        {"signed letters", "<AnySint32 key=\"i\" type=\"0x0c264712\">x</AnySint32>", ""},
        {"signed digits then letters", "<AnySint32 key=\"i\" type=\"0x0c264712\"> 12ab </AnySint32>",
         "i:AnySint32=12"},
        {"signed out of range", "<AnySint32 key=\"i\" type=\"0x0c264712\">2147483648</AnySint32>", ""},
        {"signed lowest", "<AnySint32 key=\"i\" type=\"0x0c264712\">-2147483648</AnySint32>",
         "i:AnySint32=-2147483648"},
        {"unsigned hexadecimal", "<AnyUint32 key=\"n\" " + u + ">0x10</AnyUint32>", "n:AnyUint32=16"},
        {"boolean in capitals", "<AnyBoolean key=\"t\" type=\"0xcba908e1\"> TRUE </AnyBoolean>",
         "t:AnyBoolean=true"},
        {"boolean digit", "<AnyBoolean key=\"t\" type=\"0xcba908e1\">1</AnyBoolean>", "t:AnyBoolean=false"},
        {"float", "<AnyFloat32 key=\"f\" type=\"0xabc78708\">-1.5</AnyFloat32>", "f:AnyFloat32=-1.5"},
        {"CDATA and entities", "<AnyString key=\"s\" type=\"0x0b8bea18\">&lt;<![CDATA[&]]></AnyString>",
         "s:AnyString=<&"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mSet->ClearAll();
        // Each of these documents must be accepted: a skipped entry does not make the whole read
        // fail.
        EXPECT_TRUE(Read(kRootOpen + c.body + kRootClose));
        EXPECT_EQ(Dump(*mSet), c.dump);
    }
}

TEST_F(PropertySetXmlFormTest, FindsTheRootAndRefusesDocumentsThatAreNotXml) {
    const std::string entry = "<AnyUint32 key=\"n\" type=\"0xeb61e4f7\">5</AnyUint32>";
    struct Case {
        const char* name;
        std::string xml;
        bool ok;
        std::string dump;
    };
    // The result and the dump are checked apart, since neither follows from the other: a foreign
    // root is accepted yet yields nothing, while an unclosed document is refused yet leaves the
    // entry already read. The binary case passes its length of 6 because a plain C string would
    // end before the zero byte.
    const Case kCases[] = {
        {"another root", "<other>" + entry + "</other>", true, ""},
        {"number-key root", "<cVXPropertySetUint32>" + entry + "</cVXPropertySetUint32>", true, ""},
        {"nested root", "<doc><x/><cVXPropertySetString>" + entry + "</cVXPropertySetString></doc>", true,
         "n:AnyUint32=5"},
        {"root in other case", "<cvxpropertysetstring>" + entry + "</cvxpropertysetstring>", true,
         "n:AnyUint32=5"},
        {"empty input", "", false, ""},
        {"not closed, entries before the error stay", kRootOpen + entry, false, "n:AnyUint32=5"},
        {"mismatched tags", "<a></b>", false, ""},
        {"binary bytes", std::string("\xE0\x50\xE7\xCB\x02\x00", 6), false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mSet->ClearAll();
        EXPECT_EQ(Read(c.xml), c.ok);
        EXPECT_EQ(Dump(*mSet), c.dump);
    }
    // A failed read leaves no state behind for the next one.
    mSet->ClearAll();
    // The text breaks off inside a member of a string set, so the serializer is stopped with both
    // an entry and a member still open.
    EXPECT_FALSE(Read(kRootOpen + std::string("<AnyStringSet key=\"m\" type=\"0xad9a861e\"><Element>")));
    mSet->ClearAll();
    EXPECT_TRUE(Read(kRootOpen + entry + kRootClose));
    EXPECT_EQ(Dump(*mSet), "n:AnyUint32=5");
}

// Floats are written in the English form and read back as the same value, whatever the locale.
TEST_F(PropertySetXmlFormTest, FloatsReadBackExactly) {
    // 0.1 and 1/3 have no exact binary form, 16777217 is 2^24 + 1 and already rounds to 16777216
    // as a float, and the limits cover the smallest denormal, the largest values and the
    // infinities.
    const float kValues[] = {0.0f,
                             -0.0f,
                             0.1f,
                             1.0f / 3.0f,
                             -123456.789f,
                             16777217.0f,
                             1e-30f,
                             std::numeric_limits<float>::min(),
                             std::numeric_limits<float>::denorm_min(),
                             std::numeric_limits<float>::max(),
                             -std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::infinity(),
                             -std::numeric_limits<float>::infinity(),
                             std::numeric_limits<float>::quiet_NaN()};
    for (float value : kValues) {
        SCOPED_TRACE(value);
        mSet->ClearAll();
        mSet->SetValue("f", AnyFloat32(value));
        const std::string xml = Write(*mSet);
        // A comma would be the decimal sign of another locale.
        EXPECT_EQ(xml.find(','), std::string::npos);
        mSet->ClearAll();
        ASSERT_TRUE(Read(xml));
        // The cast gives null both for a missing entry and for one of another kind, so the
        // assertion below covers both.
        const auto* read = dynamic_cast<const AnyFloat32*>(mSet->Value(cIVXPropertySetString::tKey("f")));
        ASSERT_NE(read, nullptr);
        // NaN compares unequal even to itself, so only the fact that it is NaN is checked, not its
        // bits.
        if (std::isnan(value)) {
            EXPECT_TRUE(std::isnan(read->Get()));
        } else {
            uint32_t written = 0;
            uint32_t back = 0;
            const float readValue = read->Get();
            // The bit patterns are compared because == treats -0.0f and 0.0f as equal, although
            // their bits are 0x80000000 and 0.
            std::memcpy(&written, &value, sizeof(written));
            std::memcpy(&back, &readValue, sizeof(back));
            EXPECT_EQ(back, written) << xml;
        }
    }
}

TEST_F(PropertySetXmlFormTest, EmptySetIsAnEmptyRootThatReplacesARecord) {
    // The access must be installed while the serializer handles the record. Declared first, it is
    // also destroyed after the record.
    cTestRecordAccess access;
    cTestRecord record;
    mSet->SetValue("key", AnyString("a value long enough to leave a tail"));
    ASSERT_TRUE(mSerializer->Write(record, *mSet, false));
    mSet->ClearAll();
    // The second write starts at the beginning, on top of the longer first document.
    ASSERT_TRUE(record.Seek(0));
    ASSERT_TRUE(mSerializer->Write(record, *mSet, false));
    // A record write alone never shortens the bytes, so an exact match shows that the serializer
    // cut off the old tail.
    EXPECT_EQ(record.Bytes(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<cVXPropertySetString/>");
    ASSERT_TRUE(record.Seek(0));
    EXPECT_TRUE(mSerializer->Read(record, *mSet));
    EXPECT_EQ(mSet->NumValues(), 0u);
    // Each reference the serializer took on the record has been given back.
    EXPECT_EQ(record.Refs(), 0u);
}

TEST_F(PropertySetXmlFormTest, InterfacesShareOneCount) {
    void* out = nullptr;
    ASSERT_TRUE(mSerializer->QueryInterface(cIVXExpatContentHandler::kIID, &out));
    // A void pointer keeps no type, so it must hold the address of exactly this base; another base
    // of the same object may lie elsewhere.
    EXPECT_EQ(out, static_cast<cIVXExpatContentHandler*>(mSerializer));
    ASSERT_TRUE(mSerializer->QueryInterface(0xEBE701F3, &out));
    EXPECT_EQ(out, static_cast<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>*>(mSerializer));
    EXPECT_FALSE(mSerializer->QueryInterface(0x4BB0D269, &out));
    // The fixture holds one reference and the two successful queries added two, so this release
    // goes from 3 to 2. The refused query must not have counted.
    EXPECT_EQ(mSerializer->Release(), 2u);
    EXPECT_EQ(static_cast<cIVXExpatContentHandler*>(mSerializer)->Release(), 1u);
    // The parser's reference is given back after every read.
    EXPECT_TRUE(Read(std::string(kRootOpen) + kRootClose));
    // Getting 2 here proves that the count was back at 1 after the read.
    EXPECT_EQ(mSerializer->AddRef(), 2u);
    EXPECT_EQ(mSerializer->Release(), 1u);
}

// A key read from a binary set need not be UTF-8; the XML form would give it back with U+FFFD, so it
// refuses the set and puts nothing into the stream. (A text value that is not UTF-8 is refused in the
// same way: see the serializer's tests.)
TEST_F(PropertySetXmlFormTest, KeysThatAreNotUtf8RefuseTheXmlForm) {
    // The byte 0xC0 cannot occur in valid UTF-8, whereas the value below ends in a proper two-byte
    // sequence.
    mSet->SetValue("\xC0", AnyString("v"));
    mSet->SetValue("ok", AnyString("caf\xC3\xA9"));
    auto stream = vx::testing::PlainStream();
    EXPECT_FALSE(mSerializer->Write(*stream->AsIVXOStream(), *mSet, false));
    EXPECT_EQ(vx::testing::PlainBytes(*stream), "");
    // Without that key the same set is written and read back whole.
    mSet->ClearValue("\xC0");
    const std::string xml = Write(*mSet);
    // A new set makes sure that what is dumped came from the XML alone.
    mSet = new cVXPropertySetString();
    ASSERT_TRUE(Read(xml)) << xml;
    EXPECT_EQ(Dump(*mSet), "ok:AnyString=caf\xC3\xA9");
}
