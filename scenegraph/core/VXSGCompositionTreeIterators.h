#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXIterator.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneGraph {

// The walk shared by the branch iterators: an explicit stack of (node, next child) entries instead of
// recursion, so that a position can be held, compared and cloned. Entry 0 is a sentinel, entry 1 the
// branch's root; the iterator is at the end when only the sentinel is left. The first 16 entries live in
// the iterator, deeper ones in an overflow array. Every node on the stack is held by reference; the
// strategy is borrowed and must outlive the iterator.
//
// Interface is the mutable or the read-only forward iterator over composition-tree nodes; both walk
// alike and differ only in the element type Current hands out. Iterators are used on one thread.
template <class Interface> class cCompositionTreeIteratorBaseT : public Interface {
public:
    using tNode = typename Interface::tElement;
    using tBase = cIVXIterator<tNode>;

    // Answers id 1 alone.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIVXUnknown*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return static_cast<uint32_t>(++mRefCount); }
    uint32_t Release() override {
        if (--mRefCount <= 0) {
            delete this;
            return 0;
        }
        return static_cast<uint32_t>(mRefCount);
    }
    // Two iterators are equal when they stand on the same node; two at the end are equal.
    bool Equal(const tBase* other) const override {
        return other != nullptr && other->Current() == Current();
    }
    // The node of the position, null at the end; no reference is added.
    tNode Current() const override { return Top().node; }

    virtual ~cCompositionTreeIteratorBaseT() {
        while (mDepth > 0) {
            Pop();
        }
    }

protected:
    struct cTravInfo {
        cKJAutoRefCount<cICompositionTreeNode> node;
        cKJAutoRefCount<cICompositionTreeNode> next;
    };

    static constexpr int32_t kInlineEntries = 16;

    // The end position: the no-filter strategy and the sentinel alone.
    cCompositionTreeIteratorBaseT() : mStrategy(&cBranchNodesNoFilter::Instance()) { Push(nullptr, nullptr); }
    // The sentinel, then the root's entry unless the root is null; a null strategy takes every node.
    cCompositionTreeIteratorBaseT(cICompositionTreeNode* root, const cIBranchNodesStrategy* strategy)
        : mStrategy(strategy != nullptr ? strategy : &cBranchNodesNoFilter::Instance()) {
        Push(nullptr, nullptr);
        if (root != nullptr) {
            Push(root, root->FirstChild());
        }
    }
    // The same position, every entry held anew; the copy's count is 0.
    cCompositionTreeIteratorBaseT(const cCompositionTreeIteratorBaseT& other)
        : Interface(), mStrategy(other.mStrategy) {
        for (int32_t i = 0; i < other.mDepth; ++i) {
            const cTravInfo& entry = other.Entry(i);
            Push(entry.node, entry.next);
        }
    }
    cCompositionTreeIteratorBaseT& operator=(const cCompositionTreeIteratorBaseT&) = delete;

    uint32_t Test(const cICompositionTreeNode* node) const { return mStrategy->Test(node); }
    bool AtEnd() const { return mDepth <= 1; }

    cTravInfo& Entry(int32_t index) {
        return index < kInlineEntries ? mInline[index]
                                      : mOverflow[static_cast<size_t>(index - kInlineEntries)];
    }
    const cTravInfo& Entry(int32_t index) const {
        return index < kInlineEntries ? mInline[index]
                                      : mOverflow[static_cast<size_t>(index - kInlineEntries)];
    }
    cTravInfo& Top() { return Entry(mDepth - 1); }
    const cTravInfo& Top() const { return Entry(mDepth - 1); }
    void Push(cICompositionTreeNode* node, cICompositionTreeNode* next) {
        if (mDepth < kInlineEntries) {
            cTravInfo& entry = mInline[mDepth];
            entry.node = node;
            entry.next = next;
        } else {
            mOverflow.push_back(cTravInfo{node, next});
        }
        ++mDepth;
    }
    void Pop() {
        --mDepth;
        if (mDepth < kInlineEntries) {
            cTravInfo& entry = mInline[mDepth];
            entry.next = nullptr;
            entry.node = nullptr;
        } else {
            mOverflow.pop_back();
        }
    }

private:
    int32_t mRefCount = 0;
    const cIBranchNodesStrategy* mStrategy;
    int32_t mDepth = 0;
    cTravInfo mInline[kInlineEntries];
    std::vector<cTravInfo> mOverflow;
};

// The pre-order walk: a node before its children. A node the strategy skips (1) is left out but its
// children are walked; a node whose branch it skips (2) is never pushed, so nothing below it is reached.
// The root's own branch answer does not stop the walk of its children.
template <class Interface>
class cCompositionTreePreorderIteratorT : public cCompositionTreeIteratorBaseT<Interface> {
    using tBase = cCompositionTreeIteratorBaseT<Interface>;

public:
    using tNode = typename tBase::tNode;

    cCompositionTreePreorderIteratorT() = default;
    // The begin position over the branch of `root`: its first node the strategy takes, or the end.
    cCompositionTreePreorderIteratorT(cICompositionTreeNode* root, const cIBranchNodesStrategy* strategy)
        : tBase(root, strategy) {
        if (!this->AtEnd() && this->Test(root) != cIBranchNodesStrategy::kTake) {
            Next();
        }
    }
    cCompositionTreePreorderIteratorT(const cCompositionTreePreorderIteratorT& other) : tBase(other) {}

    // A new iterator at the same position, with count 0, from the ordinary heap.
    cCompositionTreePreorderIteratorT* Clone() const override {
        return new cCompositionTreePreorderIteratorT(*this);
    }
    // Nothing at the end.
    void Next() override {
        if (this->AtEnd()) {
            return;
        }
        // The node pushed last in this call; once one answered 2 the walk goes on from it.
        cICompositionTreeNode* candidate = nullptr;
        for (;;) {
            while (this->Top().next == nullptr) {
                this->Pop();
                if (this->AtEnd()) {
                    return;
                }
            }
            cICompositionTreeNode* node = this->Top().next;
            // The stack holds `node` through the pushed entry, or the tree holds it when it is not pushed.
            this->Top().next = node->NextSibling();
            if (this->Test(node) != cIBranchNodesStrategy::kSkipBranch) {
                this->Push(node, node->FirstChild());
                candidate = node;
            }
            if (this->AtEnd()) {
                return;
            }
            if (candidate == nullptr || this->Test(candidate) == cIBranchNodesStrategy::kSkipNode) {
                continue;
            }
            return;
        }
    }
};

// The post-order walk: a node after its children. A node whose branch the strategy skips (2) is pushed
// but its children are not, and it is popped again at once because it is not taken.
template <class Interface>
class cCompositionTreePostorderIteratorT : public cCompositionTreeIteratorBaseT<Interface> {
    using tBase = cCompositionTreeIteratorBaseT<Interface>;

public:
    using tNode = typename tBase::tNode;

    cCompositionTreePostorderIteratorT() = default;
    cCompositionTreePostorderIteratorT(cICompositionTreeNode* root, const cIBranchNodesStrategy* strategy)
        : tBase(root, strategy) {
        if (this->AtEnd()) {
            return;
        }
        for (cICompositionTreeNode* top = this->Top().node;
             top->HasChildren() && this->Test(top) != cIBranchNodesStrategy::kSkipBranch;
             top = this->Top().node) {
            cICompositionTreeNode* child = top->FirstChild();
            this->Push(child, child->FirstChild());
        }
        if (this->Test(this->Top().node) != cIBranchNodesStrategy::kTake) {
            Next();
        }
    }
    cCompositionTreePostorderIteratorT(const cCompositionTreePostorderIteratorT& other) : tBase(other) {}

    cCompositionTreePostorderIteratorT* Clone() const override {
        return new cCompositionTreePostorderIteratorT(*this);
    }
    // Nothing at the end.
    void Next() override {
        if (this->AtEnd()) {
            return;
        }
        for (;;) {
            this->Pop();
            if (this->AtEnd()) {
                return;
            }
            if (cICompositionTreeNode* walked = this->Top().next) {
                this->Top().next = walked->NextSibling();
            }
            if (this->Top().next != nullptr) {
                for (;;) {
                    cICompositionTreeNode* child = this->Top().next;
                    this->Push(child, child->FirstChild());
                    if (!child->HasChildren() || this->Test(child) == cIBranchNodesStrategy::kSkipBranch) {
                        break;
                    }
                }
            }
            if (this->Test(this->Top().node) == cIBranchNodesStrategy::kTake) {
                return;
            }
        }
    }
};

using tMutableNodeIterator =
    cIVXForwardIterator<cICompositionTreeNode*, cVXElementByValue<cICompositionTreeNode*>>;
using tConstNodeIterator =
    cIVXForwardIterator<const cICompositionTreeNode*, cVXElementByValue<const cICompositionTreeNode*>>;

// The four iterators BranchNodes hands out. Each takes its objects from a fixed-block allocator of its own
// size, and a new expression gives null when the heap is exhausted; clones are of the template classes
// and come from the ordinary heap.
#define VX_SG_FIXED_BLOCK_ITERATOR(tName, tTemplate, tInterface)                                             \
    class tName : public tTemplate<tInterface> {                                                             \
    public:                                                                                                  \
        using tTemplate<tInterface>::tTemplate;                                                              \
        tName() = default;                                                                                   \
        static void* operator new(std::size_t) noexcept;                                                              \
        static void operator delete(void* block) noexcept;                                                   \
    }

VX_SG_FIXED_BLOCK_ITERATOR(cCompositionTreePreorderIterator, cCompositionTreePreorderIteratorT,
                           tMutableNodeIterator);
VX_SG_FIXED_BLOCK_ITERATOR(cConstCompositionTreePreorderIterator, cCompositionTreePreorderIteratorT,
                           tConstNodeIterator);
VX_SG_FIXED_BLOCK_ITERATOR(cCompositionTreePostorderIterator, cCompositionTreePostorderIteratorT,
                           tMutableNodeIterator);
VX_SG_FIXED_BLOCK_ITERATOR(cConstCompositionTreePostorderIterator, cCompositionTreePostorderIteratorT,
                           tConstNodeIterator);

#undef VX_SG_FIXED_BLOCK_ITERATOR

} // namespace nVXSceneGraph
