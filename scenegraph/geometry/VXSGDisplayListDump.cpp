/*
 * Writes a readable listing of a rendered scene to the dump stream: a header with the frame
 * number, then for a view one block per part record, in array order. Lines are built with a small
 * printf-style helper, and the text of a part is gathered before it reaches the stream. The view
 * listing reads the display list's shared part array, so it has to run while that array still
 * holds the view's records. Both methods use the stream without testing it, so it must be open
 * before they are called.
 */
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "files/KJOFStream.h"
#include "scenegraph/core/VXSGLight.h"
#include "scenegraph/core/VXSGRenderableNode.h"
#include "scenegraph/geometry/VXSGDisplayListClass.h"
#include "scenegraph/geometry/VXSGLightRefNode.h"
#include "scenegraph/geometry/VXSGLights.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/util/KJSceneGraphDisplayStrings.h"
#include "text/KJString.h"

// The scene dump of Part 20.113: unsigned numbers "%u", signed "%d", floats "%g", identities "%08x".
namespace nVXSceneGraph {

namespace {

// Formats into a fixed buffer, so a result is cut after 511 characters. The attribute lets the
// compiler check the values, which start at argument 2, against the format string in argument 1.
__attribute__((format(printf, 1, 2))) std::string Format(const char* format, ...) {
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    return buffer;
}

// Keeps the low 32 bits of an address so that it fits %08x: 0x00007F1234567890 prints as 34567890.
// With 64-bit pointers two objects can therefore show the same identity.
unsigned IdentityOf(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(object));
}

} // namespace

void cDisplayList::DumpSceneHeader() {
    mDumpStream->SetKJCharStr("-----Scene-----\n");
    mDumpStream->SetKJCharStr(Format("Frame number: %u\n", mFrameNumber).c_str());
}

// `record` supplies only the render type; the parts and their count come from the members, so
// passing another view's record does not select that view's parts.
void cDisplayList::DumpView(const cRenderContextEx& record) {
    cKJOFStream* out = mDumpStream;
    out->SetKJCharStr(Format("   -----View (viewer render type = %u)-----\n", record.renderType).c_str());
    out->SetKJCharStr(Format("   Num geom parts: %u\n", mNumGeomPartRenderInfos).c_str());
    for (uint32_t k = 0; k < mNumGeomPartRenderInfos; ++k) {
        const cGeomPartRenderInfo& part = mGeomPartRenderInfos[k];
        std::string text = Format("      >>>%u<<<\n", k);
        text += Format("      Layer:                 %d\n", part.layer);
        text += Format("      Shader:                %08x\n", IdentityOf(part.shader));
        // Stays null without a material manager or when the material has no name; the line below
        // then prints an empty name, since %s must not receive null.
        const char* material = nullptr;
        if (mMaterialManager != nullptr) {
            material = mMaterialManager->MaterialInfoFromHandle(part.materialHandle).name;
        }
        text += Format("      Material:              '%s', Handle: %u\n", material != nullptr ? material : "",
                       part.materialHandle);
        text += Format("      Geometry:              %08x\n", IdentityOf(part.geometry));
        text += Format("      Global part index:     %u\n", part.globalPartIndex);
        text += Format("      Part index:            %u\n", static_cast<unsigned>(part.partIndex));
        text += "      Flags:                ";
        // Zero is written out so the line is not left blank. A flag bit without a branch here does
        // not show in the dump, so a new flag needs its own branch.
        if (part.flags == 0) {
            text += " 0";
        }
        if ((part.flags & cGeomPartRenderInfo::kFlagRenderAlways) != 0) {
            text += " kFlagRenderAlways";
        }
        if ((part.flags & cGeomPartRenderInfo::kFlagClippingRequired) != 0) {
            text += " kFlagClippingRequired";
        }
        if ((part.flags & cGeomPartRenderInfo::kFlagModifiedThisFrame) != 0) {
            text += " kFlagModifiedThisFrame";
        }
        text += "\n";
        text += Format("      Alpha sort:            %d, %g\n", part.alphaPriority,
                       static_cast<double>(part.depth));
        // A record without a renderable prints a null node and frame 0.
        const cIRenderableNode* node = part.renderable != nullptr ? part.renderable->node : nullptr;
        text += Format("      Renderable node:       %08x\n", IdentityOf(node));
        text += Format("      Last modified frame:   %u\n", node != nullptr ? node->LastModifiedFrame() : 0u);
        cKJString context;
        nKJSceneGraph::AsDisplayString(context, part.renderShaderContext);
        text += "      Render shader context: ";
        text += context.ToChar() != nullptr ? context.ToChar() : "";
        text += "\n";
        // The text gathered so far has to go out before the light rows, which are written straight
        // to the stream.
        out->SetKJCharStr(text.c_str());

        // Seven rows, one column per light, padded so every column starts at one position.
        const uint32_t lightCount = part.lightList != nullptr ? part.renderShaderContext.TotalLights() : 0;
        // Without a light list the count is 0, so the loop does not touch the null list and the
        // rows stay empty.
        std::string rows[7];
        for (uint32_t l = 0; l < lightCount; ++l) {
            const cLightInfo* info = part.lightList[l];
            if (info == nullptr) {
                continue;
            }
            rows[0] += nKJSceneGraph::LightTypeAsDisplayString(info->type);
            rows[1] += Format("%08x", IdentityOf(info->light));
            rows[2] += Format("%d", info->lightRefNode != nullptr
                                        ? static_cast<int>(info->lightRefNode->LastModifiedFrame())
                                        : 0);
            cIStandardLight* standard = info->light != nullptr ? info->light->AsIStandardLight() : nullptr;
            // Rows 3 to 6 need radiance values, which a standard light computes for this part. Any
            // other light puts NA there, so that each row still gains one entry per light.
            if (standard != nullptr) {
                cIStandardLight::cRadianceInfo radiance;
                standard->RadianceInfo(&radiance, part);
                rows[3] += Format("%.2g %.2g %.2g", static_cast<double>(radiance.radiance.r),
                                  static_cast<double>(radiance.radiance.g),
                                  static_cast<double>(radiance.radiance.b));
                rows[4] += Format("%.2g", static_cast<double>(radiance.relSpecularScale));
                rows[5] += Format("%.2g, %.2g", static_cast<double>(radiance.falloffRate),
                                  static_cast<double>(radiance.range));
                rows[6] += Format("%.2g, %.2g", static_cast<double>(radiance.coneAngle),
                                  static_cast<double>(radiance.conePenumbra));
            } else {
                for (int r = 3; r < 7; ++r) {
                    rows[r] += "NA";
                }
            }
            // If the longest row so far is the colour row "0.25 0.5 1" with 10 characters, all
            // seven rows are padded to 11 and the next light starts at offset 11 in each of them.
            size_t longest = 0;
            for (const std::string& row : rows) {
                longest = std::max(longest, row.size());
            }
            for (std::string& row : rows) {
                row.resize(longest + 1, ' ');
            }
        }
        // Padding leaves row 0 non-empty once one light was written, so an empty row 0 means no
        // lights, or only null entries, and the table is left out.
        if (!rows[0].empty()) {
            // The label order must match the row indices filled above. Each label is 29 characters
            // wide, like those of the single values, so the columns line up.
            static const char* const kLabels[7] = {
                "      Lights:                ", "      Address:               ",
                "      Last modified frame:   ", "      Diffuse color:         ",
                "      Specular color:        ", "      Falloff, range:        ",
                "      Cone angle, penumbra:  ",
            };
            for (int r = 0; r < 7; ++r) {
                out->SetKJCharStr((kLabels[r] + rows[r] + "\n").c_str());
            }
        }
        float ambient[3];
        part.AmbientIllumination(ambient);
        out->SetKJCharStr(Format("      Ambient:               %.2g %.2g %.2g\n",
                                 static_cast<double>(ambient[0]), static_cast<double>(ambient[1]),
                                 static_cast<double>(ambient[2]))
                              .c_str());
    }
    out->SetKJCharStr("\n");
}

} // namespace nVXSceneGraph
