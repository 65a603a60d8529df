#pragma once

#include <cstdint>

#include "graphics/resources/VXGraphic4Color.h"

namespace nVXSceneDBAnim {
class cIAnimManagerFull;
class cIChoreoQueue;
} // namespace nVXSceneDBAnim

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cISceneNode;
class cITransformNode;
} // namespace nVXSceneGraph

namespace nQVMKRCore {
class cIQVKivoOutfitData;
} // namespace nQVMKRCore

// What the fragments and the slot brush share about a thumbnail character: the animation manager of its
// scene, the choreography queue that poses it, its pose request and its teardown. Main thread only.
namespace nPendra {
class cIScene;
} // namespace nPendra

namespace nPendra::nFragmentAnimation {

// The scene's viewer clears its viewport (target and depth) to the colour, depth 1 and stencil 0.
void SetClearValues(cIScene* scene, const nVXGraphic4::cColorARGB& color);

// The scene node's animation manager extension, or null; borrowed (the scene node holds it).
nVXSceneDBAnim::cIAnimManagerFull* AnimManager(nVXSceneGraph::cISceneNode* sceneNode);
// The scene node's animation manager, made when missing: added as the node's extension and to the
// animation system, with a started timer of its own (also added to the animation system). Null when the
// node, the system or the classes are missing; borrowed.
nVXSceneDBAnim::cIAnimManagerFull* EnsureAnimManager(nVXSceneGraph::cISceneNode* sceneNode);
// The node's choreography queue, made when missing: added to the manager (when given) with an animation
// and an IK handler, stretch factor 1. Null when none can be made; borrowed (the node holds it).
nVXSceneDBAnim::cIChoreoQueue* EnsureChoreoQueue(nVXSceneGraph::cITransformNode* node,
                                                 nVXSceneDBAnim::cIAnimManagerFull* manager);
// Maps the queue's skeleton again and stretches it to the outfit's stretch.
void FitSkeleton(nVXSceneDBAnim::cIChoreoQueue* queue, float stretch, bool resetStretchFactor);
// Asks the queue to play the pose of the age once, on `target` (its transform and parent) when given.
// Nothing when the pose does not load.
void RequestPose(nVXSceneDBAnim::cIChoreoQueue* queue, uint32_t age, nVXSceneGraph::cITransformNode* target);
// Takes the character node out of the scene: its children removed, its queue shut down and dropped from
// the manager, the node detached, and the manager taken out of the animation system and shut down.
// Without an animation manager on the scene node the node is only detached.
void TearDownCharacter(nVXSceneGraph::cISceneNode* sceneNode, nVXSceneGraph::cITransformNode* node);
// Every child of the node removed.
void RemoveChildren(nVXSceneGraph::cICompositionTreeNode* node);
// Moves the outfit's cached skeleton under the root unless it is there.
void AttachCachedSkeleton(nQVMKRCore::cIQVKivoOutfitData* outfit, nVXSceneGraph::cITransformNode* root);

} // namespace nPendra::nFragmentAnimation
