#include "family/charcore/tools/QVSampleSceneGraphWriting.h"

#include <filesystem>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistSurveyorWriter.h"
#include "scenegraph/core/VXSGStreamAdaptors.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nQVSampleGame {

namespace {

// The surveyor writer the persist writer makes through the component object, for a program whose
// directors do not offer it. It is never destroyed, so that it outlives the component object it joins.
class cSurveyorDirector final : public cKJCOMDllDirector {
public:
    cSurveyorDirector() {
        AddCls(cVXPersistSurveyorWriter::kCLSID, [] {
            return static_cast<cIVXUnknown*>(
                static_cast<cIVXPersistSurveyorWriter*>(new cVXPersistSurveyorWriter()));
        });
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D41; }
};

bool CanMakeSurveyor() {
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIVXPersistSurveyorWriter> surveyor;
    return com != nullptr &&
           com->GetClassObject(cVXPersistSurveyorWriter::kCLSID, cIVXPersistSurveyorWriter::kIID,
                               surveyor.AsPPVoidParam()) &&
           surveyor != nullptr;
}

} // namespace

bool PrepareSceneGraphWriting() {
    // Resource names live in the scene graph's string pool: without a scene-graph service the process's
    // own pool (the one the service hands out) is used.
    if (nKJSceneGraph::StringPool() == nullptr) {
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
    }
    // The persist writer walks the object graph with the resource manager's surveyor class.
    if (VXCOM() == nullptr) {
        return false;
    }
    if (!CanMakeSurveyor()) {
        static bool sAdded = false;
        if (!sAdded) {
            sAdded = true;
            KJGetCOMDllDirector()->AddDirector(new cSurveyorDirector());
        }
        return CanMakeSurveyor();
    }
    return true;
}

cKJAutoRefCount<cVXDBSegmentPackedFile> OpenSceneGraphPackage(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::filesystem::remove(path, error);
    if (!PrepareSceneGraphWriting()) {
        return nullptr;
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    if (!package->Init() || !package->SetPath(cKJString(path)) || !package->Open(true, true)) {
        return nullptr;
    }
    return package;
}

bool WriteSceneGraphResource(cIVXPersistDBSegment* segment, nVXSceneGraph::cISGResource* named,
                             cIVXPersistResource2* resource, const std::string& name, uint32_t type,
                             bool factoryForm) {
    named->SetNameAndSegment(name.c_str(), segment);
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), type, nullptr);
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream;
    record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam());
    if (factoryForm && stream != nullptr) {
        cKJAutoRefCount<cIVXOStream> adaptor(new cOStreamStringBehaviourAdaptor(stream));
        stream = adaptor;
    }
    cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
    const bool written = stream != nullptr && writer->WriteRoot(resource, stream, segment);
    stream = nullptr;
    const bool closed = written ? segment->CloseRecord(record) : segment->AbortRecord(record);
    record->Release();
    return written && closed;
}

} // namespace nQVSampleGame
