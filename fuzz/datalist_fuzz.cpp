// Reads the fuzz input as a data-list item's block, framed as a record of one object and read through the
// scene-graph factory's input path, and as the text form, one line per read. An item that reads must write
// a form that reads back: the block form to the same bytes, the text form successfully. Nothing may crash,
// hang or leak, whatever the counts, depths and texts the input holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "files/KJSerializableStream.h"
#include "files/KJStream.h"
#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGDataListItem.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace {

using nVXSceneGraph::cDataListItem;
using nVXSceneGraph::cIDataListItem;

constexpr uint32_t kType = 0x7E5CF001;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

// A resource whose block is one data-list item.
class cItemResource : public nVXSceneGraph::cSGResource {
public:
    cVXPersistTypeInfo TypeInfo() const override { return {nullptr, kType, 1}; }
    bool ReadFrom(cIVXPersistReader* reader) override { return mItem->ReadFrom(reader); }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        mItem->WriteTo(writer);
        return true;
    }
    const char* NameSuffix() const override { return "_fuzz"; }
    const char* NameExtension() const override { return "fzz"; }

    cKJAutoRefCount<cIDataListItem> mItem{new cDataListItem()};
};

class cLineStream : public cKJIStream {
public:
    explicit cLineStream(std::string text) : mText(std::move(text)) {}
    bool GetVXStr(cIVXString& line) override {
        if (mPosition >= mText.size()) {
            return false;
        }
        size_t end = mText.find('\n', mPosition);
        end = end == std::string::npos ? mText.size() : end + 1;
        line.FromChar(mText.data() + mPosition, static_cast<uint32_t>(end - mPosition));
        mPosition = end;
        return true;
    }
    bool Skip(uint32_t) override { return false; }
    bool GetVoid(void*, uint32_t) override { return false; }
    bool GetError() override { return false; }

private:
    std::string mText;
    size_t mPosition = 0;
};

class cTextCapture : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        mText += text;
        return true;
    }
    bool Flush() override { return true; }
    std::string mText;
};

std::vector<uint8_t> Binary(const cIDataListItem& item) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    item.WriteBinary(stream->AsIVXOStream());
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

std::vector<uint8_t> Framed(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes = {0x01, 0x00, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0, 0, 0};
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(kType >> shift));
    }
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}

void ReadBlock(const uint8_t* data, size_t size) {
    nVXSceneGraph::cSceneGraphFactory* factory = nVXSceneGraph::cSceneGraphFactory::Instance();
    cKJAutoRefCount<cItemResource> resource(new cItemResource());
    const cVXPersistResourceKey key(kType, 1, 2);
    resource->SetKey(key);
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(key, nullptr, Framed(data, size)));
    if (!factory->Read(resource, record)) {
        return;
    }
    const std::vector<uint8_t> written = Binary(*resource->mItem);
    cKJAutoRefCount<cDataListItem> again(new cDataListItem());
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(written.data(), static_cast<uint32_t>(written.size()));
    Check(written.empty() || again->ReadBinary(stream->AsIVXIStream()));
    Check(Binary(*again) == written);
}

void ReadText(const uint8_t* data, size_t size) {
    cKJAutoRefCount<cDataListItem> item(new cDataListItem());
    cKJAutoRefCount<cLineStream> lines(
        new cLineStream(std::string(reinterpret_cast<const char*>(data), size)));
    if (!item->ReadASCII(lines)) {
        return;
    }
    cKJAutoRefCount<cTextCapture> text(new cTextCapture());
    item->WriteASCII(text, 0);
    cKJAutoRefCount<cDataListItem> again(new cDataListItem());
    cKJAutoRefCount<cLineStream> written(new cLineStream(text->mText));
    Check(again->ReadASCII(written));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool sReady = [] {
        // The factory keeps its reader; no component registry is needed for a record of one object.
        nVXSceneGraph::cSceneGraphFactory::Instance()->AddRef();
        nVXSceneGraph::cSceneGraphFactory::Instance()->SetReader(new cVXPersistBinaryReader());
        return true;
    }();
    (void)sReady;
    ReadBlock(data, size);
    ReadText(data, size);
    return 0;
}
