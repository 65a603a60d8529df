#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The known sizes of a grid's columns or rows by index, with the sum and number of the sizes in any run of
// indexes found in logarithmic time, so that the position of a far column or row needs no walk over the
// ones before it. A randomised balanced tree (treap) in one vector of nodes. Main thread only.
class cVXWinGridSizeIndex {
public:
    // Stores the size of the index, replacing an earlier one.
    void Set(int32_t index, int32_t size);
    void Erase(int32_t index);
    void Clear();
    // The sum and the number of the sizes whose index lies from `first` up to, not including, `end`.
    void Sum(int64_t first, int64_t end, int64_t& sum, int64_t& count) const;
    int64_t Count() const { return mRoot < 0 ? 0 : mNodes[std::size_t(mRoot)].mCount; }

private:
    struct tNode {
        int32_t mIndex;
        int32_t mSize;
        uint32_t mPriority;
        int32_t mLeft;
        int32_t mRight;
        int64_t mSum;
        int64_t mCount;
    };

    // Splits the tree into the indexes below `index` and the rest.
    void Split(int32_t node, int64_t index, int32_t& below, int32_t& rest);
    int32_t Merge(int32_t left, int32_t right);
    void Update(int32_t node);
    // The sum and number of the sizes whose index lies below `end`.
    void Below(int64_t end, int64_t& sum, int64_t& count) const;

    std::vector<tNode> mNodes;
    std::vector<int32_t> mFree;
    int32_t mRoot = -1;
    uint32_t mSeed = 0x9E3779B9u;
};
