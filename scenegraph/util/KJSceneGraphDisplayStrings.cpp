/*
 * Builds one line of debug text from a render shader context by appending pieces to a string, and
 * copies the result into the caller's string at the end. The vertex format's name is looked up
 * through the current vertex-formats manager, and light counts come from the differences between
 * neighbouring light boundaries.
 */
#include "scenegraph/util/KJSceneGraphDisplayStrings.h"

#include <cstdio>
#include <string>

#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/materials/VXSGRenderShaderContext.h"
#include "text/KJString.h"

namespace nKJSceneGraph {
namespace {

constexpr const char* kUnknown = "UNKNOWN";

// The manager's table is indexed directly, so an id outside its range must not reach it.
std::string VertexFormatName(uint32_t id) {
    nVXGraphic4::cIVertexFormatsManager* manager = nKJGraphic4::VertexFormatsManager();
    if (manager == nullptr || id >= manager->FormatIDRange()) {
        return kUnknown;
    }
    nVXGraphic4::cIVertexFormat* format = manager->FormatFromID(id);
    if (format == nullptr) {
        return kUnknown;
    }
    cKJString name;
    format->DisplayName(&name);
    // The characters are copied into the returned string before the local name is destroyed.
    return name.ToChar();
}

} // namespace

void AsDisplayString(cIVXString& out, const nVXSceneGraph::cRenderShaderContext& context) {
    using nVXSceneGraph::cRenderShaderContext;
    const std::string format = VertexFormatName(context.VertexFormatID());
    std::string text = "vf:" + format;
    // Large enough for both uses: three numbers of up to 11 characters and their labels need 52
    // bytes with the terminator, and a light entry needs fewer.
    char piece[96];
    std::snprintf(piece, sizeof piece, " vrt:%d tfs:%d morphs:%d",
                  static_cast<int>(context.ViewerRenderType()), static_cast<int>(context.NumTransforms()),
                  static_cast<int>(context.NumMorphTargets()));
    text += piece;

    static constexpr const char* kFlagNames[] = {"hwvp", "skin", "morph"};
    // The label serves as the first separator, so it appears only when some flag is set; flags 0
    // and 2 give " flags:hwvp|morph".
    const char* separator = " flags:";
    for (uint32_t flag = 0; flag < 3; ++flag) {
        if (context.HasFlag(flag)) {
            text += separator;
            text += kFlagNames[flag];
            separator = "|";
        }
    }

    // Signed, so that a key whose counters fall from one type to the next shows the fall as it is.
    int remaining = static_cast<int>(context.TotalLights());
    if (remaining != 0) {
        text += " lights:";
        for (uint32_t type = 1; type < cRenderShaderContext::kLightTypeCount; ++type) {
            const int count = static_cast<int>(context.LightBoundary(type)) -
                              static_cast<int>(context.LightBoundary(type - 1));
            if (count == 0) {
                continue;
            }
            // What remains decides the comma: with boundaries 0, 2, 3 and a total of 3,
            // "directional 2," leaves 1 and "point 1" leaves 0, so the list ends there.
            remaining -= count;
            std::snprintf(piece, sizeof piece, "%s %d%s", LightTypeAsDisplayString(type), count,
                          remaining != 0 ? "," : "");
            text += piece;
        }
    }
    out.FromChar(text.c_str());
}

const char* LightTypeAsDisplayString(uint32_t type) {
    static constexpr const char* kNames[] = {"ambient",         "directional", "point",     "spot",
                                             "environmentCube", "linearFog",   "drawState", "user0",
                                             "user1",           "user2",       "user3",     "user4"};
    return type < sizeof kNames / sizeof kNames[0] ? kNames[type] : kUnknown;
}

} // namespace nKJSceneGraph
