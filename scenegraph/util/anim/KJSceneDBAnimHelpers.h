#pragma once

#include <cstdint>

#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/KJSceneDBAnimRequestHelpers.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/KJSceneDBAnimJointLimits.h"
#include "numerics/VXVector.h"

namespace nVXCompGeom {
class cOrthogonalTransform;
} // namespace nVXCompGeom

namespace nVXSceneGraph {
class cIObjectGraphNode;
class cITransformNode;
} // namespace nVXSceneGraph

namespace nVXSceneDBAnim {
class cIActiveAnimLookAt;
class cIAnimResource;
class cIChoreoQueue;
class cIChoreoRequestLoco;
class cIEventHandler;
} // namespace nVXSceneDBAnim

// Ready-made ways to build the animation runtime's objects: the choreography queue of a node, skeleton
// stretching and joint-limit clamping; the blend-function makers and animation requests come from
// KJSceneDBAnimRequestHelpers.h, which the runtime itself calls.
// Objects are created by class id through VXCOM. Time is in ticks of one millisecond. Main thread.
namespace nKJSceneDBAnim {

// A new choreography queue (class 0xDAFF3BDA) attached to the node as an extension; the node holds it
// (no reference for the caller). Null when none can be created.
nVXSceneDBAnim::cIChoreoQueue* CreateChoreoQueue(nVXSceneGraph::cIObjectGraphNode* node);
// The node's choreography queue, or null; no reference.
nVXSceneDBAnim::cIChoreoQueue* ChoreoQueue(const nVXSceneGraph::cIObjectGraphNode* node);

// Stretches the skeleton under the queue's owner from the queue's stretch factor c to `factor` x: each
// bone the bone finder lists (the owner itself left out with `skipObject`) has the component of its
// translation along its bone data's stretch axis scaled by ((x − 1) f + 1) / ((c − 1) f + 1), f the
// bone's stretch factor; a bone without bone data by x / c along y; the axis "none" leaves it. A bone
// whose divisor is 0 is left as it is. The queue then holds x. False, changing nothing, without an owner
// in a composition tree or without bones.
bool StretchConnectedSkeleton(nVXSceneDBAnim::cIChoreoQueue* queue, float factor, bool skipObject);

// The queue's running look-at animation (through its IK handler), or null; no reference.
nVXSceneDBAnim::cIActiveAnimLookAt* ActiveAnimLookAt(const nVXSceneDBAnim::cIChoreoQueue* queue);

} // namespace nKJSceneDBAnim
