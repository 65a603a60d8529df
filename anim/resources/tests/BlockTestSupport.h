/*
 * Writes and reads single blocks of data by hand, using a cBlockRoot whose content is a callback.
 * WriteBlock returns the record that ReadBlock can then read, possibly after a test has altered
 * it. Both get the writer or reader from the component registry, so they need a started framework
 * such as AnimFixture's.
 */
#pragma once

#include <functional>
#include <vector>

#include "anim/resources/tests/AnimTestSupport.h"
#include "anim/resources/tests/BlockRoot.h"

namespace animtest {

// The root writes its type info before calling `write`, so the bytes returned hold more than the
// block itself.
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
    // Only the read callback is set; the root must not be written.
    root->mRead = std::move(read);
    cKJAutoRefCount<cIVXPersistReader> reader;
    EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID,
                                        reader.AsPPVoidParam()));
    cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
    stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // `read` runs after the type info is consumed, and its false makes the root's own read fail.
    return reader->ReadRoot(root, stream->AsIVXIStream(), nullptr);
}

// Wraps the new string in a counted pointer, ready for a cVXPersistTypeInfo.
inline cKJAutoRefCount<cIVXString> TypeName(const char* name) {
    return cKJAutoRefCount<cIVXString>(new cKJString(name));
}

} // namespace animtest
