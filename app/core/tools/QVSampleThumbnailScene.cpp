#include "app/core/tools/QVSampleThumbnailScene.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/core/shared/JQFragmentNames.h"
#include "family/charcore/tools/QVSampleSceneGraphWriting.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXQuaternion.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "scenegraph/core/VXSGDataListExtension.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGViewerRefNodeClass.h"
#include "text/KJString.h"

namespace nQVSampleGame {

using namespace nVXSceneGraph;

namespace {

constexpr int32_t kCameraSettings = 18;
constexpr uint32_t kAges[] = {1, 2, 4, 8};
constexpr float kNearClip = 0.1F;
constexpr float kFarClip = 40.0F;
constexpr float kQuarterTurn = 1.5707963F;

// By camera setting, the part of the character each thumbnail shows: the clothes from the chest down to
// the feet, the jewellery where it is worn, and the face's features within the top tenth of the height.
constexpr std::array<tThumbnailFraming, kCameraSettings> kFramings = {{
    {0.70F, 0.42F},  // tops
    {0.30F, 0.62F},  // bottoms
    {0.50F, 1.08F},  // full body
    {0.50F, 1.25F},  // entire character
    {0.58F, 0.22F},  // belly ring
    {0.80F, 0.22F},  // necklace
    {0.91F, 0.13F},  // earring
    {0.915F, 0.08F}, // nose ring
    {0.915F, 0.10F}, // nose
    {0.93F, 0.08F},  // eyes
    {0.92F, 0.12F},  // eyes and nose
    {0.945F, 0.08F}, // brow
    {0.895F, 0.08F}, // lips
    {0.88F, 0.08F},  // chin
    {0.89F, 0.12F},  // lips and chin
    {0.95F, 0.20F},  // hair
    {0.92F, 0.20F},  // face archetype
    {0.92F, 0.18F},  // full face
}};
constexpr int32_t kEntireCharacter = 3;

// Turns about x and y by `angle` radians (a negative turn about x tips a light's -z axis downwards).
nVXNumerics::cQuaternionf TurnAboutX(float angle) {
    return nVXNumerics::cQuaternionf(
        nVXNumerics::cVector4f(std::sin(angle / 2.0F), 0.0F, 0.0F, std::cos(angle / 2.0F)));
}

nVXNumerics::cQuaternionf TurnAboutY(float angle) {
    return nVXNumerics::cQuaternionf(
        nVXNumerics::cVector4f(0.0F, std::sin(angle / 2.0F), 0.0F, std::cos(angle / 2.0F)));
}

// A directional light shining along its -z axis, turned by `orientation`. The light is a resource of its
// own ("<name>_lght"), which the node refers to; null when it could not be written.
cKJAutoRefCount<cLightRefNode> Light(cIVXPersistDBSegment* segment, const char* name, float scale,
                                     const nVXNumerics::cQuaternionf& orientation) {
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
    // Render groups are stored by name, and the generator has no render-group manager to name them: the
    // light is put in every group, which the record keeps as a flag, so that it lights every view.
    node->AddToRenderGroups(cRenderableNodeImpl::kAllGroups);
    return node;
}

// The camera definition: a viewer on the +z side of the character, level with the framed band's centre,
// just far enough back for the band to fill the field of view. A viewer looks along its +y axis with +z up,
// so it is turned a quarter round x: its +y becomes the world's -z and its +z the world's +y.
bool PutCamera(cIVXPersistDBSegment* segment, const std::string& name, const tThumbnailFraming& framing) {
    const float height = framing.extent * kSampleCharacterHeight;
    const float distance = height / 2.0F / std::tan(kThumbnailFieldOfView / 2.0F);
    cKJAutoRefCount<cResourceNode> definition(new cResourceNode());
    cKJAutoRefCount<cViewerRefNode> viewer(new cViewerRefNode());
    viewer->SetNumberOfViews(1);
    viewer->SetFieldOfView(0, kThumbnailFieldOfView);
    viewer->SetNearFarClipPlanes(0, kNearClip, kFarClip);
    viewer->SetTranslation(nVXNumerics::cVector3f(0.0F, framing.centre * kSampleCharacterHeight, distance));
    viewer->SetOrientation(TurnAboutX(-kQuarterTurn));
    definition->AddChild(viewer);
    return WriteSceneGraphResource(segment, definition->AsISGResource(), definition->Resource(),
                                   name + "_cres", cResourceNode::kCLSID, true);
}

bool PutScene(cIVXPersistDBSegment* segment, const std::vector<std::string>& cameras) {
    cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
    // The key light comes from above the camera, the fill from the character's left, at half its strength.
    cKJAutoRefCount<cLightRefNode> key = Light(segment, "thumbnailKeyLight", 1.0F, TurnAboutX(-0.35F));
    cKJAutoRefCount<cLightRefNode> fill = Light(segment, "thumbnailFillLight", 0.5F, TurnAboutY(0.8F));
    if (key == nullptr || fill == nullptr) {
        return false;
    }
    scene->AddChild(key);
    scene->AddChild(fill);
    cKJAutoRefCount<cDataListExtension> list(new cDataListExtension());
    list->SetName("thumbnailExtension");
    for (const std::string& camera : cameras) {
        list->SetBoolValue(camera.c_str(), true);
    }
    scene->AddExtension(list);
    return WriteSceneGraphResource(segment, scene->AsISGResource(), scene->Resource(),
                                   nPendra::kThumbnailCameraScene, cResourceNode::kCLSID, true);
}

} // namespace

tThumbnailFraming ThumbnailFraming(int32_t cameraSetting) {
    if (cameraSetting < 0 || cameraSetting >= kCameraSettings) {
        cameraSetting = kEntireCharacter;
    }
    return kFramings[static_cast<size_t>(cameraSetting)];
}

bool WriteThumbnailCameras(const tLayout& layout) {
    const std::string path = layout.resDir + kThumbnailCameraPackage;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenSceneGraphPackage(path);
    if (package == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    // The names come from the fragments' own table, so the scene holds exactly what they ask for. Setting
    // 18 needs no camera of its own: the plain fragments' is the adult entire-character camera.
    std::vector<std::string> cameras;
    bool ok = true;
    for (uint32_t age : kAges) {
        for (int32_t setting = 0; setting < kCameraSettings && ok; ++setting) {
            for (nPendra::tFragmentKind kind :
                 {nPendra::tFragmentKind::kPlain, nPendra::tFragmentKind::kFaceOperation}) {
                const std::string name = nPendra::ThumbnailCameraName(setting, age, kind);
                ok = ok && PutCamera(segment, name, ThumbnailFraming(setting));
                cameras.push_back(name);
            }
        }
    }
    ok = ok && PutScene(segment, cameras);
    const bool closed = package->Close();
    package->Shutdown();
    return ok && closed;
}

} // namespace nQVSampleGame
