/*
 * Builds each sample skin as a small scene graph in memory and writes it to a package segment. A
 * table row supplies the name, subset and skin type; PutSkinNode wraps a quad or the face grid in
 * a geometry node, hangs that on a shape and the shape on a resource node, giving four records
 * that share the row's name. WriteSkinNodes takes the rows in table order and writes nothing more
 * after the first failure. Shapes need a material manager while they are written, so it installs
 * one first if none exists and removes it afterwards.
 */
#include "family/charcore/tools/QVSampleSkinNodes.h"

#include <atomic>
#include <iterator>
#include <string>

#include "family/charcore/tools/QVSampleFaceShapes.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nQVSampleGame {

using namespace nVXSceneGraph;

namespace {

// The subset text names both the quad's triangle list and the shape's material binding, so one
// string per row keeps the two in step.
constexpr tSampleSkinNode kNodes[] = {
    {"kvbody_naked", "body", 3},     {"kvbody_fat", "body", 3},       {"kvface_naked", "face", 9},
    {"kvhair_short", "hair", 10},    {"kvhair_short_dk", "hair", 10}, {"kvtop_tee", "top", 7},
    {"kvbottom_jeans", "bottom", 8}, {"kvbody_suit", "body", 3},
};

// A unit quad in the x-y plane facing +z: corners (0, 0), (1, 0), (0, 1), (1, 1), triangles 0 1 2 and
// 1 3 2, one triangle list named `subset`.
cKJAutoRefCount<cGeometryDataContainer> QuadContainer(const char* subset) {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    // The quad is centred on x = 0 and stands on y = 0. Both triangles run counter-clockwise seen
    // from +z, in agreement with the normals: 0 1 2 goes (-0.5, 0), (0.5, 0), (-0.5, 1).
    const float positions[] = {-0.5F, 0.0F, 0.0F, 0.5F, 0.0F, 0.0F, -0.5F, 1.0F, 0.0F, 0.5F, 1.0F, 0.0F};
    const float normals[] = {0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F};
    const float uvs[] = {0.0F, 0.0F, 1.0F, 0.0F, 0.0F, 1.0F, 1.0F, 1.0F};
    constexpr uint32_t count = 4;
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    container->SetElementArrayData(pos, count, positions, uint32_t(sizeof(positions)), nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, normals, uint32_t(sizeof(normals)), nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, uvs, uint32_t(sizeof(uvs)), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    container->SetMeshComponentNumVertices(component, count);
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2};
    const uint32_t primitive = container->AddPrimitive(kGDTriangleList, subset, component, -1);
    // The count here is in indices (6), whereas SetElementArrayData above is given sizes in bytes.
    container->SetPrimitiveVertexIndices(primitive, indices, uint32_t(std::size(indices)));
    return container;
}

bool PutSkinNode(cIVXPersistDBSegment* segment, const tSampleSkinNode& made) {
    const std::string name = made.name;
    // The face grid brings its own triangle list, so the row's subset must equal the name used
    // there for the binding below to apply.
    cKJAutoRefCount<cGeometryDataContainer> container =
        name == "kvface_naked" ? FaceGridContainer(tFaceGrid{}) : QuadContainer(made.subset);
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    geometry->SetGeometryDataContainer(container);
    // Geometry and container are separate records, written before the shape that refers to them. A
    // failure returns at once and leaves the records already written in the segment.
    if (!WriteSceneGraphResource(segment, geometry, geometry->Resource(), name + "_gmnd",
                                 cGeometryNode::kCLSID, true) ||
        !WriteSceneGraphResource(segment, container->AsISGResource(), container->Resource(), name + "_gmdc",
                                 cGeometryDataContainer::kCLSID, true)) {
        return false;
    }
    cKJAutoRefCount<cShape> shape(new cShape());
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding(made.name, made.subset);
    if (!WriteSceneGraphResource(segment, shape, shape->Resource(), name + "_shpe", cShape::kCLSID, true)) {
        return false;
    }
    cKJAutoRefCount<cResourceNode> node(new cResourceNode());
    node->SetSkinType(made.skinType);
    cKJAutoRefCount<cShapeRefNode> shapes(new cShapeRefNode());
    shapes->SetTag("shapes");
    shapes->AddShape(shape);
    // Render groups are stored by name, and the generator has no render-group manager to name them: the
    // node is put in every group, which the record keeps as a flag, so that every view draws it.
    shapes->AddToRenderGroups(cRenderableNodeImpl::kAllGroups);
    node->AddChild(shapes);
    return WriteSceneGraphResource(segment, node->AsISGResource(), node->Resource(), name + "_cres",
                                   cResourceNode::kCLSID, true);
}

} // namespace

// The returned array is static and must not be freed; a caller that does not need the length may
// pass null.
const tSampleSkinNode* SampleSkinNodes(uint32_t* count) {
    if (count != nullptr) {
        *count = uint32_t(std::size(kNodes));
    }
    return kNodes;
}

bool WriteSkinNodes(cIVXPersistDBSegment* segment) {
    // A shape writes its bindings by the names the material manager gives their handles: without one
    // (the generator runs without a scene graph) a manager of its own serves the writing.
    std::atomic<cIMaterialManager*>& current = nKJSceneGraph::nManagerCache::gMaterialManager;
    // Stays null when a manager is already installed, which is how the end of the function knows
    // whether there is anything to undo.
    cKJAutoRefCount<cMaterialManager> own;
    if (nKJSceneGraph::MaterialManager() == nullptr) {
        own = new cMaterialManager();
        own->Init();
        // The global slot holds a plain pointer, so `own` has to keep the manager alive until the
        // slot is cleared.
        current.store(own);
    }
    bool ok = true;
    for (const tSampleSkinNode& made : kNodes) {
        if (ok && !PutSkinNode(segment, made)) {
            ok = false;
        }
    }
    if (own != nullptr) {
        // The slot is emptied before the shutdown so that nobody can reach a manager that is
        // closing. This runs after a failed write too.
        current.store(nullptr);
        own->Shutdown();
    }
    return ok;
}

} // namespace nQVSampleGame
