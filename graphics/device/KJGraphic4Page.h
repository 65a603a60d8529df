#pragma once

#include <cstdint>
#include <vector>

namespace nKJGraphic4 {

// Packs rectangles into one page of fixed size with a guillotine tree of nodes (two children each).
// Only coordinates are kept; the page owns no pixels.
class cPage {
public:
    struct cNode {
        uint32_t left = 0;
        uint32_t top = 0;
        uint32_t right = 0; // exclusive
        uint32_t bottom = 0; // exclusive
        int32_t parent = -1;
        int32_t first = -1;
        int32_t second = -1;
        uint8_t used = 0;

        bool IsLeaf() const { return first == -1 && second == -1; }
    };

    cPage() = default;

    // Empties the page, then makes the root (0, 0, width, height).
    void Initialize(uint32_t width, uint32_t height);
    // The index of the leaf now holding a width × height rectangle, or -1 when it fits nowhere.
    int32_t AllocateRect(uint32_t width, uint32_t height);
    // Frees a rectangle that AllocateRect returned; any other index (out of range, an inner node, a free
    // or merged-away node) changes nothing.
    void FreeRect(int32_t index);
    void Shutdown();

    int32_t NumAllocated() const { return mAllocated; }
    int64_t FreeArea() const { return mFreeArea; }
    const std::vector<cNode>& Nodes() const { return mNodes; }
    const std::vector<uint32_t>& FreeIndices() const { return mFreeIndices; }

private:
    int32_t NewNode(uint32_t left, uint32_t top, uint32_t width, uint32_t height, int32_t parent);
    int32_t AllocateBelow(int32_t node, uint32_t width, uint32_t height);

    int32_t mAllocated = 0;
    // The area may exceed 32 bits for a very large page, so it is kept wider.
    int64_t mFreeArea = 0;
    std::vector<cNode> mNodes;
    std::vector<uint32_t> mFreeIndices;
};

} // namespace nKJGraphic4
