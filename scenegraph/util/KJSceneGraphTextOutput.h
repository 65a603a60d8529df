#pragma once

#include <cstdint>
#include <vector>

#include "graphics/resources/VXGraphic4Color.h"
#include "numerics/VXVector.h"
#include "scenegraph/util/KJSceneGraphTextureUpdateStrategy.h"
#include "text/KJString.h"

class cIVXFont;

namespace nVXSceneGraph {
class cICompositionTreeNode;
} // namespace nVXSceneGraph

// Text output billboards: small textured quads hung under a scene node that show lines of debug text. The
// lines live in the update strategy of the billboard's procedural texture, registered with the texture
// manager under "@@TextOutput_<parent address>_<name>", so they survive removing and adding the billboard
// again under the same parent. Main thread.
namespace nKJSceneGraph {

// Keeps the last lines of text of a billboard in a ring and draws them, oldest at the top, in "DebugFont"
// whenever the texture is painted.
class cTextureTextUpdateStrategy : public cTextureUpdateStrategy {
public:
    static constexpr uint32_t kIID = 0xCB86C1BD;

    // The ring holds as many lines as fit into `height` pixels (at least one); the font is acquired, with
    // antialiasing on, from the font system service. Without a font, or with a font whose lines have no
    // height, it keeps one line and draws nothing.
    cTextureTextUpdateStrategy(uint32_t height, uint32_t fontSize);

    // kIID gives this strategy; other ids go to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    // Clears the locked surface to transparent black and draws the kept lines from the top, one font
    // height apart. A null surface, or one that cannot be locked, is left untouched.
    void UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t face, bool created) override;

    // Every line becomes empty opaque black; the next line goes to the top again.
    void ClearTextLines();
    // Keeps the line in `color`, drawn opaque whatever its alpha; beyond the capacity it replaces the
    // oldest.
    void AddTextLine(nVXGraphic4::cColorARGBPacked color, const char* text);
    uint32_t Capacity() const { return static_cast<uint32_t>(mLines.size()); }

protected:
    ~cTextureTextUpdateStrategy() override;

private:
    struct cLine {
        nVXGraphic4::cColorARGBPacked color = nVXGraphic4::kPackedBlack255;
        cKJString text;
    };

    cIVXFont* mFont = nullptr;
    bool mDrawsText = false;
    uint32_t mNumLinesAdded = 0;
    std::vector<cLine> mLines;
};

// Hangs the billboard `name` under `parent` at `position`: a shape-reference node tagged
// "@@TextOutput_<name>" whose shape is a unit quad in the plane y = 0, bound to a material of the
// definition "BillboardTextOutputMaterial" showing the billboard's texture of `width` × `height` pixels over
// `backgroundColor` (alpha-blended when its alpha is not 1), with text in "DebugFont" of `fontSize`. A
// billboard of that name already under the parent is left as it is; a texture left from an earlier
// billboard of the name under the parent is used again with its lines.
void AddTextOutputBillboard(nVXSceneGraph::cICompositionTreeNode* parent, const nVXNumerics::cVector3f& position,
                            const char* name, uint32_t width, uint32_t height,
                            const nVXGraphic4::cColorARGB& backgroundColor, uint32_t fontSize);
// Takes the billboard's node from the parent; its material and texture stay registered.
void RemoveTextOutputBillboard(nVXSceneGraph::cICompositionTreeNode* parent, const char* name);

// The texture name of the billboard `name` under `parent`; the material has the same name.
cKJString TextOutputTextureName(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name);

// Empties the billboard's lines and repaints its texture; a missing billboard is ignored.
void TextOutputMaterialClearTextLines(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name);
// Adds a line to the billboard and repaints its texture; a missing billboard is ignored.
void TextOutputMaterialAddTextLine(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name,
                                   const nVXGraphic4::cColorARGBPacked& color, const char* text);

} // namespace nKJSceneGraph
