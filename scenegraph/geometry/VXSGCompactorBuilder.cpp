#include "scenegraph/geometry/VXSGCompactorBuilder.h"

#include <algorithm>
#include <vector>

#include "text/KJString.h"

namespace nVXSceneGraph {

namespace {

constexpr int32_t kUnassigned = -1;
// 16-bit indices address this many vertices.
constexpr uint32_t kMaxVertices = 65536;

std::vector<uint16_t> ToVector(tGDIndexSequence sequence) {
    std::vector<uint16_t> values;
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

// Numbers the vertices of one component's primitives, appending the new indices to `list`. False, with
// `list` as it was, when splitting would need more vertices than 16-bit indices address.
bool NumberComponent(const std::vector<uint32_t>& primitives, const std::vector<std::vector<uint16_t>>& indices,
                     uint32_t numVertices, bool split, std::vector<uint16_t>& list,
                     std::vector<cCompactorBuilder::cPrimMapInfo>& map) {
    const size_t start = list.size();
    std::vector<int32_t> newOf(numVertices, kUnassigned);
    uint32_t next = 0;
    for (uint32_t p : primitives) {
        const std::vector<uint16_t>& old = indices[p];
        map[p].mFirstIndex = static_cast<uint32_t>(list.size());
        for (uint16_t v : old) {
            if (newOf[v] == kUnassigned) {
                if (next == kMaxVertices) {
                    list.resize(start);
                    return false;
                }
                newOf[v] = static_cast<int32_t>(next++);
            }
            list.push_back(static_cast<uint16_t>(newOf[v]));
        }
        map[p].mNumIndices = static_cast<uint32_t>(old.size());
        if (split) {
            for (uint16_t v : old) {
                newOf[v] = kUnassigned;
            }
        }
    }
    return true;
}

} // namespace

bool cCompactorBuilder::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cICompactorBuilder::kIID) {
        *out = static_cast<cICompactorBuilder*>(this);
        AddRef();
        return true;
    }
    return cGeometryBuilder::QueryInterface(iid, out);
}

void cCompactorBuilder::RemapVertices(cIGeometryDataContainer* data) const {
    if (data == nullptr) {
        return;
    }
    const uint32_t primitiveCount = data->NumPrimitives();
    const uint32_t componentCount = data->NumMeshComponents();
    std::vector<cPrimMapInfo> map(primitiveCount);
    std::vector<std::vector<uint16_t>> indices(primitiveCount);
    // Each component's primitives, in container order.
    std::vector<std::vector<uint32_t>> primitivesOf(componentCount);
    for (uint32_t p = 0; p < primitiveCount; ++p) {
        const uint32_t component = data->PrimitiveInfo(p).meshComponentIndex;
        if (component < componentCount) {
            primitivesOf[component].push_back(p);
            indices[p] = ToVector(data->PrimitiveVertexIndices(p));
        }
    }
    std::vector<uint16_t> list;
    std::vector<bool> compacted(componentCount, false);
    for (uint32_t c = 0; c < componentCount; ++c) {
        const uint32_t numVertices = data->MeshComponentInfo(c).numVertices;
        bool valid = numVertices != 0;
        for (uint32_t p : primitivesOf[c]) {
            valid = valid && std::all_of(indices[p].begin(), indices[p].end(),
                                         [numVertices](uint16_t v) { return v < numVertices; });
        }
        if (!valid) {
            continue;
        }
        compacted[c] = true;
        if (!NumberComponent(primitivesOf[c], indices, numVertices, mSplitPrimitives, list, map)) {
            NumberComponent(primitivesOf[c], indices, numVertices, false, list, map);
        }
    }
    if (list.empty()) {
        return;
    }
    for (uint32_t c = 0; c < componentCount; ++c) {
        if (!compacted[c]) {
            continue;
        }
        uint32_t largest = 0;
        for (uint32_t p : primitivesOf[c]) {
            for (uint32_t k = 0; k < map[p].mNumIndices; ++k) {
                largest = std::max<uint32_t>(largest, list[map[p].mFirstIndex + k]);
            }
        }
        const uint32_t n = largest + 1;
        std::vector<uint16_t> oldOf(n, 0);
        for (uint32_t p : primitivesOf[c]) {
            for (uint32_t k = 0; k < map[p].mNumIndices; ++k) {
                oldOf[list[map[p].mFirstIndex + k]] = indices[p][k];
            }
        }
        const tGDElementClass classes[] = {kGDPositionClass, kGDSurfaceClass, kGDMaterialClass};
        std::vector<std::vector<uint16_t>> lists;
        for (tGDElementClass elementClass : classes) {
            const std::vector<uint16_t> current = ToVector(data->VertexElementIndices(c, elementClass));
            std::vector<uint16_t> remapped(n);
            for (uint32_t j = 0; j < n; ++j) {
                // A class list shorter than the component counts as the identity past its end.
                remapped[j] = oldOf[j] < current.size() ? current[oldOf[j]] : oldOf[j];
            }
            lists.push_back(std::move(remapped));
        }
        data->SetMeshComponentNumVertices(c, n);
        for (size_t i = 0; i < 3; ++i) {
            data->SetVertexElementIndices(c, classes[i], lists[i].data(), n);
        }
    }
    for (uint32_t p = 0; p < primitiveCount; ++p) {
        if (map[p].mNumIndices > 0) {
            data->SetPrimitiveVertexIndices(p, list.data() + map[p].mFirstIndex, map[p].mNumIndices);
        }
    }
}

bool cCompactorBuilder::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    return cGeometryBuilder::ReadFrom(reader);
}

cVXPersistTypeInfo cCompactorBuilder::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cCompactorBuilder")), kCLSID, kVersion};
}

bool cCompactorBuilder::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && cGeometryBuilder::WriteTo(writer);
}

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecCompactorBuilder() {
    return static_cast<nVXSceneGraph::cIGeometryBuilder*>(new nVXSceneGraph::cCompactorBuilder());
}

uint32_t VXCOM_nVXSceneGraph_cCompactorBuilderCLSID() {
    return nVXSceneGraph::cCompactorBuilder::kCLSID;
}
