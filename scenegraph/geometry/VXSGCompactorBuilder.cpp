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

// The primitive's indices. The stored list is read in place when the container is this library's own,
// since walking a sequence costs virtual calls per index; otherwise a copy is kept in `copies`.
const std::vector<uint16_t>* PrimitiveIndices(const cIGeometryDataContainer* data, uint32_t primitive,
                                              std::vector<std::vector<uint16_t>>& copies) {
    if (const auto* own = dynamic_cast<const cGeometryDataContainer*>(data)) {
        if (const std::vector<uint16_t>* list = own->VertexIndexList(primitive)) {
            return list;
        }
    }
    copies[primitive] = ToVector(data->PrimitiveVertexIndices(primitive));
    return &copies[primitive];
}

// The component's class list, empty when the class has none (the identity).
std::vector<uint16_t> ClassIndices(const cIGeometryDataContainer* data, uint32_t component,
                                   tGDElementClass elementClass) {
    if (!data->HasVertexElementIndices(component, elementClass)) {
        return {};
    }
    if (const auto* own = dynamic_cast<const cGeometryDataContainer*>(data)) {
        const std::vector<uint16_t>* list = own->ClassList(component, elementClass);
        return list != nullptr ? *list : std::vector<uint16_t>();
    }
    return ToVector(data->VertexElementIndices(component, elementClass));
}

// Numbers the vertices of one component's primitives, appending the new indices to `list` and, per new
// vertex, its old number to `oldOf` (new numbers are given densely, so that is the old-vertex table). False,
// with `list` as it was and `oldOf` empty, when splitting would need more vertices than 16-bit indices
// address.
bool NumberComponent(const std::vector<uint32_t>& primitives, const std::vector<const std::vector<uint16_t>*>& indices,
                     bool split, std::vector<int32_t>& newOf, std::vector<uint16_t>& list,
                     std::vector<cCompactorBuilder::cPrimMapInfo>& map, std::vector<uint16_t>& oldOf) {
    const size_t start = list.size();
    // `newOf` comes and goes back all unassigned; it is shared by the components to save allocations.
    auto reset = [&] {
        for (uint32_t p : primitives) {
            for (uint16_t v : *indices[p]) {
                newOf[v] = kUnassigned;
            }
        }
    };
    uint32_t next = 0;
    for (uint32_t p : primitives) {
        const std::vector<uint16_t>& old = *indices[p];
        map[p].mFirstIndex = static_cast<uint32_t>(list.size());
        for (uint16_t v : old) {
            if (newOf[v] == kUnassigned) {
                if (next == kMaxVertices) {
                    reset();
                    list.resize(start);
                    oldOf.clear();
                    return false;
                }
                newOf[v] = static_cast<int32_t>(next++);
                oldOf.push_back(v);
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
    reset();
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
    // Read only until the primitives are rewritten at the end.
    std::vector<const std::vector<uint16_t>*> indices(primitiveCount, nullptr);
    std::vector<std::vector<uint16_t>> copies(primitiveCount);
    size_t total = 0;
    // Each component's primitives, in container order.
    std::vector<std::vector<uint32_t>> primitivesOf(componentCount);
    for (uint32_t p = 0; p < primitiveCount; ++p) {
        const uint32_t component = data->PrimitiveInfo(p).meshComponentIndex;
        if (component < componentCount) {
            primitivesOf[component].push_back(p);
            indices[p] = PrimitiveIndices(data, p, copies);
            total += indices[p]->size();
        }
    }
    std::vector<uint16_t> list;
    list.reserve(total);
    std::vector<bool> compacted(componentCount, false);
    std::vector<int32_t> newOf;
    std::vector<std::vector<uint16_t>> oldOf(componentCount);
    for (uint32_t c = 0; c < componentCount; ++c) {
        const uint32_t numVertices = data->MeshComponentInfo(c).numVertices;
        bool valid = numVertices != 0;
        for (uint32_t p : primitivesOf[c]) {
            valid = valid && std::all_of(indices[p]->begin(), indices[p]->end(),
                                         [numVertices](uint16_t v) { return v < numVertices; });
        }
        if (!valid) {
            continue;
        }
        compacted[c] = true;
        newOf.resize(std::max<size_t>(newOf.size(), numVertices), kUnassigned);
        std::vector<uint16_t>& table = oldOf[c];
        if (!NumberComponent(primitivesOf[c], indices, mSplitPrimitives, newOf, list, map, table)) {
            NumberComponent(primitivesOf[c], indices, false, newOf, list, map, table);
        }
    }
    if (list.empty()) {
        return;
    }
    for (uint32_t c = 0; c < componentCount; ++c) {
        if (!compacted[c]) {
            continue;
        }
        // A component no primitive uses keeps its old vertex 0.
        std::vector<uint16_t>& table = oldOf[c];
        if (table.empty()) {
            table.push_back(0);
        }
        const auto n = static_cast<uint32_t>(table.size());
        const tGDElementClass classes[] = {kGDPositionClass, kGDSurfaceClass, kGDMaterialClass};
        std::vector<std::vector<uint16_t>> lists;
        for (tGDElementClass elementClass : classes) {
            const std::vector<uint16_t> current = ClassIndices(data, c, elementClass);
            std::vector<uint16_t> remapped(n);
            for (uint32_t j = 0; j < n; ++j) {
                // No list, or one shorter than the component, counts as the identity past its end.
                remapped[j] = table[j] < current.size() ? current[table[j]] : table[j];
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
