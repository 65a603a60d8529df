// The tree view's words and its reader: style settings, the named images, the root's dressing and the
// nodes, each naming its parent; the name tables are kept on the window for the writer.
#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptProperties.h"
#include "ui/scripts/internal/VXScriptTextKinds.h"
#include "ui/scripts/internal/VXScriptViewTables.h"
#include "ui/views/VXWinTreeView.h"

using namespace nsVXScriptViewTables;

namespace {

// Turns a script's properties into calls on a live tree view, in two passes that the caller
// selects with a flag. The first pass sets view-wide options only. The second loads the images,
// dresses the root, which is node 0, then parses the node entries into flat records and inserts
// them parent before child. Images go first because the root and the nodes look up their icons by
// image name. The name tables built on the way are stored on the window, where the writer uses
// them to turn handles and ids back into names.
constexpr uint32_t kTreeViewCLSID = 0x3AE8BAE1;

// The ids from kDisplayRoot to kRootSelected are positions in kWords counted from 0x1401:
// "icongutter" has index 4 and so 0x1405, "rootfont" has index 15 and so 0x1410.
enum : uint32_t {
    kDisplayRoot = 0x1401,
    kIconGutter = 0x1405,
    kMinMaxBoxSize = 0x1406,
    kRootText = 0x1407,
    kRootIcon = 0x1408,
    kRootColorForeground = 0x140C,
    kRootFont = 0x1410,
    kRootExpanded = 0x1411,
    kRootSelected = 0x1412,
    // Words of other kinds read here: the file browser's, the text editor's, the common and the outline's.
    kRowHeight = 0x1336,
    kBackgroundColor = 0x133F,
    kHighlightColor = 0x0408,
    kImage = 0xF016,
    kNode = 0x1102,
};

// The order fixes the ids, since registration numbers the words one after another. A word put in
// the middle would shift the later ones away from the enum. The four icon words and the four
// colour words must also stay together in slot order, because ReadRoot adds the slot to the first
// id of each group.
const char* const kWords[] = {"displayroot",
                              "displaynodeicons",
                              "displaytreelines",
                              "multiselect",
                              "icongutter",
                              "minmaxboxsize",
                              "roottext",
                              "rooticon",
                              "rooticonselected",
                              "rooticonexpanded",
                              "rooticonexpandedselected",
                              "rootcolorforeground",
                              "rootcolorbackground",
                              "rootcolorforegroundhilited",
                              "rootcolorbackgroundhilited",
                              "rootfont",
                              "rootexpanded",
                              "rootselected"};

// The style flags of "displayroot" to "multiselect".
constexpr uint32_t kStyleFlags[] = {0x2, 0x4, 0x8, 0x10};

// One node entry between reading and attaching.
struct TVNode {
    // Views of the entry's text in the property array, which outlives the pass.
    std::string_view mName;
    std::string_view mText;
    // Matched against node names when the tree is built; "Root" stands for node 0.
    std::string_view mParent;
    int32_t mPosition = cIVXWinTreeView::kTVPositionLast;
    // ReadNode replaces each with an image handle, or leaves the slot number when the name is not
    // a known image.
    int32_t mIcons[4] = {0, 1, 2, 3};
    uint32_t mColors[4] = {};
    // Not counted: the control manager keeps its fonts.
    cIVXFont* mFont = nullptr;
    // Kept beside the font because the table stored for the writer holds font ids, not font
    // objects.
    uint32_t mFontId = 0;
    uint8_t mExpanded = 0;
    uint8_t mSelected = 0;
};

// The services a pass uses, looked up once: a missing service is searched again on every look-up.
struct tServices {
    cIVXGraphicSystem* graphics = KJ::GS();
    cIVXWinCtrlMgr* manager = KJ::WCM();

    // Without a graphics system each colour becomes 0, so a pass still runs to its end.
    uint32_t Native(uint8_t red, uint8_t green, uint8_t blue) const {
        return graphics != nullptr ? graphics->ConvertRGBValueToNative(red, green, blue) : 0;
    }
};

// Hands over the length, since a view cut from a longer entry has no terminator at its own end.
cKJString StringOf(std::string_view text) {
    return cKJString(text.data(), uint32_t(text.size()));
}

// Each setter runs only after its property was found, so a word the script leaves out keeps the
// view's present setting.
void FirstPass(cIVXWinTreeView* tree, const cVXScriptPropertyArray& properties) {
    uint32_t value = 0;
    for (uint32_t index = 0; index < 4; ++index) {
        // The four style words have consecutive ids: index 2 reads 0x1403, "displaytreelines", and
        // switches flag 0x8. A value of 0 clears the flag instead of being ignored.
        if (GetScriptPropertyUint32(properties, kDisplayRoot + index, value)) {
            tree->SetTVFlag(kStyleFlags[index], value != 0);
        }
    }
    if (GetScriptPropertyUint32(properties, kIconGutter, value)) {
        tree->SetIconGutter(value);
    }
    if (GetScriptPropertyUint32(properties, kRowHeight, value)) {
        tree->SetRowHeight(value);
    }
    if (GetScriptPropertyUint32(properties, kMinMaxBoxSize, value)) {
        tree->SetMinMaxBoxSize(value);
    }
    if (nsVXScriptTextKinds::GetScriptPropertyNative(properties, kBackgroundColor, value)) {
        tree->SetBackgroundColor(value);
    }
    if (nsVXScriptTextKinds::GetScriptPropertyNative(properties, kHighlightColor, value)) {
        tree->SetHighlightColor(value);
    }
}

// The image entries "name:{group,instance}:(left,top,right,bottom)".
void ReadImages(cIVXWinTreeView* tree, const cVXScriptPropertyArray& properties, tTreeNameToHandle& handles,
                tTreeHandleToName& names, tTreeNameToKey& keys) {
    ForEachScriptText(properties, kImage, [&](std::string_view text) {
        FieldCutter entry(text);
        // Name and key are copied into strings because the scanner needs terminated text and the
        // tables outlive the property array's views.
        const std::string name(entry.Next());
        const std::string keyField(entry.Next());
        int32_t key[2] = {};
        cKJAutoRefCount<cIVXBuffer> bitmap;
        const bool hasKey = ScanScriptText(keyField.c_str(), "{%x,%x}", key, 2) == 2;
        if (!hasKey) {
            // Clears whatever a failed scan may have left, so the key table gets a full pair or
            // 0,0.
            key[0] = key[1] = 0;
        } else {
            *bitmap.AsPPTypeParam() = LoadScriptImageByID(uint32_t(key[0]), uint32_t(key[1]));
        }
        // Recorded before the bitmap is checked, so the key is kept for an image that did not
        // load. With emplace a repeated name does not overwrite the earlier key.
        keys.mEntries.emplace(name, std::make_pair(uint32_t(key[0]), uint32_t(key[1])));
        int32_t numbers[4] = {};
        ScanScriptText(std::string(entry.Rest()).c_str(), "(%d,%d,%d,%d)", numbers, 4);
        if (bitmap == nullptr) {
            return;
        }
        cKJRect rect{numbers[0], numbers[1], numbers[2], numbers[3]};
        // Four zeros, which is also what a missing rectangle leaves, select the whole bitmap: an
        // image of 64 by 32 gets (0,0,64,32).
        if (numbers[0] == 0 && numbers[1] == 0 && numbers[2] == 0 && numbers[3] == 0) {
            rect = cKJRect{0, 0, int32_t(bitmap->Width()), int32_t(bitmap->Height())};
        }
        const int32_t handle = tree->AddImage(bitmap, rect);
        // Both directions are needed: name to handle for the icon fields read later in this pass,
        // handle to name for the writer, which gets only handles from the view.
        handles.mEntries.emplace(name, handle);
        names.mEntries.emplace(handle, name);
    });
}

// An unknown name gives the slot number itself as the icon, so an empty field in slot 2 yields 2.
// The test for an empty table comes first to spare building a string for each icon when the script
// has no images.
int32_t HandleOf(const tTreeNameToHandle& handles, std::string_view name, int32_t slot) {
    if (handles.mEntries.empty()) {
        return slot;
    }
    const auto found = handles.mEntries.find(std::string(name));
    return found != handles.mEntries.end() ? found->second : slot;
}

void ReadRoot(cIVXWinTreeView* tree, cIVXWin* window, const cVXScriptPropertyArray& properties,
              const tTreeNameToHandle& handles) {
    cKJString text;
    if (GetScriptPropertyString(properties, kRootText, text)) {
        tree->SetNodeText(0, text);
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        // Slot 0 to 3 read the ids 0x1408 to 0x140B.
        if (GetScriptPropertyString(properties, kRootIcon + uint32_t(slot), text)) {
            tree->SetNodeIcon(0, cIVXWinTreeView::TV_NodeIconIdx(slot),
                              HandleOf(handles, text.ToChar(), slot));
        }
    }
    uint32_t value = 0;
    for (int32_t slot = 0; slot < 4; ++slot) {
        // The slots follow the words: foreground, background, then the same two highlighted, so
        // slot 2 reads 0x140E.
        if (nsVXScriptTextKinds::GetScriptPropertyNative(properties, kRootColorForeground + uint32_t(slot),
                                                         value)) {
            tree->SetNodeTextColor(0, cIVXWinTreeView::TV_NodeTextColorIdx(slot), value);
        }
    }
    // A numeric font is applied to the root and also noted on the window, since the writer takes
    // the root's font from the window and not from the tree. Without a control manager the root
    // gets a null font.
    if (GetScriptPropertyUint32(properties, kRootFont, value)) {
        cIVXWinCtrlMgr* manager = KJ::WCM();
        tree->SetNodeFont(0, manager != nullptr ? manager->SystemFont(value) : nullptr);
        SetWinScriptUint32Param(window, value, 0);
    } else if (GetScriptPropertyString(properties, kRootFont, text)) {
        // Kept for the writer only; the root's font is not changed.
        SetWinScriptStringParam(window, text, 0);
    }
    // Here just the value 1 expands and another number collapses, unlike the style flags, where
    // any nonzero value counts as on.
    if (GetScriptPropertyUint32(properties, kRootExpanded, value)) {
        tree->SetNodeExpanded(0, value == 1);
    }
    // Selection is only added: a value other than 1 does not deselect the root.
    if (GetScriptPropertyUint32(properties, kRootSelected, value) && value == 1) {
        tree->AddSelection(0, false);
    }
}

// One node entry of fifteen ':' fields; the last takes the rest of the text.
TVNode ReadNode(const tServices& services, std::string_view text, const tTreeNameToHandle& handles) {
    // The cutter remembers its place, so the calls must follow the field order: name, text,
    // parent, position, four icons, four colours, font, expanded, selected. Dropping or moving one
    // call shifts the fields after it.
    FieldCutter entry(text);
    TVNode node;
    node.mName = entry.Next();
    node.mText = entry.Next();
    node.mParent = entry.Next();
    const std::string_view position = entry.Next();
    // The comparison is exact and everything but "first" and "sorted" means last, including an
    // empty field.
    node.mPosition = position == "first"    ? cIVXWinTreeView::kTVPositionFirst
                     : position == "sorted" ? cIVXWinTreeView::kTVPositionSorted
                                            : cIVXWinTreeView::kTVPositionLast;
    for (int32_t slot = 0; slot < 4; ++slot) {
        node.mIcons[slot] = HandleOf(handles, entry.Next(), slot);
    }
    for (int32_t slot = 0; slot < 4; ++slot) {
        // Reset for each slot, so an empty colour field gives black and not the colour of the slot
        // before.
        int32_t rgb[3] = {};
        const std::string_view field = entry.Next();
        if (!field.empty()) {
            ScanScriptText(std::string(field).c_str(), "(%d,%d,%d)", rgb, 3);
        }
        node.mColors[slot] = services.Native(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2]));
    }
    cIVXWinCtrlMgr* manager = services.manager;
    const cKJString fontName = StringOf(entry.Next());
    // The font is found in two steps, name to id and id to font.
    const uint32_t fontId = manager != nullptr ? uint32_t(manager->GetFontMappingID(&fontName)) : 0;
    node.mFont = manager != nullptr ? manager->SystemFont(fontId) : nullptr;
    node.mFontId = fontId;
    node.mExpanded = entry.Next() == "yes" ? 1 : 0;
    // Takes all remaining text, so anything after the "yes" leaves the node unselected.
    node.mSelected = entry.Rest() == "yes" ? 1 : 0;
    return node;
}

// Sets what InsertNode is not given. BuildTree calls it before the node's children exist, so the
// expanded state is set on a node that is still childless.
void AttachNode(cIVXWinTreeView* tree, int32_t id, const TVNode& node) {
    for (int32_t slot = 0; slot < 4; ++slot) {
        tree->SetNodeIcon(id, cIVXWinTreeView::TV_NodeIconIdx(slot), node.mIcons[slot]);
    }
    tree->SetNodeFont(id, node.mFont);
    for (int32_t slot = 0; slot < 4; ++slot) {
        tree->SetNodeTextColor(id, cIVXWinTreeView::TV_NodeTextColorIdx(slot), node.mColors[slot]);
    }
    tree->SetNodeExpanded(id, node.mExpanded != 0);
    if (node.mSelected != 0) {
        tree->AddSelection(id, false);
    }
}

// Depth first from the root: each node's children, in script order, are attached right after it and
// before its later siblings. The pending records are indexed by parent name, so that finding a stack top's
// next child does not search every record again.
// Fills a name-keyed table that keeps the first entry of a name from entries in script order: sorted once
// (stably, so the first of a name stays first) and added at the table's end, instead of a search per entry.
template <typename Value>
void FillByFirstName(std::map<std::string, Value>& table,
                     std::vector<std::pair<std::string_view, Value>>& entries) {
    // The stable sort decides which duplicate survives: b=1, a=2, b=3 becomes a=2, b=1, b=3, and
    // the loop then keeps a=2 and b=1.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    for (const auto& [name, value] : entries) {
        // Comparing with the last key is enough because equal names are now neighbours. This needs
        // a table that starts empty, or holds only smaller names.
        if (table.empty() || std::string_view(std::prev(table.end())->first) != name) {
            table.emplace_hint(table.end(), name, value);
        }
    }
}

// An explicit stack replaces recursion, so deep nesting does not use up the call stack. A record
// whose parent is never attached is not inserted, and two nodes naming each other as parent are
// both left out.
void BuildTree(cIVXWinTreeView* tree, const std::vector<TVNode>& nodes, tTreeNameToHandle& ids,
               tTreeHandleToName& names) {
    // For each parent name, its records in script order and how many of them were attached.
    struct tChildren {
        std::vector<size_t> records;
        // Shared by all stack entries of the same name and only counted up, so a record is
        // inserted at most once and the loop ends even when a node bears its parent's name.
        size_t attached = 0;
    };
    std::unordered_map<std::string_view, tChildren> pending;
    for (size_t index = 0; index < nodes.size(); ++index) {
        pending[nodes[index].mParent].records.push_back(index);
    }
    // Seeding the stack with "Root" and id 0 makes entries with that parent the top level.
    std::vector<std::pair<std::string_view, int32_t>> stack{{"Root", 0}};
    std::vector<std::pair<std::string_view, int32_t>> attached;
    attached.reserve(nodes.size());
    // For A under Root, B under Root and C under A the order is A, C, B: A is pushed, its child C
    // is taken next, and only when both are popped does Root give B.
    while (!stack.empty()) {
        const auto children = pending.find(stack.back().first);
        if (children == pending.end() || children->second.attached == children->second.records.size()) {
            stack.pop_back();
            continue;
        }
        const TVNode& node = nodes[children->second.records[children->second.attached++]];
        const int32_t id =
            tree->InsertNode(stack.back().second, node.mPosition, StringOf(node.mText), nullptr);
        AttachNode(tree, id, node);
        attached.emplace_back(node.mName, id);
        // Ids count up, so the end is the place unless InsertNode failed.
        names.mEntries.emplace_hint(names.mEntries.end(), id, node.mName);
        stack.emplace_back(node.mName, id);
    }
    // The entries are in order of insertion here, so of two nodes with the same name the one
    // inserted first owns it in the table.
    FillByFirstName(ids.mEntries, attached);
}

void SecondPass(cIVXWinTreeView* tree, cIVXWin* window, const cVXScriptPropertyArray& properties) {
    cKJAutoRefCount<tTreeNameToHandle> handles(new tTreeNameToHandle());
    cKJAutoRefCount<tTreeHandleToName> imageNames(new tTreeHandleToName());
    cKJAutoRefCount<tTreeNameToKey> keys(new tTreeNameToKey());
    ReadImages(tree, properties, *handles, *imageNames, *keys);
    // The local references stay held after storing, which is why the image handles can still be
    // used for the root and the nodes below.
    StoreTable(window, kTreeImageHandlesParam, handles);
    StoreTable(window, kTreeImageNamesParam, imageNames);
    StoreTable(window, kTreeImageKeysParam, keys);
    ReadRoot(tree, window, properties, *handles);
    const tServices services;
    tree->SetLineProperties(services.Native(0, 0, 0), 1);

    cKJAutoRefCount<tTreeNameToFont> fonts(new tTreeNameToFont());
    std::vector<TVNode> nodes;
    // The array also holds other words, so this may reserve more than is needed in return for no
    // regrowth.
    nodes.reserve(properties.size());
    ForEachScriptText(properties, kNode,
                      [&](std::string_view entry) { nodes.push_back(ReadNode(services, entry, *handles)); });
    std::vector<std::pair<std::string_view, uint32_t>> fontIds;
    fontIds.reserve(nodes.size());
    for (const TVNode& node : nodes) {
        fontIds.emplace_back(node.mName, node.mFontId);
    }
    FillByFirstName(fonts->mEntries, fontIds);
    StoreTable(window, kTreeNodeFontsParam, fonts);
    cKJAutoRefCount<tTreeNameToHandle> ids(new tTreeNameToHandle());
    cKJAutoRefCount<tTreeHandleToName> nodeNames(new tTreeHandleToName());
    // Runs after all entries are parsed, so a child may stand before its parent in the script.
    BuildTree(tree, nodes, *ids, *nodeNames);
    StoreTable(window, kTreeNodeIdsParam, ids);
    StoreTable(window, kTreeNodeNamesParam, nodeNames);
}

} // namespace

void cVXLegacyControl::ControlVocabularyVXWinTreeView(cIVXScriptVocab* vocabulary) {
    vocabulary->AddTranslation("VXWinTreeView", kTreeViewCLSID);
    vocabulary->AddTranslation("IVXWinTreeView", cIVXWinTreeView::kIID);
    RegisterKind(kTreeViewCLSID, cIVXWinTreeView::kIID, &cVXLegacyControl::InterpretPropertiesVXWinTreeView);
    // Counts through kWords in step with the enum, ending at 0x1412 for "rootselected". The words
    // borrowed from other kinds, such as the row height, are not added here.
    uint32_t id = kDisplayRoot;
    for (const char* word : kWords) {
        vocabulary->AddTranslation(word, id++);
    }
}

// False means only that the window is null or not a tree view; a property that cannot be read does
// not change the result.
bool cVXLegacyControl::InterpretPropertiesVXWinTreeView(cIVXWin* window,
                                                        const cVXScriptPropertyArray& properties,
                                                        bool first) {
    cKJAutoRefCount<cIVXWinTreeView> tree;
    if (window == nullptr || !window->QueryInterface(cIVXWinTreeView::kIID, tree.AsPPVoidParam())) {
        return false;
    }
    if (first) {
        FirstPass(tree, properties);
    } else {
        SecondPass(tree, window, properties);
    }
    return true;
}
