#pragma once

#include <cstdint>

#include "files/KJStream.h"
#include "framework/KJAutoRefCount.h"

// The streams through which the scene-graph factory reads and writes a record. Each is a framework stream
// of its own encoding, little-endian numbers and strings as a base-128 length followed by their bytes,
// whose raw bytes go to the record's stream: so a block has the same bytes whatever typed form the
// record's own stream would give. Both hold a reference to the wrapped stream, are made with count 0 and
// are used by one thread at a time.

// Answers 1 and cIVXIStream::kIID itself; a query for cIVXPersistDBSerialRecord::kIID goes to the wrapped
// stream, so a reader that asks its stream for the record reaches the record. A null wrapped stream reads
// nothing and is in error.
class cIStreamStringBehaviourAdaptor : public cKJIStream {
public:
    explicit cIStreamStringBehaviourAdaptor(cIVXIStream* stream);
    ~cIStreamStringBehaviourAdaptor() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    bool Skip(uint32_t count) override;
    bool GetVoid(void* bytes, uint32_t count) override;
    bool GetError() override;

private:
    cKJAutoRefCount<cIVXIStream> mStream;
};

// Answers 1 and cIVXOStream::kIID only. A null wrapped stream writes nothing and is in error.
class cOStreamStringBehaviourAdaptor : public cKJOStream {
public:
    explicit cOStreamStringBehaviourAdaptor(cIVXOStream* stream);
    ~cOStreamStringBehaviourAdaptor() override;

    bool Flush() override;
    bool SetVoid(const void* bytes, uint32_t count) override;
    bool GetError() override;

private:
    cKJAutoRefCount<cIVXOStream> mStream;
};
