/*
 * Generates the sample's face geometry and skeletons and writes them into one scene-graph package.
 * FaceGridContainer and GlassesContainer build meshes in memory; PutGeometry stores a mesh with
 * its geometry node, and PutShape or PutSingleShape ties the nodes to a shape. The names follow
 * from the shape's name by exchanging the suffix, so x_shpe leads to x_gmnd and x_gmdc.
 * WriteFaceShapes opens the package, runs through the faces, regions, archetypes, modifier,
 * glasses and skeletons, and closes it whatever the outcome.
 */
#include "family/charcore/tools/QVSampleFaceShapes.h"

#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/charcore/tools/QVSampleSkinNodes.h"
#include "numerics/VXQuaternion.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nQVSampleGame {

using nVXNumerics::cVector3f;
using namespace nVXSceneGraph;

// Lays out n x n vertices row by row from the bottom, so that vertex (i, j) has index j * n + i,
// on which the triangles rely. n must be at least 2, because the texture coordinates divide by n -
// 1, and at most 256, beyond which the 16-bit indices would wrap.
cKJAutoRefCount<cGeometryDataContainer> FaceGridContainer(const tFaceGrid& grid) {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const int n = grid.n;
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> colours;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            // Columns and rows advance by 0.05 from -0.1. In a grid of five, column 4 lies at x =
            // 0.1, or at 0.11 with the male scale of 1.1.
            cVector3f p((0.05F * float(i) - 0.1F) * grid.xScale, 0.05F * float(j) - 0.1F, 0.0F);
            if (grid.position) {
                p = grid.position(i, j, p);
            }
            // The height is added last so that a position function works around the centre of the
            // face. The long archetype multiplies y by 1.2, taking 0.1 to 0.12; after the shift
            // the same factor would also lift the whole face.
            p[1] += kFaceHeight;
            positions.insert(positions.end(), {p[0], p[1], p[2]});
            normals.insert(normals.end(), {0.0F, 0.0F, 1.0F});
            uvs.insert(uvs.end(), {float(i) / float(n - 1), float(j) / float(n - 1)});
            // Must test the same condition as the colour array below, which is declared with one
            // value for each vertex.
            if (grid.colour) {
                colours.push_back(grid.colour(i, j));
            }
        }
    }
    const uint32_t count = uint32_t(n * n);
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    // The count is in vertices, the size in bytes: a grid of five has 25 vertices, 75 floats and
    // 300 bytes.
    container->SetElementArrayData(pos, count, positions.data(), uint32_t(positions.size() * 4), nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, normals.data(), uint32_t(normals.size() * 4), nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, uvs.data(), uint32_t(uvs.size() * 4), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    if (grid.colour) {
        const uint32_t col = container->AddElementArray(kFaceRegionColourId, 0, kGDUInt32, kGDPositionClass);
        container->SetElementArrayData(col, count, colours.data(), uint32_t(colours.size() * 4), nullptr, 0);
        container->AddVertexFormatComponent(component, col);
    }
    container->SetMeshComponentNumVertices(component, count);
    std::vector<uint16_t> indices;
    const auto at = [n](int i, int j) { return uint16_t(j * n + i); };
    for (int j = 0; j + 1 < n; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
            const uint16_t a = at(i, j), b = at(i + 1, j), c = at(i, j + 1), d = at(i + 1, j + 1);
            // Cuts the cell along b-c into two triangles, both counter-clockwise when seen from
            // +z, the side the normals point to. A grid of five has 16 cells, hence 32 triangles
            // and 96 indices.
            indices.insert(indices.end(), {a, b, c, b, d, c});
        }
    }
    const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "face", component, -1);
    container->SetPrimitiveVertexIndices(primitive, indices.data(), uint32_t(indices.size()));
    return container;
}

// Vertices 0 to 3 are the frame, 4 and 5 the end of the left arm at x = -0.12, 6 and 7 that of the
// right arm at 0.12, both 0.05 behind the frame. Glasses and mask share positions and triangles
// and differ only in the colour array, so equal indices mean the same point in both.
cKJAutoRefCount<cGeometryDataContainer> GlassesContainer(bool mask) {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    float positions[] = {
        -0.05F, 0.05F, 0.0F,   0.05F,  0.05F, 0.0F,   -0.05F, 0.0F,  0.0F,   0.05F, 0.0F, 0.0F,
        -0.12F, 0.05F, -0.05F, -0.12F, 0.0F,  -0.05F, 0.12F,  0.05F, -0.05F, 0.12F, 0.0F, -0.05F,
    };
    const uint32_t count = 8;
    for (uint32_t vertex = 0; vertex < count; ++vertex) {
        // Raises only y, the second of a vertex's three floats, by the same height that
        // FaceGridContainer adds, so glasses and face stay aligned.
        positions[vertex * 3 + 1] += kFaceHeight;
    }
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    container->SetElementArrayData(pos, count, positions, uint32_t(sizeof(positions)), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    if (mask) {
        // The low byte is 255 on the four frame vertices and 0 at the arm ends. The arms reuse
        // frame vertices, so the value runs from 255 to 0 along each arm.
        const uint32_t colours[] = {0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu, 0xFF0000FFu,
                                    0xFF000000u, 0xFF000000u, 0xFF000000u, 0xFF000000u};
        const uint32_t col = container->AddElementArray(kFaceRegionColourId, 0, kGDUInt32, kGDPositionClass);
        container->SetElementArrayData(col, count, colours, uint32_t(sizeof(colours)), nullptr, 0);
        container->AddVertexFormatComponent(component, col);
    }
    container->SetMeshComponentNumVertices(component, count);
    // The frame (0 1 2, 1 3 2), the left arm (4 0 5, 0 2 5) and the right arm (1 6 3, 6 7 3).
    const uint16_t indices[] = {0, 1, 2, 1, 3, 2, 4, 0, 5, 0, 2, 5, 1, 6, 3, 6, 7, 3};
    const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "glasses", component, -1);
    container->SetPrimitiveVertexIndices(primitive, indices, uint32_t(std::size(indices)));
    return container;
}

namespace {

// Cuts by length alone, so the name must really end in the suffix: kvglasses_shpe without _shpe
// leaves kvglasses.
std::string Base(const std::string& name, const char* suffix) {
    return name.substr(0, name.size() - std::strlen(suffix));
}

// Writes the geometry node `nodeName` ("..._gmnd") with the container (named after the node) and hands
// the node back for its shape; null when something could not be written.
cKJAutoRefCount<cGeometryNode> PutGeometry(cIVXPersistDBSegment* segment, const std::string& nodeName,
                                           const cKJAutoRefCount<cGeometryDataContainer>& container) {
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    node->SetGeometryDataContainer(container);
    // The node names its container when it is written; the container is then written under that name.
    if (!WriteSceneGraphResource(segment, node, node->Resource(), nodeName, cGeometryNode::kCLSID, true) ||
        !WriteSceneGraphResource(segment, container->AsISGResource(), container->Resource(),
                                 Base(nodeName, "_gmnd") + "_gmdc", cGeometryDataContainer::kCLSID, true)) {
        // A null node is how the callers learn of a failure; they then give up before writing the
        // shape.
        return cKJAutoRefCount<cGeometryNode>();
    }
    return node;
}

// The shape `name` ("x_shpe") with level 0 (node "x_gmnd") and, when `lod1` is given, level 1 (node
// "xLOD1..._gmnd" by the level-name rule).
bool PutShape(cIVXPersistDBSegment* segment, const std::string& name, const tFaceGrid& lod0,
              const tFaceGrid* lod1) {
    // Turns kvface_neutral_f_shpe into kvface_neutral_f_gmnd, from which PutGeometry in turn
    // derives kvface_neutral_f_gmdc.
    const std::string node0 = Base(name, "_shpe") + "_gmnd";
    cKJAutoRefCount<cShape> shape(new cShape());
    cKJAutoRefCount<cGeometryNode> level0 = PutGeometry(segment, node0, FaceGridContainer(lod0));
    // The levels are written before the shape, so a failed level leaves no shape record referring
    // to it.
    if (level0 == nullptr) {
        return false;
    }
    shape->AddGeometry(level0, 0);
    if (lod1 != nullptr) {
        cKJString node1;
        nKJSceneGraph::GenerateLODName(node0.c_str(), 1, node1);
        cKJAutoRefCount<cGeometryNode> level1 =
            PutGeometry(segment, node1.ToChar(), FaceGridContainer(*lod1));
        if (level1 == nullptr) {
            return false;
        }
        shape->AddGeometry(level1, 1);
    }
    return WriteSceneGraphResource(segment, shape, shape->Resource(), name, cShape::kCLSID, true);
}

// A shape of one level (node "x_gmnd") over the container.
bool PutSingleShape(cIVXPersistDBSegment* segment, const std::string& name,
                    const cKJAutoRefCount<cGeometryDataContainer>& container) {
    cKJAutoRefCount<cShape> shape(new cShape());
    cKJAutoRefCount<cGeometryNode> level0 = PutGeometry(segment, Base(name, "_shpe") + "_gmnd", container);
    if (level0 == nullptr) {
        return false;
    }
    shape->AddGeometry(level0, 0);
    return WriteSceneGraphResource(segment, shape, shape->Resource(), name, cShape::kCLSID, true);
}

// The position is relative to the parent bone, and the quaternion (0, 0, 0, 1) means no rotation,
// so offsets along a chain simply add up.
cKJAutoRefCount<cTransformNode> Bone(const char* tag, const cVector3f& at) {
    cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
    bone->SetTransform(at, nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(0.0F, 0.0F, 0.0F, 1.0F)));
    bone->SetTag(tag);
    return bone;
}

bool PutSkeleton(cIVXPersistDBSegment* segment, const std::string& name) {
    cKJAutoRefCount<cResourceNode> skeleton(new cResourceNode());
    cKJAutoRefCount<cTransformNode> root = Bone("root", cVector3f(0.0F, 0.0F, 0.0F));
    cKJAutoRefCount<cTransformNode> head = Bone("head", cVector3f(0.0F, 1.6F, 0.0F));
    // Relative to the head at 1.6, which puts the mouth grip at a height of 1.55 and the glasses
    // grip at 1.63.
    head->AddChild(Bone("mouth_grip", cVector3f(0.0F, -0.05F, 0.08F)));
    head->AddChild(Bone("glasses_grip", cVector3f(0.0F, 0.03F, 0.09F)));
    root->AddChild(head);
    skeleton->AddChild(root);
    return WriteSceneGraphResource(segment, skeleton->AsISGResource(), skeleton->Resource(), name,
                                   cResourceNode::kCLSID, true);
}

// A bone that also carries bone data with X as its stretch axis; the other bones here get no such
// extension.
cKJAutoRefCount<cTransformNode> Arm(const char* tag, const cVector3f& at) {
    cKJAutoRefCount<cTransformNode> bone = Bone(tag, at);
    cKJAutoRefCount<cBoneDataExtension> data(new cBoneDataExtension());
    data->SetStretchAxis(cIBoneDataExtension::kStretchX);
    bone->AddExtension(data);
    return bone;
}

bool PutBodySkeleton(cIVXPersistDBSegment* segment, const std::string& name) {
    cKJAutoRefCount<cResourceNode> skeleton(new cResourceNode());
    cKJAutoRefCount<cTransformNode> root = Bone("root", cVector3f(0.0F, 0.0F, 0.0F));
    cKJAutoRefCount<cShapeRefNode> shapes(new cShapeRefNode());
    shapes->SetTag("shapes");
    // Render groups are stored by name, and the generator has no render-group manager to name them: the
    // node the dressing fills is put in every group, which the record keeps as a flag, so that every view
    // draws the character.
    shapes->AddToRenderGroups(cRenderableNodeImpl::kAllGroups);
    root->AddChild(shapes);
    cKJAutoRefCount<cTransformNode> spine = Bone("spine", cVector3f(0.0F, 1.0F, 0.0F));
    // Spine and head add up to 1.0 + 0.6 = 1.6, the head height PutSkeleton uses. The grips have
    // the same offsets in both, so a change to one skeleton has to be made in the other to keep
    // them matching.
    cKJAutoRefCount<cTransformNode> head = Bone("head", cVector3f(0.0F, 0.6F, 0.0F));
    head->AddChild(Bone("mouth_grip", cVector3f(0.0F, -0.05F, 0.08F)));
    head->AddChild(Bone("glasses_grip", cVector3f(0.0F, 0.03F, 0.09F)));
    spine->AddChild(head);
    // The arms mirror each other in x, the left one on the positive side, and start at a height of
    // 1.0 + 0.45 = 1.45.
    spine->AddChild(Arm("l_upperarm", cVector3f(0.2F, 0.45F, 0.0F)));
    spine->AddChild(Arm("r_upperarm", cVector3f(-0.2F, 0.45F, 0.0F)));
    root->AddChild(spine);
    skeleton->AddChild(root);
    return WriteSceneGraphResource(segment, skeleton->AsISGResource(), skeleton->Resource(), name,
                                   cResourceNode::kCLSID, true);
}

} // namespace

bool WriteFaceShapes(const tLayout& layout) {
    const std::string path = layout.resDir + kFaceShapePackage;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();

    tFaceGrid female;
    tFaceGrid femaleLod1;
    femaleLod1.n = 3;
    tFaceGrid male;
    male.xScale = 1.1F;
    // Copied after xScale is set, so the coarser level keeps the male width and differs only in
    // its number of vertices.
    tFaceGrid maleLod1 = male;
    maleLod1.n = 3;
    // From here on ok guards each step: after the first failure nothing more is written, but the
    // package is still closed at the end.
    bool ok = PutShape(segment, "kvface_neutral_f_shpe", female, &femaleLod1) &&
              PutShape(segment, "kvface_neutral_m_shpe", male, &maleLod1);

    // Each function gives a vertex's weight in the region, from 0 to 255, by its place in the
    // grid. Eyes are row 3, mouth row 1, hairneck row 4 and normals column 0; the nose has 255 at
    // (2, 2) and 128 on either side of it. The tests use plain indices and so depend on n: a grid
    // of three has no row 3 and would have no eyes.
    const struct {
        const char* name;
        std::function<uint32_t(int, int)> colour;
    } regions[] = {
        {"eyes", [](int, int j) { return j == 3 ? 255u : 0u; }},
        {"mouth", [](int, int j) { return j == 1 ? 255u : 0u; }},
        {"nose",
         [](int i, int j) { return (i == 2 && j == 2)               ? 255u
                                   : ((i == 1 || i == 3) && j == 2) ? 128u
                                                                    : 0u; }},
        {"hairneck", [](int, int j) { return j == 4 ? 255u : 0u; }},
        {"normals", [](int i, int) { return i == 0 ? 255u : 0u; }},
    };
    for (const auto& region : regions) {
        tFaceGrid grid;
        grid.colour = region.colour;
        // The null level 1 leaves a region with a single level. An empty position function keeps
        // its vertices on the unmodified grid.
        ok = ok && PutShape(segment, std::string("kvregion_") + region.name + "_shpe", grid, nullptr);
    }

    // The functions get the point before the face height is added. Round moves the whole grid to z
    // = 0.01, long stretches it in y, and chin lowers row 0 by 0.01 and leaves the other rows
    // alone. The face editor content refers to kvarch_round_shpe and kvmod_chin_shpe by name, so
    // renaming them here breaks those entries.
    const struct {
        const char* name;
        std::function<cVector3f(int, int, cVector3f)> position;
    } shapes[] = {
        {"kvarch_round_shpe", [](int, int, cVector3f p) { return cVector3f(p[0], p[1], 0.01F); }},
        {"kvarch_long_shpe", [](int, int, cVector3f p) { return cVector3f(p[0], p[1] * 1.2F, p[2]); }},
        {"kvmod_chin_shpe",
         [](int, int j, cVector3f p) { return j == 0 ? p + cVector3f(0.0F, -0.01F, 0.0F) : p; }},
    };
    for (const auto& shape : shapes) {
        tFaceGrid lod0;
        lod0.position = shape.position;
        // Copied once the position function is in place, so both levels are deformed alike. Row 0
        // exists in either grid, which lets the chin function work for both.
        tFaceGrid lod1 = lod0;
        lod1.n = 3;
        ok = ok && PutShape(segment, shape.name, lod0, &lod1);
    }

    // The mask is a shape of its own with a name of its own, though both come from the same
    // builder.
    ok = ok && PutSingleShape(segment, "kvglasses_shpe", GlassesContainer(false)) &&
         PutSingleShape(segment, "kvglasses_mask_shpe", GlassesContainer(true));

    for (const char* base :
         {"puFace", "cuFace", "tfFace", "tmFace", "afFace", "amFace", "efFace", "emFace"}) {
        ok = ok && PutSkeleton(segment, std::string(base) + "_cres");
    }
    // These get the skeleton with spine, arms and a shapes node, whereas the face names above get
    // only root, head and the two grips.
    for (const char* base : {"puskel", "cuskel", "tuskel", "auskel", "buskel"}) {
        ok = ok && PutBodySkeleton(segment, std::string(base) + "_cres");
    }
    // Goes into the same segment, so it has to run before the package is closed.
    ok = ok && WriteSkinNodes(segment);
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

} // namespace nQVSampleGame
