/*
 * Turns the stored bytes of a string set into the strings and descriptions of one language, and
 * writes the multilingual form back. Decode asks GetForm which layout the first two bytes choose,
 * then hands a cReader to DecodeCounted, DecodeStream or DecodeOldest. These walk the record front
 * to back and pass each wanted string through Normalise. A read past the end makes the walk return
 * false, and Decode then empties both outputs. EncodeMultilingual goes the other way for the -3
 * form and does not normalise, so it writes the caller's text as given.
 */
#include "family/persist/QVStringSetFormat.h"

#include <cstring>

#include "text/KJString.h"
#include "text/KJTextEncoding.h"

namespace nQVStringSetFormat {

namespace {

constexpr int32_t kMacRomanCodePage = 10000;

// A bounded reader over the record's bytes: every read checks what is left.
class cReader {
public:
    cReader(const uint8_t* data, uint32_t size) : mData(data), mSize(size) {}

    // On success points into the record itself, so the bytes are valid only as long as the
    // caller's buffer. On failure neither the position nor the output changes. Comparing with what
    // is left, instead of adding count to the position, keeps a huge count from wrapping round:
    // mPosition never exceeds mSize, so the subtraction cannot go below zero.
    bool Bytes(uint32_t count, const uint8_t*& at) {
        if (count > mSize - mPosition) {
            return false;
        }
        at = mData + mPosition;
        mPosition += count;
        return true;
    }
    bool Uint8(uint8_t& value) {
        const uint8_t* at = nullptr;
        if (!Bytes(1, at)) {
            return false;
        }
        value = at[0];
        return true;
    }
    bool Uint16LE(uint16_t& value) {
        const uint8_t* at = nullptr;
        if (!Bytes(2, at)) {
            return false;
        }
        value = static_cast<uint16_t>(at[0] | (at[1] << 8));
        return true;
    }
    // Bytes up to the next 0 byte, which is consumed.
    bool ZeroTerminated(std::string& text) {
        const void* end = std::memchr(mData + mPosition, 0, mSize - mPosition);
        if (end == nullptr) {
            return false;
        }
        const uint32_t length = static_cast<uint32_t>(static_cast<const uint8_t*>(end) - (mData + mPosition));
        text.assign(reinterpret_cast<const char*>(mData + mPosition), length);
        mPosition += length + 1;
        return true;
    }
    // A base-128 length (at most five bytes) and that many bytes.
    bool StreamString(std::string& text) {
        uint32_t length = 0;
        for (int index = 0;; ++index) {
            uint8_t byte = 0;
            if (index == 5 || !Uint8(byte) || (index == 4 && byte > 0x0F)) {
                return false;
            }
            length |= static_cast<uint32_t>(byte & 0x7F) << (7 * index);
            if ((byte & 0x80) == 0) {
                break;
            }
        }
        const uint8_t* at = nullptr;
        if (!Bytes(length, at)) {
            return false;
        }
        text.assign(reinterpret_cast<const char*>(at), length);
        return true;
    }

private:
    const uint8_t* mData;
    uint32_t mSize;
    uint32_t mPosition = 0;
};

void ReplaceAll(std::string& text, const char* from, const char* to) {
    const size_t length = std::strlen(from);
    // The search goes on behind the inserted text, so a replacement is never matched again. With
    // CR LF to CR, the bytes CR LF LF become CR LF: the second LF is not joined to the CR just
    // written.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + std::strlen(to))) {
        text.replace(at, length, to);
    }
}

void ToUTF8(std::string& text) {
    // Plain ASCII is valid UTF-8 as well, so such text returns here unchanged. Without this test,
    // accented text already in UTF-8 would be converted a second time.
    if (UTF8IsStringValid(reinterpret_cast<const unsigned char*>(text.data()), static_cast<uint32_t>(text.size()))) {
        return;
    }
    cKJString converted;
    ConvertStringEncoding(text.data(), static_cast<uint32_t>(text.size()), kMacRomanCodePage, converted);
    text.assign(converted.Data(), converted.Strlen());
}

bool DecodeCounted(cReader& reader, int16_t form, std::vector<std::string>* strings,
                   std::vector<std::string>* descriptions, int8_t language) {
    uint16_t count = 0;
    if (!reader.Uint16LE(count)) {
        return false;
    }
    for (uint32_t index = 0; index < count; ++index) {
        int8_t entryLanguage = 0;
        if (form == kFormMultilingual) {
            uint8_t framework = 0;
            if (!reader.Uint8(framework)) {
                return false;
            }
            // The stored byte is one above the set language: 1 is language 0 and 3 is language 2.
            // The forms without this byte keep the 0 set above.
            entryLanguage = static_cast<int8_t>(framework - 1);
        }
        std::string text;
        std::string description;
        // Entries of other languages are read too, since the entries have no length field and the
        // next one can only be found by passing over this one. A cut-off entry of another language
        // therefore fails the whole record.
        if (!reader.ZeroTerminated(text) || (form != kFormStringsOnly && !reader.ZeroTerminated(description))) {
            return false;
        }
        if (entryLanguage != language) {
            continue;
        }
        Normalise(form, language, text);
        if (strings != nullptr) {
            strings->push_back(std::move(text));
        }
        if (descriptions != nullptr && form != kFormStringsOnly) {
            descriptions->push_back(std::move(description));
        }
    }
    return true;
}

bool DecodeStream(cReader& reader, std::vector<std::string>* strings, std::vector<std::string>* descriptions,
                  int8_t language) {
    uint16_t code = 0;
    uint16_t blocks = 0;
    // Reads the form code itself, unlike DecodeCounted, whose caller has already stepped over it.
    if (!reader.Uint16LE(code) || !reader.Uint16LE(blocks)) {
        return false;
    }
    for (uint32_t block = 0; block < blocks; ++block) {
        uint8_t blockLanguage = 0;
        uint16_t count = 0;
        if (!reader.Uint8(blockLanguage) || !reader.Uint16LE(count)) {
            return false;
        }
        // The language byte is compared as stored here, without the offset of one that the -3
        // entries have.
        const bool wanted = static_cast<int8_t>(blockLanguage) == language;
        for (uint32_t index = 0; index < count; ++index) {
            const uint8_t* ignored = nullptr;
            std::string text;
            std::string description;
            if (!reader.Bytes(2, ignored) || !reader.StreamString(text) || !reader.StreamString(description)) {
                return false;
            }
            if (wanted) {
                Normalise(kFormStream, language, text);
                if (strings != nullptr) {
                    strings->push_back(std::move(text));
                }
                if (descriptions != nullptr) {
                    descriptions->push_back(std::move(description));
                }
            }
        }
        // The first block of the wanted language ends the walk. A later block of the same language
        // is not added, and damage behind this point is not noticed.
        if (wanted) {
            break;
        }
    }
    return true;
}

bool DecodeOldest(cReader& reader, std::vector<std::string>* strings) {
    const uint8_t* countBytes = nullptr;
    if (!reader.Bytes(2, countBytes)) {
        return false;
    }
    // The first two bytes are the count itself, high byte first: 00 02 means two strings. GetForm
    // reads the same bytes low byte first as 512, which names no other form, and so sends the
    // record here.
    const uint32_t count = static_cast<uint32_t>(countBytes[0] << 8) | countBytes[1];
    for (uint32_t index = 0; index < count; ++index) {
        uint8_t length = 0;
        const uint8_t* at = nullptr;
        if (!reader.Uint8(length) || !reader.Bytes(length, at)) {
            return false;
        }
        std::string text(reinterpret_cast<const char*>(at), length);
        Normalise(kFormOldest, 0, text);
        if (strings != nullptr) {
            strings->push_back(std::move(text));
        }
    }
    return true;
}

} // namespace

bool GetForm(const uint8_t* data, uint32_t size, int16_t& form) {
    if (data == nullptr || size < 2) {
        return false;
    }
    const int16_t code = static_cast<int16_t>(data[0] | (data[1] << 8));
    switch (code) {
    case kFormMultilingual:
    case kFormWithDescriptions:
    case kFormStringsOnly:
    case kFormStream:
        form = code;
        break;
    default:
        form = kFormOldest;
        break;
    }
    return true;
}

bool Decode(const uint8_t* data, uint32_t size, int8_t language, std::vector<std::string>* strings,
            std::vector<std::string>* descriptions) {
    // Cleared before the form is known, so the early returns below leave empty lists and nothing
    // from an earlier call.
    if (strings != nullptr) {
        strings->clear();
    }
    if (descriptions != nullptr) {
        descriptions->clear();
    }
    int16_t form = 0;
    if (!GetForm(data, size, form)) {
        return false;
    }
    cReader reader(data, size);
    bool ok = true;
    switch (form) {
    case kFormMultilingual: {
        const uint8_t* code = nullptr;
        ok = reader.Bytes(2, code) && DecodeCounted(reader, form, strings, descriptions, language);
        break;
    }
    case kFormWithDescriptions:
    case kFormStringsOnly: {
        // A language these forms cannot hold is an empty answer and not an error. The record's
        // entries are not looked at in that case, so a malformed one also gives true.
        if (language != 0) {
            return true;
        }
        const uint8_t* code = nullptr;
        ok = reader.Bytes(2, code) && DecodeCounted(reader, form, strings, descriptions, language);
        break;
    }
    case kFormStream:
        ok = DecodeStream(reader, strings, descriptions, language);
        break;
    default:
        if (language != 0) {
            return true;
        }
        ok = DecodeOldest(reader, strings);
        break;
    }
    // The walks append as they go, so entries read before the failure are already in the lists and
    // have to be taken out again.
    if (!ok) {
        if (strings != nullptr) {
            strings->clear();
        }
        if (descriptions != nullptr) {
            descriptions->clear();
        }
    }
    return ok;
}

void Normalise(int16_t form, int8_t language, std::string& text) {
    // The oldest form is patched byte by byte and never converted, so its other bytes above 0x7F
    // stay as stored. Both changes swap one byte for one and keep the length.
    if (form == kFormOldest) {
        for (char& byte : text) {
            if (static_cast<uint8_t>(byte) == 0xD5) {
                byte = '\'';
            } else if (static_cast<uint8_t>(byte) == 0xA1) {
                byte = 'o';
            }
        }
    } else {
        ToUTF8(text);
    }
    ReplaceAll(text, "\r\n", "\r");
    // Runs after ToUTF8 because the bullet is searched for as its three UTF-8 bytes; a bullet that
    // came from Mac Roman text is found as well. The zero-width space also takes three bytes, so
    // the length stays the same.
    if ((form == kFormMultilingual || form == kFormStream) && language == kThaiLanguage) {
        ReplaceAll(text, "\xE2\x80\xA2", "\xE2\x80\x8B");
    }
}

bool EncodeMultilingual(const tLanguageMap& strings, const tLanguageMap& descriptions, std::vector<uint8_t>& out) {
    uint64_t total = 0;
    for (const auto& entry : strings) {
        total += entry.second.size();
    }
    // Tested before out is cleared, so a refused call leaves the caller's buffer as it was.
    if (total > kMaxWrittenStrings) {
        return false;
    }
    out.clear();
    const auto put16 = [&out](uint16_t value) {
        out.push_back(static_cast<uint8_t>(value & 0xFF));
        out.push_back(static_cast<uint8_t>(value >> 8));
    };
    put16(static_cast<uint16_t>(kFormMultilingual));
    put16(static_cast<uint16_t>(total));
    const auto languageZero = descriptions.find(0);
    for (const auto& [language, list] : strings) {
        auto own = descriptions.find(language);
        const std::vector<std::string>* descs = nullptr;
        if (own != descriptions.end() && !own->second.empty()) {
            // The choice is made once for a language, not for each string. A language with one
            // description for three strings writes empty descriptions for the other two and does
            // not borrow those of language 0.
            descs = &own->second;
        } else if (languageZero != descriptions.end()) {
            descs = &languageZero->second;
        }
        for (size_t index = 0; index < list.size(); ++index) {
            // Undone by the subtraction in DecodeCounted: language 0 is written as 1, language 2
            // as 3.
            out.push_back(static_cast<uint8_t>(language + 1));
            out.insert(out.end(), list[index].begin(), list[index].end());
            out.push_back(0);
            if (descs != nullptr && index < descs->size()) {
                out.insert(out.end(), (*descs)[index].begin(), (*descs)[index].end());
            }
            // The terminator is written even without a description, since the reader expects two
            // zero-ended texts for each entry.
            out.push_back(0);
        }
    }
    return true;
}

} // namespace nQVStringSetFormat
