/*
 * Hangs quads with debug text in the scene and edits that text later. No table of billboards is
 * kept: a node is found again by its tag among the parent's children, and its text by the texture
 * name, which also holds the parent's address. Adding registers a material definition and, if
 * needed, a procedural texture whose update strategy owns a ring of lines. Later text calls go
 * from the name to the texture, from there to the strategy, change the ring and then ask the
 * texture to update, which leads to UpdateTopMipSurface drawing the ring.
 */
#include "scenegraph/util/KJSceneGraphTextOutput.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJSysServPtr.h"
#include "graphics/device/KJGraphic4BufferViews.h"
#include "graphics/resources/VXGraphic4PixelFormat.h"
#include "graphics/resources/VXGraphic4Surface.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManager.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/util/KJSceneGraphHandleRefs.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"
#include "scenegraph/util/KJSceneGraphSkins.h"

namespace nKJSceneGraph {

using nVXGraphic4::cColorARGBPacked;

namespace {

using tFontSystem = cKJSysServPtr<cIVXFontSys, cIVXFontSys::kIID, cIVXFontSys::kServiceID>;

constexpr uint32_t kMaterialDefinitionCLSID = 0x49596978;
constexpr uint32_t kProceduralTextureCLSID = 0x6B81DFE9;
constexpr uint32_t kShapeRefNodeCLSID = 0x65245517;
constexpr uint32_t kShapeCLSID = 0xFC6EB1F7;
// Kept registered until the scene graph shuts down.
constexpr uint32_t kMaterialFlags = 2;
constexpr uint32_t kTextureFlags = 1;

// Gives null when the object cannot be made, so callers must test the result before using it.
template <typename tInterface> cKJAutoRefCount<tInterface> Create(uint32_t clsid) {
    cKJAutoRefCount<tInterface> object;
    if (!VXCOM()->GetClassObject(clsid, tInterface::kIID, object.AsPPVoidParam())) {
        return nullptr;
    }
    return object;
}

// The parent's address is left out because the tag is only compared among one parent's children;
// the texture name needs it, as all parents share one texture manager. A null name counts as an
// empty one in both.
cKJString BillboardTag(const char* name) {
    cKJString tag;
    tag.Sprintf("@@TextOutput_%s", name != nullptr ? name : "");
    return tag;
}

// The child of the parent tagged as the billboard, or null.
nVXSceneGraph::cICompositionTreeNode* FindBillboard(nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    const cKJString tag = BillboardTag(name);
    // Looks at direct children only, so a billboard of the same name deeper in the branch does not
    // count.
    for (nVXSceneGraph::cICompositionTreeNode* child = parent->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        const char* childTag = Tag(child);
        // Case matters here, unlike in the tag searches of KJSceneGraphSkins.h: "Log" and "log"
        // are two billboards.
        if (childTag != nullptr && std::strcmp(childTag, tag.Data()) == 0) {
            return child;
        }
    }
    return nullptr;
}

// The billboard's procedural texture and its text strategy, both borrowed; null when the billboard has no
// texture, or its texture draws no text.
struct cTextTexture {
    nVXSceneGraph::cIProceduralTexture* texture = nullptr;
    cTextureTextUpdateStrategy* strategy = nullptr;
};

cTextTexture FindTextTexture(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    nVXSceneGraph::cITextureManager* manager = TextureManager();
    const cKJString textureName = TextOutputTextureName(parent, name);
    // A name that was never registered ends here, before a handle is asked for.
    if (manager == nullptr || !manager->HasRegisteredTextureByName(textureName.Data())) {
        return {};
    }
    nVXSceneGraph::cITexture* texture = manager->TextureFromHandle(manager->HandleForTexture(textureName.Data()));
    cKJAutoRefCount<nVXSceneGraph::cIProceduralTexture> procedural;
    // Textures of other kinds, or without an update strategy, count as not found. The references
    // taken by the two QueryInterface calls end with this function, so callers should use the
    // result at once and not store it.
    if (texture == nullptr ||
        !texture->QueryInterface(nVXSceneGraph::cIProceduralTexture::kIID, procedural.AsPPVoidParam()) ||
        procedural->UpdateStrategy() == nullptr) {
        return {};
    }
    cKJAutoRefCount<cTextureTextUpdateStrategy> strategy;
    if (!procedural->UpdateStrategy()->QueryInterface(cTextureTextUpdateStrategy::kIID,
                                                      strategy.AsPPVoidParam())) {
        return {};
    }
    // The texture manager holds the texture and the texture its strategy.
    return {procedural, strategy};
}

} // namespace

cTextureTextUpdateStrategy::cTextureTextUpdateStrategy(uint32_t height, uint32_t fontSize) {
    tFontSystem fonts;
    if (fonts != nullptr) {
        mFont = fonts->FontAcquire(cKJString("DebugFont"), 0, fontSize, 0, true);
    }
    // One line is the minimum even without a font: AddTextLine takes the line count modulo the
    // ring size, which must not be zero.
    uint32_t capacity = 1;
    if (mFont != nullptr) {
        mFont->SetAntialiasing(1);
        const int32_t lineHeight = mFont->GetLineHeight();
        // A font whose lines have no height cannot place them: it draws nothing.
        if (lineHeight > 0) {
            // Whole lines only: 256 pixels with a line height of 20 give 12 lines, while 10 pixels
            // give 0, which is raised to 1.
            capacity = std::max(height / static_cast<uint32_t>(lineHeight), 1u);
            mDrawsText = true;
        }
    }
    // The size stays fixed from here on; clearing empties the slots without removing them.
    mLines.resize(capacity);
}

cTextureTextUpdateStrategy::~cTextureTextUpdateStrategy() {
    // The font is held by a plain pointer, so the reference from FontAcquire has to be given back
    // by hand.
    if (mFont != nullptr) {
        mFont->Release();
    }
}

bool cTextureTextUpdateStrategy::QueryInterface(uint32_t iid, void** out) {
    if (iid == kIID) {
        *out = this;
        AddRef();
        return true;
    }
    return cTextureUpdateStrategy::QueryInterface(iid, out);
}

void cTextureTextUpdateStrategy::ClearTextLines() {
    for (cLine& line : mLines) {
        line = cLine();
    }
    // Besides making slot 0 the next one written, this makes drawing start at slot 0 again.
    mNumLinesAdded = 0;
}

void cTextureTextUpdateStrategy::AddTextLine(cColorARGBPacked color, const char* text) {
    // With 3 slots, the first three lines go to slots 0, 1 and 2; the fourth finds a count of 3,
    // and 3 % 3 puts it in slot 0 over the oldest.
    cLine& line = mLines[mNumLinesAdded % mLines.size()];
    // The colour came by value, so the caller's own keeps its alpha.
    color.a = 255;
    line.color = color;
    // A null text still takes a slot and later shows as a blank row.
    line.text = cKJString(text != nullptr ? text : "");
    ++mNumLinesAdded;
}

void cTextureTextUpdateStrategy::UpdateTopMipSurface(nVXGraphic4::cILockableSurface* surface, uint32_t, bool) {
    if (surface == nullptr) {
        return;
    }
    // The font renderer may take references on the buffer, so it lives on the heap.
    cKJAutoRefCount<nKJGraphic4::cSurfaceLockAsVXBuffer> buffer(new nKJGraphic4::cSurfaceLockAsVXBuffer(surface));
    auto* pixels = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    if (!buffer->IsLocked() || pixels == nullptr) {
        return;
    }
    // Only the visible width of each row is cleared, since the stride may be larger than that. The
    // clearing comes before the font and format checks, so a texture that cannot show text ends up
    // transparent instead of keeping old pixels.
    const size_t rowBytes = static_cast<size_t>(buffer->Width()) * buffer->GetBytesPerPixel();
    for (uint32_t row = 0; row < buffer->Height(); ++row) {
        std::memset(pixels + static_cast<ptrdiff_t>(row) * buffer->GetColorSurfaceStride(), 0, rowBytes);
    }
    cKJAutoRefCount<nVXGraphic4::cIPixelFormatARGB> format;
    // Line colours are packed ARGB and must be converted to the surface's own pixel layout; a
    // format without that interface gets no text.
    if (!mDrawsText || surface->Format() == nullptr ||
        !surface->Format()->QueryInterface(nVXGraphic4::cIPixelFormatARGB::kIID, format.AsPPVoidParam())) {
        return;
    }
    const int32_t step = mFont->CharHeight(nullptr, 0);
    // A step of zero would draw all the lines on top of each other, and a negative one would move
    // them above the surface.
    if (step <= 0) {
        return;
    }
    const auto capacity = static_cast<uint32_t>(mLines.size());
    // Finds the slot of the oldest kept line. With 12 slots and 15 lines added it is 3, so slots 3
    // to 11 are drawn first and then 0 to 2, which hold the newest. With 5 lines added it is 0,
    // and the 7 unused slots are skipped as empty.
    const uint32_t first = mNumLinesAdded >= capacity ? mNumLinesAdded - capacity : 0;
    for (uint32_t i = 0; i < capacity; ++i) {
        const cLine& line = mLines[(first + i) % capacity];
        // Skipping leaves i counting, so an empty line keeps its row and the lines below do not
        // move up.
        if (line.text.Strlen() == 0) {
            continue;
        }
        mFont->DrawTextLine(buffer, 0, static_cast<int32_t>(i) * step, line.text.Data(), line.text.Strlen(),
                            format->ConvertARGBToPixel(line.color), kDefaultFontColor, nullptr, nullptr);
    }
}

void AddTextOutputBillboard(nVXSceneGraph::cICompositionTreeNode* parent, const nVXNumerics::cVector3f& position,
                            const char* name, uint32_t width, uint32_t height,
                            const nVXGraphic4::cColorARGB& backgroundColor, uint32_t fontSize) {
    if (parent == nullptr || FindBillboard(parent, name) != nullptr) {
        return;
    }
    const cKJString materialName = TextOutputTextureName(parent, name);
    // Material and texture can share one name because each is registered with its own manager.
    const cKJString& textureName = materialName;
    nVXSceneGraph::cIMaterialManager* materials = MaterialManager();
    nVXSceneGraph::cITextureManager* textures = TextureManager();
    cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition> definition =
        Create<nVXSceneGraph::cIMaterialDefinition>(kMaterialDefinitionCLSID);
    if (materials == nullptr || textures == nullptr || definition == nullptr) {
        return;
    }
    definition->SetMaterialName(materialName.Data());
    definition->SetDefinition("BillboardTextOutputMaterial");
    cKJString value;
    definition->SetParameter("width", value.Sprintf("%u", width).Data());
    definition->SetParameter("height", value.Sprintf("%u", height).Data());
    definition->SetParameter("textureName", textureName.Data());
    // Only an alpha of exactly 1 turns blending off.
    definition->SetParameter("enableAlphaBlend", backgroundColor.a != 1.0f ? "true" : "false");
    // Alpha comes first in the text: opaque red is written as (1,1,0,0), and black at half alpha
    // as (0.5,0,0,0).
    definition->SetParameter("backgroundColor",
                             value
                                 .Sprintf("(%g,%g,%g,%g)", static_cast<double>(backgroundColor.a),
                                          static_cast<double>(backgroundColor.r), static_cast<double>(backgroundColor.g),
                                          static_cast<double>(backgroundColor.b))
                                 .Data());
    // The local handle reference ends with this function; the flags are what keep the definition
    // registered after that.
    const cMaterialHandleRef material(materials->RegisterMaterialDefinition(definition, kMaterialFlags));

    // A texture left from an earlier billboard keeps the size, font and line capacity it was made
    // with. Re-adding a 256 × 256 billboard as 512 × 512 changes the material's width and height
    // parameters, but not that texture.
    if (!textures->HasRegisteredTextureByName(textureName.Data())) {
        cKJAutoRefCount<cTextureTextUpdateStrategy> strategy(new cTextureTextUpdateStrategy(height, fontSize));
        cKJAutoRefCount<nVXSceneGraph::cIProceduralTexture> texture =
            Create<nVXSceneGraph::cIProceduralTexture>(kProceduralTextureCLSID);
        if (texture != nullptr) {
            texture->InitAs2DTexture(strategy, width, height, 1, 16, 4, 1.0f);
            const cTextureHandleRef handle(textures->RegisterTexture(texture, textureName.Data(), kTextureFlags));
            definition->AddDependentTexture(handle.Handle());
        }
    }

    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node =
        Create<nVXSceneGraph::cIShapeRefNode>(kShapeRefNodeCLSID);
    cKJAutoRefCount<nVXSceneGraph::cIShape> shape = Create<nVXSceneGraph::cIShape>(kShapeCLSID);
    cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> quad = BuildTexturedQuadMesh(0.5f, 0.0f, 1.0f, 0.0f, 0.0f);
    // Nothing has touched the tree yet, so giving up here leaves the parent without a half-built
    // child.
    if (node == nullptr || shape == nullptr || quad == nullptr) {
        return;
    }
    node->SetTranslation(position);
    // FindBillboard relies on this tag: without it the node could not be removed by name, and
    // adding the name again would hang a second quad.
    SetTag(node, BillboardTag(name).Data());
    node->AddShape(shape);
    shape->AddGeometry(quad, 0);
    // The shape is tied to the material by name, so this must be the name given to the definition
    // above.
    shape->SetMaterialBinding(materialName.Data(), "layer");
    // Attached last, when the node already has its place, tag, shape and material.
    parent->AddChild(node);
}

void RemoveTextOutputBillboard(nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    if (parent == nullptr) {
        return;
    }
    // An unknown name changes nothing. The pointer is borrowed, so it should not be used once the
    // child has been removed.
    if (nVXSceneGraph::cICompositionTreeNode* billboard = FindBillboard(parent, name)) {
        parent->RemoveChild(billboard);
    }
}

cKJString TextOutputTextureName(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    // The whole address: cut to 32 bits, two parents could share one texture.
    cKJString textureName;
    // The address is printed in decimal: a parent at 0x1000 with the name "Log" gives
    // "@@TextOutput_4096_Log".
    textureName.Sprintf("@@TextOutput_%lld_%s", static_cast<long long>(reinterpret_cast<intptr_t>(parent)),
                        name != nullptr ? name : "");
    return textureName;
}

void TextOutputMaterialClearTextLines(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name) {
    const cTextTexture found = FindTextTexture(parent, name);
    if (found.strategy != nullptr) {
        found.strategy->ClearTextLines();
        // The update must follow the change, because painting reads the lines as they are at that
        // moment.
        found.texture->Update();
    }
}

void TextOutputMaterialAddTextLine(const nVXSceneGraph::cICompositionTreeNode* parent, const char* name,
                                   const cColorARGBPacked& color, const char* text) {
    const cTextTexture found = FindTextTexture(parent, name);
    if (found.strategy != nullptr) {
        // The line is stored before the repaint so that it shows at once. Each call repaints the
        // whole texture, so adding ten lines costs ten repaints.
        found.strategy->AddTextLine(color, text);
        found.texture->Update();
    }
}

} // namespace nKJSceneGraph
