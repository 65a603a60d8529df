#pragma once

#include <functional>
#include <vector>

#include "anim/resources/tests/AnimTestSupport.h"

namespace animtest {

// A resource whose whole data is what a test writes and reads, so blocks can be written by hand and read
// into existing objects through the real binary writer and reader.
class cBlockRoot final : public cVXPersistResource, public cIVXPersistResource2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXPersistResource2::kIID || iid == cIVXPersistSerializableReferent::kIID ||
            iid == cIVXPersistSerializable2::kIID) {
            *out = static_cast<cIVXPersistResource2*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        return mRead(reader);
    }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cGraph")), vx::persisttest::kGraphCLSID, 2};
    }
    bool WriteTo(cIVXPersistWriter* writer) const override { return writer->WriteTypeInfo(TypeInfo()) && mWrite(writer); }
    cIVXPersistResource2* Resource() override { return this; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Serialize() override { return true; }

    std::function<bool(cIVXPersistWriter*)> mWrite;
    std::function<bool(cIVXPersistReader*)> mRead;
};

inline std::vector<uint8_t> WriteBlock(std::function<bool(cIVXPersistWriter*)> write) {
    cKJAutoRefCount<cBlockRoot> root(new cBlockRoot());
    root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
    root->mWrite = std::move(write);
    cKJAutoRefCount<cIVXPersistWriter> writer;
    EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryWriter::kCLSID, cIVXPersistWriter::kIID,
                                        writer.AsPPVoidParam()));
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    EXPECT_TRUE(writer->WriteRoot(root, stream->AsIVXOStream(), nullptr));
    const uint8_t* data = stream->GetDataStart();
    return data == nullptr ? std::vector<uint8_t>() : std::vector<uint8_t>(data, data + stream->GetCurrentSize());
}

// Reads `bytes` (optionally cut to `size`) with `read`; the reader's answer.
inline bool ReadBlock(const std::vector<uint8_t>& bytes, std::function<bool(cIVXPersistReader*)> read) {
    cKJAutoRefCount<cBlockRoot> root(new cBlockRoot());
    root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
    root->mRead = std::move(read);
    cKJAutoRefCount<cIVXPersistReader> reader;
    EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID,
                                        reader.AsPPVoidParam()));
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return reader->ReadRoot(root, stream->AsIVXIStream(), nullptr);
}

inline cKJAutoRefCount<cIVXString> TypeName(const char* name) {
    return cKJAutoRefCount<cIVXString>(new cKJString(name));
}

} // namespace animtest
