#include "text/VXPropertySetSerializer.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"
#include "text/tests/VXPropertySetTestSupport.h"

using vx::testing::cTestRecord;
using vx::testing::cTestRecordAccess;
using vx::testing::Dump;

namespace {

constexpr bool kBinary = true;
constexpr bool kXml = false;

AnyStringSet Members(const std::vector<const char*>& members) {
    AnyStringSet set;
    for (const char* member : members) {
        set.Insert(member);
    }
    return set;
}

// Stores one value of every kind, with awkward payloads, under the given keys in order.
template <typename Set, typename Key> void FillEveryKind(Set& set, const std::vector<Key>& keys) {
    set.SetValue(keys[0], AnyString("  padded <&> \"quoted\" \xC3\xBC  "));
    set.SetValue(keys[1], AnyString(""));
    set.SetValue(keys[2], AnyUint32(0xFFFFFFFF));
    set.SetValue(keys[3], AnySint32(std::numeric_limits<int32_t>::min()));
    set.SetValue(keys[4], AnyFloat32(-3.4028235e38f));
    set.SetValue(keys[5], AnyBoolean(true));
    set.SetValue(keys[6], Members({"a", " b ", "", "<&>"}));
    set.SetValue(keys[7], AnyStringSet());
    set.SetValue(keys[8], AnyFloat32(1.17549435e-38f));
}

// While it lives, the log lines of cKJStd go to a file of its own.
class cLoggedMessages {
public:
    cLoggedMessages() : mPath(mFolder / "messages.txt") {
        setenv("KJSTD_OUTPUT_FILE_PATH", mPath.c_str(), 1);
    }
    ~cLoggedMessages() { unsetenv("KJSTD_OUTPUT_FILE_PATH"); }
    void Clear() const { std::ofstream(mPath, std::ios::trunc).close(); }
    std::string Text() const { return vx::testing::ReadFileText(mPath); }

private:
    vx::testing::TempDir mFolder;
    std::string mPath;
};

class PropertySetSerializerTest : public vx::testing::PropertySetXmlTest {
protected:
    // Writes `set` into a record with the dispatcher, reads it back into a new set with the form chosen from
    // the data, and does the same through a plain stream with the form given.
    template <typename Traits> void ExpectRoundTrip(cVXPropertySetT<Traits>& set, bool binary) {
        cKJAutoRefCount<cVXPropertySetSerializerT<Traits>> serializer(
            new cVXPropertySetSerializerT<Traits>());
        {
            cTestRecordAccess access;
            cTestRecord record;
            ASSERT_TRUE(serializer->Write(record, set, binary));
            ASSERT_TRUE(record.Seek(0));
            cKJAutoRefCount<cVXPropertySetT<Traits>> back(new cVXPropertySetT<Traits>());
            EXPECT_TRUE(serializer->Read(record, *back));
            EXPECT_EQ(Dump(*back), Dump(set));
        }
        auto stream = vx::testing::PlainStream();
        ASSERT_TRUE(serializer->Write(*stream->AsIVXOStream(), set, binary));
        cKJAutoRefCount<cVXPropertySetT<Traits>> back(new cVXPropertySetT<Traits>());
        EXPECT_TRUE(serializer->Read(*stream->AsIVXIStream(), *back, binary));
        EXPECT_EQ(Dump(*back), Dump(set));
    }
};

} // namespace

TEST_F(PropertySetSerializerTest, BothKeyKindsRoundTripEveryKindInBothForms) {
    cKJAutoRefCount<cVXPropertySetString> text(new cVXPropertySetString());
    FillEveryKind(text.operator->()[0], std::vector<cVXPropertySetString::tKey>{
                                            "text", "Empty text", "unsigned", "signed", "float", "bool",
                                            "members", "no members", "key <&>\"' \xC3\xBC"});
    cKJAutoRefCount<cVXPropertySetUint32> numbers(new cVXPropertySetUint32());
    FillEveryKind(numbers.operator->()[0],
                  std::vector<uint32_t>{0, 1, 2, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF, 0x1234, 42});
    ASSERT_EQ(text->NumValues(), 9u);
    ASSERT_EQ(numbers->NumValues(), 9u);
    for (bool binary : {kBinary, kXml}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        ExpectRoundTrip(*text, binary);
        ExpectRoundTrip(*numbers, binary);
    }
    // An empty text key survives the binary form only: the XML reader skips an entry without a key.
    text->SetValue("", AnyUint32(3));
    ExpectRoundTrip(*text, kBinary);
}

TEST_F(PropertySetSerializerTest, ReadMergesInBothForms) {
    cKJAutoRefCount<cVXPropertySetString> incoming(new cVXPropertySetString());
    incoming->SetValue("a", AnyBoolean(true));
    incoming->SetValue("B", AnyUint32(9));
    incoming->SetValue("c", Members({"x"}));
    incoming->SetValue("new", AnyString("n"));
    cKJAutoRefCount<cVXPropertySetSerializerString> serializer(new cVXPropertySetSerializerString());
    for (bool binary : {kBinary, kXml}) {
        SCOPED_TRACE(binary ? "binary" : "XML");
        auto stream = vx::testing::PlainStream();
        ASSERT_TRUE(serializer->Write(*stream->AsIVXOStream(), *incoming, binary));
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        set->SetValue("A", AnyUint32(1));
        set->SetValue("b", AnyUint32(2));
        set->SetValue("C", AnySint32(-1));
        set->SetValue("kept", AnyFloat32(0.5f));
        EXPECT_TRUE(serializer->Read(*stream->AsIVXIStream(), *set, binary));
        EXPECT_EQ(Dump(*set),
                  "A:AnyUint32=1; b:AnyUint32=9; C:AnySint32=-1; kept:AnyFloat32=0.5; new:AnyString=n");
    }
}

TEST_F(PropertySetSerializerTest, ChoosesTheFormFromARecord) {
    cTestRecordAccess access;
    cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
    set->SetValue("k", AnyUint32(1));
    cKJAutoRefCount<cVXPropertySetSerializerString> text(new cVXPropertySetSerializerString());
    cKJAutoRefCount<cVXPropertySetSerializerUint32> numbers(new cVXPropertySetSerializerUint32());
    cKJAutoRefCount<cVXPropertySetUint32> numberSet(new cVXPropertySetUint32());

    cTestRecord binaryRecord;
    ASSERT_TRUE(text->Write(binaryRecord, *set, kBinary));
    // A text-key form is taken as binary by the number-key reader, which stops at the magic number.
    ASSERT_TRUE(binaryRecord.Seek(0));
    EXPECT_FALSE(numbers->Read(binaryRecord, *numberSet));
    EXPECT_EQ(binaryRecord.Position(), 4u);
    // The same bytes in a plain stream are taken as XML without looking, and are not XML.
    auto plain = vx::testing::PlainStream(binaryRecord.Bytes());
    EXPECT_FALSE(text->Read(*plain->AsIVXIStream(), *set));

    cTestRecord xmlRecord;
    ASSERT_TRUE(text->Write(xmlRecord, *set, kXml));
    ASSERT_EQ(xmlRecord.Bytes().rfind("<?xml", 0), 0u);
    set->ClearAll();
    ASSERT_TRUE(xmlRecord.Seek(0));
    EXPECT_TRUE(text->Read(xmlRecord, *set));
    EXPECT_EQ(Dump(*set), "k:AnyUint32=1");

    cTestRecord tooShort(std::string("\xE0\x50", 2));
    EXPECT_FALSE(text->Read(tooShort, *set));
    EXPECT_EQ(binaryRecord.Refs() + xmlRecord.Refs() + tooShort.Refs(), 0u);
}

// A key that the XML form would read back otherwise (bytes that are not UTF-8 or not allowed in XML become
// U+FFFD, tabs and line feeds in a key read as blanks) would come back as another key, or as one with
// another key of the set (letter case does not count), losing a value: whether one key or several are
// such, the set is not written in that form, the log says which key, and the record keeps what it held.
// The binary form keeps every key as it is.
TEST_F(PropertySetSerializerTest, KeysTheXmlFormWouldChangeAreKeptByTheBinaryFormOnly) {
    struct Case {
        const char* name;
        std::vector<const char*> keys;
        // What the log says of the refusal; null when the XML form is written.
        const char* logged;
    };
    const Case cases[] = {
        {"one byte that is not UTF-8", {"\xC0"}, "its key \"\\xC0\" would read back as \"\\xEF\\xBF\\xBD\""},
        {"one cut sequence after letters", {"name\xE2\x82"}, "its key \"name\\xE2\\x82\" would read back as"},
        {"one overlong form", {"\xC0\xAF"}, "its key \"\\xC0\\xAF\" would read back as"},
        {"one control character", {"k\x01"}, "its key \"k\\x01\" would read back as"},
        {"one tab", {"a\tb"}, "its key \"a\\x09b\" would read back as \"a b\""},
        {"one line feed", {"a\nb"}, "its key \"a\\x0Ab\" would read back as \"a b\""},
        {"two bytes that are not UTF-8", {"\xC0", "\xFF"}, "its key \"\\xC0\" would read back as"},
        {"a byte that is not UTF-8 and the replacement character",
         {"a\xC0", "a\xEF\xBF\xBD"},
         "its key \"a\\xC0\" would read back as"},
        {"the replacement character and a byte that is not UTF-8 after it",
         {"a\xEF\xBF\xBD", "a\xFF"},
         "would read back as the one key"},
        {"replaced bytes before letters of another case",
         {"\x80name", "\xFE"
                      "NAME"},
         "would read back as"},
        {"control characters", {"k\x01", "k\x1F"}, "would read back as"},
        {"a tab and a line feed", {"a\tb", "a\nb"}, "would read back as"},
        {"a carriage return and a line feed", {"a\rb", "a\nb"}, "its key \"a\\x0Ab\" would read back as"},
        {"replaced bytes before different texts",
         {"\xC0"
          "a",
          "\xC0"
          "b"},
         "would read back as"},
        {"one key of many that is not UTF-8", {"first", "second\xFF", "third"}, "its key \"second\\xFF\""},
        {"a carriage return, which XML keeps as a reference", {"a\rb"}, nullptr},
        {"UTF-8 of every length and the replacement character",
         {"caf\xC3\xA9", "\xE2\x82\xAC \xF0\x9F\x98\x80", "\xEF\xBF\xBD"},
         nullptr},
    };
    cKJAutoRefCount<cVXPropertySetSerializerString> serializer(new cVXPropertySetSerializerString());
    const cLoggedMessages messages;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        messages.Clear();
        const bool xmlWritten = item.logged == nullptr;
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        for (size_t index = 0; index < item.keys.size(); ++index) {
            set->SetValue(item.keys[index], AnyUint32(uint32_t(index)));
        }
        set->SetValue("plain", AnyUint32(3));
        ASSERT_EQ(set->NumValues(), item.keys.size() + 1);
        {
            cTestRecordAccess access;
            cTestRecord record("what the record held");
            EXPECT_EQ(serializer->Write(record, *set, kXml), xmlWritten);
            if (!xmlWritten) {
                EXPECT_EQ(record.Bytes(), "what the record held");
                EXPECT_NE(messages.Text().find(item.logged), std::string::npos) << messages.Text();
            } else {
                ASSERT_TRUE(record.Seek(0));
                cKJAutoRefCount<cVXPropertySetString> back(new cVXPropertySetString());
                EXPECT_TRUE(serializer->Read(record, *back));
                EXPECT_EQ(Dump(*back), Dump(*set));
            }
        }
        auto plain = vx::testing::PlainStream();
        EXPECT_EQ(serializer->Write(*plain->AsIVXOStream(), *set, kXml), xmlWritten);
        if (!xmlWritten) {
            EXPECT_EQ(vx::testing::PlainBytes(*plain), "");
        }
        ExpectRoundTrip(*set, kBinary);
    }
}

// A text value that XML cannot carry as it is would come back with U+FFFD in place of its bad bytes: a
// set holding one is not written in the XML form, the record keeps what it held and the log names the
// key. The binary form keeps the value as it is; texts that XML carries are written.
TEST_F(PropertySetSerializerTest, TextValuesTheXmlFormWouldChangeAreKeptByTheBinaryFormOnly) {
    struct Case {
        const char* name;
        std::vector<const char*> texts;
        bool asStringSet;
        bool xmlWritten;
    };
    const Case cases[] = {
        {"a byte that is not UTF-8", {"caf\xE9"}, false, false},
        {"a cut sequence", {"\xE2\x82"}, false, false},
        {"an overlong form", {"\xC0\xAF"}, false, false},
        {"a surrogate", {"\xED\xA0\x80"}, false, false},
        {"a control character",
         {"a\x01"
          "b"},
         false,
         false},
        {"a non-character", {"\xEF\xBF\xBE"}, false, false},
        {"one member of a string set", {"fine", "\xFF"}, true, false},
        {"UTF-8 of every length, tab and line feed",
         {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\t\n"},
         false,
         true},
        {"the replacement character itself", {"\xEF\xBF\xBD"}, false, true},
        {"carriage returns alone and before line feeds", {"a\r\nb\rc"}, false, true},
        {"string set members of UTF-8", {"a", "\xC3\xA9"}, true, true},
    };
    cKJAutoRefCount<cVXPropertySetSerializerString> serializer(new cVXPropertySetSerializerString());
    const cLoggedMessages messages;
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        messages.Clear();
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        set->SetValue("plain", AnyUint32(3));
        if (item.asStringSet) {
            set->SetValue("value", Members(item.texts));
        } else {
            set->SetValue("value", AnyString(item.texts[0]));
        }
        {
            cTestRecordAccess access;
            cTestRecord record("what the record held");
            EXPECT_EQ(serializer->Write(record, *set, kXml), item.xmlWritten);
            if (!item.xmlWritten) {
                EXPECT_EQ(record.Bytes(), "what the record held");
                EXPECT_NE(messages.Text().find("the text under its key \"value\" is not UTF-8"),
                          std::string::npos)
                    << messages.Text();
            } else {
                ASSERT_TRUE(record.Seek(0));
                cKJAutoRefCount<cVXPropertySetString> back(new cVXPropertySetString());
                EXPECT_TRUE(serializer->Read(record, *back));
                EXPECT_EQ(Dump(*back), Dump(*set));
            }
        }
        auto plain = vx::testing::PlainStream();
        EXPECT_EQ(serializer->Write(*plain->AsIVXOStream(), *set, kXml), item.xmlWritten);
        if (!item.xmlWritten) {
            EXPECT_EQ(vx::testing::PlainBytes(*plain), "");
        }
        ExpectRoundTrip(*set, kBinary);
    }
}

TEST_F(PropertySetSerializerTest, CountingAndInterfaces) {
    auto* serializer = new cVXPropertySetSerializerUint32();
    void* out = nullptr;
    EXPECT_FALSE(serializer->QueryInterface(0xEBB10CDD, &out));
    ASSERT_TRUE(serializer->QueryInterface(0xEBE701F3, &out));
    EXPECT_EQ(out, static_cast<cIVXPropertySetSerializerT<tVXPropertyKeyUint32Traits>*>(serializer));
    // Both inner serializers are made and then released with the dispatcher (the sanitizer sees leaks).
    cKJAutoRefCount<cVXPropertySetUint32> set(new cVXPropertySetUint32());
    set->SetValue(1, AnyBoolean(false));
    auto stream = vx::testing::PlainStream();
    EXPECT_TRUE(serializer->Write(*stream->AsIVXOStream(), *set, kBinary));
    EXPECT_TRUE(serializer->Write(*stream->AsIVXOStream(), *set, kXml));
    EXPECT_EQ(serializer->Release(), 0u);
}
