/*
 * Holds one record in a growable buffer and serves it through stream, field and record interfaces
 * that share the same state. Writes append at mWritten after Reserve has made room, while reads
 * copy from mReadPosition after a bounds check, so the two positions move independently. Both are
 * raw offsets from the buffer start; the position methods add or subtract the header size at the
 * boundary. Write and Read carry the whole buffer to and from another stream, and FreeBuffer ends
 * the contents but not the record's identity.
 */
#include "family/persist/QVPersistDBRecord.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Bytes a Read takes from its source at a time, so a size word that lies costs no more memory than the
// source really holds.
constexpr uint32_t kReadPieceSize = 64 * 1024;
constexpr uint32_t kGrowthSlack = 128;

} // namespace

cQVPersistDBRecord::cQVPersistDBRecord(bool littleEndian)
    : cKJOStream(littleEndian), cKJIStream(littleEndian) {}

cQVPersistDBRecord::~cQVPersistDBRecord() = default;

// Each interface is a separate base with its own address inside the object, so the pointer is cast
// to the exact one before it becomes void. Ids not matched here go to the output stream base
// first, then to the input stream base.
bool cQVPersistDBRecord::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIQVPersistDBRecord::kIID) {
        *out = static_cast<cIQVPersistDBRecord*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXPersistDBRecord::kIID) {
        *out = static_cast<cIVXPersistDBRecord*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXSerializable::kIID || iid == cIVXSerializableStream::kIID) {
        *out = static_cast<cIVXSerializableStream*>(this);
        AddRef();
        return true;
    }
    return cKJOStream::QueryInterface(iid, out) || cKJIStream::QueryInterface(iid, out);
}

// Both stream bases could count; the output stream's count serves the whole object, and Release
// has to use the same one.
uint32_t cQVPersistDBRecord::AddRef() {
    return cKJOStream::AddRef();
}

uint32_t cQVPersistDBRecord::Release() {
    return cKJOStream::Release();
}

// Grows to the larger of the request and twice the allocation plus 128, so repeated small appends
// rarely copy. From empty, 10 bytes allocate 128; a request for 129 then allocates 384, and one
// for 1000 would allocate 1000. Growth moves the buffer, so pointers taken earlier from
// GetDataStart or GetHeaderStart end with it.
bool cQVPersistDBRecord::Reserve(uint64_t size) {
    if (size <= mAllocated) {
        return true;
    }
    if (size > UINT32_MAX) {
        return false;
    }
    const uint64_t doubled = uint64_t{mAllocated} * 2 + kGrowthSlack;
    const uint32_t capacity = static_cast<uint32_t>(std::min<uint64_t>(UINT32_MAX, std::max(size, doubled)));
    std::unique_ptr<uint8_t[]> grown(new (std::nothrow) uint8_t[capacity]);
    if (grown == nullptr) {
        return false;
    }
    // Only bytes up to the write end survive growth; the space behind them is zeroed.
    if (mWritten > 0) {
        std::memcpy(grown.get(), mBuffer.get(), mWritten);
    }
    std::memset(grown.get() + mWritten, 0, capacity - mWritten);
    mBuffer = std::move(grown);
    mAllocated = capacity;
    return true;
}

// Header size, name, key, parent, user flags and the error flag stay, so the record can be filled
// again.
void cQVPersistDBRecord::FreeBuffer() {
    mBuffer.reset();
    mWritten = 0;
    mAllocated = 0;
    mReadPosition = 0;
}

bool cQVPersistDBRecord::Flush() {
    return true;
}

bool cQVPersistDBRecord::SetVoid(const void* bytes, uint32_t count) {
    if (count == 0) {
        return true;
    }
    // The sum is made in 64 bits: 0xFFFFFFF0 written plus 0x20 would wrap to 0x10 in 32 bits and
    // look as if it fitted, whereas here Reserve refuses it.
    if (bytes == nullptr || !Reserve(uint64_t{mWritten} + count)) {
        mError = true;
        return false;
    }
    std::memcpy(mBuffer.get() + mWritten, bytes, count);
    mWritten += count;
    return true;
}

bool cQVPersistDBRecord::GetError() {
    return mError;
}

bool cQVPersistDBRecord::Skip(uint32_t count) {
    // Reads start after the header; a record shorter than its header has nothing to read.
    if (mWritten < mHeaderSize || mReadPosition > mWritten || mWritten - mReadPosition < count) {
        // A failed skip leaves the position where it was. The comparison of position and write end
        // has to come before the subtraction, which is unsigned: 10 written with position 12 would
        // otherwise seem to leave over four billion bytes.
        mError = true;
        return false;
    }
    mReadPosition += count;
    // A successful read or skip clears the flag, so an error must be checked before the next one.
    mError = false;
    return true;
}

bool cQVPersistDBRecord::GetVoid(void* bytes, uint32_t count) {
    // The same bounds rule as Skip. A null target is accepted for zero bytes only.
    if (mWritten < mHeaderSize || mReadPosition > mWritten || mWritten - mReadPosition < count ||
        (bytes == nullptr && count != 0)) {
        mError = true;
        return false;
    }
    if (count != 0) {
        std::memcpy(bytes, mBuffer.get() + mReadPosition, count);
    }
    mReadPosition += count;
    mError = false;
    return true;
}

bool cQVPersistDBRecord::Write(cIVXOStream& target) const {
    // An empty record may have no buffer at all, so only its zero size goes out.
    if (mWritten == 0) {
        return target.SetUint32(0);
    }
    return target.SetUint32(mWritten) && target.SetVoid(mBuffer.get(), mWritten);
}

bool cQVPersistDBRecord::Read(cIVXIStream& source) {
    uint32_t count = 0;
    if (!source.GetUint32(count)) {
        return false;
    }
    // Collected apart from the record, so a source that ends early leaves the old contents intact.
    // A size of 150000 arrives as pieces of 65536, 65536 and 18928 bytes.
    std::vector<uint8_t> incoming;
    while (incoming.size() < count) {
        const uint32_t piece =
            std::min<uint32_t>(count - static_cast<uint32_t>(incoming.size()), kReadPieceSize);
        const size_t start = incoming.size();
        incoming.resize(start + piece);
        if (!source.GetVoid(incoming.data() + start, piece)) {
            return false;
        }
    }
    if (!Reserve(count)) {
        mError = true;
        return false;
    }
    if (count != 0) {
        std::memcpy(mBuffer.get(), incoming.data(), count);
    }
    mWritten = count;
    // The read position is kept, merely pulled back to the new end. To read the new contents from
    // their start, call SetReadPosition. The header size is not part of the stream and has to be
    // set separately.
    mReadPosition = std::min(mReadPosition, mWritten);
    return true;
}

uint32_t cQVPersistDBRecord::GetVXCLSID() const {
    return 0;
}

cIVXOStream* cQVPersistDBRecord::AsIVXOStream() {
    return static_cast<cKJOStream*>(this);
}

cIVXIStream* cQVPersistDBRecord::AsIVXIStream() {
    return static_cast<cKJIStream*>(this);
}

cIVXSerializableStream* cQVPersistDBRecord::AsIVXSerializableStream() {
    return this;
}

cIVXPersistDBRecord* cQVPersistDBRecord::AsIVXPersistDBRecord() {
    return this;
}

bool cQVPersistDBRecord::Init(bool littleEndian) {
    // The byte order can change only while there is no buffer; later calls leave it alone and
    // still return true.
    if (mBuffer == nullptr) {
        cKJOStream::Init(littleEndian);
        cKJIStream::Init(littleEndian);
    }
    return true;
}

bool cQVPersistDBRecord::Shutdown() {
    FreeBuffer();
    return true;
}

const uint8_t* cQVPersistDBRecord::GetDataStart() const {
    // Capped so the pointer stays within the buffer or just at its end: a 200-byte header over a
    // 128-byte allocation gives offset 128, and GetCurrentSize is 0 then.
    return mBuffer == nullptr ? nullptr : mBuffer.get() + std::min(mHeaderSize, mAllocated);
}

uint32_t cQVPersistDBRecord::GetCurrentSize() const {
    return mWritten > mHeaderSize ? mWritten - mHeaderSize : 0;
}

uint32_t cQVPersistDBRecord::GetAllocatedSize() const {
    return mAllocated;
}

const uint8_t* cQVPersistDBRecord::GetHeaderStart() {
    return mBuffer.get();
}

uint32_t cQVPersistDBRecord::GetHeaderSize() {
    return mHeaderSize;
}

void cQVPersistDBRecord::SetHeaderSize(uint32_t size) {
    mHeaderSize = size;
}

// With a 64-byte header, position 10 puts the raw end at 74. Moving back cuts the record but does
// not clear the bytes; moving forward again without growth brings them back.
bool cQVPersistDBRecord::SetWritePosition(uint32_t position) {
    const uint64_t end = uint64_t{position} + mHeaderSize;
    if (!Reserve(end)) {
        return false;
    }
    mWritten = static_cast<uint32_t>(end);
    return true;
}

uint32_t cQVPersistDBRecord::GetWritePosition() {
    return GetCurrentSize();
}

// Not checked against the written data; a position beyond it makes the next read fail. The 64-bit
// sum is capped so it cannot wrap round to the front.
void cQVPersistDBRecord::SetReadPosition(uint32_t position) {
    const uint64_t raw = uint64_t{position} + mHeaderSize;
    mReadPosition = static_cast<uint32_t>(std::min<uint64_t>(raw, UINT32_MAX));
}

uint32_t cQVPersistDBRecord::GetReadPosition() {
    return mReadPosition > mHeaderSize ? mReadPosition - mHeaderSize : 0;
}

bool cQVPersistDBRecord::Fill(uint8_t value, uint32_t count) {
    if (!Reserve(uint64_t{mWritten} + count)) {
        return false;
    }
    std::memset(mBuffer.get() + mWritten, value, count);
    mWritten += count;
    return !mError;
}

// The search covers written bytes only. A text "ab" at raw offset 4 ends at 6, so the next place
// would be 7 and becomes 8; "abc" already ends on 8.
bool cQVPersistDBRecord::ReadLegacyString(cIVXString& text) {
    const uint32_t start = mReadPosition;
    const uint8_t* terminator = nullptr;
    if (mWritten >= mHeaderSize && start < mWritten) {
        terminator = static_cast<const uint8_t*>(std::memchr(mBuffer.get() + start, 0, mWritten - start));
    }
    if (terminator == nullptr) {
        // One past the end, so that later reads fail too, even those of zero bytes, until the
        // position is set again.
        mReadPosition = mWritten + (mWritten < UINT32_MAX ? 1 : 0);
        mError = true;
        return false;
    }
    const uint32_t length = static_cast<uint32_t>(terminator - (mBuffer.get() + start));
    // The padding byte need not exist: after the last text the position may lie one beyond the
    // end.
    uint32_t next = start + length + 1;
    // Strings are padded to an even place counted from the buffer start, header included.
    if ((next & 1) != 0 && next < UINT32_MAX) {
        ++next;
    }
    mReadPosition = next;
    text.FromChar(reinterpret_cast<const char*>(mBuffer.get() + start), length);
    mError = false;
    return true;
}

// The new bytes count as written at once, so a following SetVoid appends behind them rather than
// filling them.
bool cQVPersistDBRecord::Allocate(uint32_t size) {
    const uint64_t end = uint64_t{size} + mHeaderSize;
    if (!Reserve(end)) {
        return false;
    }
    mWritten = static_cast<uint32_t>(end);
    return true;
}

bool cQVPersistDBRecord::SetRecordName(const cIVXString& name) {
    mName = name;
    mHasName = true;
    return true;
}

bool cQVPersistDBRecord::GetRecordName(cIVXString& name) {
    // A name that was set or found earlier wins, and later changes to the header are not noticed.
    // A zero first byte means the header holds no name. Without a terminator the name takes up all
    // the header bytes written so far.
    if (!mHasName && mHeaderSize != 0 && mBuffer != nullptr && mWritten > 0 && mBuffer[0] != 0) {
        // The header holds the name of a legacy record; only bytes actually written are looked at.
        const uint32_t limit = std::min(mHeaderSize, mWritten);
        const void* end = std::memchr(mBuffer.get(), 0, limit);
        const uint32_t length =
            end == nullptr ? limit : static_cast<uint32_t>(static_cast<const uint8_t*>(end) - mBuffer.get());
        mName.FromChar(reinterpret_cast<const char*>(mBuffer.get()), length);
        mHasName = true;
    }
    if (!mHasName) {
        return false;
    }
    name = mName;
    return true;
}

cVXPersistResourceKey cQVPersistDBRecord::GetKey() {
    return mKey;
}

void cQVPersistDBRecord::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
}

// Just a flag for the owner to ask about; the write methods here do not look at it.
void cQVPersistDBRecord::SetOpenForWrite(bool open) {
    mOpenForWrite = open;
}

bool cQVPersistDBRecord::IsOpenForWrite() {
    return mOpenForWrite;
}

int32_t cQVPersistDBRecord::GetAccessFlags() {
    return cIVXPersistDBSegment::kAccessReadWrite;
}

bool cQVPersistDBRecord::Close() {
    FreeBuffer();
    return true;
}

bool cQVPersistDBRecord::Abort() {
    FreeBuffer();
    return true;
}

bool cQVPersistDBRecord::GetFieldVoid(void* buffer, uint32_t size) {
    return GetVoid(buffer, size);
}

// Appends at the write end whatever SeekAbsolute has set, because seeking moves the read position
// alone.
bool cQVPersistDBRecord::SetFieldVoid(const void* buffer, uint32_t size) {
    return SetVoid(buffer, size);
}

uint32_t cQVPersistDBRecord::GetSize() {
    return GetCurrentSize();
}

bool cQVPersistDBRecord::SetSize(uint32_t /*size*/) {
    return false;
}

uint32_t cQVPersistDBRecord::GetPosition() {
    return GetReadPosition();
}

bool cQVPersistDBRecord::SeekAbsolute(uint32_t position) {
    SetReadPosition(position);
    return true;
}

bool cQVPersistDBRecord::SeekRelative(int32_t distance) {
    // Worked out in signed 64 bits and clamped: from position 10, a distance of -25 lands on 0,
    // the first byte after the header.
    const int64_t target = int64_t{GetPosition()} + distance;
    return SeekAbsolute(static_cast<uint32_t>(std::clamp<int64_t>(target, 0, UINT32_MAX)));
}

bool cQVPersistDBRecord::GetParentSegment(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (mParent == nullptr) {
        *out = nullptr;
        return false;
    }
    // The segment decides whether it answers `iid`; a reference it hands out is the caller's to
    // release.
    return mParent->QueryInterface(iid, out);
}

void cQVPersistDBRecord::SetParentSegment(cIVXPersistDBSegment* segment) {
    mParent = segment;
}

bool cQVPersistDBRecord::GetUserFlags(uint8_t mask) {
    // All bits of the mask must be set: flags 5 with mask 4 give true, with mask 6 false. An empty
    // mask is true.
    return (mUserFlags & mask) == mask;
}

void cQVPersistDBRecord::SetUserFlags(uint8_t mask, bool on) {
    mUserFlags = on ? static_cast<uint8_t>(mUserFlags | mask) : static_cast<uint8_t>(mUserFlags & ~mask);
}

void cQVPersistDBRecord::SetAccessFlags(int32_t /*flags*/) {}

bool cQVPersistDBRecord::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cQVPersistDBRecord::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cQVPersistDBRecord::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

cIVXUnknown* VXCOM_CreatecQVPersistDBRecord() {
    // The cast names which base leads to cIVXUnknown, since the object has several. The result is
    // null when memory runs out.
    return static_cast<cIQVPersistDBRecord*>(new (std::nothrow)
                                                 cQVPersistDBRecord(cKJOStream::kLittleEndian));
}

uint32_t VXCOM_cQVPersistDBRecordCLSID() {
    return cQVPersistDBRecord::kCLSID;
}
