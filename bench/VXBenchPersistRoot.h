#pragma once

// What the persist-reading benchmarks of the animation resources share: a root resource of the test
// graph's type whose data, after its type information, is only what a benchmark reads and writes, and the
// binary writer's and reader's round of such a root through memory.

#include <cstdint>
#include <vector>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace vx::bench {

// A graph-type root whose data is what ReadData and WriteData read and write.
class cPersistRoot : public vx::persisttest::cGraph {
public:
    bool ReadFrom(cIVXPersistReader* reader) override {
        reader->ReadTypeInfo();
        return ReadData(reader);
    }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return writer->WriteTypeInfo(TypeInfo()) && WriteData(writer);
    }

protected:
    virtual bool ReadData(cIVXPersistReader* reader) = 0;
    virtual bool WriteData(cIVXPersistWriter* writer) const = 0;
};

// The bytes the binary writer makes of `root`.
inline std::vector<uint8_t> WriteRoot(cIVXPersistResource2* root) {
    cKJAutoRefCount<cIVXPersistWriter> writer;
    VXCOM()->GetClassObject(cVXPersistBinaryWriter::kCLSID, cIVXPersistWriter::kIID, writer.AsPPVoidParam());
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    writer->WriteRoot(root, stream->AsIVXOStream(), nullptr);
    return std::vector<uint8_t>(stream->GetDataStart(), stream->GetDataStart() + stream->GetCurrentSize());
}

// Reads `root` from `bytes` with `reader`.
inline bool ReadRoot(cIVXPersistReader* reader, cIVXPersistResource2* root, const std::vector<uint8_t>& bytes) {
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return reader->ReadRoot(root, stream->AsIVXIStream(), nullptr);
}

} // namespace vx::bench
