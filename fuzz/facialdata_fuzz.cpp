// Reads the fuzz input as a facial data record through the facial-data factory, over each record kind a
// package hands out, against face meshes laid out as the sample game's (5 x 5 grids; the male ones
// narrower) for every age and gender at levels 0 and 1. A table record that is refused leaves a fresh
// facial data empty (version 1 records keep what they read before the failure, as the factory says). What
// reads writes a record (version 5) that reads back; that one writes a record whose faces read back to
// the same vectors.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataConversions.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "fuzz/RecordFuzzSupport.h"

namespace {

using namespace nQVMKRCore;
using recordfuzz::Check;

class cGridMeshes : public cQVFaceMeshSource {
public:
    std::vector<cFaceMeshVertex> MeshVertices(uint32_t, uint32_t gender, uint32_t lod) override {
        if (lod > 1) {
            return {};
        }
        const int n = lod == 0 ? 5 : 3;
        const float xScale = gender == 1 ? 0.9F : 1.0F;
        std::vector<cFaceMeshVertex> vertices;
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) {
                cFaceMeshVertex vertex;
                vertex.basePosition =
                    nVXNumerics::cVector3f((0.05F * float(i) - 0.1F) * xScale, 0.05F * float(j) - 0.1F, 0.0F);
                vertex.u = float(i) / float(n - 1);
                vertex.v = float(j) / float(n - 1);
                vertices.push_back(vertex);
            }
        }
        return vertices;
    }
};

cQVFacialDataFactory& Factory() {
    static cGridMeshes sMeshes;
    static cQVFacialDataFactory* sFactory = [] {
        auto* factory = new cQVFacialDataFactory([] { return &sMeshes; });
        factory->AddRef();
        return factory;
    }();
    return *sFactory;
}

cKJAutoRefCount<cIQVFacialData> FacialData(cIVXPersistResource* resource) {
    cKJAutoRefCount<cIQVFacialData> data = recordfuzz::View<cIQVFacialData>(resource);
    Check(data != nullptr);
    return data;
}

bool Near(const cIQVFacialData& a, const cIQVFacialData& b) {
    auto& left = const_cast<cIQVFacialData&>(a);
    auto& right = const_cast<cIQVFacialData&>(b);
    if (*left.GetDataKeys() != *right.GetDataKeys()) {
        return false;
    }
    for (uint32_t key : *left.GetDataKeys()) {
        const tFacialVector* x = left.GetFacialData(key);
        const tFacialVector* y = right.GetFacialData(key);
        if ((x == nullptr) != (y == nullptr) || (x != nullptr && x->size() != y->size())) {
            return false;
        }
        for (size_t i = 0; x != nullptr && i < x->size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                const float p = (*x)[i][c];
                const float q = (*y)[i][c];
                const bool same = p == q || (std::isnan(p) && std::isnan(q)) ||
                                  std::fabs(p - q) <= 1e-4F * (1.0F + std::fabs(p));
                if (!same) {
                    return false;
                }
            }
        }
    }
    return true;
}

void ReadOne(const cVXPersistResourceKey& key, cIVXPersistDBRecord* record, const uint8_t* data,
             size_t size) {
    cQVFacialDataFactory& factory = Factory();
    cKJAutoRefCount<cIVXPersistResource> resource = recordfuzz::Fresh(factory, key.type);
    if (!factory.Read(resource, record)) {
        const bool version1 = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0 && data[3] == 0;
        Check(version1 || FacialData(resource)->GetDataKeys()->empty());
        return;
    }
    bool ok = false;
    const recordfuzz::Bytes first = recordfuzz::Written(factory, resource, key, &ok);
    if (!ok) {
        return;
    }
    cKJAutoRefCount<cIVXPersistResource> second = recordfuzz::Fresh(factory, key.type);
    Check(factory.Read(second, recordfuzz::MemoryRecord(key, first.data(), first.size())));
    const recordfuzz::Bytes again = recordfuzz::Written(factory, second, key, &ok);
    Check(ok);
    cKJAutoRefCount<cIVXPersistResource> third = recordfuzz::Fresh(factory, key.type);
    Check(factory.Read(third, recordfuzz::MemoryRecord(key, again.data(), again.size())));
    Check(Near(*FacialData(second), *FacialData(third)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    recordfuzz::SceneGraphFramework();
    recordfuzz::cInputScope scope(size);
    const cVXPersistResourceKey key(0xCCCEF852, 0x7E5CF001, 1);
    recordfuzz::ForEachRecordKind(key, data, size,
                                  [&](cIVXPersistDBRecord* record) { ReadOne(key, record, data, size); });
    return 0;
}
