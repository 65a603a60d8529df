#pragma once

#include <cstdint>

#include "framework/VXMessage.h"
#include "ui/core/VXWinMessageFilter.h"

class cIVXWin;

namespace nPendra {

// The filter with which a project preview screen clears the default prompt of its project-name field the
// first time the field gets the focus: when the text edit 0x1504 reports the focus and still holds the
// prompt (string set 5, index 10 of the application's texts), its text is emptied. Either way the owner's
// prompt-cleared flag is then set, so the check happens once per screen and user text is never touched.
// The owner passes its flag, which must outlive the filter. The filter never stops a message. Plain
// count from 0; a Release below 2 destroys it. Main thread only.
class cFocusHandlerMessageFilter : public cIVXWinMessageFilter {
public:
    static constexpr uint32_t kNameFieldID = 0x1504;
    static constexpr int16_t kPromptSet = 5;
    static constexpr int16_t kPromptIndex = 10;
    static constexpr uint32_t kAppTextGroup = 0x7F8760BB;

    explicit cFocusHandlerMessageFilter(bool* promptCleared);
    cFocusHandlerMessageFilter(const cFocusHandlerMessageFilter&) = delete;
    cFocusHandlerMessageFilter& operator=(const cFocusHandlerMessageFilter&) = delete;

    // 1 and cIVXWinMessageFilter::kIID with a new reference.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // False, always.
    bool DoMessage(cIVXWin* window, cVXMessage& message) override;

private:
    virtual ~cFocusHandlerMessageFilter() = default;

    uint32_t mRefCount = 0;
    bool* mPromptCleared;
};

} // namespace nPendra
