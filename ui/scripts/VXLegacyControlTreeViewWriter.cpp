// The tree view's writer: the view's present settings, and the images and nodes its reader named, through
// the name tables kept on the window.
#include <cstdio>
#include <string>

#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptFragmentViews.h"
#include "ui/scripts/VXUIScriptWriter.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/views/VXWinTreeView.h"

using namespace nsVXScriptViewTables;

namespace {

// Writes a live tree view as script text that the reader can take in again: view settings, then
// images, root and nodes. Values come from the view, while names, image keys and fonts come
// through what the reader left on the window. Without the image or node table that section is
// skipped, and an image or node that is not in its table gets no line. The tables are walked by
// name, so lines come out sorted by name and not in script order.
const char* const kStyleWords[] = {"displayroot", "displaynodeicons", "displaytreelines", "multiselect"};
// Paired by index with kStyleWords, and the same bits in the same order as the reader uses.
constexpr uint32_t kStyleFlags[] = {0x2, 0x4, 0x8, 0x10};
// The index is the icon slot, so the order must match the reader's consecutive icon ids.
const char* const kRootIconWords[] = {"rooticon", "rooticonselected", "rooticonexpanded",
                                      "rooticonexpandedselected"};
const char* const kRootColorWords[] = {"rootcolorforeground", "rootcolorbackground",
                                       "rootcolorforegroundhilited", "rootcolorbackgroundhilited"};

const char* YesNo(bool flag) {
    return flag ? "yes" : "no";
}

struct tRGB {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};

// Returns black when there is no graphics system, from the defaults of tRGB.
tRGB RGBOf(uint32_t native) {
    tRGB rgb;
    if (cIVXGraphicSystem* graphics = KJ::GS()) {
        graphics->ConvertNativeValueToRGB(native, rgb.red, rgb.green, rgb.blue);
    }
    return rgb;
}

// Reverses the reader's choice of position. The reader compares exactly and takes other words as
// last, so the capital in "Last" changes nothing on reading but shows in the text that the
// position was another one.
const char* PositionWord(int32_t position) {
    switch (position) {
    case cIVXWinTreeView::kTVPositionFirst:
        return "first";
    case cIVXWinTreeView::kTVPositionLast:
        return "last";
    case cIVXWinTreeView::kTVPositionSorted:
        return "sorted";
    default:
        // After a given sibling: read back as last.
        return "Last";
    }
}

// The result points into the table or is `absent` itself, so it holds only while the table is
// alive and unchanged. WriteRoot passes null to skip a line; WriteNodes passes a word, because a
// node entry needs all its fields.
const char* NameOr(const tTreeHandleToName* table, int32_t key, const char* absent) {
    if (table == nullptr) {
        return absent;
    }
    const auto found = table->mEntries.find(key);
    return found != table->mEntries.end() ? found->second.c_str() : absent;
}

void WriteImages(cIVXWinTreeView* tree, cIVXWin* window, cIVXString& text) {
    const auto handles = FindTable<tTreeNameToHandle>(window, kTreeImageHandlesParam);
    if (handles == nullptr) {
        return;
    }
    const auto keys = FindTable<tTreeNameToKey>(window, kTreeImageKeysParam);
    char entry[512];
    for (const auto& [name, handle] : handles->mEntries) {
        // GetImage fills both, but only the rectangle is written; the image itself is named by its
        // key.
        cIVXBuffer* bitmap = nullptr;
        cKJRect rect;
        tree->GetImage(handle, bitmap, rect);
        std::pair<uint32_t, uint32_t> key{0, 0};
        if (keys != nullptr) {
            if (const auto found = keys->mEntries.find(name); found != keys->mEntries.end()) {
                key = found->second;
            }
        }
        std::string line(name);
        // The name is joined outside the buffer, so a long one is not cut; the numbers take at
        // most 70 characters. A key of 0x1f and 0x2 becomes {0000001f,00000002}, which the reader
        // scans as hex.
        std::snprintf(entry, sizeof(entry), ":{%08x,%08x}:(%d,%d,%d,%d)", key.first, key.second, rect.left,
                      rect.top, rect.right, rect.bottom);
        line += entry;
        AppendScriptQuoted(text, "image", line.c_str());
    }
}

void WriteRoot(cIVXWinTreeView* tree, cIVXWin* window, cIVXString& text) {
    AppendScriptQuoted(text, "roottext", tree->GetNodeText(0).ToChar());
    if (const auto names = FindTable<tTreeHandleToName>(window, kTreeImageNamesParam); names != nullptr) {
        for (int32_t slot = 0; slot < 4; ++slot) {
            const char* name =
                NameOr(names, tree->GetNodeIcon(0, cIVXWinTreeView::TV_NodeIconIdx(slot)), nullptr);
            // An icon with no image name is left out, and on reading a missing word leaves the
            // root's icon as it is.
            if (name != nullptr) {
                AppendScriptQuoted(text, kRootIconWords[slot], name);
            }
        }
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        nsVXScriptTextKinds::AppendScriptNative(
            text, kRootColorWords[slot],
            tree->GetNodeTextColor(0, cIVXWinTreeView::TV_NodeTextColorIdx(slot)));
    }
    cKJString font;
    // Comes from the note the reader left on the window, so a font given as text is written back
    // although it was never set on the tree.
    if (GetWinScriptFontText(window, font, 0)) {
        AppendScriptWord(text, "rootfont", font.ToChar());
    }
    AppendScriptWord(text, "rootexpanded", YesNo(tree->GetNodeExpanded(0)));
    AppendScriptWord(text, "rootselected", YesNo(tree->GetNodeSelected(0)));
}

// The fields must follow the order in which ReadNode cuts them, with a ':' between each two, or
// the later ones are read as something else.
void WriteNodes(cIVXWinTreeView* tree, cIVXWin* window, cIVXString& text) {
    const auto ids = FindTable<tTreeNameToHandle>(window, kTreeNodeIdsParam);
    if (ids == nullptr) {
        return;
    }
    const auto nodeNames = FindTable<tTreeHandleToName>(window, kTreeNodeNamesParam);
    const auto imageNames = FindTable<tTreeHandleToName>(window, kTreeImageNamesParam);
    const auto fonts = FindTable<tTreeNameToFont>(window, kTreeNodeFontsParam);
    cIVXWinCtrlMgr* manager = KJ::WCM();
    std::string line;
    char colors[160];
    for (const auto& [name, id] : ids->mEntries) {
        line = name;
        line += ':';
        line += tree->GetNodeText(id).ToChar();
        line += ':';
        // The root is not among the script's nodes, so a top-level node gets "Root", the name
        // under which the reader starts its tree.
        line += NameOr(nodeNames, tree->GetNodeParent(id), "Root");
        line += ':';
        line += PositionWord(tree->GetNodeInsertAfter(id));
        for (int32_t slot = 0; slot < 4; ++slot) {
            line += ':';
            // Keeps the field filled when the icon has no image name. Unless an image is called
            // "Default", the reader turns it back into the slot number.
            line +=
                NameOr(imageNames, tree->GetNodeIcon(id, cIVXWinTreeView::TV_NodeIconIdx(slot)), "Default");
        }
        tRGB rgb[4];
        for (int32_t slot = 0; slot < 4; ++slot) {
            rgb[slot] = RGBOf(tree->GetNodeTextColor(id, cIVXWinTreeView::TV_NodeTextColorIdx(slot)));
        }
        // Starts and ends with ':', so the font name can follow directly. Four full triples such
        // as (255,255,255) need 57 characters.
        std::snprintf(colors, sizeof(colors), ":(%d,%d,%d):(%d,%d,%d):(%d,%d,%d):(%d,%d,%d):", rgb[0].red,
                      rgb[0].green, rgb[0].blue, rgb[1].red, rgb[1].green, rgb[1].blue, rgb[2].red,
                      rgb[2].green, rgb[2].blue, rgb[3].red, rgb[3].green, rgb[3].blue);
        line += colors;
        // Stands whenever a step of the look-up fails: no font table, no manager, no entry for the
        // node or no mapping for its id.
        const char* fontName = "main9";
        if (fonts != nullptr && manager != nullptr) {
            if (const auto found = fonts->mEntries.find(name); found != fonts->mEntries.end()) {
                if (const cIVXString* mapping = manager->GetFontMapping(found->second)) {
                    fontName = mapping->ToChar();
                }
            }
        }
        line += fontName;
        line += ':';
        line += YesNo(tree->GetNodeExpanded(id));
        line += ':';
        // The last field has no ':' after it, since the reader takes the whole rest and compares
        // it with "yes".
        line += YesNo(tree->GetNodeSelected(id));
        AppendScriptQuoted(text, "node", line.c_str());
    }
}

} // namespace

// The tree must not be null, as it is used at once. The result is true even when the tables are
// missing and only the settings and the root are written.
bool ScriptFragmentVXWinTreeView(cIVXWinTreeView* tree, cIVXString& text) {
    cIVXWin* window = tree->AsIVXWin();
    for (int32_t index = 0; index < 4; ++index) {
        AppendScriptWord(text, kStyleWords[index], YesNo(tree->GetTVFlag(kStyleFlags[index])));
    }
    AppendScriptInt(text, "icongutter", int32_t(tree->GetIconGutter()));
    AppendScriptInt(text, "rowheight", int32_t(tree->GetRowHeight()));
    AppendScriptInt(text, "minmaxboxsize", int32_t(tree->GetMinMaxBoxSize()));
    nsVXScriptTextKinds::AppendScriptNative(text, "backgroundcolor", tree->GetBackgroundColor());
    nsVXScriptTextKinds::AppendScriptNative(text, "highlightcolor", tree->GetHighlightColor());
    WriteImages(tree, window, text);
    WriteRoot(tree, window, text);
    WriteNodes(tree, window, text);
    return true;
}
