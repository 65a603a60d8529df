// The span operations into A8: the thirteen instances and their set table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

template struct cBlitterSet<A8>;

} // namespace nVXDrawSoftRender
