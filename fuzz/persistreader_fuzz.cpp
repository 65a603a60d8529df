// Reads the fuzz input as a persisted object graph, once from a memory stream and once from a record. A
// graph that reads must write itself again and read back from its own bytes. Nothing may crash, hang or
// leak, whatever the classes, counts and indices the input names.

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace {

using namespace vx::persisttest;

void Check(bool condition) {
    if (!condition) {
        __builtin_trap();
    }
}

struct Environment {
    Environment() {
        RegisterGraphClasses();
        framework = new cGraphTestFramework();
        Check(framework->COM().RealInit());
        manager = new cVXPersistResourceManager();
        framework->AddSystemService(manager);
    }
    cGraphTestFramework* framework;
    cKJAutoRefCount<cVXPersistResourceManager> manager;
};

// References read from the input may form cycles, also among objects the graph does not list; cutting
// the links of every live object lets them all go.
void CutLinks() {
    std::vector<cKJAutoRefCount<cIVXUnknown>> held;
    for (cNode* node : cNode::Live()) {
        held.emplace_back(static_cast<cIVXPersistSerializableReferent*>(node));
    }
    for (cEmbedded* embedded : cEmbedded::Live()) {
        held.emplace_back(static_cast<cIVXPersistSerializable2*>(embedded));
    }
    for (auto& object : held) {
        if (auto* node = dynamic_cast<cNode*>(object.operator->())) {
            node->mNext = nullptr;
            node->mEmbedded = nullptr;
        } else if (auto* embedded = dynamic_cast<cEmbedded*>(object.operator->())) {
            embedded->mTarget = nullptr;
            embedded->mInner = nullptr;
        }
    }
}

bool ReadGraph(cGraph* graph, cIVXIStream* stream) {
    cKJAutoRefCount<cVXPersistBinaryReader> reader(new cVXPersistBinaryReader());
    return reader->ReadRoot(graph, stream, nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Environment sEnvironment;
    const cVXPersistResourceKey key(kGraphType, 1, 2);
    {
        cKJAutoRefCount<cGraph> graph(new cGraph());
        graph->SetKey(key);
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        stream->SetVoid(data, static_cast<uint32_t>(size));
        if (ReadGraph(graph, stream->AsIVXIStream())) {
            cKJAutoRefCount<cKJSerializableStream> written(new cKJSerializableStream());
            cKJAutoRefCount<cVXPersistBinaryWriter> writer(new cVXPersistBinaryWriter());
            Check(writer->WriteRoot(graph, written->AsIVXOStream(), nullptr));
            cKJAutoRefCount<cGraph> again(new cGraph());
            again->SetKey(key);
            Check(ReadGraph(again, written->AsIVXIStream()));
            again->mRefs.clear();
        }
        graph->mRefs.clear();
    }
    {
        cKJAutoRefCount<cGraph> graph(new cGraph());
        graph->SetKey(key);
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(std::vector<uint8_t>(data, data + size)));
        ReadGraph(graph, record);
        graph->mRefs.clear();
    }
    CutLinks();
    sEnvironment.framework->ClearErrors();
    return 0;
}
