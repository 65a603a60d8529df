/*
 * Checks how a text stream turns typed writes into characters. The number, string, hex dump and
 * object writers of the base class end in the SetKJCharStr of a small collecting stream, which
 * appends each accepted text to one string that the tests compare with the expected output. That
 * method can also be told to start refusing, which shows whether a refusal travels back up to the
 * caller.
 */
#include "files/KJTextOStream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "text/KJString.h"

namespace {

// Collects the texts; refuses every text after the first `mAccepted` when that is set.
class cCollectingTextStream : public cKJTextOStream {
public:
    bool Flush() override { return true; }
    bool SetKJCharStr(const char* text) override {
        // The limit is tested before the count goes up: with mAccepted at 3, three calls append
        // and the fourth returns false, leaving mText and mCalls as they were.
        if (mAccepted >= 0 && mCalls >= mAccepted) {
            return false;
        }
        ++mCalls;
        mText += text;
        return true;
    }

    std::string mText;
    int mCalls = 0;
    // Negative means no limit; 0 refuses the very first text.
    int mAccepted = -1;
};

// The blank follows the last byte too, so HexLine(2) is "ab ab ".
std::string HexLine(int count) {
    std::string line;
    for (int i = 0; i < count; ++i) {
        line += "ab ";
    }
    return line;
}

} // namespace

TEST(cKJTextOStream, WritesValuesAsText) {
    struct Case {
        const char* name;
        std::function<bool(cIVXOStream&)> write;
        std::string text;
    };
    // Nothing separates two values, so -300 and then 65535 give -30065535. The 8-bit cases expect
    // digits, not a character. A null pointer with length 0 still yields the heading and the
    // closing line break.
    const Case kCases[] = {
        {"sint32", [](cIVXOStream& s) { return s.SetSint32(-5); }, "-5"},
        {"uint8", [](cIVXOStream& s) { return s.SetUint8(200); }, "200"},
        {"sint8", [](cIVXOStream& s) { return s.SetSint8(-128); }, "-128"},
        {"sint16 and uint16", [](cIVXOStream& s) { return s.SetSint16(-300) && s.SetUint16(65535); },
         "-30065535"},
        {"uint32", [](cIVXOStream& s) { return s.SetUint32(4294967295u); }, "4294967295"},
        {"sint64", [](cIVXOStream& s) { return s.SetSint64(-9000000000ll); }, "-9000000000"},
        {"uint64", [](cIVXOStream& s) { return s.SetUint64(18446744073709551615ull); },
         "18446744073709551615"},
        {"float64", [](cIVXOStream& s) { return s.SetFloat64(0.1); }, "0.1"},
        {"float32", [](cIVXOStream& s) { return s.SetFloat32(1.5f); }, "1.5"},
        {"large float64", [](cIVXOStream& s) { return s.SetFloat64(1e21); }, "1e+21"},
        {"framework string without length", [](cIVXOStream& s) { return s.SetVXStr(cKJString("abc")); },
         "abc"},
        {"hex dump",
         [](cIVXOStream& s) {
             const uint8_t b[] = {0x00, 0xFF};
             return s.SetVoid(b, 2);
         },
         "\nHEXDUMP:\n00 ff \n"},
        {"empty hex dump", [](cIVXOStream& s) { return s.SetVoid(nullptr, 0); }, "\nHEXDUMP:\n\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cCollectingTextStream stream;
        EXPECT_TRUE(c.write(stream));
        EXPECT_EQ(stream.mText, c.text);
        EXPECT_FALSE(stream.GetError());
    }
}

TEST(cKJTextOStream, HexDumpBreaksLinesAfterEvery25Bytes) {
    const std::vector<uint8_t> bytes(30, 0xAB);
    cCollectingTextStream stream;
    ASSERT_TRUE(stream.SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(stream.mText, "\nHEXDUMP:\n" + HexLine(25) + "\n" + HexLine(5) + "\n");
}

// The refusal must reach the caller wherever it falls: at the first text (0), or after 27 texts
// have already gone through.
TEST(cKJTextOStream, HexDumpStopsAtTheFirstRefusedText) {
    const std::vector<uint8_t> bytes(30, 0xAB);
    for (int accepted : {0, 1, 3, 27}) {
        SCOPED_TRACE(accepted);
        cCollectingTextStream stream;
        stream.mAccepted = accepted;
        EXPECT_FALSE(stream.SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(stream.mCalls, accepted);
    }
}

TEST(cKJTextOStream, SerializableObjectsWriteThemselvesAsText) {
    struct cPoint : cIVXSerializable {
        // The counting methods do nothing because the object is a temporary of the test, so no
        // reference count may delete it.
        bool QueryInterface(uint32_t, void**) override { return false; }
        uint32_t AddRef() override { return 1; }
        uint32_t Release() override { return 1; }
        bool Write(cIVXOStream& s) const override {
            return s.SetSint32(3) && s.SetKJCharStr(",") && s.SetFloat32(-0.25f);
        }
        bool Read(cIVXIStream&) override { return false; }
        uint32_t GetVXCLSID() const override { return 0; }
    };
    cCollectingTextStream stream;
    ASSERT_TRUE(stream.SetVXSerializable(cPoint()));
    EXPECT_EQ(stream.mText, "3,-0.25");
}
