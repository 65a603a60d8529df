#pragma once

#include <cstdint>

namespace nVXSceneGraph {

// The display list's current frame number, which renderable nodes stamp as their last-modified frame.
// The display list belongs to a library above this one, which installs its reader with
// SetFrameNumberSource (null removes it); while none is installed the frame is 0. Main thread only.
using tFrameNumberSource = uint32_t (*)();

void SetFrameNumberSource(tFrameNumberSource source);
uint32_t CurrentFrameNumber();

} // namespace nVXSceneGraph
