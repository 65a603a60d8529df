/*
 * Moves scene-graph resources between memory and database records through one shared reader and
 * one shared writer. Read and Write take the factory's lock, obtain a stream and the needed
 * interface by QueryInterface, wrap the stream in an adaptor and pass the root object on. The
 * binary reader and writer are created through VXCOM on first need and then kept. The factory is a
 * single object reached through Instance, and creating it by class id yields that same object.
 */
#include "scenegraph/core/VXSGSceneGraphFactory.h"

#include "files/VXStream.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSGStreamAdaptors.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneGraph {

namespace {

using tResourceManager = cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                                       cVXPersistResourceManager::kServiceID>;

} // namespace

// An uncounted pointer: it does not keep the factory alive, and the destructor resets it so that
// the next Instance call builds a new one.
cSceneGraphFactory* cSceneGraphFactory::sInstance = nullptr;

cSceneGraphFactory* cSceneGraphFactory::Instance() {
    if (sInstance == nullptr) {
        sInstance = new cSceneGraphFactory();
    }
    return sInstance;
}

cSceneGraphFactory::~cSceneGraphFactory() {
    if (sInstance == this) {
        sInstance = nullptr;
    }
}

bool cSceneGraphFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    if (iid == cISceneGraphFactory::kIID) {
        *out = static_cast<cISceneGraphFactory*>(this);
        AddRef();
        return true;
    }
    return cVXPersistResourceFactory::QueryInterface(iid, out);
}

// Both bases declare AddRef and Release; these overrides send them to the one count in
// cVXPersistResourceFactory, whichever interface the caller holds.
uint32_t cSceneGraphFactory::AddRef() {
    return cVXPersistResourceFactory::AddRef();
}

uint32_t cSceneGraphFactory::Release() {
    return cVXPersistResourceFactory::Release();
}

bool cSceneGraphFactory::CreateInstance(uint32_t clsid, uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    cIVXCOM* com = VXCOM();
    return com != nullptr && com->GetClassObject(clsid, iid, out);
}

bool cSceneGraphFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    // Held until the function returns, since the reader is shared and may also be created below.
    // The checks that can fail come before ReadRoot, so the resource is not modified by a call
    // that stops early.
    cKJLock lock(GetLock());
    cKJAutoRefCount<cIVXIStream> stream;
    if (!record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource2> graph;
    if (!resource->QueryInterface(cIVXPersistResource2::kIID, graph.AsPPVoidParam())) {
        return false;
    }
    cIVXPersistReader* reader = Reader();
    if (reader == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> adaptor(new cIStreamStringBehaviourAdaptor(stream));
    // Dependencies are looked up through the segment the record came from.
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    // The result is not tested: if the record hands out no segment, the holder stays null and
    // ReadRoot is called with a null segment.
    record->GetParentSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam());
    return reader->ReadRoot(graph, adaptor, segment);
}

bool cSceneGraphFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJLock lock(GetLock());
    cKJAutoRefCount<cIVXOStream> stream;
    if (!record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<cISGResource> named;
    // Reading needs only cIVXPersistResource2, but writing needs cISGResource, because the segment
    // is taken from the resource itself.
    if (!resource->QueryInterface(cISGResource::kIID, named.AsPPVoidParam())) {
        return false;
    }
    cIVXPersistWriter* writer = Writer();
    if (writer == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> adaptor(new cOStreamStringBehaviourAdaptor(stream));
    // Unlike reading, writing names dependencies through the segment the resource belongs to.
    return writer->WriteRoot(named, adaptor, named->Segment());
}

bool cSceneGraphFactory::SerialRead(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

bool cSceneGraphFactory::SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

void cSceneGraphFactory::RegisterAsObjectFactory(uint32_t type) {
    tResourceManager manager;
    if (manager != nullptr) {
        // The manager creates the factory class through VXCOM, which answers this object.
        manager->RegisterObjectFactory(kCLSID, type, nullptr);
    }
}

void cSceneGraphFactory::SetReader(cIVXPersistReader* reader) {
    mReader = reader;
}

// Passing null does not disable writing in the default mode: the next Writer call finds no current
// writer and installs the factory's own again.
void cSceneGraphFactory::SetWriter(cIVXPersistWriter* writer) {
    mCurrentWriter = writer;
}

void cSceneGraphFactory::SetReadMode(eReadMode mode) {
    mReadMode = mode;
}

void cSceneGraphFactory::SetWriteMode(eWriteMode mode) {
    // Setting the mode already in force changes nothing, so a writer installed by SetWriter while
    // the mode is default stays in use.
    if (mode == mWriteMode) {
        return;
    }
    mWriteMode = mode;
    if (mCurrentWriter == nullptr) {
        Writer();
    } else if (mode == kWriteModeDefault && mCurrentWriter != mDefaultWriter) {
        // mDefaultWriter may still be null here, if only an installed writer has been used so far.
        // The current writer is then null too, and the next Writer call creates the binary one.
        mCurrentWriter = mDefaultWriter;
    }
}

cIVXPersistResourceFactory* cSceneGraphFactory::AsIVXResourceFactory() {
    return this;
}

// Creation is retried on each call until it succeeds, since a failure leaves mReader null. The
// caller gets a borrowed pointer, which SetReader can invalidate by replacing the held reader.
cIVXPersistReader* cSceneGraphFactory::Reader() {
    if (mReader == nullptr) {
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID,
                                mReader.AsPPVoidParam());
        }
    }
    return mReader;
}

cIVXPersistWriter* cSceneGraphFactory::Writer() {
    if (mCurrentWriter != nullptr) {
        return mCurrentWriter;
    }
    if (mDefaultWriter == nullptr) {
        if (cIVXCOM* com = VXCOM()) {
            com->GetClassObject(cVXPersistBinaryWriter::kCLSID, cIVXPersistWriter::kIID,
                                mDefaultWriter.AsPPVoidParam());
        }
    }
    // Outside the default mode the binary writer may have been created just above, yet it is not
    // handed out. With mode 1 and no writer installed, this returns null and Write reports false.
    if (mWriteMode != kWriteModeDefault) {
        return nullptr;
    }
    mCurrentWriter = mDefaultWriter;
    return mCurrentWriter;
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneGraphFactory() {
    // The factory has two cIVXUnknown bases, so the cast picks the resource-factory one. As
    // Instance adds no reference, neither does this.
    return static_cast<cIVXPersistResourceFactory*>(nVXSceneGraph::cSceneGraphFactory::Instance());
}

uint32_t VXCOM_nVXSceneGraph_cSceneGraphFactoryCLSID() {
    return nVXSceneGraph::cSceneGraphFactory::kCLSID;
}
