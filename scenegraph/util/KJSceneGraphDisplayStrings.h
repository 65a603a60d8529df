#pragma once

#include <cstdint>

class cIVXString;

namespace nVXSceneGraph {
class cRenderShaderContext;
}

// Rendering keys as text, for debug output of the display list, shader validation and tree printing.
namespace nKJSceneGraph {

// Replaces `out` with "vf:<format> vrt:<n> tfs:<n> morphs:<n>", followed by " flags:" and the set flags
// among hwvp, skin and morph joined by "|", and by " lights:" and "<type> <count>" for each light type
// from directional on that has lights, joined by ",". Ambient lights are counted in the total but not
// listed, so with ambient lights the last piece still ends in ",". The format is the display name of the
// vertex-formats manager's format of that id, or "UNKNOWN" when there is no manager or it has no format of
// that id.
void AsDisplayString(cIVXString& out, const nVXSceneGraph::cRenderShaderContext& context);

// The name of a light type ("ambient", "directional", "point", "spot", "environmentCube", "linearFog",
// "drawState", "user0" to "user4"), or "UNKNOWN" for a type above 11.
const char* LightTypeAsDisplayString(uint32_t type);

} // namespace nKJSceneGraph
