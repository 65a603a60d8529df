// The span operations into RGB565: the thirteen instances and their set table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

template struct cBlitterSet<RGB565>;

} // namespace nVXDrawSoftRender
