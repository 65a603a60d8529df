#pragma once

#include <cstdint>

class cIVXWin;

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIGeometryNode;
class cIShape;
class cIShapeRefNode;
} // namespace nVXSceneGraph

// The scene and interface helpers the project kinds, the character editor, the pickers and the previews
// share. Ages and genders are the face system's indexes (see FACEAGE in JQOutfitHelpers.h). No state is
// kept; missing services, resources or nodes end a call early with the outputs described. Main thread only.
namespace nPendra {

// The family id, as text, of the eye colour the previews start with.
constexpr const char* kDefaultEyeColour = "e43f3360-3a08-4755-8b83-a0d37a6c424b";
// The preview face starts afresh: the face system drops every operation and, with `defaultEyes`, puts the
// default eye colour on. Nothing without a face system.
void ResetPreviewFace(bool defaultEyes);
// Rebuilds the geometry of the preview face's levels of detail in use, and of the same levels of the
// shapes locked to it; levels other than 0 only while the face system's level-of-detail flag is on.
void BuildAllGeometry(uint32_t faceAge, uint32_t faceGender);
// Brings the preview face up to date after a change of skin, overlay or face: geometry, the face system's
// material (`rebuild` is passed on), geometry again, the material bound to the neutral shape's subset
// "face", and BuildAllGeometry.
void UpdateMaterial(uint32_t faceAge, uint32_t faceGender, bool rebuild);
// Toggles the button with the id anywhere below the window on or off; anything else is left alone.
void SetToggle(cIVXWin* window, uint32_t id, bool on);
// The buffer of the interface image (type 0x856DDBAC, group kInterfaceImageGroup, the instance) under the
// interface asked for, with a reference; false, `out` untouched, when there is none.
bool LoadImage(uint32_t instance, uint32_t iid, void** out);
constexpr uint32_t kInterfaceImageGroup = 0x499DB772;
// A new thumbnail camera (a viewer reference node) made from the camera definition that the tree's
// "thumbnailExtension" names (its first item, or the first whose name contains `text` without regard to
// case), handed out under `iid` with a reference; false when the tree names no camera that loads.
bool LoadCustomCamera(nVXSceneGraph::cICompositionTreeNode* tree, uint32_t iid, void** out, const char* text);
// The first shape of the node (in its order) whose most detailed geometry has a subset of that name
// (compared without case), and that geometry, each with a reference; both null when none has. Nothing is
// written when the node or the name is null.
void FindFirstShapeWithSubset(nVXSceneGraph::cIShapeRefNode* node, const char* subset,
                              nVXSceneGraph::cIShape** shape, nVXSceneGraph::cIGeometryNode** geometry);

} // namespace nPendra
