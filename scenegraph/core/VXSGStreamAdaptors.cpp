/*
 * Passes raw skips, reads, writes and flushes on to a wrapped stream, while the framework base
 * classes supply the typed encoding. Each forwarded call first tests the wrapped stream for null,
 * so a null one shows up as a failed call and a set error state. Errors are not kept here;
 * GetError asks the wrapped stream each time.
 */
#include "scenegraph/core/VXSGStreamAdaptors.h"

#include "resdb/VXPersistDB.h"

// Scene-graph blocks are little-endian on every host, which is the framework streams' default order.
cIStreamStringBehaviourAdaptor::cIStreamStringBehaviourAdaptor(cIVXIStream* stream)
    : cKJIStream(cKJIStream::kLittleEndian), mStream(stream) {}

cIStreamStringBehaviourAdaptor::~cIStreamStringBehaviourAdaptor() = default;

bool cIStreamStringBehaviourAdaptor::QueryInterface(uint32_t iid, void** out) {
    // Forwarding just this id keeps a reader that asks for the stream interface on the adaptor,
    // and so on its encoding.
    if (iid == cIVXPersistDBSerialRecord::kIID) {
        return mStream != nullptr && mStream->QueryInterface(iid, out);
    }
    return cKJIStream::QueryInterface(iid, out);
}

bool cIStreamStringBehaviourAdaptor::Skip(uint32_t count) {
    return mStream != nullptr && mStream->Skip(count);
}

bool cIStreamStringBehaviourAdaptor::GetVoid(void* bytes, uint32_t count) {
    return mStream != nullptr && mStream->GetVoid(bytes, count);
}

bool cIStreamStringBehaviourAdaptor::GetError() {
    return mStream == nullptr || mStream->GetError();
}

cOStreamStringBehaviourAdaptor::cOStreamStringBehaviourAdaptor(cIVXOStream* stream)
    : cKJOStream(cKJOStream::kLittleEndian), mStream(stream) {}

cOStreamStringBehaviourAdaptor::~cOStreamStringBehaviourAdaptor() = default;

bool cOStreamStringBehaviourAdaptor::Flush() {
    return mStream != nullptr && mStream->Flush();
}

bool cOStreamStringBehaviourAdaptor::SetVoid(const void* bytes, uint32_t count) {
    return mStream != nullptr && mStream->SetVoid(bytes, count);
}

bool cOStreamStringBehaviourAdaptor::GetError() {
    return mStream == nullptr || mStream->GetError();
}
