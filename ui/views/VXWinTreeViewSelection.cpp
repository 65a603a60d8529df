#include <algorithm>

#include "ui/views/VXWinTreeView.h"

// The selection list, in the order the nodes were selected.

using TreeNode = cVXWinTreeView::TreeNode;

bool cVXWinTreeView::GetSelection(int32_t* selection) {
    if (selection == nullptr) {
        return false;
    }
    for (const TreeNode* node : mSelection) {
        *selection++ = node->handle;
    }
    return true;
}

int32_t cVXWinTreeView::GetSelection() {
    return mSelection.empty() ? -1 : mSelection.front()->handle;
}

bool cVXWinTreeView::AddSelection(int32_t handle, bool exclusive) {
    TreeNode* node = GetNodeByHandle(handle);
    if (node == nullptr) {
        return false;
    }
    bool changed = false;
    const bool others = node->selected ? mSelection.size() > 1 : !mSelection.empty();
    if (others && (exclusive || (mFlagWord & kTVFlagMultiSelect) == 0)) {
        for (TreeNode* selected : mSelection) {
            selected->selected = false;
        }
        mSelection.clear();
        changed = true;
    }
    if (!node->selected) {
        SetNodeVisible(handle);
        node = GetNodeByHandle(handle);
        if (node != nullptr && !node->selected) {
            node->selected = true;
            mSelection.push_back(node);
            changed = true;
        }
    }
    if (changed) {
        InvalidateSelfAndParents();
        Notify(kTVMsgSelectionChanged, GetID(), 0, 0);
    }
    return true;
}

bool cVXWinTreeView::RemoveSelection(int32_t handle) {
    TreeNode* node = GetNodeByHandle(handle);
    const auto found = std::find(mSelection.begin(), mSelection.end(), node);
    if (node == nullptr || found == mSelection.end()) {
        return false;
    }
    node->selected = false;
    mSelection.erase(found);
    InvalidateSelfAndParents();
    Notify(kTVMsgSelectionChanged, GetID(), 0, 0);
    return true;
}

bool cVXWinTreeView::ClearSelection() {
    if (mSelection.empty()) {
        return true;
    }
    for (TreeNode* node : mSelection) {
        node->selected = false;
    }
    mSelection.clear();
    InvalidateSelfAndParents();
    Notify(kTVMsgSelectionChanged, GetID(), 0, 0);
    return true;
}

void cVXWinTreeView::UpdateSelectionList() {
    const auto kept = std::remove_if(mSelection.begin(), mSelection.end(),
                                     [](const TreeNode* node) { return !node->selected; });
    if (kept == mSelection.end()) {
        return;
    }
    mSelection.erase(kept, mSelection.end());
    Notify(kTVMsgSelectionChanged, GetID(), 0, 0);
}
