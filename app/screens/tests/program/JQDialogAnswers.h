#pragma once

// Answers the modal dialogs a call runs, one after another, as the user would: at the start of each modal
// loop the next answer's action runs with the dialog window (to type into its fields), then its button
// reports its press. Every dialog's message text (0x10005) is kept in order. Once the answers run out, a
// dialog is cancelled (0x10001) or, without a Cancel button, confirmed (0x10003), and counted as
// unexpected, so that a dialog shown again and again cannot hang the test. Header-only; main thread.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessage.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/core/VXWinMgrBase.h"

namespace nPendra::screenstest {

class DialogAnswers : public cKJUnknown, public cIVXMessageTarget {
public:
    static constexpr uint32_t kCancel = 0x10001;
    static constexpr uint32_t kNo = 0x10002;
    static constexpr uint32_t kYesOK = 0x10003;
    static constexpr uint32_t kMessageText = 0x10005;
    // More dialogs than this are stopped with Cancel whatever is left.
    static constexpr size_t kMaxDialogs = 12;

    struct tAnswer {
        uint32_t button;
        std::function<void(cIVXWin*)> before;
    };

    explicit DialogAnswers(std::vector<tAnswer> answers) : mAnswers(std::move(answers)) {
        cKJUnknown::AddRef();
        KJ::MS()->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
    }
    ~DialogAnswers() override { KJ::MS()->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin); }
    DialogAnswers(const DialogAnswers&) = delete;
    DialogAnswers& operator=(const DialogAnswers&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }

    bool DoMessage(cVXMessage& message) override {
        auto* window = reinterpret_cast<cIVXWin*>(message.mData2);
        if (message.mType != cVXWinMgrBase::kMsgModalBegin || window == nullptr) {
            return true;
        }
        cIVXWin* text = window->GetChildWindowFromIDRecursive(kMessageText);
        messages.push_back(text != nullptr
                               ? std::string(text->GetCaption().Data(), text->GetCaption().Strlen())
                               : std::string());
        uint32_t button = window->GetChildWindowFromIDRecursive(kCancel) != nullptr ? kCancel : kYesOK;
        if (mNext < mAnswers.size() && messages.size() <= kMaxDialogs) {
            const tAnswer& answer = mAnswers[mNext++];
            if (answer.before) {
                answer.before(window);
            }
            button = answer.button;
        } else {
            ++unexpected;
        }
        if (auto* control = dynamic_cast<cVXWinBtn*>(window->GetChildWindowFromIDRecursive(button))) {
            control->ButtonActivated();
        }
        return true;
    }

    size_t Answered() const { return mNext; }

    std::vector<std::string> messages;
    size_t unexpected = 0;

private:
    std::vector<tAnswer> mAnswers;
    size_t mNext = 0;
};

} // namespace nPendra::screenstest
