/*
 * Keeps a size for each index set and answers range totals without visiting every entry. The
 * entries form a binary tree ordered by index and balanced by priority, and each node holds the
 * size sum and count of its subtree. Set and Erase cut the tree with Split and rejoin it with
 * Merge, which refresh those totals through Update. Nodes live in a vector and link by position,
 * -1 meaning none, with freed positions reused.
 */
#include "ui/views/internal/VXWinGridSizeIndex.h"

void cVXWinGridSizeIndex::Set(int32_t index, int32_t size) {
    int32_t below = -1;
    int32_t rest = -1;
    int32_t middle = -1;
    int32_t above = -1;
    Split(mRoot, index, below, rest);
    // Two cuts isolate the entry for index itself. The 64-bit sum keeps the largest 32-bit index
    // from overflowing.
    Split(rest, int64_t(index) + 1, middle, above);
    if (middle < 0) {
        // A xorshift step gives the priorities; their order only balances the tree.
        mSeed ^= mSeed << 13;
        mSeed ^= mSeed >> 17;
        mSeed ^= mSeed << 5;
        const tNode fresh{index, size, mSeed, -1, -1, size, 1};
        if (!mFree.empty()) {
            middle = mFree.back();
            mFree.pop_back();
            mNodes[std::size_t(middle)] = fresh;
        } else {
            middle = int32_t(mNodes.size());
            mNodes.push_back(fresh);
        }
    } else {
        mNodes[std::size_t(middle)].mSize = size;
        Update(middle);
    }
    mRoot = Merge(Merge(below, middle), above);
}

void cVXWinGridSizeIndex::Erase(int32_t index) {
    int32_t below = -1;
    int32_t rest = -1;
    int32_t middle = -1;
    int32_t above = -1;
    Split(mRoot, index, below, rest);
    Split(rest, int64_t(index) + 1, middle, above);
    if (middle >= 0) {
        mFree.push_back(middle);
    }
    mRoot = Merge(below, above);
}

void cVXWinGridSizeIndex::Clear() {
    mNodes.clear();
    // Freed positions must go with the nodes, or Set would write past the emptied vector.
    mFree.clear();
    mRoot = -1;
}

void cVXWinGridSizeIndex::Sum(int64_t first, int64_t end, int64_t& sum, int64_t& count) const {
    sum = 0;
    count = 0;
    if (end <= first) {
        return;
    }
    int64_t lowSum = 0;
    int64_t lowCount = 0;
    // Covers first up to but not including end. With sizes 10 at 2 and 20 at 5, the range 3 to 6
    // gives 30 - 10 = 20 and a count of 1.
    Below(end, sum, count);
    Below(first, lowSum, lowCount);
    sum -= lowSum;
    count -= lowCount;
}

void cVXWinGridSizeIndex::Below(int64_t end, int64_t& sum, int64_t& count) const {
    sum = 0;
    count = 0;
    int32_t node = mRoot;
    while (node >= 0) {
        const tNode& at = mNodes[std::size_t(node)];
        if (at.mIndex < end) {
            // This node is below end, so its whole left subtree is too and is added without a
            // descent.
            if (at.mLeft >= 0) {
                sum += mNodes[std::size_t(at.mLeft)].mSum;
                count += mNodes[std::size_t(at.mLeft)].mCount;
            }
            sum += at.mSize;
            ++count;
            node = at.mRight;
        } else {
            node = at.mLeft;
        }
    }
}

void cVXWinGridSizeIndex::Split(int32_t node, int64_t index, int32_t& below, int32_t& rest) {
    if (node < 0) {
        below = -1;
        rest = -1;
        return;
    }
    tNode& at = mNodes[std::size_t(node)];
    if (at.mIndex < index) {
        int32_t right = at.mRight;
        Split(right, index, right, rest);
        mNodes[std::size_t(node)].mRight = right;
        below = node;
    } else {
        int32_t left = at.mLeft;
        Split(left, index, below, left);
        mNodes[std::size_t(node)].mLeft = left;
        rest = node;
    }
    Update(node);
}

// All indices in left must be below those in right; the root with the higher priority stays on
// top.
int32_t cVXWinGridSizeIndex::Merge(int32_t left, int32_t right) {
    if (left < 0) {
        return right;
    }
    if (right < 0) {
        return left;
    }
    if (mNodes[std::size_t(left)].mPriority > mNodes[std::size_t(right)].mPriority) {
        const int32_t merged = Merge(mNodes[std::size_t(left)].mRight, right);
        mNodes[std::size_t(left)].mRight = merged;
        Update(left);
        return left;
    }
    const int32_t merged = Merge(left, mNodes[std::size_t(right)].mLeft);
    mNodes[std::size_t(right)].mLeft = merged;
    Update(right);
    return right;
}

// Reads only the direct children, so their totals must already be right.
void cVXWinGridSizeIndex::Update(int32_t node) {
    tNode& at = mNodes[std::size_t(node)];
    at.mSum = at.mSize;
    at.mCount = 1;
    for (int32_t child : {at.mLeft, at.mRight}) {
        if (child >= 0) {
            at.mSum += mNodes[std::size_t(child)].mSum;
            at.mCount += mNodes[std::size_t(child)].mCount;
        }
    }
}
