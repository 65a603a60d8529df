#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOMFactory.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceFactory.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneGraph {

// The resource factory of every scene-graph resource type: it creates resources by class id (which is
// their type id) and moves a resource between its objects and its record through a persist reader and
// writer. One per process (cSceneGraphFactory::Instance).
class cISceneGraphFactory : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x85259C23;

    // Stored only; reading does not depend on it.
    enum eReadMode : uint32_t { kReadModeDefault = 0 };
    // In the default mode records are written with the factory's own binary writer; in any other mode
    // with the writer installed by SetWriter, or not at all when none is.
    enum eWriteMode : uint32_t { kWriteModeDefault = 0 };

    // Makes this factory the resource manager's factory for the type. Nothing happens when the framework
    // holds no resource manager.
    virtual void RegisterAsObjectFactory(uint32_t type) = 0;
    // Hold the reader, or the writer in use (a reference is kept; null drops it).
    virtual void SetReader(cIVXPersistReader* reader) = 0;
    virtual void SetWriter(cIVXPersistWriter* writer) = 0;
    virtual void SetReadMode(eReadMode mode) = 0;
    // Switching to the default mode makes the factory's own writer the one in use.
    virtual void SetWriteMode(eWriteMode mode) = 0;
    // Borrowed.
    virtual cIVXPersistResourceFactory* AsIVXResourceFactory() = 0;
    // The reader in use, the binary reader made on first need; borrowed, null when none can be made.
    virtual cIVXPersistReader* Reader() = 0;
    // The writer in use; without one, the factory's own binary writer in the default mode and null in any
    // other. Borrowed.
    virtual cIVXPersistWriter* Writer() = 0;

protected:
    ~cISceneGraphFactory() = default;
};

// The factory. QueryInterface answers cISceneGraphFactory::kIID, then what the resource-factory base
// answers (its interface and 1); the count is the base's. The last Release destroys it, and the next
// Instance makes a new one.
//
// Read, Write and the record-based creation hold the factory's lock, so one record at a time passes
// through the shared reader and writer; the setters and Instance take no lock.
class cSceneGraphFactory : public cVXPersistResourceFactory, public cISceneGraphFactory {
public:
    static constexpr uint32_t kCLSID = 0xE5259C1B;

    // The factory, made on the first call (count 0); no reference is added. Main thread.
    static cSceneGraphFactory* Instance();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    using cVXPersistResourceFactory::CreateInstance;
    // A new object of the class through VXCOM(); `*out` is set to null first. False for a null `out`.
    bool CreateInstance(uint32_t clsid, uint32_t iid, void** out) override;
    // Rebuilds the resource from the record's framing and blocks. False when the record has no input
    // stream, the resource is no object graph, no reader can be made or the reader refused the record;
    // the resource is untouched in the first three cases.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // Writes the resource, a cISGResource, into the record, naming its dependencies through the
    // resource's own segment. False when the record has no output stream, the resource is no scene-graph
    // resource, no writer is in use or the writer failed.
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    // Scene-graph resources have no typed-record form: false.
    bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;
    bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) override;

    void RegisterAsObjectFactory(uint32_t type) override;
    void SetReader(cIVXPersistReader* reader) override;
    void SetWriter(cIVXPersistWriter* writer) override;
    void SetReadMode(eReadMode mode) override;
    void SetWriteMode(eWriteMode mode) override;
    cIVXPersistResourceFactory* AsIVXResourceFactory() override;
    cIVXPersistReader* Reader() override;
    cIVXPersistWriter* Writer() override;

private:
    cSceneGraphFactory() = default;
    ~cSceneGraphFactory() override;

    static cSceneGraphFactory* sInstance;

    eReadMode mReadMode = kReadModeDefault;
    eWriteMode mWriteMode = kWriteModeDefault;
    cKJAutoRefCount<cIVXPersistWriter> mDefaultWriter;
    cKJAutoRefCount<cIVXPersistReader> mReader;
    cKJAutoRefCount<cIVXPersistWriter> mCurrentWriter;
};

} // namespace nVXSceneGraph

// The VXCOM creator answers the one factory, not a new object.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecSceneGraphFactory();
uint32_t VXCOM_nVXSceneGraph_cSceneGraphFactoryCLSID();
