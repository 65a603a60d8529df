/*
 * Reorders a 16-bit triangle list through the face optimiser of the DirectX graphic system and, on
 * request, renumbers its vertices through the vertex optimiser. The work runs on a copy whose
 * indices start at 0. Each order that comes back is checked to be a permutation before it is used,
 * and the caller's list is written only after the last step that can refuse. The public functions
 * wrap this and turn a Direct3D exception into a logged false.
 */
#include "graphics/device/KJGraphic4IndexOptimizer.h"

#include <algorithm>

#include "framework/VXFrameWork.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "system/KJStd.h"

namespace nKJGraphic4 {

namespace {

constexpr int kMinimumTriangles = 4;
constexpr int kMaximumTriangles = 50000;
// Within the range of 16 bits, so positions and rebased indices below the span survive the casts
// to uint16_t.
constexpr uint32_t kMaximumVertexSpan = 50000;

// Looked up on every call: the optimiser is rare, and the look-up keeps no pointer across services.
const nVXGraphic4::cIGraphicSystemDX* FindGraphicSystem() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID, nVXGraphic4::cIGraphicSystemDX::kIID,
                                     &out) ||
        out == nullptr) {
        return nullptr;
    }
    auto* system = static_cast<nVXGraphic4::cIGraphicSystemDX*>(out);
    // The framework keeps its services until shutdown.
    system->Release();
    return system;
}

// True when `order` names each of 0 .. count - 1 once.
bool IsPermutation(const std::vector<uint32_t>& order, uint32_t count) {
    std::vector<bool> seen(count, false);
    for (uint32_t entry : order) {
        // The callers pass exactly `count` entries, so entries that are in range and never
        // repeated leave no number out.
        if (entry >= count || seen[entry]) {
            return false;
        }
        seen[entry] = true;
    }
    return true;
}

bool Optimize(int triangleCount, uint16_t* indices, std::vector<uint32_t>* renumbering, int& triangleCountOut,
              int& vertexCountOut) {
    if (indices == nullptr || triangleCount < kMinimumTriangles || triangleCount > kMaximumTriangles) {
        return false;
    }
    const uint32_t faces = static_cast<uint32_t>(triangleCount);
    const size_t indexCount = size_t{faces} * 3;
    const auto [low, high] = std::minmax_element(indices, indices + indexCount);
    const uint16_t smallest = *low;
    // The span counts unused indices in between too: a list using only 100, 105 and 139 has
    // smallest 100 and span 40. The operands are widened first, so 0 to 65535 gives 65536 and not
    // 0.
    const uint32_t span = uint32_t{*high} - smallest + 1;
    if (span > kMaximumVertexSpan) {
        return false;
    }
    const nVXGraphic4::cIGraphicSystemDX* system = FindGraphicSystem();
    if (system == nullptr) {
        return false;
    }

    // The optimisers see the list numbered from 0, so that every index lies below the vertex count they
    // are given.
    std::vector<uint16_t> rebased(indices, indices + indexCount);
    for (uint16_t& index : rebased) {
        index = static_cast<uint16_t>(index - smallest);
    }
    std::vector<uint32_t> faceOrder(faces, 0);
    // Non-zero means failure. The order is checked as well, because its entries are used as
    // offsets into the list below and a repeated face would replace another.
    if (system->StubD3DXOptimizeFaces(rebased.data(), faces, span, false, faceOrder.data()) != 0 ||
        !IsPermutation(faceOrder, faces)) {
        return false;
    }
    std::vector<uint16_t> reordered(indexCount);
    for (uint32_t face = 0; face < faces; ++face) {
        // Entry `face` of the order is the old position of the triangle that now comes at `face`.
        // With faceOrder[0] = 7, indices 21 to 23 move to 0 to 2; the corners keep their order,
        // and with it the winding.
        std::copy_n(rebased.begin() + faceOrder[face] * 3, 3, reordered.begin() + face * 3);
    }

    // Nothing is applied until both orders are known, so a failing vertex optimiser leaves the list as it
    // was.
    std::vector<uint32_t> vertexOrder;
    if (renumbering != nullptr) {
        vertexOrder.assign(span, 0);
        // The vertex optimiser is given the list in its new face order, since that is the order in
        // which the vertices will be fetched.
        if (system->StubD3DXOptimizeVertices(reordered.data(), faces, span, false, vertexOrder.data()) != 0 ||
            !IsPermutation(vertexOrder, span)) {
            return false;
        }
        // The order maps new to old, while the indices need old to new, so it is inverted. The
        // order 2, 0, 1 gives newIndexOf 1, 2, 0: old vertex 2 becomes 0.
        std::vector<uint16_t> newIndexOf(span, 0);
        for (uint32_t position = 0; position < span; ++position) {
            newIndexOf[vertexOrder[position]] = static_cast<uint16_t>(position);
        }
        for (uint16_t& index : reordered) {
            index = newIndexOf[index];
        }
        // The caller's vertices keep their own numbering.
        for (uint32_t& entry : vertexOrder) {
            entry += smallest;
        }
    } else {
        // Without renumbering the vertices stay where they are, so the offset taken off above is
        // put back.
        for (uint16_t& index : reordered) {
            index = static_cast<uint16_t>(index + smallest);
        }
    }

    // From here on nothing can refuse, so the list, the renumbering and the counts change
    // together.
    std::copy(reordered.begin(), reordered.end(), indices);
    if (renumbering != nullptr) {
        *renumbering = std::move(vertexOrder);
    }
    triangleCountOut = triangleCount;
    vertexCountOut = static_cast<int>(span);
    return true;
}

} // namespace

bool OptimizeIndexBuffer(int triangleCount, uint16_t* indices, std::vector<uint32_t>* renumbering,
                         int& triangleCountOut, int& vertexCountOut) {
    try {
        return Optimize(triangleCount, indices, renumbering, triangleCountOut, vertexCountOut);
    } catch (const cD3DException& exception) {
        cKJStd(cKJStd::kLogMessageType, "KJGraphic4VertexBufferOptimizerDX", 192)
            .LogSprintf("KJGraphic4VertexBufferOptimizer", 2, "Could not optimize index buffer using mesh: %s\n",
                        exception.What());
        return false;
    }
}

bool OptimizeIndexBuffer(int triangleCount, uint16_t* indices) {
    int triangles = 0;
    int vertices = 0;
    return OptimizeIndexBuffer(triangleCount, indices, nullptr, triangles, vertices);
}

} // namespace nKJGraphic4
