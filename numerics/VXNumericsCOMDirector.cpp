/*
 * Passes the Perlin-noise class ID and its factory to the director during construction, so the
 * shared instance has them from its first use.
 */
#include "numerics/VXNumericsCOMDirector.h"

#include "numerics/VXPerlinNoise.h"

namespace nVXNumerics {

cDllCOMDirector::cDllCOMDirector() {
    AddCls(VXCOM_nVXNumerics_cPerlinNoiseCLSID(), VXCOM_nVXNumerics_CreatecPerlinNoise);
}

uint32_t cDllCOMDirector::GetDirectorID() {
    return kDirectorID;
}

} // namespace nVXNumerics

nVXNumerics::cDllCOMDirector* GetKJNumericsCOMDllDirector() {
    static nVXNumerics::cDllCOMDirector sDirector;
    return &sDirector;
}
