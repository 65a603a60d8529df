/*
 * Converts text between UTF-16 and the byte encodings that Windows code page numbers select.
 * EncodingOfCodePage picks the encoding, and DecodeText and EncodeText then take one of three
 * paths: hand-written UTF-8, lookup tables for single-byte pages, or iconv directly for
 * double-byte pages. Both write through a counter that goes on past the end of the buffer, so a
 * call with capacity 0 measures the result. Decoding is strict and fails at the first bad
 * sequence, while encoding puts a replacement byte where a character has no form. The two
 * std::string helpers at the end do not fail; they put U+FFFD in place of malformed input.
 */
#include "shell/internal/CodePages.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include <iconv.h>

namespace KRN::internal {

namespace {

// U+FFFF is a Unicode noncharacter, so it can mark the bytes that have no character without
// clashing with a real one.
constexpr char16_t kUndefined = 0xFFFF;
constexpr char16_t kReplacementCharacter = 0xFFFD;

// A single-byte code page as tables, built once from iconv so that the answers are iconv's own.
struct SingleByteTable {
    std::array<char16_t, 256> decode;
    // The way back: characters below U+0100 directly (-1 for none), the others sorted.
    std::array<int16_t, 256> encodeLow;
    std::vector<std::pair<char16_t, uint8_t>> encodeHigh;

    // The byte of a character, or -1.
    int Encode(char32_t codePoint) const {
        if (codePoint < 0x100)
            return encodeLow[codePoint];
        // Without this test the cast below would cut U+120AC down to U+20AC and find the euro
        // sign.
        if (codePoint > 0xFFFF)
            return -1;
        // Byte 0 makes the key the smallest pair for its character, so lower_bound lands on that
        // character's first entry if there is one. In CP1252 the key (0x20AC, 0) finds (0x20AC,
        // 0x80) and the result is 0x80.
        const std::pair<char16_t, uint8_t> key(static_cast<char16_t>(codePoint), 0);
        auto found = std::lower_bound(encodeHigh.begin(), encodeHigh.end(), key);
        return found != encodeHigh.end() && found->first == codePoint ? found->second : -1;
    }
};

SingleByteTable BuildTable(const char* iconvName) {
    SingleByteTable table;
    // Every byte starts as undefined. If iconv does not know the page, the table stays that way:
    // decoding then fails at the first byte and encoding replaces every character.
    table.decode.fill(kUndefined);
    iconv_t converter = iconv_open("UTF-16LE", iconvName);
    if (converter != reinterpret_cast<iconv_t>(-1)) {
        for (int byte = 0; byte < 256; ++byte) {
            char in = static_cast<char>(byte);
            unsigned char out[4];
            char* inPointer = &in;
            char* outPointer = reinterpret_cast<char*>(out);
            size_t inLeft = 1;
            size_t outLeft = sizeof out;
            // Returns the converter to its initial state, so that nothing kept from the previous
            // byte affects this one.
            iconv(converter, nullptr, nullptr, nullptr, nullptr);
            // Only a byte that gives exactly one UTF-16 unit gets an entry; one that iconv
            // rejects, or that gives another length, stays undefined.
            if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1) ||
                sizeof out - outLeft != 2)
                continue;
            // The low byte comes first in UTF-16LE: CP1252 byte 0x80 arrives as AC 20 and becomes
            // 0x20AC, whatever the host's byte order.
            table.decode[byte] = static_cast<char16_t>(out[0] | (out[1] << 8));
        }
        iconv_close(converter);
    }
    table.encodeLow.fill(-1);
    for (int byte = 0; byte < 256; ++byte) {
        const char16_t unit = table.decode[byte];
        if (unit == kUndefined)
            continue;
        if (unit < 0x100)
            table.encodeLow[unit] = static_cast<int16_t>(byte);
        else
            table.encodeHigh.emplace_back(unit, static_cast<uint8_t>(byte));
    }
    // Encode searches this list by halving, which needs it in ascending order.
    std::sort(table.encodeHigh.begin(), table.encodeHigh.end());
    return table;
}

// The iconv name of an encoding other than UTF-8.
const char* IconvName(Encoding encoding) {
    switch (encoding) {
    case Encoding::kWindowsLatin1:
        return "CP1252";
    case Encoding::kIsoLatin1:
        return "ISO-8859-1";
    case Encoding::kWindows874:
        return "CP874";
    case Encoding::kWindows1250:
        return "CP1250";
    case Encoding::kWindows1251:
        return "CP1251";
    case Encoding::kWindows1253:
        return "CP1253";
    case Encoding::kWindows1254:
        return "CP1254";
    case Encoding::kWindows1255:
        return "CP1255";
    case Encoding::kWindows1256:
        return "CP1256";
    case Encoding::kWindows1257:
        return "CP1257";
    case Encoding::kWindows1258:
        return "CP1258";
    case Encoding::kWindows932:
        return "CP932";
    case Encoding::kWindows936:
        return "CP936";
    case Encoding::kWindows949:
        return "CP949";
    case Encoding::kWindows950:
        return "CP950";
    // MacRoman lands here, as would any value without a case, UTF-8 included; callers therefore
    // branch off UTF-8 first.
    default:
        return "MACINTOSH";
    }
}

// Characters in these pages take one or two bytes, which a table of 256 entries cannot hold, so
// they must not reach TableOf.
bool IsDoubleByte(Encoding encoding) {
    return encoding == Encoding::kWindows932 || encoding == Encoding::kWindows936 ||
           encoding == Encoding::kWindows949 || encoding == Encoding::kWindows950;
}

// Relies on the enumeration numbering the single-byte encodings 1 to 12, so that value 3 is found
// at index 2. The first call builds all twelve tables together; the language runs this
// initialisation once even with several threads, and afterwards the tables are only read.
const SingleByteTable& TableOf(Encoding encoding) {
    // One table per single-byte encoding, built at its first use.
    static const std::array<SingleByteTable, 12> sTables = [] {
        std::array<SingleByteTable, 12> tables;
        for (size_t k = 0; k < tables.size(); ++k)
            tables[k] = BuildTable(IconvName(static_cast<Encoding>(k + 1)));
        return tables;
    }();
    const auto index = static_cast<size_t>(encoding);
    // A value outside 1 to 12 falls back to the MacRoman table instead of indexing past the array.
    return index >= 1 && index <= sTables.size() ? sTables[index - 1]
                                                 : sTables[size_t(Encoding::kMacRoman) - 1];
}

// A double-byte code page through iconv; false at a sequence it does not define or that is cut short.
bool DecodeDoubleByte(Encoding encoding, const uint8_t* bytes, size_t length, std::vector<char16_t>& units) {
    iconv_t converter = iconv_open("UTF-16LE", IconvName(encoding));
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four bytes of output for each input byte is ample, since running out of room would also make
    // iconv return -1 and look like malformed text. The extra 4 keep the buffer non-empty when the
    // length is 0.
    std::vector<unsigned char> out(4 * length + 4);
    char* inPointer = reinterpret_cast<char*>(const_cast<uint8_t*>(bytes));
    char* outPointer = reinterpret_cast<char*>(out.data());
    size_t inLeft = length;
    size_t outLeft = out.size();
    const bool converted =
        iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) != static_cast<size_t>(-1);
    iconv_close(converter);
    // All or nothing: on failure the caller's vector is left as it was, even if iconv had
    // converted a good part of the text.
    if (!converted)
        return false;
    const size_t produced = (out.size() - outLeft) / 2;
    units.resize(produced);
    for (size_t k = 0; k < produced; ++k)
        units[k] = static_cast<char16_t>(out[2 * k] | (out[2 * k + 1] << 8));
    return true;
}

// The bytes of one character in a double-byte code page; empty when it has none.
std::string EncodeDoubleByte(iconv_t converter, char32_t codePoint) {
    char16_t units[2];
    size_t unitCount = 1;
    if (codePoint >= 0x10000) {
        // Splits a character above U+FFFF into its surrogate pair: U+1F600 less 0x10000 is 0xF600,
        // whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDC00 + 0x200 =
        // 0xDE00.
        units[0] = static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        unitCount = 2;
    } else {
        units[0] = static_cast<char16_t>(codePoint);
    }
    unsigned char in[4];
    for (size_t k = 0; k < unitCount; ++k) {
        in[2 * k] = static_cast<unsigned char>(units[k]);
        in[2 * k + 1] = static_cast<unsigned char>(units[k] >> 8);
    }
    char out[8];
    char* inPointer = reinterpret_cast<char*>(in);
    char* outPointer = out;
    size_t inLeft = 2 * unitCount;
    size_t outLeft = sizeof out;
    // One converter serves the whole text, so it is reset before each character in case an earlier
    // one was refused midway.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inPointer, &inLeft, &outPointer, &outLeft) == static_cast<size_t>(-1))
        return {};
    // The length is passed explicitly, so U+0000 yields a string of one zero byte and is not taken
    // for a character without a form.
    return std::string(out, sizeof out - outLeft);
}

bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// One UTF-8 sequence at bytes[*at]: the code point, or false for a malformed or truncated one.
bool DecodeUtf8Sequence(const uint8_t* bytes, size_t length, size_t* at, char32_t* codePoint) {
    // Needs *at below length. On failure neither *at nor *codePoint has changed, which leaves the
    // caller to choose between giving up (DecodeText) and stepping over one byte (Utf8ToUtf16).
    const uint8_t lead = bytes[*at];
    if (lead < 0x80) {
        *codePoint = lead;
        *at += 1;
        return true;
    }
    size_t extra;
    char32_t value;
    char32_t minimum;
    // 0x80-0xBF are continuation bytes, 0xC0 and 0xC1 could only start overlong forms, and leads
    // above 0xF4 would pass U+10FFFF, so the ranges leave them all out.
    if (lead >= 0xC2 && lead <= 0xDF) {
        extra = 1;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        extra = 2;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        extra = 3;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return false;
    }
    // The remaining length includes the lead byte, so it must exceed the number of continuation
    // bytes; with two bytes left, a lead that wants two more is truncated.
    if (length - *at <= extra)
        return false;
    for (size_t i = 1; i <= extra; ++i) {
        const uint8_t next = bytes[*at + i];
        if ((next & 0xC0) != 0x80)
            return false;
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    // The minimum rejects overlong forms, such as E0 82 80, which gives 0x80 where three bytes
    // must give at least 0x800. Encoded surrogates such as ED A0 80 (U+D800) are refused as well.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    *codePoint = value;
    *at += extra + 1;
    return true;
}

// One character of UTF-16 at units[*at]: a code point, or a lone surrogate as itself.
char32_t NextCodePoint(const char16_t* units, size_t length, size_t* at) {
    // Needs *at below length and consumes at least one unit, so the loops that call it end. A lone
    // surrogate comes back unchanged, and each caller that writes the character has to test for
    // it.
    const char32_t unit = units[*at];
    *at += 1;
    if (IsHighSurrogate(unit) && *at < length && IsLowSurrogate(units[*at])) {
        const char32_t low = units[*at];
        *at += 1;
        // The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        return 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    return unit;
}

// Writes bytes while there is room and counts them all regardless. With capacity 0 the pointer is
// never used, and a count above the capacity tells the caller that the output was cut.
class ByteSink {
public:
    ByteSink(char* out, size_t capacity) : mOut(out), mCapacity(capacity) {}
    void Put(char byte) {
        if (mCount < mCapacity)
            mOut[mCount] = byte;
        ++mCount;
    }
    size_t Count() const { return mCount; }

private:
    char* mOut;
    size_t mCapacity;
    size_t mCount = 0;
};

// Does not check for surrogates, so callers must filter them out first. Room is tested byte by
// byte in the sink, so a full buffer can end in the middle of a sequence.
void PutUtf8(ByteSink& sink, char32_t codePoint) {
    if (codePoint < 0x80) {
        sink.Put(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        sink.Put(static_cast<char>(0xC0 | (codePoint >> 6)));
        sink.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        sink.Put(static_cast<char>(0xE0 | (codePoint >> 12)));
        sink.Put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        sink.Put(static_cast<char>(0xF0 | (codePoint >> 18)));
        sink.Put(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        sink.Put(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace

Encoding EncodingOfCodePage(UINT codePage) {
    switch (codePage) {
    case 0: // CP_ACP: the system code page of this port is UTF-8.
    case 8:
    case 65001:
        return Encoding::kUtf8;
    case 1252:
        return Encoding::kWindowsLatin1;
    case 28591:
        return Encoding::kIsoLatin1;
    case 874:
        return Encoding::kWindows874;
    case 1250:
        return Encoding::kWindows1250;
    case 1251:
        return Encoding::kWindows1251;
    case 1253:
        return Encoding::kWindows1253;
    case 1254:
        return Encoding::kWindows1254;
    case 1255:
        return Encoding::kWindows1255;
    case 1256:
        return Encoding::kWindows1256;
    case 1257:
        return Encoding::kWindows1257;
    case 1258:
        return Encoding::kWindows1258;
    case 932:
        return Encoding::kWindows932;
    case 936:
        return Encoding::kWindows936;
    case 949:
        return Encoding::kWindows949;
    case 950:
        return Encoding::kWindows950;
    default:
        // An unknown code page is not an error; it is treated as MacRoman.
        return Encoding::kMacRoman;
    }
}

// *units is set only on success and holds the full length needed, which may exceed the capacity;
// no terminator is added. On failure, the UTF-8 and single-byte paths may already have written the
// units before the bad byte to the buffer.
bool DecodeText(Encoding encoding, const uint8_t* bytes, size_t length, char16_t* out, size_t capacity,
                size_t* units) {
    size_t count = 0;
    auto put = [&](char16_t unit) {
        if (count < capacity)
            out[count] = unit;
        ++count;
    };
    if (encoding == Encoding::kUtf8) {
        size_t at = 0;
        while (at < length) {
            char32_t codePoint;
            if (!DecodeUtf8Sequence(bytes, length, &at, &codePoint))
                return false;
            if (codePoint < 0x10000) {
                put(static_cast<char16_t>(codePoint));
            } else {
                // Above U+FFFF: a surrogate pair, never the low 16 bits alone.
                put(static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10)));
                put(static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF)));
            }
        }
    } else if (IsDoubleByte(encoding)) {
        // Decoded into a vector of its own first, because the full count is needed even when the
        // caller's buffer is too small or absent.
        std::vector<char16_t> decoded;
        if (!DecodeDoubleByte(encoding, bytes, length, decoded))
            return false;
        for (char16_t unit : decoded)
            put(unit);
    } else {
        const SingleByteTable& table = TableOf(encoding);
        for (size_t at = 0; at < length; ++at) {
            const char16_t unit = table.decode[bytes[at]];
            if (unit == kUndefined)
                return false;
            put(unit);
        }
    }
    *units = count;
    return true;
}

size_t EncodeText(Encoding encoding, const char16_t* units, size_t length, char replacement, char* out,
                  size_t capacity, bool* replaced) {
    if (IsDoubleByte(encoding)) {
        ByteSink sink(out, capacity);
        bool anyReplaced = false;
        // Opened once for the whole text. If that fails, every character is written as the
        // replacement and reported through `replaced`.
        iconv_t converter = iconv_open(IconvName(encoding), "UTF-16LE");
        size_t at = 0;
        while (at < length) {
            const char32_t codePoint = NextCodePoint(units, length, &at);
            // A surrogate without its partner is no character, so it is replaced without asking
            // iconv.
            const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
            const std::string bytes = loneSurrogate || converter == reinterpret_cast<iconv_t>(-1)
                                          ? std::string()
                                          : EncodeDoubleByte(converter, codePoint);
            if (bytes.empty()) {
                sink.Put(replacement);
                anyReplaced = true;
            }
            for (char byte : bytes)
                sink.Put(byte);
        }
        if (converter != reinterpret_cast<iconv_t>(-1))
            iconv_close(converter);
        if (replaced)
            *replaced = anyReplaced;
        return sink.Count();
    }
    const SingleByteTable* table = encoding == Encoding::kUtf8 ? nullptr : &TableOf(encoding);
    size_t at = 0;
    // Only valid while nobody asks about replacements, as that needs a lookup for each character.
    // A surrogate pair counts once: the units 0041 D83D DE00 give 2. UTF-8 is excluded because its
    // characters differ in length.
    if (table && capacity == 0 && !replaced) {
        // Every character takes one byte, its own or the replacement: only the count is asked for.
        size_t count = 0;
        while (at < length) {
            NextCodePoint(units, length, &at);
            ++count;
        }
        return count;
    }
    ByteSink sink(out, capacity);
    bool anyReplaced = false;
    while (at < length) {
        const char32_t codePoint = NextCodePoint(units, length, &at);
        const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        // For UTF-8 the 0 only means "not replaced"; the bytes themselves come from PutUtf8.
        const int byte = loneSurrogate ? -1 : table ? table->Encode(codePoint) : 0;
        if (byte < 0) {
            sink.Put(replacement);
            anyReplaced = true;
        } else if (table) {
            sink.Put(static_cast<char>(byte));
        } else {
            PutUtf8(sink, codePoint);
        }
    }
    if (replaced)
        *replaced = anyReplaced;
    return sink.Count();
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string result;
    // Enough for any input: a sequence never gives more units than it has bytes, and a malformed
    // byte gives one.
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    size_t at = 0;
    while (at < text.size()) {
        char32_t codePoint;
        if (!DecodeUtf8Sequence(bytes, text.size(), &at, &codePoint)) {
            codePoint = kReplacementCharacter;
            // Steps over a single byte and tries again, so each undecodable byte gets its own
            // U+FFFD: a text that is just E2 82 becomes two of them.
            ++at;
        }
        if (codePoint < 0x10000) {
            result += static_cast<char16_t>(codePoint);
        } else {
            result += static_cast<char16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
            result += static_cast<char16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
        }
    }
    return result;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    // Three bytes per unit is the upper limit: a single unit or U+FFFD takes at most 3 bytes, and
    // a surrogate pair takes 4 of the 6 set aside for it. The sink therefore never drops a byte,
    // and the resize at the end only shrinks the string.
    std::string result(3 * text.size(), '\0');
    ByteSink sink(result.data(), result.size());
    size_t at = 0;
    while (at < text.size()) {
        const char32_t codePoint = NextCodePoint(text.data(), text.size(), &at);
        const bool loneSurrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
        PutUtf8(sink, loneSurrogate ? kReplacementCharacter : codePoint);
    }
    result.resize(sink.Count());
    return result;
}

} // namespace KRN::internal
