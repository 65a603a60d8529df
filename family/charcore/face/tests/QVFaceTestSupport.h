#pragma once

// What the face tests share: meshes to convert facial data against, and record bytes built by hand.

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataConversions.h"
#include "numerics/VXVector.h"

namespace nQVFaceTest {

using nQVMKRCore::cFaceMeshVertex;
using nVXNumerics::cVector3f;

// Meshes set per data key; a key without a mesh has none.
class cKeyedMeshes : public nQVMKRCore::cQVFaceMeshSource {
public:
    void Set(uint32_t key, std::vector<cFaceMeshVertex> vertices) { mMeshes[key] = std::move(vertices); }

    std::vector<cFaceMeshVertex> MeshVertices(uint32_t age, uint32_t gender, uint32_t lod) override {
        const auto found = mMeshes.find(nQVMKRCore::BuildFacialDataKey(age, gender, lod));
        return found != mMeshes.end() ? found->second : std::vector<cFaceMeshVertex>{};
    }

private:
    std::map<uint32_t, std::vector<cFaceMeshVertex>> mMeshes;
};

// The corners of an n × n grid face as the sample game lays it out: vertex (i, j) at
// (0.05 i − 0.1, 0.05 j − 0.1, 0) with uv (i / (n − 1), j / (n − 1)); per cell, row by row, the triangles
// (a, b, c) and (b, d, c) with a = (i, j), b = (i + 1, j), c = (i, j + 1), d = (i + 1, j + 1).
inline std::vector<cFaceMeshVertex> GridCorners(int n, float xScale = 1.0F) {
    const auto vertex = [n, xScale](int i, int j) {
        cFaceMeshVertex v;
        v.basePosition = cVector3f((0.05F * float(i) - 0.1F) * xScale, 0.05F * float(j) - 0.1F, 0.0F);
        v.u = float(i) / float(n - 1);
        v.v = float(j) / float(n - 1);
        return v;
    };
    std::vector<cFaceMeshVertex> corners;
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            for (const auto& [ci, cj] : {std::pair{i, j}, {i + 1, j}, {i, j + 1}, {i + 1, j}, {i + 1, j + 1}, {i, j + 1}}) {
                corners.push_back(vertex(ci, cj));
            }
        }
    }
    return corners;
}

// Little-endian record bytes.
class cBytes {
public:
    cBytes& U32(uint32_t value) { return Put(&value, 4); }
    cBytes& U16(uint16_t value) { return Put(&value, 2); }
    cBytes& F32(float value) { return Put(&value, 4); }
    cBytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
    const std::vector<uint8_t>& Get() const { return mBytes; }

private:
    cBytes& Put(const void* value, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(value);
        mBytes.insert(mBytes.end(), bytes, bytes + size);
        return *this;
    }
    std::vector<uint8_t> mBytes;
};

} // namespace nQVFaceTest
