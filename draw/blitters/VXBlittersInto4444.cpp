// The span operations into ARGB4444: the thirteen instances and their set table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

template struct cBlitterSet<ARGB4444>;

} // namespace nVXDrawSoftRender
