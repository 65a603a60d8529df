/*
 * Hands out rectangles of a page by cutting free leaves of a binary tree in two until one has
 * exactly the requested size. Nodes refer to each other by index into one vector, and a leaf's
 * index is the caller's handle. Freeing joins free siblings back into their parent and recycles
 * their slots through mFreeIndices. Allocation fails until Initialize has made the root.
 */
#include "graphics/device/KJGraphic4Page.h"

#include <algorithm>

namespace nKJGraphic4 {

void cPage::Initialize(uint32_t width, uint32_t height) {
    Shutdown();
    mFreeArea = int64_t{width} * height;
    // Shutdown emptied both vectors, so the root gets index 0, where AllocateRect starts its
    // search.
    NewNode(0, 0, width, height, -1);
}

void cPage::Shutdown() {
    mAllocated = 0;
    mFreeArea = 0;
    mNodes.clear();
    mFreeIndices.clear();
}

int32_t cPage::NewNode(uint32_t left, uint32_t top, uint32_t width, uint32_t height, int32_t parent) {
    int32_t index;
    if (!mFreeIndices.empty()) {
        index = static_cast<int32_t>(mFreeIndices.back());
        mFreeIndices.pop_back();
    } else {
        index = static_cast<int32_t>(mNodes.size());
        mNodes.emplace_back();
    }
    cNode& node = mNodes[index];
    node = cNode();
    node.left = left;
    node.top = top;
    node.right = left + width;
    node.bottom = top + height;
    node.parent = parent;
    return index;
}

int32_t cPage::AllocateBelow(int32_t index, uint32_t width, uint32_t height) {
    // A copy, because NewNode may grow mNodes and invalidate references into it.
    const cNode node = mNodes[index];
    const uint32_t nw = node.right - node.left;
    const uint32_t nh = node.bottom - node.top;
    if (nw < width || nh < height) {
        return -1;
    }
    if (!node.IsLeaf()) {
        const int32_t found = AllocateBelow(node.first, width, height);
        return found != -1 ? found : AllocateBelow(node.second, width, height);
    }
    if (node.used) {
        return -1;
    }
    if (nw == width && nh == height) {
        mNodes[index].used = 1;
        return index;
    }
    const uint32_t dw = nw - width;
    const uint32_t dh = nh - height;
    int32_t first;
    int32_t second;
    // The cut runs across the side with more to spare. For 30 × 40 in a 100 × 50 leaf, dw = 70 and
    // dh = 10, so the first child is 30 × 50; the recursion then cuts that into 30 × 40, which
    // fits exactly, and 30 × 10.
    if (dh < dw) {
        first = NewNode(node.left, node.top, width, nh, index);
        second = NewNode(node.left + width, node.top, nw - width, nh, index);
    } else {
        first = NewNode(node.left, node.top, nw, height, index);
        second = NewNode(node.left, node.top + height, nw, nh - height, index);
    }
    mNodes[index].first = first;
    mNodes[index].second = second;
    return AllocateBelow(first, width, height);
}

int32_t cPage::AllocateRect(uint32_t width, uint32_t height) {
    if (mNodes.empty()) {
        return -1;
    }
    const int32_t index = AllocateBelow(0, width, height);
    if (index != -1) {
        ++mAllocated;
        mFreeArea -= int64_t{width} * height;
    }
    return index;
}

void cPage::FreeRect(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= mNodes.size()) {
        return;
    }
    cNode& node = mNodes[index];
    if (!node.used || !node.IsLeaf()) {
        return;
    }
    node.used = 0;
    --mAllocated;
    mFreeArea += int64_t{node.right - node.left} * (node.bottom - node.top);
    auto freeLeaf = [&](int32_t i) { return mNodes[i].IsLeaf() && !mNodes[i].used; };
    // A merged parent becomes a free leaf itself, so the walk continues upwards until a sibling is
    // used or split, or the root is passed.
    for (int32_t p = node.parent; p != -1; p = mNodes[p].parent) {
        cNode& parent = mNodes[p];
        if (!freeLeaf(parent.first) || !freeLeaf(parent.second)) {
            break;
        }
        mFreeIndices.push_back(static_cast<uint32_t>(parent.first));
        mFreeIndices.push_back(static_cast<uint32_t>(parent.second));
        parent.first = -1;
        parent.second = -1;
    }
}

} // namespace nKJGraphic4
