/*
 * Owns the tree's nodes and keeps their links in step. A node is reached by handle through
 * mHandleMap and sits in its parent's children list, with a text index beside the list while that
 * is in order. Insertion and moving both end in link_child, and every departure goes through
 * unlink_child, so list, count and index change together. Removal first detaches and flags a whole
 * subtree, then drops the painted and displayed pointers, and only then deletes.
 */
#include <algorithm>

#include "draw/VXFont.h"
#include "ui/views/VXWinTreeView.h"

// The node store: children lists, insertion, moving and removal.

using TreeNode = cVXWinTreeView::TreeNode;

namespace {

// Texts compare byte by byte, case-sensitively.
const std::string& Text(const TreeNode* node) {
    return node->text;
}

} // namespace

// Returns null for an unknown handle, which is how callers learn that a node has gone. Handles are
// handed out from a growing counter, so an old one does not come to mean a newer node.
cVXWinTreeView::TreeNode* cVXWinTreeView::GetNodeByHandle(int32_t handle) const {
    const auto found = mHandleMap.find(handle);
    return found != mHandleMap.end() ? found->second : nullptr;
}

// ---- children lists ----

// A child list keeps a text index only while its texts are known to be in order; an insertion that breaks
// the order drops it, and sorted insertion then scans.
void cVXWinTreeView::link_child(TreeNode* parent, std::list<TreeNode*>::iterator before, TreeNode* child) {
    // Comparing with the two neighbours is enough, because the rest is already in order: "b"
    // between "a" and "c" keeps the index, "d" before "c" drops it. Once set, the flag stays until
    // the list is empty.
    if (!parent->childrenUnsorted) {
        const bool afterPrevious =
            before == parent->children.begin() || Text(*std::prev(before)) <= Text(child);
        const bool beforeNext = before == parent->children.end() || Text(child) <= Text(*before);
        if (!afterPrevious || !beforeNext) {
            parent->childrenUnsorted = true;
            parent->sortedIndex.reset();
        }
    }
    // List iterators survive insertions and removals of other elements, so the stored place allows
    // removal without a search.
    child->place = parent->children.insert(before, child);
    child->parent = parent;
    ++parent->childCount;
    if (!parent->childrenUnsorted) {
        if (!parent->sortedIndex) {
            parent->sortedIndex = std::make_unique<TreeNode::SortedIndex>();
            // The child is already in the list, so this loop indexes it too.
            for (TreeNode* node : parent->children) {
                node->indexPlace =
                    parent->sortedIndex->emplace_hint(parent->sortedIndex->end(), Text(node), node);
            }
        } else {
            // Just before the entry of the child it precedes in the list, so that equal texts keep the list's
            // order.
            auto& index = *parent->sortedIndex;
            const auto hint = before == parent->children.end() ? index.end() : (*before)->indexPlace;
            child->indexPlace = index.emplace_hint(hint, Text(child), child);
        }
    }
}

void cVXWinTreeView::unlink_child(TreeNode* child) {
    TreeNode* parent = child->parent;
    if (parent == nullptr) {
        return;
    }
    if (parent->sortedIndex) {
        // Done while indexPlace is still valid; it has meaning only as long as the parent has an
        // index.
        parent->sortedIndex->erase(child->indexPlace);
    }
    parent->children.erase(child->place);
    --parent->childCount;
    child->parent = nullptr;
    // An empty list is in order again, so the next insertion may start a new index.
    if (parent->children.empty()) {
        parent->childrenUnsorted = false;
        parent->sortedIndex.reset();
    }
}

// Finds the first child whose text is not less than the given one, so a new node goes before equal
// texts. Among "a", "b", "d", a "b" goes before the old "b" and a "c" before "d". Without an index
// the same test runs along the list.
std::list<TreeNode*>::iterator cVXWinTreeView::sorted_place(TreeNode* parent, const std::string& text) {
    if (!parent->childrenUnsorted && parent->sortedIndex) {
        const auto found = parent->sortedIndex->lower_bound(text);
        return found != parent->sortedIndex->end() ? found->second->place : parent->children.end();
    }
    return std::find_if(parent->children.begin(), parent->children.end(),
                        [&](const TreeNode* child) { return !(Text(child) < text); });
}

// Must follow each change of a node's text. The index was ordered by the old text, so it is
// dropped without testing whether the order still holds, and sorted insertion under this parent
// scans from then on.
void cVXWinTreeView::text_changed(TreeNode* node) {
    node->textWidthValid = false;
    if (TreeNode* parent = node->parent) {
        parent->childrenUnsorted = true;
        parent->sortedIndex.reset();
    }
}

int32_t cVXWinTreeView::TextWidth(TreeNode* node) {
    if (!node->textWidthValid) {
        node->textWidth =
            node->font != nullptr ? node->font->GetStringWidth(node->text.Data(), node->text.Strlen()) : 0;
        node->textWidthValid = true;
    }
    return node->textWidth;
}

// ---- insertion and moving ----

int32_t cVXWinTreeView::InsertNode(TV_NodeInsertInfo* info) {
    if (info == nullptr) {
        return -1;
    }
    // Comes before the parent lookup, since the first insertion may be what initialises the view.
    if (!mInitialised) {
        InternalInit();
    }
    TreeNode* parent = GetNodeByHandle(info->parent);
    if (mRoot == nullptr || parent == nullptr) {
        return -1;
    }
    const int32_t position = info->insertAfter;
    TreeNode* sibling = nullptr;
    // Any other value is a sibling's handle. It is checked before the node is created, so a failed
    // call leaves nothing behind.
    if (position != kTVPositionFirst && position != kTVPositionLast && position != kTVPositionSorted) {
        sibling = GetNodeByHandle(position);
        if (sibling == nullptr) {
            return -1;
        }
    }
    const TV_NodeInfo& record = info->info;
    auto* node = new TreeNode();
    node->handle = mNextHandle++;
    node->insertAfter = position;
    node->text.FromChar(record.text->Data(), record.text->Strlen());
    node->userData = record.userData;
    node->expanded = record.expanded;
    std::copy(std::begin(record.icons), std::end(record.icons), node->icons);
    node->font = record.font != nullptr ? record.font : mDefaultFont;
    node->foreground = record.foreground;
    node->background = record.background;
    node->foregroundHilited = record.foregroundHilited;
    node->backgroundHilited = record.backgroundHilited;
    if (node->font != nullptr) {
        // All rows share one height, which grows to the tallest font inserted and is not lowered
        // here.
        const int32_t height = node->font->CharHeight(nullptr, 0);
        if (height > 0 && uint32_t(height) > mRowHeight) {
            mRowHeight = uint32_t(height);
        }
    }
    // The end serves kTVPositionLast and also a sibling that exists but has another parent.
    std::list<TreeNode*>::iterator before = parent->children.end();
    if (position == kTVPositionFirst) {
        before = parent->children.begin();
    } else if (position == kTVPositionSorted) {
        before = sorted_place(parent, Text(node));
    } else if (sibling != nullptr && sibling->parent == parent) {
        before = sibling->place;
    }
    link_child(parent, before, node);
    Invalidate();
    // Handles only grow: the new one goes at the map's end.
    mHandleMap.emplace_hint(mHandleMap.end(), node->handle, node);
    return node->handle;
}

int32_t cVXWinTreeView::InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text,
                                   void* userData) {
    TV_NodeInsertInfo info;
    info.parent = parent;
    info.insertAfter = insertAfter;
    info.info.text->FromChar(text.Data(), text.Strlen());
    info.info.userData = userData;
    info.info.expanded = false;
    // The four images in the order of the overload below: normal, selected, expanded, expanded and
    // selected.
    for (int32_t index = 0; index < 4; ++index) {
        info.info.icons[index] = index;
    }
    info.info.font = mDefaultFont;
    info.info.foreground = mDefaultColors[0];
    info.info.background = mDefaultColors[1];
    info.info.foregroundHilited = mDefaultColors[2];
    info.info.backgroundHilited = mDefaultColors[3];
    return static_cast<cIVXWinTreeView*>(this)->InsertNode(&info);
}

int32_t cVXWinTreeView::InsertNode(int32_t parent, int32_t insertAfter, const cIVXString& text, int32_t icon,
                                   int32_t iconSelected, int32_t iconExpanded, int32_t iconExpandedSelected) {
    TV_NodeInsertInfo info;
    info.parent = parent;
    info.insertAfter = insertAfter;
    info.info.text->FromChar(text.Data(), text.Strlen());
    info.info.expanded = false;
    info.info.icons[0] = icon;
    info.info.icons[1] = iconSelected;
    info.info.icons[2] = iconExpanded;
    info.info.icons[3] = iconExpandedSelected;
    info.info.font = mDefaultFont;
    info.info.foreground = mDefaultColors[0];
    info.info.background = mDefaultColors[1];
    info.info.foregroundHilited = mDefaultColors[2];
    info.info.backgroundHilited = mDefaultColors[3];
    return static_cast<cIVXWinTreeView*>(this)->InsertNode(&info);
}

void cVXWinTreeView::TransferNode(int32_t handle, int32_t newParentHandle, int32_t insertAfter) {
    TreeNode* node = GetNodeByHandle(handle);
    TreeNode* newParent = GetNodeByHandle(newParentHandle);
    if (node == nullptr || newParent == nullptr || node->root) {
        return;
    }
    // A node moved beneath itself would leave the tree with its whole subtree.
    for (TreeNode* walk = newParent; walk != nullptr; walk = walk->parent) {
        if (walk == node) {
            return;
        }
    }
    // Unlinked before the new place is looked up: within the same parent, begin() could otherwise
    // be the node's own entry, which the unlinking erases.
    unlink_child(node);
    std::list<TreeNode*>::iterator before = newParent->children.begin();
    if (insertAfter == kTVPositionLast) {
        before = newParent->children.end();
    } else if (insertAfter >= 0) {
        TreeNode* sibling = GetNodeByHandle(insertAfter);
        if (sibling != nullptr && sibling->parent == newParent) {
            // link_child inserts before the given place, so the one after the sibling is passed:
            // among A, B, C, insertAfter B gives C's place. A sibling that is missing or beneath
            // another parent leaves the node first.
            before = std::next(sibling->place);
        }
    }
    node->insertAfter = insertAfter;
    link_child(newParent, before, node);
    Invalidate();
}

// ---- removal ----

// Children first, so that each removed selected node leaves the selection (and notifies) before its
// ancestors; nothing is destroyed until the whole subtree is flagged.
void cVXWinTreeView::FlagNodeForRemoval(TreeNode* top, std::vector<TreeNode*>& flagged) {
    struct Step {
        TreeNode* node;
        bool childrenDone;
    };
    std::vector<Step> stack{{top, false}};
    while (!stack.empty()) {
        Step& step = stack.back();
        TreeNode* node = step.node;
        if (!step.childrenDone) {
            // Set before the pushes, which may move the vector's storage and leave step dangling;
            // node is a copy and stays usable.
            step.childrenDone = true;
            // Pushed in reverse so that the first child is flagged first.
            for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
                stack.push_back({*it, false});
            }
            continue;
        }
        stack.pop_back();
        if (node->parent != nullptr) {
            unlink_child(node);
        }
        if (node->selected) {
            // Works by handle, so the node must still be in mHandleMap; RemoveNode erases it only
            // later.
            RemoveSelection(node->handle);
        }
        // The root is kept, so removing it only empties the tree. For A with children B and C the
        // flagged order is B, C, A.
        if (!node->root) {
            node->flaggedForRemoval = true;
            flagged.push_back(node);
        }
    }
}

bool cVXWinTreeView::RemoveNode(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    unlink_child(node);
    std::vector<TreeNode*> flagged;
    FlagNodeForRemoval(node, flagged);
    // mPainted and mDisplayList hold plain pointers, so both are emptied before any node is
    // deleted. The shown flags are lowered first, because the remaining nodes have no row until
    // the next layout.
    clear_painted();
    if (!flagged.empty()) {
        for (TreeNode* shown : mDisplayList) {
            shown->shown = false;
        }
        mDisplayList.clear();
        for (TreeNode* gone : flagged) {
            mHandleMap.erase(gone->handle);
            delete gone;
        }
    }
    Invalidate();
    return true;
}

// Lowering the flags along with the list keeps the mouse handlers from testing rectangles of an
// earlier paint.
void cVXWinTreeView::clear_painted() {
    for (TreeNode* node : mPainted) {
        node->boxValid = false;
        node->textValid = false;
        node->iconValid = false;
    }
    mPainted.clear();
}
