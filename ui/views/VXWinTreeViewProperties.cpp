#include <algorithm>

#include "draw/VXFont.h"
#include "ui/views/VXWinTreeView.h"

// The node properties, expansion and visibility.

using TreeNode = cVXWinTreeView::TreeNode;

bool cVXWinTreeView::GetNodeInfo(int32_t handle, TV_NodeInfo& info) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    info.expanded = node->expanded;
    info.root = node->root;
    info.selected = node->selected;
    info.visible = GetNodeVisible(handle);
    std::copy(std::begin(node->icons), std::end(node->icons), info.icons);
    info.font = node->font;
    info.text->FromChar(node->text.Data(), node->text.Strlen());
    info.userData = node->userData;
    info.foreground = node->foreground;
    info.background = node->background;
    info.foregroundHilited = node->foregroundHilited;
    info.backgroundHilited = node->backgroundHilited;
    info.children.clear();
    for (const TreeNode* child : node->children) {
        info.children.push_back(child->handle);
    }
    return true;
}

bool cVXWinTreeView::SetNodeInfo(int32_t handle, const TV_NodeInfo& info) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    if (info.expanded != node->expanded) {
        node->expanded = info.expanded;
        mRowsDirty = true;
        mNeedsRecalculation = true;
        NotifyExpanded(node);
    }
    if (info.visible) {
        SetNodeVisible(handle);
    }
    if (info.selected != node->selected) {
        if (info.selected) {
            AddSelection(handle, false);
        } else {
            RemoveSelection(handle);
        }
    }
    // A listener may have removed the node while it was notified.
    node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    std::copy(std::begin(info.icons), std::end(info.icons), node->icons);
    static_cast<cIVXWinTreeView*>(this)->SetNodeFont(handle, info.font);
    if (!node->text.IsEqual(info.text->Data(), info.text->Strlen(), true)) {
        node->text.FromChar(info.text->Data(), info.text->Strlen());
        text_changed(node);
    }
    node->userData = info.userData;
    node->foreground = info.foreground;
    node->background = info.background;
    node->foregroundHilited = info.foregroundHilited;
    node->backgroundHilited = info.backgroundHilited;
    Invalidate();
    return true;
}

const cIVXString& cVXWinTreeView::GetNodeText(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr ? static_cast<const cIVXString&>(node->text) : mEmptyString;
}

bool cVXWinTreeView::SetNodeText(int32_t handle, const cIVXString& text) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    node->text.FromChar(text.Data(), text.Strlen());
    text_changed(node);
    // Only this row's width changes: the rows stay, and the layout measures this node alone.
    if (node->shown) {
        mTextChanged.push_back(node);
    }
    mNeedsRecalculation = true;
    InvalidateSelfAndParents();
    return true;
}

void* cVXWinTreeView::GetNodeUserData(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr ? node->userData : nullptr;
}

bool cVXWinTreeView::SetNodeUserData(int32_t handle, void* userData) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    node->userData = userData;
    return true;
}

int32_t cVXWinTreeView::GetNodeIcon(int32_t handle, TV_NodeIconIdx index) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr && index >= 0 && index < 4 ? node->icons[index] : -1;
}

bool cVXWinTreeView::SetNodeIcon(int32_t handle, TV_NodeIconIdx index, int32_t image) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr || index < 0 || index > 3) {
        return false;
    }
    node->icons[index] = image;
    Invalidate();
    return true;
}

cIVXFont* cVXWinTreeView::GetNodeFont(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr ? node->font : nullptr;
}

bool cVXWinTreeView::SetNodeFont(int32_t handle, cIVXFont* font) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    if (font == nullptr) {
        font = mDefaultFont;
    }
    if (font == node->font) {
        return true;
    }
    node->font = font;
    node->textWidthValid = false;
    if (font != nullptr) {
        const int32_t height = font->CharHeight(nullptr, 0);
        if (height > 0 && uint32_t(height) > mRowHeight) {
            mRowHeight = uint32_t(height);
        }
    }
    Invalidate();
    return true;
}

uint32_t cVXWinTreeView::GetNodeTextColor(int32_t handle, TV_NodeTextColorIdx index) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return 0;
    }
    switch (index) {
    case kTVTextColorForeground:
        return node->foreground;
    case kTVTextColorBackground:
        return node->background;
    case kTVTextColorForegroundHilited:
        return node->foregroundHilited;
    case kTVTextColorBackgroundHilited:
        return node->backgroundHilited;
    }
    return 0;
}

bool cVXWinTreeView::SetNodeTextColor(int32_t handle, TV_NodeTextColorIdx index, uint32_t color) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    switch (index) {
    case kTVTextColorForeground:
        node->foreground = color;
        break;
    case kTVTextColorBackground:
        node->background = color;
        break;
    case kTVTextColorForegroundHilited:
        node->foregroundHilited = color;
        break;
    case kTVTextColorBackgroundHilited:
        node->backgroundHilited = color;
        break;
    default:
        return false;
    }
    Invalidate();
    return true;
}

bool cVXWinTreeView::GetNodeExpanded(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr && node->expanded;
}

bool cVXWinTreeView::SetNodeExpanded(int32_t handle, bool expanded) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    if (node->expanded == expanded) {
        return true;
    }
    node->expanded = expanded;
    Invalidate();
    NotifyExpanded(node);
    return true;
}

bool cVXWinTreeView::GetNodeVisible(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    EnsureLayout();
    return node->shown && node->row >= mFirstRow && node->row < mFirstRow + mFullRowsVisible;
}

bool cVXWinTreeView::SetNodeVisible(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    EnsureLayout();
    if (!node->shown) {
        for (TreeNode* ancestor = node->parent; ancestor != nullptr; ancestor = ancestor->parent) {
            if (!ancestor->expanded) {
                ancestor->expanded = true;
                mRowsDirty = true;
                mNeedsRecalculation = true;
                NotifyExpanded(ancestor);
            }
        }
        // A listener may have removed the node while it was notified.
        node = GetNodeByHandle(handle);
        if (node == nullptr) {
            return false;
        }
        RecalculateAll();
        InvalidateSelfAndParents();
        if (!node->shown) {
            return false;
        }
    }
    if (node->row < mFirstRow) {
        scroll_to_row(node->row);
    } else if (node->row >= mFirstRow + mFullRowsVisible) {
        scroll_to_row(node->row - mFullRowsVisible + 1);
    }
    return true;
}

uint32_t cVXWinTreeView::GetNodeChildrenCount(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr ? node->childCount : 0;
}

bool cVXWinTreeView::GetNodeChildren(int32_t handle, int32_t* children) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr || children == nullptr) {
        return false;
    }
    for (const TreeNode* child : node->children) {
        *children++ = child->handle;
    }
    return true;
}

bool cVXWinTreeView::GetNodeSelected(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr && node->selected;
}

int32_t cVXWinTreeView::GetNodeParent(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr && node->parent != nullptr ? node->parent->handle : -1;
}

int32_t cVXWinTreeView::GetNodeInsertAfter(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    return node != nullptr ? node->insertAfter : -1;
}
