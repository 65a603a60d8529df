// The span operations into ARGB1555: the thirteen instances and their set table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

template struct cBlitterSet<ARGB1555>;

} // namespace nVXDrawSoftRender
