#pragma once

#include <cstdint>

class cIVXPersistDBSegment;

// The sample installation's skin nodes, the resources its skin entries name (written into the face
// geometry package by WriteFaceShapes, default group, scene-graph factory form):
//
//   <name>_cres for kvbody_naked, kvbody_fat, kvface_naked, kvhair_short, kvhair_short_dk, kvtop_tee,
//     kvbottom_jeans and kvbody_suit, with skin types 3, 3, 9, 10, 10, 7, 8 and 3: a resource node holding
//     one shape-reference node tagged "shapes" (the tag of the body skeletons' shape node), in every render
//     group, with the one
//     shape <name>_shpe, whose level 0 is the geometry node <name>_gmnd over the container <name>_gmdc.
//     The geometry is a quad of two triangles (positions, normals (0, 0, 1) and texture coordinates) of
//     one triangle list named after the subset of the entry's material override ("body", "hair", "top",
//     "bottom"); kvface_naked's is the female neutral face grid (subset "face"). The shape binds the
//     material of the entry's override (<name>, whose definition is <name>_txmt) to that subset.
namespace nQVSampleGame {

struct tSampleSkinNode {
    const char* name;
    const char* subset;
    uint32_t skinType;
};

// The eight nodes above, in that order.
const tSampleSkinNode* SampleSkinNodes(uint32_t* count);

// Writes the nodes; false when one could not be written. Needs PrepareSceneGraphWriting.
bool WriteSkinNodes(cIVXPersistDBSegment* segment);

} // namespace nQVSampleGame
