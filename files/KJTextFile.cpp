/*
 * Splits a file into lines and writes lines back, in 8-bit or 16-bit units. Open settles the unit
 * size and byte order, which the later reads and writes follow. ReadLine scans chunks for a line
 * end, gathers the units before it in one of two member buffers and converts them in TakeLine.
 * Because a chunk usually reaches past the line, ReadLine keeps its own count of the position and
 * seeks back to it.
 */
#include "files/KJTextFile.h"

#include <cstring>

#include "files/KJByteOrder.h"
#include "text/KJTextEncoding.h"

namespace {

constexpr uint16_t kCarriageReturn = 13;
constexpr uint16_t kLineFeed = 10;
// Must stay even: an odd chunk would split a 16-bit unit and lose its first byte.
constexpr uint32_t kChunkSize = 128;
constexpr uint8_t kCRLF[] = {0x0D, 0x0A};

} // namespace

cKJTextFile::cKJTextFile() {
    SetBuffering(kBufferSize, kBufferSize);
}

cKJTextFile::cKJTextFile(const cIVXString& path) : cKJFile(path) {
    SetBuffering(kBufferSize, kBufferSize);
}

cKJTextFile::cKJTextFile(const char* path) : cKJFile(path) {
    SetBuffering(kBufferSize, kBufferSize);
}

cKJTextFile::~cKJTextFile() = default;

bool cKJTextFile::Open(int32_t access, int32_t creation, int32_t share) {
    // Looking for the mark again would move an open file back to its start.
    if (IsOpen())
        return true;
    if (!cKJFile::Open(access, creation, share))
        return false;
    // The object may have had another file open before, so the old file's mode must not carry
    // over.
    mUnitSize = 0;
    mHasMark = false;
    mBigEndianUnits = false;
    uint8_t mark[2];
    if ((access & kAccessRead) && Length() > 1 && Read(mark, sizeof(mark))) {
        // The mark says in which order the file's units are stored, whatever the host's order.
        if ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)) {
            mUnitSize = 2;
            mHasMark = true;
            mBigEndianUnits = mark[0] == 0xFE;
            return true;
        }
    }
    // Without a mark, the two bytes just read are text and must be read again.
    SeekToBegin();
    return true;
}

uint16_t cKJTextFile::UnitAt(const uint8_t* bytes) const {
    if (mUnitSize == 0)
        return bytes[0];
    return nKJByteOrder::Load<uint16_t>(bytes, !mBigEndianUnits);
}

void cKJTextFile::StoreUnit(uint16_t unit, uint8_t* bytes) const {
    nKJByteOrder::Store<uint16_t>(unit, bytes, !mBigEndianUnits);
}

void cKJTextFile::AppendUnits(const uint8_t* bytes, uint32_t unitCount) {
    if (mUnitSize == 0) {
        mByteLine.append(reinterpret_cast<const char*>(bytes), unitCount);
        return;
    }
    for (uint32_t i = 0; i < unitCount; ++i)
        mWideLine.push_back(static_cast<char16_t>(UnitAt(bytes + 2 * i)));
}

// Converting the whole line at once, not chunk by chunk, keeps a surrogate pair intact when its
// halves fall into different chunks.
void cKJTextFile::TakeLine(cIVXString& line) {
    if (mUnitSize == 0)
        mLine.FromChar(mByteLine.data(), static_cast<uint32_t>(mByteLine.size()));
    else
        ConvertStringEncoding(mWideLine.data(), static_cast<uint32_t>(mWideLine.size()), kEncodingUTF16,
                              mLine);
    line.Copy(mLine);
}

bool cKJTextFile::ReadLine(cIVXString& line) {
    line.FromChar(nullptr);
    if (!IsOpen() && !Open(kAccessRead, kOpenExisting, kShareRead))
        return false;
    int32_t position = Position();
    const int32_t length = Length();
    if (position < 0 || length < 0 || position >= length)
        return false;

    const uint32_t unitBytes = UnitBytes();
    mByteLine.clear();
    mWideLine.clear();
    bool collected = false;
    uint8_t chunk[kChunkSize];
    for (;;) {
        // In: the bytes wanted; out: the bytes read, fewer near the end of the file.
        uint32_t count = kChunkSize;
        if (!ReadWithCount(chunk, count))
            return false;
        // A last odd byte of a 16-bit file is no unit and is dropped.
        const uint32_t unitCount = count / unitBytes;
        if (unitCount == 0)
            break;
        for (uint32_t i = 0; i < unitCount; ++i) {
            const uint16_t unit = UnitAt(chunk + i * unitBytes);
            if (unit != kCarriageReturn && unit != kLineFeed)
                continue;
            AppendUnits(chunk, i);
            // In an 8-bit "ab\r\ncd" read from 0, the carriage return is at i = 2, so the position
            // becomes 3. The line feed there is consumed too, and the next call starts at 4 with
            // "cd".
            position += static_cast<int32_t>((i + 1) * unitBytes);
            SeekToPosition(position);
            // The other line-end character right after this one belongs to the same line end.
            uint8_t next[2];
            uint32_t nextCount = unitBytes;
            const uint16_t partner = unit == kCarriageReturn ? kLineFeed : kCarriageReturn;
            // Anything but the partner belongs to the next line, so it is given back. The count is
            // checked before UnitAt, which would otherwise look at bytes that were never filled.
            if (!ReadWithCount(next, nextCount) || nextCount != unitBytes || UnitAt(next) != partner)
                SeekToPosition(position);
            TakeLine(line);
            return true;
        }
        AppendUnits(chunk, unitCount);
        position += static_cast<int32_t>(unitCount * unitBytes);
        collected = true;
    }
    // Text that ends without a line end still counts as a line; only a read that gathered no units
    // reports the end.
    if (!collected)
        return false;
    TakeLine(line);
    return true;
}

bool cKJTextFile::ReadLine(char* buffer, uint32_t& size) {
    cKJString line;
    if (!ReadLine(line))
        return false;
    // The rest of a longer line is lost, as the file already stands after it: "abcdef" with a size
    // of 4 gives "abcd", and the next call returns the following line.
    const uint32_t count = line.Strlen() < size ? line.Strlen() : size;
    std::memcpy(buffer, line.Data(), count);
    size = count;
    return true;
}

bool cKJTextFile::WriteLine(const void* data, uint32_t length) {
    if (length != 0 && !Write(data, length))
        return false;
    if (mUnitSize == 0)
        return Write(kCRLF, sizeof(kCRLF));
    // Little-endian units give 0D 00 0A 00, big-endian ones 00 0D 00 0A.
    uint8_t lineEnd[4];
    StoreUnit(kCarriageReturn, lineEnd);
    StoreUnit(kLineFeed, lineEnd + 2);
    return Write(lineEnd, sizeof(lineEnd));
}

bool cKJTextFile::WriteLine(const cIVXString& line) {
    return WriteLine(line.Data(), line.Strlen());
}
