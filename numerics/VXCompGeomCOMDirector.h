#pragma once

#include <cstdint>

#include "framework/KJCOMDllDirector.h"

namespace nVXCompGeom {

// The geometry library's director: it registers the ten shape classes (line, ray, segment, translated and
// oriented cuboid, translated sphere, translated and oriented cone, triangle set, frustum). The
// application's director adopts it as a child, which makes them creatable through VXCOM.
class cDllCOMDirector : public cKJCOMDllDirector {
public:
    static constexpr uint32_t kDirectorID = 0xDCE48EC2;

    cDllCOMDirector();

    uint32_t GetDirectorID() override;
};

} // namespace nVXCompGeom

// The library's director: one instance, made on the first call and destroyed at program exit.
nVXCompGeom::cDllCOMDirector* GetKJCompGeomCOMDllDirector();
