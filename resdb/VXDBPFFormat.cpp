/*
 * Translates a package's header and hole table between stored bytes and structs, and judges
 * whether a decoded header fits the file it came from. Decoding takes the bytes as they are, so a
 * reader decodes first and passes the result to VerifyHeaderRecordIntegrity with the file's
 * length. VerifyHoleTableIntegrity then covers what matters only when holes are listed. In the
 * other direction PrepareHeaderForWrite stamps the fixed fields before EncodeHeader lays the
 * struct out at the offsets DecodeHeader reads. No state is kept between calls.
 */
#include "resdb/VXDBPFFormat.h"

#include <cstring>

#include "files/KJByteOrder.h"

namespace nVXDBPFFormat {

namespace {

using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;

// `at` is a byte offset, not a word index, and nothing is bounds-checked: the caller must provide
// four readable bytes there.
uint32_t Word(const uint8_t* bytes, uint32_t at) {
    return LoadLittleEndian<uint32_t>(bytes + at);
}

void PutWord(uint8_t* bytes, uint32_t at, uint32_t value) {
    StoreLittleEndian(value, bytes + at);
}

// Returns false so that a check can record its reason and leave in one statement.
bool Fail(eVXDBPFHeaderProblem found, eVXDBPFHeaderProblem* problem) {
    if (problem != nullptr) {
        *problem = found;
    }
    return false;
}

// Writes kNone on success, so a variable reused from an earlier check doesn't keep its old
// problem.
bool Pass(eVXDBPFHeaderProblem* problem) {
    if (problem != nullptr) {
        *problem = eVXDBPFHeaderProblem::kNone;
    }
    return true;
}

} // namespace

// A caller that divides by the result must rule out 0 first, which IsKnownKeyType does.
uint32_t IndexEntrySize(uint32_t keyType) {
    return keyType == 1 ? kIndexEntrySizeKeyType1 : keyType == 2 ? kIndexEntrySizeKeyType2 : 0;
}

uint32_t CompressedSetEntrySize(uint32_t keyType) {
    return keyType == 1   ? kCompressedSetEntrySizeKeyType1
           : keyType == 2 ? kCompressedSetEntrySizeKeyType2
                          : 0;
}

bool IsKnownKeyType(uint32_t keyType) {
    return keyType == 1 || keyType == 2;
}

// Judges nothing, not even the magic: a damaged header decodes into whatever its words hold.
// `bytes` must have all 96 bytes readable.
void DecodeHeader(const uint8_t* bytes, tVXDBPFHeader& header) {
    header.magic = Word(bytes, 0);
    header.majorVersion = Word(bytes, 4);
    header.minorVersion = Word(bytes, 8);
    header.userMajorVersion = Word(bytes, 12);
    header.userMinorVersion = Word(bytes, 16);
    header.spareWord20 = Word(bytes, 20);
    header.firstTimeStamp = Word(bytes, 24);
    header.secondTimeStamp = Word(bytes, 28);
    header.spareWord32 = Word(bytes, 32);
    header.indexEntryCount = Word(bytes, 36);
    header.indexOffset = Word(bytes, 40);
    header.indexSize = Word(bytes, 44);
    header.holeCount = Word(bytes, 48);
    header.holeTableOffset = Word(bytes, 52);
    header.holeTableSize = Word(bytes, 56);
    // Packages of version 1.0 and older have no key-type word; their keys carry three numbers.
    const bool hasKeyType = header.majorVersion > 1 || (header.majorVersion == 1 && header.minorVersion != 0);
    // A 1.0 header gets key type 1 whatever +60 holds. A 1.1 header takes the word as stored, so a
    // 3 there passes through and is refused later by VerifyHeaderRecordIntegrity.
    header.keyType = hasKeyType ? Word(bytes, 60) : 1;
    std::memcpy(header.reserved, bytes + 64, kReservedSize);
}

// The key type is written at +60 whatever the version says, but DecodeHeader reads it back only
// for versions above 1.0. PrepareHeaderForWrite therefore comes before this call when the key type
// matters.
void EncodeHeader(const tVXDBPFHeader& header, uint8_t* bytes) {
    PutWord(bytes, 0, header.magic);
    PutWord(bytes, 4, header.majorVersion);
    PutWord(bytes, 8, header.minorVersion);
    PutWord(bytes, 12, header.userMajorVersion);
    PutWord(bytes, 16, header.userMinorVersion);
    PutWord(bytes, 20, header.spareWord20);
    PutWord(bytes, 24, header.firstTimeStamp);
    PutWord(bytes, 28, header.secondTimeStamp);
    PutWord(bytes, 32, header.spareWord32);
    PutWord(bytes, 36, header.indexEntryCount);
    PutWord(bytes, 40, header.indexOffset);
    PutWord(bytes, 44, header.indexSize);
    PutWord(bytes, 48, header.holeCount);
    PutWord(bytes, 52, header.holeTableOffset);
    PutWord(bytes, 56, header.holeTableSize);
    PutWord(bytes, 60, header.keyType);
    std::memcpy(bytes + 64, header.reserved, kReservedSize);
}

tVXDBPFHeader MakeNewHeader(uint32_t nextUserMajor, uint32_t nextUserMinor) {
    tVXDBPFHeader header;
    // Set here because PrepareHeaderForWrite leaves the spare words alone; the counts, offsets and
    // sizes keep their zero defaults.
    header.spareWord32 = 7;
    PrepareHeaderForWrite(header, nextUserMajor, nextUserMinor, 1);
    return header;
}

void PrepareHeaderForWrite(tVXDBPFHeader& header, uint32_t nextUserMajor, uint32_t nextUserMinor,
                           uint32_t keyType) {
    header.magic = kMagic;
    header.majorVersion = 1;
    // The non-zero minor version is what makes DecodeHeader read +60. With version 1.0 a package
    // of key type 2 would be read back as key type 1.
    header.minorVersion = 1;
    header.userMajorVersion = nextUserMajor;
    header.userMinorVersion = nextUserMinor;
    header.firstTimeStamp = 0;
    header.secondTimeStamp = 0;
    header.keyType = keyType;
}

// The order of the checks decides which problem is reported when several apply. Both offsets must
// lie strictly below the file length even when their table is empty, so a file length of 0 fails
// at the index offset at the latest.
bool VerifyHeaderRecordIntegrity(const tVXDBPFHeader& header, uint64_t fileLength,
                                 eVXDBPFHeaderProblem* problem) {
    using P = eVXDBPFHeaderProblem;
    if (header.magic != kMagic)
        return Fail(P::kBadMagic, problem);
    if (header.majorVersion > 1)
        return Fail(P::kBadMajorVersion, problem);
    if (header.indexEntryCount >= kCountLimit)
        return Fail(P::kIndexCountTooLarge, problem);
    if (header.indexOffset >= fileLength)
        return Fail(P::kIndexOffsetPastEnd, problem);
    // Widened before adding: offset 0x1000 with size 0xFFFFF800 would wrap to 0x800 in 32 bits and
    // pass for a file of 0x2000 bytes. In 64 bits the sum is 0x100000800 and fails.
    if (uint64_t{header.indexOffset} + header.indexSize > fileLength)
        return Fail(P::kIndexEndPastEnd, problem);
    if (header.holeCount >= kCountLimit)
        return Fail(P::kHoleCountTooLarge, problem);
    if (header.holeTableOffset >= fileLength)
        return Fail(P::kHoleTableOffsetPastEnd, problem);
    if (uint64_t{header.holeTableOffset} + header.holeTableSize > fileLength) {
        return Fail(P::kHoleTableEndPastEnd, problem);
    }
    // Only key types 1 and 2 have an entry layout; any other value would make the index unreadable.
    if (!IsKnownKeyType(header.keyType))
        return Fail(P::kBadKeyType, problem);
    return Pass(problem);
}

bool VerifyHoleTableIntegrity(const tVXDBPFHeader& header, uint64_t fileLength,
                              eVXDBPFHeaderProblem* problem) {
    using P = eVXDBPFHeaderProblem;
    // Leaves before the offset is looked at, because a new header has no holes and table offset 0.
    if (header.holeCount == 0)
        return Pass(problem);
    // A table with entries at offset 0 would read the header as holes, which later writes would overwrite.
    if (header.holeTableOffset < kHeaderSize)
        return Fail(P::kHoleTableInHeader, problem);
    if (header.holeTableOffset >= fileLength)
        return Fail(P::kHoleTableOffsetPastEnd, problem);
    // The division rounds down: a size of 20 stands for 2 holes with 4 bytes left over, so a count
    // of 2 passes and 3 fails.
    if (header.holeCount != header.holeTableSize / kHoleEntrySize)
        return Fail(P::kHoleCountMismatch, problem);
    return Pass(problem);
}

void DecodeHole(const uint8_t* bytes, tVXDBPFHole& hole) {
    hole.offset = Word(bytes, 0);
    hole.size = Word(bytes, 4);
}

void EncodeHole(const tVXDBPFHole& hole, uint8_t* bytes) {
    PutWord(bytes, 0, hole.offset);
    PutWord(bytes, 4, hole.size);
}

// Keeps the stored order and also entries of size 0; sorting or dropping them is left to the
// caller.
void DecodeHoleTable(const uint8_t* bytes, uint32_t count, ivector<tVXDBPFHole>& holes) {
    holes.reserve(holes.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        tVXDBPFHole hole;
        // The index is widened to size_t before the multiplication, so the byte offset isn't
        // computed in 32 bits.
        DecodeHole(bytes + size_t{i} * kHoleEntrySize, hole);
        holes.push_back(hole);
    }
}

} // namespace nVXDBPFFormat
