// The string-field forms of cVXPersistDBSerialRecord.
#include "resdb/VXPersistDBSerialRecord.h"

#include <memory>
#include <vector>

#include "files/KJByteOrder.h"
#include "text/KJString.h"
#include "text/KJTextEncoding.h"

namespace {

// Top byte of a length word: 8-bit text, or UTF-16 text counted in 16-bit units.
constexpr uint32_t kLengthKindShift = 24;
constexpr uint32_t kLengthKind8Bit = 0x00;
constexpr uint32_t kLengthKindUTF16 = 0x10;
constexpr uint32_t kLengthCountMask = 0x00FFFFFF;
// The lowest byte that counts as a printable character of a plain-text record.
constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kLengthWordSize = 4;
// A base-128 length takes at most five bytes.
constexpr int kMaxStreamLengthBytes = 5;
// Texts up to this size are read on the stack.
constexpr uint32_t kStackTextSize = 1024;

// A byte buffer on the stack for short texts and on the heap above.
class cTextBuffer {
public:
    explicit cTextBuffer(uint32_t size) {
        if (size > kStackTextSize) {
            mHeap.reset(new uint8_t[size]);
        }
    }
    uint8_t* Data() { return mHeap ? mHeap.get() : mStack; }

private:
    uint8_t mStack[kStackTextSize];
    std::unique_ptr<uint8_t[]> mHeap;
};

} // namespace

bool cVXPersistDBSerialRecord::SetFieldString(const cIVXString& text) {
    const uint32_t length = text.Strlen();
    if (!SetFieldUint32(length)) {
        return false;
    }
    return SetFieldVoid(text.Data(), length);
}

bool cVXPersistDBSerialRecord::GetFieldString(cIVXString& text) {
    uint32_t lengthWord = 0;
    if (!GetFieldUint32(lengthWord)) {
        return ReadWholeRecordAsText(text);
    }
    const uint32_t kind = lengthWord >> kLengthKindShift;
    if (kind == kLengthKind8Bit || kind == kLengthKindUTF16) {
        return ReadSizedText(lengthWord, text);
    }
    const uint32_t firstByte = lengthWord & 0xFF;
    const uint32_t secondByte = (lengthWord >> 8) & 0xFF;
    if (!SeekRelative(-static_cast<int32_t>(kLengthWordSize))) {
        return false;
    }
    if (firstByte >= kFirstPrintable && secondByte >= kFirstPrintable) {
        // Printable bytes where a length belongs: the rest of the record is plain text.
        const uint32_t size = GetRemainingSize();
        cTextBuffer bytes(size);
        if (!GetFieldVoid(bytes.Data(), size)) {
            return false;
        }
        text.FromChar(reinterpret_cast<const char*>(bytes.Data()), size);
        return true;
    }
    return ReadStreamFormText(text);
}

// A record too short for a length word holds nothing but its text.
bool cVXPersistDBSerialRecord::ReadWholeRecordAsText(cIVXString& text) {
    if (!SeekAbsolute(0)) {
        return false;
    }
    cKJString whole;
    uint8_t byte = 0;
    while (GetFieldUint8(byte)) {
        whole.Append(reinterpret_cast<const char*>(&byte), 1);
    }
    text.Copy(whole);
    return true;
}

bool cVXPersistDBSerialRecord::ReadSizedText(uint32_t lengthWord, cIVXString& text) {
    const uint32_t count = lengthWord & kLengthCountMask;
    if (count > kMaxStringLength) {
        return false;
    }
    const bool unitsAreUTF16 = (lengthWord >> kLengthKindShift) == kLengthKindUTF16;
    const uint32_t byteCount = unitsAreUTF16 ? count * 2 : count;
    // A length beyond the record's end is damage; refuse it before allocating.
    if (byteCount > GetRemainingSize()) {
        return false;
    }
    cTextBuffer bytes(byteCount);
    if (!GetFieldVoid(bytes.Data(), byteCount)) {
        return false;
    }
    // A zero second byte marks UTF-16 text even under an 8-bit length.
    if (!unitsAreUTF16 && !(byteCount >= 2 && bytes.Data()[1] == 0)) {
        text.FromChar(reinterpret_cast<const char*>(bytes.Data()), byteCount);
        return true;
    }
    // Only the whole units that were read are converted; nothing beyond the counted bytes is read.
    const uint32_t unitCount = byteCount / 2;
    std::vector<KJUnicodeChar> units(unitCount);
    for (uint32_t i = 0; i < unitCount; ++i) {
        units[i] = nKJByteOrder::Load<KJUnicodeChar>(bytes.Data() + 2 * i, mLittleEndian);
    }
    cKJString converted;
    if (unitCount != 0) {
        ConvertStringEncoding(units.data(), unitCount, kEncodingUTF16, converted);
    }
    text.Copy(converted);
    return true;
}

bool cVXPersistDBSerialRecord::ReadStreamFormText(cIVXString& text) {
    uint64_t length = 0;
    for (int i = 0; i < kMaxStreamLengthBytes; ++i) {
        uint8_t byte = 0;
        if (!GetFieldUint8(byte)) {
            return false;
        }
        length |= uint64_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0) {
            break;
        }
    }
    // Groups beyond 32 bits contribute nothing.
    const auto byteCount = static_cast<uint32_t>(length);
    if (byteCount > GetRemainingSize()) {
        return false;
    }
    cTextBuffer bytes(byteCount);
    if (!GetFieldVoid(bytes.Data(), byteCount)) {
        return false;
    }
    text.FromChar(reinterpret_cast<const char*>(bytes.Data()), byteCount);
    return true;
}
