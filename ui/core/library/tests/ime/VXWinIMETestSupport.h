#pragma once

// The input-method tests' host: the controls' program (a real main window, the control factory, DejaVu
// Sans 11 as the system font) with the window library's director chained, so that the proxy makes its
// windows by class id; an input-method server and a proxy as the program's services; and records filled
// by the base server and sent through the real first-generation message server.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "draw/VXFontSys.h"
#include "framework/VXMessageServer.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/core/library/VXWinIMECandidateList.h"
#include "ui/core/library/VXWinIMEComposition.h"
#include "ui/core/library/VXWinIMEProxy.h"
#include "ui/core/library/VXWinIMEServer.h"

namespace vx::imetest {

// A server that says its input method is available and counts what the proxy asks of it.
class AvailableServer : public cVXWinIMEServer {
public:
    bool IsIMEAvailable() override { return true; }
    bool GetCompositionEnabled() override { return compositionEnabled; }
    bool SetCompositionEnabled(bool enabled) override {
        calls.push_back(enabled);
        compositionEnabled = enabled;
        return true;
    }
    bool compositionEnabled = true;
    std::vector<bool> calls;
};

// Answers the text-input query with the three words it is given.
class QueryResponder : public cKJUnknown, public cIVXMessageTarget {
public:
    QueryResponder(uintptr_t answer, uintptr_t x, uintptr_t y) : mAnswer(answer), mX(x), mY(y) {}
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kMsgIMETextInputQuery) {
            asked.push_back(message);
            message.mData1 = mAnswer;
            message.mData2 = mX;
            message.mData3 = mY;
        }
        return true;
    }
    std::vector<cVXMessage> asked;

private:
    uintptr_t mAnswer;
    uintptr_t mX;
    uintptr_t mY;
};

// UTF-16 code units of a UTF-8 literal.
inline std::vector<uint16_t> Units(const std::u16string& text) {
    return std::vector<uint16_t>(text.begin(), text.end());
}

class IMETest : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector()), true);
        (void)sChained;
        main->SetBufferToDrawToRecursive();
        messages = KJ::MS();
        ASSERT_NE(messages, nullptr);
        // The face of the system font among the installed fonts, as the application's start adds them.
        static const bool sAdded = KJ::FO()->AddFont(cKJString(vx::controlstest::kDejaVuSans));
        (void)sAdded;
    }
    void TearDown() override {
        StopServices();
        ControlsTest::TearDown();
    }

    // The server (the base one unless given) and the proxy as services of the program, initialised in the
    // framework's order: the server first.
    void StartServices(cVXWinIMEServer* imeServer = nullptr) {
        server = imeServer != nullptr ? imeServer : new cVXWinIMEServer();
        proxy = new cVXWinIMEProxy();
        Framework().AddSystemService(server);
        Framework().AddSystemService(proxy);
        ASSERT_TRUE(server->Init());
        ASSERT_TRUE(proxy->Init());
    }
    void StopServices() {
        if (proxy != nullptr) {
            proxy->EndComposition();
            proxy->EndCandidateList();
            proxy->Shutdown();
            Framework().RemoveSystemService(proxy);
            proxy = nullptr;
        }
        if (server != nullptr) {
            server->Shutdown();
            Framework().RemoveSystemService(server);
            server = nullptr;
        }
        KJ::ResetServiceCaches();
    }
    cVXFramework& Framework() { return program->Program().Framework(); }

    // Sends the message through the first-generation message server.
    void Send(uint32_t type, uintptr_t data1 = 0, uintptr_t data2 = 0) {
        cVXMessage message{type, data1, data2, 0};
        messages->MessageSend(message);
    }
    // The server's composition record with the text and attributes, sent as a string change.
    cVXIMECompositionStringData* Compose(const std::u16string& text, std::vector<uint8_t> attributes = {},
                                         uint32_t caret = 0, uint32_t language = 0) {
        cVXWinIMEServer::cVXIMECompositionStringDataEx& record = server->CompositionRecord();
        record.mAttributeStorage = std::move(attributes);
        record.mCaret = caret;
        record.mLanguage = language;
        const std::vector<uint16_t> units = Units(text);
        server->SetCompositionString(units.data(), uint32_t(units.size()));
        Send(kMsgIMECompositionString, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()));
        return server->GetCompositionStringData();
    }
    // The server's candidate record with the candidates, sent as a change.
    cVXIMECandidateListData* Candidates(const std::vector<std::u16string>& candidates,
                                        uint32_t selection = 0) {
        cVXWinIMEServer::cVXIMECandidateListDataEx& record = server->CandidateRecord();
        record.Clear();
        for (const std::u16string& candidate : candidates) {
            record.mCandidateStorage.push_back(Units(candidate));
        }
        record.mSelection = selection;
        record.Set();
        Send(kMsgIMECandidateListChange, reinterpret_cast<uintptr_t>(server->GetCandidateListData()));
        return server->GetCandidateListData();
    }
    // A text edit (editable, with the text) or a button at the area of the background, focused.
    cVXWinTextEdit* FocusedEdit(const cKJRect& area, const std::string& text = "") {
        auto* edit =
            Own(new cVXWinTextEdit(manager, manager->GetKeyboard(), int32_t(cVXWinTextEdit::kDefaultStyle)));
        edit->SetArea(area);
        EXPECT_TRUE(background->ChildAdd(edit));
        edit->SetText(text.data(), uint32_t(text.size()), false);
        manager->VXSetFocus(edit);
        return edit;
    }
    cVXWinBtn* FocusedButton(const cKJRect& area) {
        auto* button = Own(new cVXWinBtn());
        button->SetArea(area);
        EXPECT_TRUE(background->ChildAdd(button));
        manager->VXSetFocus(button);
        return button;
    }
    // The composition window the proxy opened, as its class.
    cVXWinIMEComposition* Composition() {
        return proxy != nullptr ? dynamic_cast<cVXWinIMEComposition*>(proxy->GetCompositionWin()) : nullptr;
    }
    cVXWinIMECandidateList* CandidateList() {
        return proxy != nullptr ? dynamic_cast<cVXWinIMECandidateList*>(proxy->GetCandidateListWin())
                                : nullptr;
    }
    void StartComposition() {
        Send(kMsgIMECompositionStart, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()),
             reinterpret_cast<uintptr_t>(&kOne));
    }

    static constexpr uint32_t kOne = 1;
    cIVXMessageServer* messages = nullptr;
    cKJAutoRefCount<cVXWinIMEServer> server;
    cKJAutoRefCount<cVXWinIMEProxy> proxy;
};

} // namespace vx::imetest
