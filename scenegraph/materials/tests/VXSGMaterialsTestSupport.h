#pragma once

#include <cstdint>
#include <string>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"

namespace nVXSGMaterialsTest {

// A framework of kind `Base` that keeps what is written to its standard streams (the log goes there).
template <class Base> class cLogKeepingFramework : public Base {
public:
    cIVXOStream* StdErr() override { return mErrors->AsIVXOStream(); }
    cIVXOStream* StdOut() override { return mOutput->AsIVXOStream(); }
    std::string LogText() const { return Text(mErrors) + Text(mOutput); }

private:
    static std::string Text(const cKJAutoRefCount<cKJSerializableStream>& stream) {
        const uint8_t* data = stream->GetDataStart();
        return data == nullptr ? std::string() : std::string(data, data + stream->GetCurrentSize());
    }
    cKJAutoRefCount<cKJSerializableStream> mErrors{new cKJSerializableStream()};
    cKJAutoRefCount<cKJSerializableStream> mOutput{new cKJSerializableStream()};
};

// Stands in for the scene graph's director under the id `id`: the core's and this library's classes, the
// persisted ones known to the binary reader.
class cMaterialsTestDirector : public cKJCOMDllDirector {
public:
    explicit cMaterialsTestDirector(uint32_t id) : mID(id) {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return mID; }

private:
    uint32_t mID;
};

} // namespace nVXSGMaterialsTest
