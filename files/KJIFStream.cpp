/*
 * Reads typed values from a disk file, as raw bytes or as text, in a mode fixed at construction.
 * In binary mode the typed getters hand over to the base class, whose decoding comes back through
 * the virtual GetVoid to fetch its bytes here. In text mode they work on mFile directly. The reads
 * share the state of mFile, so after one has failed the later ones fail too.
 */
#include "files/KJIFStream.h"

#include <cstdlib>
#include <string>

#include "files/internal/KJStreamPath.h"
#include "text/KJString.h"

namespace {

// The 64-bit text reads hold at most this many characters.
constexpr int kNumberTextLength = 21;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

cKJIFStream::cKJIFStream(const cIVXString& path, bool binary, bool littleEndian)
    : cKJIStream(littleEndian), mBinary(binary) {
    std::string hostPath;
    if (!nKJStreamPath::ToHostPath(path, &hostPath)) {
        // A path that can't be converted leaves the same fail state as a failed open, so callers
        // meet one kind of failure.
        mFile.setstate(std::ios::failbit);
        return;
    }
    mFile.open(hostPath, binary ? std::ios::in | std::ios::binary : std::ios::in);
    // Without skipws, `>>` stops at a blank: after 12 is read from "12 34", the next number read
    // fails unless Skip(1) passes the blank first.
    mFile.unsetf(std::ios::skipws);
}

cKJIFStream::cKJIFStream(const char* path, bool binary, bool littleEndian)
    : cKJIFStream(cKJString(path), binary, littleEndian) {}

cKJIFStream::~cKJIFStream() = default;

template <typename T> bool cKJIFStream::GetCharacter(T& value) {
    char c = 0;
    if (!mFile.get(c)) {
        return false;
    }
    value = static_cast<T>(c);
    return true;
}

template <typename T> bool cKJIFStream::GetNumberText(T& value) {
    // A failed `>>` may store 0 or a range limit in its target, as for 70000 read into a uint16_t,
    // so a local takes it and `value` stays as it was.
    T number{};
    mFile >> number;
    if (mFile.fail()) {
        return false;
    }
    value = number;
    return true;
}

bool cKJIFStream::GatherNumberText(bool allowMinus, char* held, bool& started) {
    char c = 0;
    if (!mFile.get(c)) {
        return false;
    }
    started = IsDigit(c) || c == '+' || (allowMinus && c == '-');
    int count = 0;
    if (started) {
        // The unsigned read drops its "+", which then takes none of the 21 places in `held`.
        if (allowMinus || c != '+') {
            held[count++] = c;
        }
        // Non-digits don't stop the loop: "12,7" at the end of the file is consumed whole,
        // although the conversion then yields 12.
        while (count < kNumberTextLength && mFile.get(c)) {
            held[count++] = c;
        }
        // The end of the file only ends the number; the read itself succeeded.
        if (mFile.eof() && !mFile.bad()) {
            mFile.clear(std::ios::eofbit);
        }
    }
    held[count] = '\0';
    return true;
}

bool cKJIFStream::Skip(uint32_t count) {
    // Meeting the end sets eofbit but not failbit: Skip(10) with 4 characters left is true, and
    // the next read fails.
    mFile.ignore(count);
    return !mFile.fail();
}

bool cKJIFStream::GetSint8(int8_t& value) {
    // The qualified call bypasses virtual dispatch, which would lead straight back here. In text
    // mode the character '7' gives 55, its code.
    return mBinary ? cKJIStream::GetSint8(value) : GetCharacter(value);
}

bool cKJIFStream::GetUint8(uint8_t& value) {
    return mBinary ? cKJIStream::GetUint8(value) : GetCharacter(value);
}

bool cKJIFStream::GetSint16(int16_t& value) {
    return mBinary ? cKJIStream::GetSint16(value) : GetNumberText(value);
}

bool cKJIFStream::GetUint16(uint16_t& value) {
    return mBinary ? cKJIStream::GetUint16(value) : GetNumberText(value);
}

bool cKJIFStream::GetSint32(int32_t& value) {
    return mBinary ? cKJIStream::GetSint32(value) : GetNumberText(value);
}

bool cKJIFStream::GetUint32(uint32_t& value) {
    return mBinary ? cKJIStream::GetUint32(value) : GetNumberText(value);
}

bool cKJIFStream::GetSint64(int64_t& value) {
    if (mBinary) {
        return cKJIStream::GetSint64(value);
    }
    char held[kNumberTextLength + 1];
    bool started = false;
    if (!GatherNumberText(true, held, started)) {
        return false;
    }
    value = started ? std::strtoll(held, nullptr, 10) : 0;
    return !mFile.fail();
}

bool cKJIFStream::GetUint64(uint64_t& value) {
    if (mBinary) {
        return cKJIStream::GetUint64(value);
    }
    char held[kNumberTextLength + 1];
    bool started = false;
    if (!GatherNumberText(false, held, started)) {
        return false;
    }
    value = started ? std::strtoull(held, nullptr, 10) : 0;
    return !mFile.fail();
}

bool cKJIFStream::GetFloat32(float& value) {
    return mBinary ? cKJIStream::GetFloat32(value) : GetNumberText(value);
}

bool cKJIFStream::GetFloat64(double& value) {
    return mBinary ? cKJIStream::GetFloat64(value) : GetNumberText(value);
}

bool cKJIFStream::GetKJCharStr(char* buffer, uint32_t capacity) {
    if (mBinary) {
        return cKJIStream::GetKJCharStr(buffer, capacity);
    }
    // This precedes the capacity test, so `buffer` needs one writable byte even when capacity is
    // 0.
    buffer[0] = '\0';
    if (capacity == 0) {
        return !mFile.fail();
    }
    // The zero character stays unread, and storing no character at all counts as a failure.
    mFile.get(buffer, capacity, '\0');
    return !mFile.fail();
}

bool cKJIFStream::GetVXStr(cIVXString& text) {
    if (mBinary) {
        return cKJIStream::GetVXStr(text);
    }
    std::string characters;
    std::getline(mFile, characters, '\0');
    text.FromChar(characters.data(), static_cast<uint32_t>(characters.size()));
    return !mFile.fail();
}

bool cKJIFStream::GetVoid(void* bytes, uint32_t count) {
    if (count > 0 && bytes == nullptr) {
        return false;
    }
    mFile.read(static_cast<char*>(bytes), count);
    return !mFile.fail();
}

bool cKJIFStream::GetError() {
    // An end reached by a successful read counts here too: a number that ends with the file is
    // read as true, yet GetError is true afterwards.
    return mFile.rdstate() != std::ios::goodbit;
}
