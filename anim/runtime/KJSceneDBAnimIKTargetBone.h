#pragma once

#include <cstdint>

namespace nVXSceneGraph {
class cIBoneDataExtension;
class cITransformNode;
} // namespace nVXSceneGraph

namespace nVXSceneDBAnim {
class cIChoreoRequestAnim;
class cIIKTarget;
} // namespace nVXSceneDBAnim

namespace nKJSceneDBAnim {

// The hash id an IK target's bone has when it stands for the node itself.
inline constexpr uint32_t kObjectIKTargetBoneHashID = 0x6E80A11A;

// The bone an IK target refers to. Its target type picks the node it is relative to: 1 the object node,
// 2 the request's first other object (false when the request has none), any other type no node at all
// (true, with `bone` and `boneData` null). The bone hash is the target's mirror bone hash when the request
// is mirrored: 0 gives the node itself with its bone data, kObjectIKTargetBoneHashID the same with that
// hash in `hash`; any other hash is looked up in the node's choreography queue or, without one, by bone
// tag in the node's branch. `bone` and `boneData` are cleared first and borrowed; `hash` is written only
// for a looked-up or object bone. False when no bone results.
bool FindIKTargetBone(nVXSceneGraph::cITransformNode* object,
                      const nVXSceneDBAnim::cIChoreoRequestAnim* request,
                      const nVXSceneDBAnim::cIIKTarget* target, uint32_t* hash,
                      nVXSceneGraph::cITransformNode** bone, nVXSceneGraph::cIBoneDataExtension** boneData);

} // namespace nKJSceneDBAnim
