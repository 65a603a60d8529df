/*
 * Lists the creatable geometry classes in one constant table and hands it out as a span. Each row
 * ties a number to the class id, the function that creates the class and a flag saying whether it
 * is persisted. The table stores the functions without calling them, so listing a class creates no
 * object.
 */
#include "scenegraph/geometry/VXSGGeometryClasses.h"

#include "scenegraph/geometry/VXSGAlphaSortBuilder.h"
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"
#include "scenegraph/geometry/VXSGCompactorBuilder.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGFrameCache.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGLODLevelsStoreClass.h"
#include "scenegraph/geometry/VXSGLightRefNodeClass.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/VXSGLooseOctreePartitionNodeClass.h"
#include "scenegraph/geometry/VXSGOptimizedGeometryBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGRenderGroupManagerClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"

namespace nVXSceneGraph {

namespace {

// Names the last column of the table, so that a row does not end in a bare true.
constexpr bool kPersisted = true;

// Marks classes such as cFrameCache, which holds per-view state and implements no persistence
// interface.
constexpr bool kNotPersisted = false;

// The numbers rise down the table but leave gaps, for example from 18 to 22, so a row's position
// is not its number: number 22 sits at array index 11. A lookup has to compare the stored number
// or the class id. The ids come from the classes' own constants, so a changed id needs no edit
// here.
const tClassEntry kGeometryClasses[] = {
    {8, cLooseOctreePartitionNode::kCLSID, VXCOM_nVXSceneGraph_CreatecLooseOctreePartitionNode, kPersisted},
    {9, cShapeRefNode::kCLSID, VXCOM_nVXSceneGraph_CreatecShapeRefNode, kPersisted},
    {10, cShape::kCLSID, VXCOM_nVXSceneGraph_CreatecShape, kPersisted},
    {11, cLightRefNode::kCLSID, VXCOM_nVXSceneGraph_CreatecLightRefNode, kPersisted},
    {12, cAmbientLight::kCLSID, VXCOM_nVXSceneGraph_CreatecAmbientLight, kPersisted},
    {13, cDirectionalLight::kCLSID, VXCOM_nVXSceneGraph_CreatecDirectionalLight, kPersisted},
    {14, cPointLight::kCLSID, VXCOM_nVXSceneGraph_CreatecPointLight, kPersisted},
    {15, cSpotLight::kCLSID, VXCOM_nVXSceneGraph_CreatecSpotLight, kPersisted},
    {16, cEnvironmentCubeLight::kCLSID, VXCOM_nVXSceneGraph_CreatecEnvironmentCubeLight, kPersisted},
    {17, cLinearFogLight::kCLSID, VXCOM_nVXSceneGraph_CreatecLinearFogLight, kPersisted},
    {18, cDrawStateLight::kCLSID, VXCOM_nVXSceneGraph_CreatecDrawStateLight, kPersisted},
    {22, cGeometryNode::kCLSID, VXCOM_nVXSceneGraph_CreatecGeometryNode, kPersisted},
    {23, cGeometryDataContainer::kCLSID, VXCOM_nVXSceneGraph_CreatecGeometryDataContainer, kPersisted},
    {25, cIndexedMeshBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecIndexedMeshBuilder, kPersisted},
    {26, cCompactorBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecCompactorBuilder, kPersisted},
    {27, cBoundingVolumeBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecBoundingVolumeBuilder, kPersisted},
    {28, cTangentSpaceBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecTangentSpaceBuilder, kPersisted},
    {29, cProcessDeformationsBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecProcessDeformationsBuilder,
     kPersisted},
    {30, cAlphaSortBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecAlphaSortBuilder, kPersisted},
    {31, cOptimizedGeometryBuilder::kCLSID, VXCOM_nVXSceneGraph_CreatecOptimizedGeometryBuilder, kPersisted},
    {38, cDisplayList::kCLSID, VXCOM_nVXSceneGraph_CreatecDisplayList, kNotPersisted},
    {39, cFrameCache::kCLSID, VXCOM_nVXSceneGraph_CreatecFrameCache, kNotPersisted},
    {40, cRenderGroupManager::kCLSID, VXCOM_nVXSceneGraph_CreatecRenderGroupManager, kNotPersisted},
    {52, cLODLevelsStore::kCLSID, VXCOM_nVXSceneGraph_CreatecLODLevelsStore, kNotPersisted},
    {53, cLODLevelsTable::kCLSID, VXCOM_nVXSceneGraph_CreatecLODLevelsTable, kNotPersisted},
    {72, cQueryAnyStrategy::kCLSID, VXCOM_nVXSceneGraph_CreatecQueryAnyStrategy, kNotPersisted},
};

} // namespace

// The span refers to the table itself and copies nothing. The array has static storage, so the
// span stays valid for as long as the program runs, and the caller must not free it.
std::span<const tClassEntry> GeometryClasses() {
    return kGeometryClasses;
}

} // namespace nVXSceneGraph
