#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "app/editor/JQActionKinds.h"
#include "app/editor/JQUndoable.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// New clothing of one category from the clothing panel: Apply dresses the character in the category with
// the three lists through the editor's SetCurrentClothing, Undo puts the previous category and lists back,
// Redo applies again. The editor's ReplaceClothingItem rewrites the six lists in place. Made with a count
// of 0. Main thread only.
class cJQActionChangeClothing final : public cJQActionBaseOf<cIJQActionChangeClothing> {
public:
    using tKeys = std::vector<cVXPersistResourceKey>;

    cJQActionChangeClothing(uint32_t category, tKeys tops, tKeys bottoms, tKeys fullBodies,
                            uint32_t previousCategory, tKeys previousTops, tKeys previousBottoms,
                            tKeys previousFullBodies)
        : mCategory(category), mPreviousCategory(previousCategory), mTops(std::move(tops)),
          mBottoms(std::move(bottoms)), mFullBodies(std::move(fullBodies)),
          mPreviousTops(std::move(previousTops)), mPreviousBottoms(std::move(previousBottoms)),
          mPreviousFullBodies(std::move(previousFullBodies)) {}

    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override { Apply(editor); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

    uint32_t Category() const { return mCategory; }
    uint32_t PreviousCategory() const { return mPreviousCategory; }
    tKeys& Tops() override { return mTops; }
    tKeys& Bottoms() override { return mBottoms; }
    tKeys& FullBodies() override { return mFullBodies; }
    tKeys& PreviousTops() override { return mPreviousTops; }
    tKeys& PreviousBottoms() override { return mPreviousBottoms; }
    tKeys& PreviousFullBodies() override { return mPreviousFullBodies; }

protected:
    uint32_t OwnIID() const override { return cIJQActionChangeClothing::kIID; }

private:
    uint32_t mCategory;
    uint32_t mPreviousCategory;
    tKeys mTops;
    tKeys mBottoms;
    tKeys mFullBodies;
    tKeys mPreviousTops;
    tKeys mPreviousBottoms;
    tKeys mPreviousFullBodies;
};

} // namespace nPendra
