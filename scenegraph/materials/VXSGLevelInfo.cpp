/*
 * Holds one level of an image, its sides, pitch, byte count and pixel buffer, and moves it to and
 * from a persist stream. ReadFrom takes the fields in the order WriteTo puts them, checks them,
 * reads the pixels into a temporary and only then changes the level's own fields. The stated byte
 * count (mDataSize) and the allocated one (mBufferSize) are kept apart and may differ. The helpers
 * at the top log refusals and guard reads whose length comes from the stream.
 */
#include <algorithm>
#include <cstring>
#include <vector>

#include "files/VXStream.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/internal/VXSGImageDataLog.h"
#include "system/KJStd.h"

namespace nVXSceneGraph {

namespace {

// The largest step by which ReadImageBytes grows its result.
constexpr uint32_t kReadPiece = 1u << 20;

} // namespace

// The result is false in each case, so a reader can log and fail in one return statement.
bool RefuseImageBlock(const char* className, const char* reason) {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf("TextureManager", 2, "Refused a %s block: %s\n", className, reason);
    return false;
}

// The integer reads return plain values with no sign of failure, so callers test the stream after
// a group of them. A missing stream counts as failed.
bool ImageStreamFailed(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    return stream == nullptr || stream->GetError();
}

// Grows the vector piece by piece, so a large count from a short stream fails before its full size
// is reserved. A count of 2.5 MiB is read as 1, 1 and 0.5 MiB. On failure the vector holds partial
// data and must not be used.
bool ReadImageBytes(cIVXPersistReader* reader, uint32_t count, std::vector<uint8_t>& bytes) {
    bytes.clear();
    for (uint32_t done = 0; done < count;) {
        const uint32_t piece = std::min(kReadPiece, count - done);
        bytes.resize(done + piece);
        if (!reader->SReadUint8Array(bytes.data() + done, piece)) {
            return false;
        }
        done += piece;
    }
    return true;
}

cLevelInfo::cLevelInfo() = default;

// Works out the sizes only; the buffer is made by a separate AllocateBuffer call.
cLevelInfo::cLevelInfo(uint32_t width, uint32_t height, cIImageData::tFormat format)
    : mWidth(width), mHeight(height), mPitch(ImageRowPitch(width, format)),
      mDataSize(ImageLevelSize(width, height, format)), mFormat(format) {}

cLevelInfo::~cLevelInfo() = default;

cLevelInfo& cLevelInfo::operator=(const cLevelInfo& other) {
    if (&other == this) {
        return *this;
    }
    mWidth = other.mWidth;
    mHeight = other.mHeight;
    mPitch = other.mPitch;
    mDataSize = other.mDataSize;
    mSaveAsResource = other.mSaveAsResource;
    mFormat = other.mFormat;
    mMemoryOrder = other.mMemoryOrder;
    // A buffer of the same size is reused; otherwise the new one is left uncleared, as the copy
    // below fills it whole.
    if (mBufferSize != other.mBufferSize) {
        AllocateBuffer(other.mBufferSize, false);
    }
    // With a size of zero both buffers may be null, which memcpy does not accept.
    if (mBufferSize != 0) {
        std::memcpy(mBuffer.get(), other.mBuffer.get(), mBufferSize);
    }
    return *this;
}

// Replaces the buffer, so the old pixels are lost even when the size is unchanged. Size zero
// leaves a null buffer, and without `clear` the new bytes are indeterminate.
void cLevelInfo::AllocateBuffer(uint32_t size, bool clear) {
    mBuffer.reset(size != 0 ? new uint8_t[size] : nullptr);
    mBufferSize = size;
    if (clear && size != 0) {
        std::memset(mBuffer.get(), 0, size);
    }
}

bool cLevelInfo::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cSGResource::QueryInterface(iid, out);
}

uint32_t cLevelInfo::AddRef() {
    return cSGResource::AddRef();
}

uint32_t cLevelInfo::Release() {
    return cSGResource::Release();
}

cIVXPersistResource2* cLevelInfo::Resource() {
    return cSGResource::Resource();
}

cVXPersistTypeInfo cLevelInfo::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cLevelInfo")), kCLSID, kVersion};
}

bool cLevelInfo::ReadFrom(cIVXPersistReader* reader) {
    // The type info has to be consumed first to reach the base data; its version is not used, as
    // there is one layout.
    reader->ReadTypeInfo();
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    const uint32_t width = reader->SReadUint32();
    const uint32_t height = reader->SReadUint32();
    const uint32_t pitch = reader->SReadUint32();
    const uint32_t size = reader->SReadUint32();
    if (ImageStreamFailed(reader)) {
        return RefuseImageBlock("cLevelInfo", "the block ends early");
    }
    // The largest level of any format is 32 bits per pixel; the sides are those of a stored image.
    if (width == 0 || height == 0 || width > cImageData::kMaxSide || height > cImageData::kMaxSide ||
        uint64_t{size} > uint64_t{4} * width * height) {
        return RefuseImageBlock("cLevelInfo", "its size or byte count is out of range");
    }
    // The bytes are read before the buffer is made, so a block that ends early allocates no more than
    // it holds.
    std::vector<uint8_t> bytes;
    if (!ReadImageBytes(reader, size, bytes)) {
        return RefuseImageBlock("cLevelInfo", "the pixel bytes end early");
    }
    // From here on nothing can refuse the block, so a failed read leaves these fields and the
    // buffer as they were.
    mWidth = width;
    mHeight = height;
    mPitch = pitch;
    mDataSize = size;
    AllocateBuffer(size, false);
    if (size != 0) {
        std::memcpy(mBuffer.get(), bytes.data(), size);
    }
    SetFileOrder();
    return true;
}

bool cLevelInfo::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo()) || !cSGResource::WriteTo(writer) ||
        !writer->SWriteUint32(mWidth) || !writer->SWriteUint32(mHeight) || !writer->SWriteUint32(mPitch) ||
        !writer->SWriteUint32(mDataSize)) {
        return false;
    }
    // File order and memory order are the same bytes here. A buffer that does not match the data size
    // is written cut to it or padded with zeros, so that the byte count always tells what follows.
    const uint32_t held = std::min(mBufferSize, mDataSize);
    if (held != 0 && !writer->SWriteUint8Array(mBuffer.get(), held)) {
        return false;
    }
    const std::vector<uint8_t> padding(mDataSize - held, 0);
    return padding.empty() || writer->SWriteUint8Array(padding.data(), static_cast<uint32_t>(padding.size()));
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLevelInfo() {
    return static_cast<cIVXPersistResource*>(new nVXSceneGraph::cLevelInfo());
}

uint32_t VXCOM_nVXSceneGraph_cLevelInfoCLSID() {
    return nVXSceneGraph::cLevelInfo::kCLSID;
}
