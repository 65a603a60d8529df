// The span operations into ARGB8888: the thirteen instances and their set table.

#include "draw/blitters/internal/VXBlitterWalk.h"

namespace nVXDrawSoftRender {

template struct cBlitterSet<ARGB8888>;

} // namespace nVXDrawSoftRender
