/*
 * Writes values to a file as text or as bytes, as chosen at construction. Each typed setter looks
 * at mBinary and calls either the cKJOStream or the cKJTextOStream version. The binary versions
 * come back through the virtual SetVoid, which puts the bytes into mFile. The state of mFile is
 * the only error record, so a failed open makes all later writes fail.
 */
#include "files/KJOFStream.h"

#include <cstring>
#include <string>

#include "files/internal/KJStreamPath.h"
#include "text/KJString.h"

cKJOFStream::cKJOFStream(const cIVXString& path, bool binary, bool littleEndian, bool flushEachText,
                         bool append)
    : mBinary(binary), mFlushEachText(flushEachText) {
    // The base was built with its default byte order, so the wanted one is set before anything is
    // written.
    Init(littleEndian);
    std::string hostPath;
    if (!nKJStreamPath::ToHostPath(path, &hostPath)) {
        // The file is never opened in this case, and an unopened stream has no error by itself.
        // The bit makes GetError true and later writes fail.
        mFile.setstate(std::ios::failbit);
        return;
    }
    std::ios::openmode mode = std::ios::out | (append ? std::ios::app : std::ios::trunc);
    // This flag stops line-end translation on platforms that do it; on POSIX systems it changes
    // nothing.
    if (binary) {
        mode |= std::ios::binary;
    }
    mFile.open(hostPath, mode);
}

cKJOFStream::cKJOFStream(const char* path, bool binary, bool littleEndian, bool flushEachText, bool append)
    : cKJOFStream(cKJString(path), binary, littleEndian, flushEachText, append) {}

cKJOFStream::~cKJOFStream() = default;

bool cKJOFStream::Flush() {
    mFile.flush();
    return mFile.good();
}

// The class name in each call matters: without it the setter would call itself.
bool cKJOFStream::SetSint8(int8_t value) {
    return mBinary ? cKJOStream::SetSint8(value) : cKJTextOStream::SetSint8(value);
}

bool cKJOFStream::SetUint8(uint8_t value) {
    return mBinary ? cKJOStream::SetUint8(value) : cKJTextOStream::SetUint8(value);
}

bool cKJOFStream::SetSint16(int16_t value) {
    return mBinary ? cKJOStream::SetSint16(value) : cKJTextOStream::SetSint16(value);
}

bool cKJOFStream::SetUint16(uint16_t value) {
    return mBinary ? cKJOStream::SetUint16(value) : cKJTextOStream::SetUint16(value);
}

bool cKJOFStream::SetSint32(int32_t value) {
    return mBinary ? cKJOStream::SetSint32(value) : cKJTextOStream::SetSint32(value);
}

bool cKJOFStream::SetUint32(uint32_t value) {
    return mBinary ? cKJOStream::SetUint32(value) : cKJTextOStream::SetUint32(value);
}

bool cKJOFStream::SetSint64(int64_t value) {
    return mBinary ? cKJOStream::SetSint64(value) : cKJTextOStream::SetSint64(value);
}

bool cKJOFStream::SetUint64(uint64_t value) {
    return mBinary ? cKJOStream::SetUint64(value) : cKJTextOStream::SetUint64(value);
}

bool cKJOFStream::SetFloat32(float value) {
    return mBinary ? cKJOStream::SetFloat32(value) : cKJTextOStream::SetFloat32(value);
}

bool cKJOFStream::SetFloat64(double value) {
    return mBinary ? cKJOStream::SetFloat64(value) : cKJTextOStream::SetFloat64(value);
}

bool cKJOFStream::SetKJCharStr(const char* text) {
    // Both modes write the characters alone: in binary mode this is what a caller uses to put plain
    // text between typed values.
    if (text != nullptr) {
        mFile.write(text, static_cast<std::streamsize>(std::strlen(text)));
    }
    // The flush also happens for a null text, and the result below then includes any flush
    // failure.
    if (mFlushEachText) {
        mFile.flush();
    }
    return mFile.good();
}

// In binary mode "abc" becomes the length byte 3 and then three characters, whereas SetKJCharStr
// writes only the three characters.
bool cKJOFStream::SetVXStr(const cIVXString& text) {
    return mBinary ? cKJOStream::SetVXStr(text) : cKJTextOStream::SetVXStr(text);
}

bool cKJOFStream::SetVoid(const void* bytes, uint32_t count) {
    // Refused before reaching mFile, so this failure does not put the stream in error. Null with a
    // count of zero passes and writes nothing.
    if (count > 0 && bytes == nullptr) {
        return false;
    }
    mFile.write(static_cast<const char*>(bytes), count);
    return mFile.good();
}

bool cKJOFStream::GetError() {
    return mFile.rdstate() != std::ios::goodbit;
}
