/*
 * Ties ten shape classes to their ids and factories so that they can be created by id. The
 * constructor hands each pair to AddCls, and the macro below defines both halves of a pair from
 * the class name. A factory returns its object as a cIVXUnknown pointer, so its caller needs no
 * concrete type. A new shape needs an AddCls line and a macro line together.
 */
#include "numerics/VXCompGeomCOMDirector.h"

#include "numerics/VXCompGeomShapeObjects.h"

namespace nVXCompGeom {

// All ids share one type and so do all factories, so the compiler accepts a mismatched pair; both
// names on a line must carry the same class.
cDllCOMDirector::cDllCOMDirector() {
    AddCls(VXCOM_nVXCompGeom_cLine3CLSID(), VXCOM_nVXCompGeom_CreatecLine3);
    AddCls(VXCOM_nVXCompGeom_cRay3CLSID(), VXCOM_nVXCompGeom_CreatecRay3);
    AddCls(VXCOM_nVXCompGeom_cSegment3CLSID(), VXCOM_nVXCompGeom_CreatecSegment3);
    AddCls(VXCOM_nVXCompGeom_cTranslatedCuboidShapeCLSID(), VXCOM_nVXCompGeom_CreatecTranslatedCuboidShape);
    AddCls(VXCOM_nVXCompGeom_cOrientedCuboidShapeCLSID(), VXCOM_nVXCompGeom_CreatecOrientedCuboidShape);
    AddCls(VXCOM_nVXCompGeom_cTranslatedSphereShapeCLSID(), VXCOM_nVXCompGeom_CreatecTranslatedSphereShape);
    AddCls(VXCOM_nVXCompGeom_cTranslatedConeShapeCLSID(), VXCOM_nVXCompGeom_CreatecTranslatedConeShape);
    AddCls(VXCOM_nVXCompGeom_cOrientedConeShapeCLSID(), VXCOM_nVXCompGeom_CreatecOrientedConeShape);
    AddCls(VXCOM_nVXCompGeom_cTriangleSetShapeCLSID(), VXCOM_nVXCompGeom_CreatecTriangleSetShape);
    AddCls(VXCOM_nVXCompGeom_cFrustumShapeCLSID(), VXCOM_nVXCompGeom_CreatecFrustumShape);
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXCompGeom

// The object has static storage, so callers must not delete the pointer.
nVXCompGeom::cDllCOMDirector* GetKJCompGeomCOMDllDirector() {
    static nVXCompGeom::cDllCOMDirector sDirector;
    return &sDirector;
}

// Each factory makes the object with count 0 and data zeroed; its creator writes the data through DataRef.
#define VX_COMPGEOM_FACTORY(cls)                                                                             \
    cIVXUnknown* VXCOM_nVXCompGeom_Create##cls() {                                                           \
        nVXCompGeom::cls* object = new (std::nothrow) nVXCompGeom::cls();                                    \
        return object == nullptr ? nullptr : static_cast<cIVXUnknown*>(object);                              \
    }                                                                                                        \
    uint32_t VXCOM_nVXCompGeom_##cls##CLSID() {                                                              \
        return nVXCompGeom::cls::kIID;                                                                       \
    }

// The nothrow form turns a failed allocation into a null return instead of an exception, so a null
// result must be expected.
VX_COMPGEOM_FACTORY(cLine3)
VX_COMPGEOM_FACTORY(cRay3)
VX_COMPGEOM_FACTORY(cSegment3)
VX_COMPGEOM_FACTORY(cTranslatedCuboidShape)
VX_COMPGEOM_FACTORY(cOrientedCuboidShape)
VX_COMPGEOM_FACTORY(cTranslatedSphereShape)
VX_COMPGEOM_FACTORY(cTranslatedConeShape)
VX_COMPGEOM_FACTORY(cOrientedConeShape)
VX_COMPGEOM_FACTORY(cTriangleSetShape)
VX_COMPGEOM_FACTORY(cFrustumShape)
