#pragma once

#include <cstdint>
#include <vector>

#include "files/KJFile.h"

// The byte source of a font file. A file may start with a 9-byte header, "QDFN", a scrambled length L
// (4 bytes, most significant first) and a key byte K; the first L bytes after the header are then stored
// exclusive-or K. Positions given to Read are payload positions: header excluded.
//
// The header is read once by the constructor. A file that does not open reads nothing later; nothing is
// reported. Used by one thread at a time.
class QDFFile : public cKJFile {
public:
    static constexpr uint32_t kHeaderSize = 9;

    explicit QDFFile(const cIVXString& path);

    // The payload length: the file length less the header; 0 when the file is not open.
    uint32_t PayloadLength();
    // Reads exactly `count` bytes from payload position `position`, unscrambling those below L. False
    // for a negative count, a range past the payload's end or a failed read.
    bool Read(uint8_t* buffer, uint32_t position, int32_t count);
    // The form handed to the font kit as its read callback.
    static bool ReadStatic(void* file, uint8_t* buffer, uint32_t position, int32_t count);
    // Replaces `bytes` with the first min(PayloadLength, maximum) payload bytes, unscrambled. False when
    // the file is not open or the read fails (`bytes` is then empty).
    bool ReadFileIntoBuffer(std::vector<uint8_t>& bytes, uint32_t maximum);

    uint32_t HeaderSize() const { return mHeaderSize; }
    uint32_t ScrambledLength() const { return mScrambledLength; }
    uint8_t Key() const { return mKey; }

private:
    using cKJFile::Read;

    uint32_t mHeaderSize = 0;
    uint32_t mScrambledLength = 0;
    uint8_t mKey = 0;
};
