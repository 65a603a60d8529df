#pragma once

#include <cstdint>

#include "ui/core/VXWinMessageFilter.h"

namespace nPendra {

// A text field's filter that swallows every typed character a file name cannot hold (" * / : < > ? \ |),
// so that the field passes the others on. It stops typing only: pasted text still has to be cleaned.
class cFilenameSafeCharsTextEditMessageFilter : public cIVXWinMessageFilter {
public:
    cFilenameSafeCharsTextEditMessageFilter() = default;
    cFilenameSafeCharsTextEditMessageFilter(const cFilenameSafeCharsTextEditMessageFilter&) = delete;
    cFilenameSafeCharsTextEditMessageFilter&
    operator=(const cFilenameSafeCharsTextEditMessageFilter&) = delete;

    // Answers 1 and 0xC6AE7085 with the filter itself, adding a reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Below a count of 2 the filter deletes itself and answers 0.
    uint32_t Release() override;
    // True (consumed) for a typed character (type 4) that IsValidFileNameChar refuses.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;

private:
    virtual ~cFilenameSafeCharsTextEditMessageFilter() = default;

    uint32_t mRefCount = 0;
};

} // namespace nPendra
