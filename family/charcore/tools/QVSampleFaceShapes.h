#pragma once

#include <cstdint>
#include <functional>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

// The sample installation's face geometry, written with the scene graph's own classes into
// "Res/Kivos3D/KivoFaces.package" (every resource under its name's key, default group):
//
//   kvface_neutral_f_shpe, kvface_neutral_m_shpe: the neutral faces, levels 0 and 1 (geometry nodes
//     kvface_neutral_<g>_gmnd and kvfaceLOD1_neutral_<g>_gmnd, each with the container named after it,
//     "_gmnd" becoming "_gmdc"). Level 0 is the 5 × 5 grid, level 1 the 3 × 3 grid; the male grid is
//     scaled by 1.1 in x.
//   kvregion_<name>_shpe (level 0 only, node kvregion_<name>_gmnd): the female level-0 grid with the
//     colour element 0xDB830795 (low byte 255 on "eyes" row j = 3, "mouth" row j = 1, "hairneck" row
//     j = 4, "normals" column i = 0; "nose" 255 at (2, 2) and 128 at (1, 2) and (3, 2); 0 elsewhere).
//   kvarch_round_shpe (the grid at z = 0.01), kvarch_long_shpe (the grid with y × 1.2) and
//     kvmod_chin_shpe (the grid with row j = 0 moved by (0, −0.01, 0)), each at levels 0 and 1 of the
//     female grid.
//   <base>Face_cres for puFace, cuFace, tfFace, tmFace, afFace, amFace, efFace and emFace: a resource node
//     holding the bone "root", under it "head" at (0, 1.6, 0), under that "mouth_grip" at
//     (0, −0.05, 0.08) and "glasses_grip" at (0, 0.03, 0.09), every rotation the identity; each bone is
//     tagged with its name.
//   <base>_cres for puskel, cuskel, tuskel, auskel and buskel (the body skeletons): a resource node holding
//     the bone "root", whose first child is the empty shape-reference node "shapes" (in every render
//     group); then "spine" at
//     (0, 1, 0), under it "head" at (0, 0.6, 0) with "mouth_grip" and "glasses_grip" as above, and
//     "l_upperarm" at (0.2, 0.45, 0) and "r_upperarm" at (−0.2, 0.45, 0), each arm with a bone-data
//     extension of stretch axis 0 (x).
//
//   kvglasses_shpe (level 0 only, node kvglasses_gmnd): the glasses of the mesh overlay entry 24, one
//     triangle list "glasses" of 6 triangles over 8 positions: the frame on the female face's positions
//     (−0.05, 0.05, 0), (0.05, 0.05, 0), (−0.05, 0, 0), (0.05, 0, 0) (grid points (1, 3), (3, 3), (1, 2),
//     (3, 2)) and the arms (−0.12, 0.05, −0.05), (−0.12, 0, −0.05), (0.12, 0.05, −0.05), (0.12, 0, −0.05);
//     kvglasses_mask_shpe (node kvglasses_mask_gmnd): the same with the colour element 0xDB830795, low
//     byte 255 on the frame and 0 on the arms.
//
// Every position above is given about the face's centre; each is written kFaceHeight higher, at the head
// bone's height in the skeleton's root space, because the face and the glasses are drawn in that space.
//
// The grid of n × n vertices: vertex (i, j) at ((0.05 i − 0.1) × xScale, 0.05 j − 0.1, 0) with normal
// (0, 0, 1) and uv (i / (n − 1), j / (n − 1)); per cell (i, j), row by row, the triangles (a, b, c) and
// (b, d, c) with a = (i, j), b = (i + 1, j), c = (i, j + 1), d = (i + 1, j + 1), as one indexed triangle
// list "face" of one mesh component.
namespace nQVSampleGame {

constexpr const char* kFaceShapePackage = "Kivos3D/KivoFaces.package";
constexpr uint32_t kFaceRegionColourId = 0xDB830795;
// The height of the head bone above the root, where the head cameras look.
constexpr float kFaceHeight = 1.6F;

struct tFaceGrid {
    int n = 5;
    float xScale = 1.0F;
    // Per vertex (i, j): the position about the face's centre (given the grid's own); when unset, the
    // grid's own.
    std::function<nVXNumerics::cVector3f(int, int, nVXNumerics::cVector3f)> position;
    // Per vertex (i, j): the colour word; when unset, the grid has no colour element.
    std::function<uint32_t(int, int)> colour;
};

// The grid's geometry data container, unnamed.
cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> FaceGridContainer(const tFaceGrid& grid);

// The glasses' container (with the mask's colours when `mask`), unnamed.
cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> GlassesContainer(bool mask);

// Writes the package above, replacing an earlier one; false when something could not be written. Needs
// the component object (see PrepareSceneGraphWriting).
bool WriteFaceShapes(const tLayout& layout);

} // namespace nQVSampleGame
