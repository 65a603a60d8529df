/*
 * Stores a texture's size, format and raw layers, and moves them to and from a persistent block.
 * Reading treats each number in the block as doubtful: counts are compared with what the record
 * still holds, layers gather in a local list, and the object changes its own size, format and
 * layers only once the last layer has been read. Writing emits the fields in the order the reader
 * takes them, so the two must be changed together. The pixel operations are stubs over an empty
 * buffer, while size and pitch come from a level description that is never null.
 */
#include "family/cameras/QVTextureRecipeImageData.h"

#include <algorithm>
#include <cstring>

#include "files/VXStream.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "system/KJStd.h"
#include "text/KJString.h"

namespace {

using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cLevelInfo;

constexpr const char* kClassName = "cQVTextureRecipeImageData";
constexpr const char* kLogGroup = "TextureManager";
constexpr int32_t kLogError = 2;
// Width, height and byte count: the least a stored layer takes.
constexpr uint64_t kLayerHeaderBytes = 12;
// Bytes of unknown extent are read in pieces of this size, so that a count larger than the block fails
// where the block ends instead of allocating it whole.
constexpr uint32_t kReadPiece = 64 * 1024;
// The largest 64-bit value, so the "exceeds the record" comparisons cannot succeed when the extent
// is unknown; ReadBytes then guards the allocation instead.
constexpr uint64_t kUnknownSize = UINT64_MAX;

// Returns false so that a reader can log and fail in one return statement.
bool Refuse(const char* reason) {
    cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
        .LogSprintf(kLogGroup, kLogError, "Refused a %s block: %s\n", kClassName, reason);
    return false;
}

// The integer reads hand back bare values, so failure shows only in the stream's error state. A
// reader without a stream counts as failed.
bool StreamFailed(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    return stream == nullptr || stream->GetError();
}

// The bytes left in the record under the reader's stream; kUnknownSize when the stream is no record.
uint64_t RemainingBytes(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    cKJAutoRefCount<cIVXPersistDBSerialRecord> record;
    // The smart pointer holds the queried reference until return, which covers the use of the
    // plain record below.
    if (stream == nullptr ||
        !stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, record.AsPPVoidParam()) ||
        record == nullptr) {
        return kUnknownSize;
    }
    cIVXPersistDBRecord* plain = record->AsIVXPersistDBRecord();
    if (plain == nullptr) {
        return kUnknownSize;
    }
    const uint32_t size = plain->GetSize();
    const uint32_t position = plain->GetPosition();
    // A position past the end answers 0; the unsigned subtraction would otherwise wrap to a huge
    // remainder and let any count through.
    return position <= size ? size - position : 0;
}

// Reads `count` bytes: at once when the record is known to hold them, else in pieces.
bool ReadBytes(cIVXPersistReader* reader, std::vector<uint8_t>& bytes, uint32_t count, bool knownToFit) {
    // The caller has compared count with the record, so the full resize is bounded by data that
    // exists.
    if (knownToFit) {
        bytes.resize(count);
        return count == 0 || reader->SReadUint8Array(bytes.data(), count);
    }
    bytes.clear();
    // A count of 150000 is read as 65536, 65536 and 18928 bytes. The buffer grows by one piece
    // before each read, so a false count costs at most one piece beyond the data present. On
    // failure the buffer is left partly filled and the caller drops it.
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

cIImageData::tFormat FormatOf(uint32_t code) {
    return static_cast<cIImageData::tFormat>(code);
}

} // namespace

// An empty level description is made at once because Width, Height, Pitch and WriteTo use mLevel
// without a null check.
cQVTextureRecipeImageData::cQVTextureRecipeImageData() : mLevel(new cLevelInfo()) {}

cQVTextureRecipeImageData::~cQVTextureRecipeImageData() = default;

bool cQVTextureRecipeImageData::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // Both ids yield the cIQVTextureRecipeImageData view. A caller asking for the class id must
    // therefore not treat the result as a pointer to the concrete class, whose address can differ
    // under multiple inheritance.
    if (iid == kCLSID || iid == cIQVTextureRecipeImageData::kIID) {
        *out = static_cast<cIQVTextureRecipeImageData*>(this);
        AddRef();
        return true;
    }
    return cImageData::QueryInterface(iid, out);
}

// Both base classes declare the counting methods; forwarding to cImageData gives the two views one
// shared count.
uint32_t cQVTextureRecipeImageData::AddRef() {
    return cImageData::AddRef();
}

uint32_t cQVTextureRecipeImageData::Release() {
    return cImageData::Release();
}

cVXPersistTypeInfo cQVTextureRecipeImageData::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString(kClassName)), kCLSID, kVersion};
}

// The format is kept twice, in the image data's format code and in the level description, and both
// are set here so that they agree.
void cQVTextureRecipeImageData::SetSizeAndFormat(uint32_t width, uint32_t height, uint8_t format) {
    SetFormatCode(FormatOf(format));
    mLevel = new cLevelInfo(width, height, FormatOf(format));
    mPixels.clear();
}

// With a null pointer byteCount is ignored and the layer is stored empty, whatever size it
// declares.
void cQVTextureRecipeImageData::AddLayer(uint32_t width, uint32_t height, uint8_t format,
                                         const uint8_t* bytes, uint32_t byteCount) {
    auto layer = std::make_unique<cLayer>();
    layer->level = new cLevelInfo(width, height, FormatOf(format));
    if (bytes != nullptr) {
        layer->bytes.assign(bytes, bytes + byteCount);
    }
    mLayers.push_back(std::move(layer));
}

bool cQVTextureRecipeImageData::ReadFrom(cIVXPersistReader* reader) {
    // The version is not examined: there is one.
    reader->ReadTypeInfo();
    // Calls the resource base directly, as WriteTo does, so that no pixel block of cImageData is
    // expected between the resource block and the recipe's own fields.
    if (!cSGResource::ReadFrom(reader)) {
        return false;
    }
    const uint32_t width = reader->SReadUint32();
    const uint32_t height = reader->SReadUint32();
    const uint32_t format = reader->SReadUint32();
    const uint32_t count = reader->SReadUint32();
    // One check covers the four reads above; none of their values is used before it.
    if (StreamFailed(reader)) {
        return Refuse("the block ends early");
    }
    // The counts come from the file: they are checked against what the record still holds before
    // anything is made from them.
    if (count * kLayerHeaderBytes > RemainingBytes(reader)) {
        return Refuse("its layer count exceeds the record");
    }
    // Layers collect here first, so a refusal halfway frees them and leaves mLayers as it was.
    std::vector<std::unique_ptr<cLayer>> read;
    for (uint32_t index = 0; index < count; ++index) {
        const uint32_t layerWidth = reader->SReadUint32();
        const uint32_t layerHeight = reader->SReadUint32();
        const uint32_t byteCount = reader->SReadUint32();
        if (StreamFailed(reader)) {
            return Refuse("the block ends early");
        }
        // Measured anew for each layer, since its header and the layers before it have moved the
        // position.
        const uint64_t remaining = RemainingBytes(reader);
        if (byteCount > remaining) {
            return Refuse("a layer's byte count exceeds the record");
        }
        auto layer = std::make_unique<cLayer>();
        layer->level = new cLevelInfo(layerWidth, layerHeight, FormatOf(format));
        if (!ReadBytes(reader, layer->bytes, byteCount, remaining != kUnknownSize)) {
            return Refuse("a layer's bytes end early");
        }
        read.push_back(std::move(layer));
    }
    // No refusal can follow from here on, so the new state is taken over as a whole.
    SetFormatCode(FormatOf(format));
    mLevel = new cLevelInfo(width, height, FormatOf(format));
    for (std::unique_ptr<cLayer>& layer : read) {
        mLayers.push_back(std::move(layer));
    }
    return true;
}

bool cQVTextureRecipeImageData::WriteTo(cIVXPersistWriter* writer) const {
    if (!writer->WriteTypeInfo(TypeInfo()) || !cSGResource::WriteTo(writer)) {
        return false;
    }
    bool ok = writer->SWriteUint32(mLevel->Width()) && writer->SWriteUint32(mLevel->Height()) &&
              writer->SWriteUint32(static_cast<uint32_t>(Format())) &&
              writer->SWriteUint32(static_cast<uint32_t>(mLayers.size()));
    // The first failed write clears ok, which ends the loop and becomes the result; what was
    // written before it is not undone.
    for (size_t index = 0; ok && index < mLayers.size(); ++index) {
        const cLayer& layer = *mLayers[index];
        const auto byteCount = static_cast<uint32_t>(layer.bytes.size());
        // An empty layer writes its zero count and skips the array call, matching ReadBytes, which
        // reads no bytes for a known count of 0.
        ok = writer->SWriteUint32(layer.level->Width()) && writer->SWriteUint32(layer.level->Height()) &&
             writer->SWriteUint32(byteCount) &&
             (byteCount == 0 || writer->SWriteUint8Array(layer.bytes.data(), byteCount));
    }
    return ok;
}

// The pointer of an empty vector may be null and must not be dereferenced; DataSize answers 0 to
// say so.
uint8_t* cQVTextureRecipeImageData::PixelData(uint32_t) {
    return mPixels.data();
}

const uint8_t* cQVTextureRecipeImageData::PixelData(uint32_t) const {
    return mPixels.data();
}

uint32_t cQVTextureRecipeImageData::DataSize() const {
    return static_cast<uint32_t>(mPixels.size());
}

// The level is ignored: level 3 of a recipe 256 wide still answers 256, not 32.
uint32_t cQVTextureRecipeImageData::Width(uint32_t) const {
    return mLevel->Width();
}

uint32_t cQVTextureRecipeImageData::Height(uint32_t) const {
    return mLevel->Height();
}

uint32_t cQVTextureRecipeImageData::Pitch(uint32_t) const {
    return mLevel->Pitch();
}

nVXGraphic4::cColorARGB cQVTextureRecipeImageData::PixelARGB(uint32_t, uint32_t, uint32_t) const {
    return {0.0f, 0.0f, 0.0f, 0.0f};
}

void cQVTextureRecipeImageData::ClearRGB(const nVXGraphic4::cColorRGB&, int32_t) {}

void cQVTextureRecipeImageData::ClearARGB(const nVXGraphic4::cColorARGB&, int32_t) {}

void cQVTextureRecipeImageData::SetPixelRGB(uint32_t, uint32_t, const nVXGraphic4::cColorRGB&, uint32_t) {}

void cQVTextureRecipeImageData::SetPixelARGB(uint32_t, uint32_t, const nVXGraphic4::cColorARGB&, uint32_t) {}

void cQVTextureRecipeImageData::SetPixelAlpha(uint32_t, uint32_t, float, uint32_t) {}

void QVRegisterTextureRecipeResource() {
    nVXSceneGraph::cSceneGraphFactory::Instance()->RegisterAsObjectFactory(cQVTextureRecipeImageData::kCLSID);
}

// Hands out the same interface view as QueryInterface and takes no reference itself.
cIVXUnknown* VXCOM_CreatecQVTextureRecipeImageData() {
    return static_cast<cIQVTextureRecipeImageData*>(new cQVTextureRecipeImageData());
}

uint32_t VXCOM_cQVTextureRecipeImageDataCLSID() {
    return cQVTextureRecipeImageData::kCLSID;
}
