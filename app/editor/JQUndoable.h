#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

namespace nPendra {

class cIJQUICreateKivo;

// One change of the edited character, able to make itself, take itself back and make itself again. The
// editor's history holds every action added since its check point; the editor is passed to each call.
// Main thread only.
class cIJQUndoable : public cIVXUnknown {
public:
    // The id every action answers besides 1 (the task panels' base answers it too).
    static constexpr uint32_t kIID = 0xED2219E8;

    virtual void Apply(cIJQUICreateKivo* editor) = 0;
    // Called while the action is still the current one.
    virtual void Undo(cIJQUICreateKivo* editor) = 0;
    // Called before the action becomes the current one again.
    virtual void Redo(cIJQUICreateKivo* editor) = 0;
    // Whether the history may step back over this action.
    virtual bool IsUndoable() = 0;
    // A property of the class (actions of a continuous drag); the history never reads it.
    virtual bool IsCollapsible() = 0;
    virtual ~cIJQUndoable() = default;
};

// The reference counting and identity every action shares. Made with a count of 0: the history's holder
// takes the first reference, and the Release that finds the count at 1 (or 0) destroys the action.
// QueryInterface answers 1, cIJQUndoable::kIID and the class's own id (OwnIID) with the action.
//
// `Interface` is cIJQUndoable or an action kind derived from it alone (JQActionKinds.h): the chain is
// single inheritance, so the pointer handed out serves as the cIJQUndoable and as the kind. An action of
// a kind derives from cJQActionBaseOf<kind> and answers the kind's id as its own.
template <typename Interface = cIJQUndoable> class cJQActionBaseOf : public Interface {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        const uint32_t own = OwnIID();
        if (out == nullptr ||
            (iid != cIVXUnknown::kIID && iid != cIJQUndoable::kIID && (own == 0 || iid != own))) {
            return false;
        }
        *out = static_cast<Interface*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

protected:
    // The id of the concrete class; 0 for none.
    virtual uint32_t OwnIID() const = 0;

private:
    uint32_t mRefCount = 0;
};

using cJQActionBase = cJQActionBaseOf<cIJQUndoable>;

// Marks the start of the history: does nothing and cannot be undone.
class cJQActionCheckPoint final : public cJQActionBase {
public:
    static constexpr uint32_t kIID = 0xED2224C9;

    void Apply(cIJQUICreateKivo*) override {}
    void Undo(cIJQUICreateKivo*) override {}
    void Redo(cIJQUICreateKivo*) override {}
    bool IsUndoable() override { return false; }
    bool IsCollapsible() override { return true; }

protected:
    uint32_t OwnIID() const override { return kIID; }
};

// A new age and gender (flags) of the character; undo goes back to the previous pair.
class cJQActionAgeGender final : public cJQActionBase {
public:
    static constexpr uint32_t kIID = 0x2D22240A;

    cJQActionAgeGender(uint32_t age, uint32_t gender, uint32_t previousAge, uint32_t previousGender)
        : mAge(age), mGender(gender), mPreviousAge(previousAge), mPreviousGender(previousGender) {}

    // SetCurrentOutfit (age, gender) on the editor; Undo with the previous pair.
    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override { Apply(editor); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

    uint32_t GetAge() const { return mAge; }
    uint32_t GetGender() const { return mGender; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    uint32_t mAge;
    uint32_t mGender;
    uint32_t mPreviousAge;
    uint32_t mPreviousGender;
};

// A new fitness level (fitness flags) of the character; undo goes back to the previous one.
class cJQActionFitness final : public cJQActionBase {
public:
    static constexpr uint32_t kIID = 0x4D3DC134;

    cJQActionFitness(uint32_t newFitness, uint32_t oldFitness)
        : mNewFitness(newFitness), mOldFitness(oldFitness) {}

    // SetCurrentFitness (new fitness) on the editor; Undo with the previous one.
    void Apply(cIJQUICreateKivo* editor) override;
    void Undo(cIJQUICreateKivo* editor) override;
    void Redo(cIJQUICreateKivo* editor) override { Apply(editor); }
    bool IsUndoable() override { return true; }
    bool IsCollapsible() override { return false; }

    uint32_t GetNewFitness() const { return mNewFitness; }
    uint32_t GetOldFitness() const { return mOldFitness; }

protected:
    uint32_t OwnIID() const override { return kIID; }

private:
    uint32_t mNewFitness;
    uint32_t mOldFitness;
};

} // namespace nPendra
