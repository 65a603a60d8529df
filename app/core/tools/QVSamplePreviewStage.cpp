#include "app/core/tools/QVSamplePreviewStage.h"

#include "app/core/tools/QVSampleMaterialScript.h"

#include <cmath>
#include <iterator>
#include <string>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXQuaternion.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

namespace nQVSampleGame {

using namespace nVXSceneGraph;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;

namespace {

constexpr float kQuarterTurn = 1.5707963F;
constexpr float kFloorHalf = 2.0F;
// The floor's one subset and the material bound to it, whose definition is the sample's material script's.
constexpr const char* kFloorSubset = "floor";
constexpr const char* kFloorMaterial = "vantuFloor";
// The nominal height of each age against the adult's, toddler to elder.
constexpr float kAgeScale[] = {0.55F, 0.7F, 0.9F, 1.0F, 0.97F};
constexpr uint32_t kAdult = 3;
// The framed height and the distance of the adult's cameras: the body camera shows the whole character
// in a 40 degree field of view, the head camera the head and shoulders.
constexpr tPreviewFraming kAdultBody = {0.9F, 3.2F};
constexpr tPreviewFraming kAdultHead = {1.6F, 0.9F};
// The pose's channel: the orientation of a bone, and the spine's bow (degrees) at the loop's middle.
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr float kBowDegrees = 3.0F;

cQuaternionf Turn(float x, float y, float z) {
    return nVXNumerics::EulerToQuaternion(cVector3f(x, y, z));
}

// A directional light shining along its -z axis turned by `orientation`, a resource of its own
// ("<name>_lght") the node refers to; null when it could not be written.
cKJAutoRefCount<cLightRefNode> Light(cIVXPersistDBSegment* segment, const char* name, float scale,
                                     const cQuaternionf& orientation) {
    cKJAutoRefCount<cDirectionalLight> light(new cDirectionalLight());
    light->SetLightName(name);
    light->SetColor({1.0F, 1.0F, 1.0F});
    light->SetDiffuseScale(scale);
    light->SetRelSpecularScale(0.0F);
    if (!WriteSceneGraphResource(segment, light->AsISGResource(), light->Resource(),
                                 std::string(name) + "_lght", cDirectionalLight::kCLSID, true)) {
        return {};
    }
    cKJAutoRefCount<cLightRefNode> node(new cLightRefNode());
    node->SetLight(light);
    node->SetTag(name);
    node->SetOrientation(orientation);
    // Render groups are stored by name and the generator has no render-group manager: the light is in
    // every group (a flag of the record), so that it lights every view.
    node->AddToRenderGroups(cRenderableNodeImpl::kAllGroups);
    return node;
}

// The floor: one square in the x-y plane facing +z, centred on the slot.
cKJAutoRefCount<cGeometryDataContainer> FloorContainer() {
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const float h = kFloorHalf;
    const float positions[] = {-h, -h, 0.0F, h, -h, 0.0F, -h, h, 0.0F, h, h, 0.0F};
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
    const uint32_t primitive = container->AddPrimitive(kGDTriangleList, kFloorSubset, component, -1);
    container->SetPrimitiveVertexIndices(primitive, indices, uint32_t(std::size(indices)));
    return container;
}

// A shape keeps a binding through a handle of the material manager and writes the name the handle has in
// the running manager: without one (the generator runs without a scene-graph service) the binding would be
// written empty. While the stage is written the process's manager stands in, started when it is not; the
// floor lets its binding go before the manager is put back as it was.
class cMaterialManagerWhileWriting {
public:
    cMaterialManagerWhileWriting() {
        cMaterialManager* own = cMaterialManager::Instance();
        nVXSceneGraph::cIMaterialManager* current = nKJSceneGraph::MaterialManager();
        mBorrowed = current == nullptr;
        if (mBorrowed) {
            nKJSceneGraph::nManagerCache::gMaterialManager.store(own);
        }
        if (nKJSceneGraph::MaterialManager() == own && !own->IsInitialized()) {
            own->Init();
            mStarted = true;
        }
    }
    ~cMaterialManagerWhileWriting() {
        if (mStarted) {
            cMaterialManager::Instance()->Shutdown();
        }
        if (mBorrowed) {
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
        }
    }
    cMaterialManagerWhileWriting(const cMaterialManagerWhileWriting&) = delete;
    cMaterialManagerWhileWriting& operator=(const cMaterialManagerWhileWriting&) = delete;

private:
    bool mBorrowed = false;
    bool mStarted = false;
};

cKJAutoRefCount<cShapeRefNode> Floor(cIVXPersistDBSegment* segment, cKJAutoRefCount<cShape>& made) {
    cKJAutoRefCount<cGeometryDataContainer> container = FloorContainer();
    cKJAutoRefCount<cGeometryNode> geometry(new cGeometryNode());
    geometry->SetGeometryDataContainer(container);
    // The shape keeps its geometry by name: the geometry is named (written) before the shape takes it. With a
    // running resource manager, writing the node already stores its container as a record of its own.
    if (!WriteSceneGraphResource(segment, geometry, geometry->Resource(), "vantuFloor_gmnd",
                                 cGeometryNode::kCLSID, true)) {
        return {};
    }
    cVXPersistResourceKey containerKey;
    nKJSceneGraph::CreateKeyFromName(&containerKey, "vantuFloor_gmdc", cGeometryDataContainer::kCLSID,
                                     nullptr);
    if (!segment->TestForRecord(containerKey) &&
        !WriteSceneGraphResource(segment, container->AsISGResource(), container->Resource(),
                                 "vantuFloor_gmdc", cGeometryDataContainer::kCLSID, true)) {
        return {};
    }
    cKJAutoRefCount<cMaterialDefinition> material(new cMaterialDefinition());
    material->SetMaterialName(kFloorMaterial);
    material->SetDefinition(kPreviewFloorDefinition);
    if (!WriteSceneGraphResource(segment, material->AsISGResource(), material->Resource(),
                                 std::string(kFloorMaterial) + "_txmt", cMaterialDefinition::kCLSID, true)) {
        return {};
    }
    cKJAutoRefCount<cShape> shape(new cShape());
    shape->AddGeometry(geometry, 0);
    shape->SetMaterialBinding(kFloorMaterial, kFloorSubset);
    made = shape;
    if (!WriteSceneGraphResource(segment, shape, shape->Resource(), "vantuFloor_shpe", cShape::kCLSID,
                                 true)) {
        return {};
    }
    cKJAutoRefCount<cShapeRefNode> node(new cShapeRefNode());
    node->SetTag("floor");
    node->AddShape(shape);
    node->AddToRenderGroups(cRenderableNodeImpl::kAllGroups);
    return node;
}

cKJAutoRefCount<cTransformNode> Tag(const std::string& tag, const cVector3f& at, const cQuaternionf& turn) {
    cKJAutoRefCount<cTransformNode> node(new cTransformNode());
    node->SetTransform(at, turn);
    node->SetTag(tag.c_str());
    return node;
}

bool PutStage(cIVXPersistDBSegment* segment) {
    const cMaterialManagerWhileWriting materials;
    cKJAutoRefCount<cResourceNode> stage(new cResourceNode());
    cKJAutoRefCount<cShape> floorShape;
    cKJAutoRefCount<cShapeRefNode> floor = Floor(segment, floorShape);
    // The key shines from behind the cameras and above, the fill from the character's left at half its
    // strength.
    cKJAutoRefCount<cLightRefNode> key = Light(segment, "vantuKeyLight", 1.0F, Turn(0.8F, 0.0F, 0.0F));
    cKJAutoRefCount<cLightRefNode> fill = Light(segment, "vantuFillLight", 0.5F, Turn(0.5F, -0.9F, 0.0F));
    if (floor == nullptr || key == nullptr || fill == nullptr) {
        return false;
    }
    stage->AddChild(floor);
    stage->AddChild(key);
    stage->AddChild(fill);
    stage->AddChild(Tag(kPreviewSlotTag, cVector3f(0.0F, 0.0F, 0.0F), Turn(kQuarterTurn, 0.0F, 0.0F)));
    for (uint32_t age = 0; age < std::size(kPreviewCameraAges); ++age) {
        for (bool head : {false, true}) {
            const tPreviewFraming framing = PreviewFraming(age, head);
            const std::string tag =
                std::string("camera_") + kPreviewCameraAges[age] + (head ? "_head" : "_body");
            stage->AddChild(
                Tag(tag, cVector3f(0.0F, -framing.distance, framing.height), Turn(0.0F, 0.0F, 0.0F)));
        }
    }
    const bool written = WriteSceneGraphResource(segment, stage->AsISGResource(), stage->Resource(),
                                                 kPreviewStageName, cResourceNode::kCLSID, true);
    if (floorShape != nullptr) {
        floorShape->SetMaterialBinding(nullptr, kFloorSubset);
    }
    return written;
}

// The adult pose: two keys of the spine's orientation, both upright, the first leaving with a forward
// slope and the second met with the opposite one, so that the spine bows by kBowDegrees about its x axis
// at the loop's middle and the loop closes without a jump.
bool PutPose(cIVXPersistDBSegment* segment) {
    using namespace nVXSceneDBAnim;
    cKJAutoRefCount<cAnimResource> source(new cAnimResource());
    source->SetDurationTicks(kPoseLoopTicks);
    cKJAutoRefCount<cAnimTarget> body(new cAnimTarget());
    body->SetAnimType(1);
    body->SetTargetTag("");
    cKJAutoRefCount<cSharedChannelCubicKeys> spine(new cSharedChannelCubicKeys());
    spine->Init(cChannelTypeQ::GetChannelType(), kBoneOrientation);
    spine->SetName("spine");
    // A Hermite segment from 0 to 0 with tangents m and -m reaches m / 4 at its middle.
    const float slope = 4.0F * kBowDegrees;
    for (uint32_t component = 0; component < 3; ++component) {
        const float tangent = component == 0 ? slope : 0.0F;
        spine->AddKeyFrame(0.0F, 0.0F, tangent, tangent, component, false);
        spine->AddKeyFrame(kPoseLoopTicks, 0.0F, -tangent, -tangent, component, false);
    }
    body->AddSharedChannel(spine);
    source->AddAnimTarget(body);
    cKJAutoRefCount<cAnimResourceConst> packed(new cAnimResourceConst());
    cKJString error;
    if (!packed->Init(source, false, &error)) {
        return false;
    }
    return WriteSceneGraphResource(segment, static_cast<cSGResource*>(packed), packed->Resource(),
                                   kAdultPoseName, cAnimResourceConst::kCLSID, true);
}

} // namespace

tPreviewFraming PreviewFraming(uint32_t age, bool head) {
    const float scale = kAgeScale[age < std::size(kAgeScale) ? age : kAdult];
    const tPreviewFraming adult = head ? kAdultHead : kAdultBody;
    return {adult.height * scale, adult.distance * scale};
}

bool WritePreviewStage(const tLayout& layout) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package =
        OpenSceneGraphPackage(layout.resDir + kPreviewStagePackage);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    const bool ok = PutStage(segment) && PutPose(segment);
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

} // namespace nQVSampleGame
