#pragma once

#include <cstdint>
#include <string>

#include "files/KJFile.h"
#include "text/KJString.h"

// A file read and written line by line. A file that begins with a 16-bit byte-order mark is read in
// 16-bit units in the order the mark gives and converted to the framework encoding (UTF-8); any other
// file is read byte for byte. Lines end at a carriage return, a line feed, or either of their pairs
// (CR LF and LF CR end one line; CR CR and LF LF end two, the second empty). Written lines end with
// CR LF, in 16-bit units in 16-bit mode.
//
// Every constructor sets 4,096-byte read and write buffers. Like cKJFile, one thread at a time.
class cKJTextFile : public cKJFile {
public:
    cKJTextFile();
    explicit cKJTextFile(const cIVXString& path);
    explicit cKJTextFile(const char* path);
    ~cKJTextFile() override;

    // cKJFile::Open, then a look for the byte-order mark: with one (FF FE little-endian, FE FF
    // big-endian) the position stays after it, else it returns to 0. A file opened without read access
    // is taken as 8-bit text. An object that is already open answers true and keeps its position.
    bool Open(int32_t access, int32_t creation, int32_t share) override;

    // The next line, without its line end. A closed file is first opened for reading (existing files
    // only, shared for reading). False at the end of the file, when the file can't be opened or read;
    // `line` is emptied then too.
    bool ReadLine(cIVXString& line);
    // The next line's first min(length, size) bytes, unterminated, with `size` set to that count. False,
    // with `size` untouched, when no line was read.
    bool ReadLine(char* buffer, uint32_t& size);

    // Writes the bytes as they are, then the line end. False when a write fails.
    bool WriteLine(const void* data, uint32_t length);
    // The string's bytes (framework encoding, unconverted) and the line end.
    bool WriteLine(const cIVXString& line);

private:
    static constexpr uint32_t kBufferSize = 4096;

    uint32_t UnitBytes() const { return mUnitSize == 0 ? 1 : mUnitSize; }
    uint16_t UnitAt(const uint8_t* bytes) const;
    void StoreUnit(uint16_t unit, uint8_t* bytes) const;
    void AppendUnits(const uint8_t* bytes, uint32_t unitCount);
    void TakeLine(cIVXString& line);

    uint32_t mUnitSize = 0; // 0: 8-bit text; 2: 16-bit units
    bool mHasMark = false;
    bool mBigEndianUnits = false;
    std::string mByteLine;
    std::u16string mWideLine;
    cKJString mLine;
};
