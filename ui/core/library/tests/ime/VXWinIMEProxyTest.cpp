#include "ui/core/library/VXWinIMEProxy.h"

#include <gtest/gtest.h>

#include "draw/VXFont.h"
#include "ui/core/library/tests/ime/VXWinIMETestSupport.h"

namespace {

using vx::imetest::AvailableServer;
using vx::imetest::QueryResponder;

class VXWinIMEProxy : public vx::imetest::IMETest {
protected:
    // Ticks the proxy `count` times; answers the tick after which composition was first switched off, or 0.
    uint32_t TicksUntilSwitchedOff(AvailableServer* available, uint32_t count) {
        for (uint32_t tick = 1; tick <= count; ++tick) {
            proxy->OnTick(0);
            if (!available->calls.empty()) {
                return tick;
            }
        }
        return 0;
    }
};

TEST_F(VXWinIMEProxy, WithTheBaseServerItNeverTicksYetTheMessagesOpenAndCloseTheWindows) {
    StartServices();
    EXPECT_FALSE(Framework().RemoveFromTick(proxy)) << "the proxy is not in the tick list";
    EXPECT_TRUE(server->GetEnabled()) << "the proxy enables the server";
    EXPECT_EQ(proxy->GetServiceID(), 0x2AC45449u);
    EXPECT_EQ(proxy->GetServicePriority(), -1000000);

    StartComposition();
    cVXWinIMEComposition* composition = Composition();
    ASSERT_NE(composition, nullptr);
    EXPECT_EQ(composition->AsIVXWin()->GetParentWin(), main);
    EXPECT_EQ(main->GetChildWindowFromID(0x0AC57ECE), composition->AsIVXWin());
    EXPECT_FALSE(composition->AsIVXWin()->GetFlag(cIVXWin::kWinFlagSortable));
    StartComposition();
    EXPECT_EQ(Composition(), composition) << "a second start opens no second window";

    Send(kMsgIMECandidateListOpen);
    cVXWinIMECandidateList* candidates = CandidateList();
    ASSERT_NE(candidates, nullptr);
    EXPECT_EQ(candidates->AsIVXWin()->GetParentWin(), main);
    EXPECT_EQ(main->GetChildWindowFromID(0x0AC57ED7), candidates->AsIVXWin());

    cKJAutoRefCount<cIVXWin> kept(composition->AsIVXWin());
    Send(kMsgIMECompositionEnd, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()), 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr);
    EXPECT_FALSE(manager->IsWindowValid(kept) && kept->GetParentWin() != nullptr) << "destroyed";
    EXPECT_EQ(main->GetChildWindowFromID(0x0AC57ECE), nullptr);
    Send(kMsgIMECompositionEnd, reinterpret_cast<uintptr_t>(server->GetCompositionStringData()), 0);
    EXPECT_EQ(proxy->GetCompositionWin(), nullptr) << "an end without a window does nothing";

    Send(kMsgIMECandidateListClose, reinterpret_cast<uintptr_t>(server->GetCandidateListData()));
    EXPECT_EQ(proxy->GetCandidateListWin(), nullptr);
    EXPECT_EQ(main->GetChildWindowFromID(0x0AC57ED7), nullptr);
}

TEST_F(VXWinIMEProxy, ADisabledKindOpensNothingAndDisablingLeavesAnOpenWindowUntilTheEnd) {
    StartServices();
    struct Case {
        const char* name;
        uint32_t start;
        uint32_t end;
        bool (cVXWinIMEProxy::*enable)(bool);
        std::function<cIVXUnknown*()> window;
    };
    const Case cases[] = {
        {"composition", kMsgIMECompositionStart, kMsgIMECompositionEnd,
         &cVXWinIMEProxy::SetCompositionWinEnabled, [this] { return proxy->GetCompositionWin(); }},
        {"candidate list", kMsgIMECandidateListOpen, kMsgIMECandidateListClose,
         &cVXWinIMEProxy::SetCandidateListWinEnabled, [this] { return proxy->GetCandidateListWin(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        (proxy.operator->()->*c.enable)(false);
        Send(c.start);
        EXPECT_EQ(c.window(), nullptr);
        Send(c.end);
        (proxy.operator->()->*c.enable)(true);
        Send(c.start);
        ASSERT_NE(c.window(), nullptr);
        (proxy.operator->()->*c.enable)(false);
        EXPECT_NE(c.window(), nullptr) << "disabling leaves the open window";
        Send(c.end);
        EXPECT_EQ(c.window(), nullptr) << "the end closes it all the same";
    }
    EXPECT_FALSE(proxy->GetCompositionWinEnabled());
    EXPECT_FALSE(proxy->GetCandidateListWinEnabled());
}

TEST_F(VXWinIMEProxy, FocusOnAWindowThatTakesNoTextSwitchesCompositionOffWithinFourTicks) {
    auto* available = new AvailableServer();
    StartServices(available);
    EXPECT_TRUE(Framework().RemoveFromTick(proxy))
        << "an available input method puts the proxy on the tick list";
    FocusedEdit(cKJRect{10, 10, 200, 40}, "text");
    EXPECT_EQ(TicksUntilSwitchedOff(available, 16), 0u) << "a text edit takes text";
    cVXWinBtn* button = FocusedButton(cKJRect{10, 50, 100, 80});
    EXPECT_GE(TicksUntilSwitchedOff(available, 4), 1u) << "the focus moved to a button";
    EXPECT_EQ(available->calls, std::vector<bool>{false});
    // Once off, composition is not asked to go off again, nor switched back on.
    manager->VXSetFocus(nullptr);
    for (int tick = 0; tick < 16; ++tick) {
        proxy->OnTick(0);
    }
    EXPECT_EQ(available->calls, std::vector<bool>{false});
    (void)button;
}

TEST_F(VXWinIMEProxy, ACompositionOrCandidateWindowInFocusCountsAsTextEntry) {
    auto* available = new AvailableServer();
    StartServices(available);
    for (bool composition : {true, false}) {
        SCOPED_TRACE(composition ? "composition window" : "candidate window");
        cIVXWin* window = composition ? OwnWin(static_cast<cVXWinTextEdit*>(new cVXWinIMEComposition()))
                                      : OwnWin(static_cast<cVXWinGen*>(new cVXWinIMECandidateList()));
        ASSERT_TRUE(main->ChildAdd(window));
        manager->VXSetFocus(window);
        ASSERT_EQ(manager->VXGetFocus(), window);
        EXPECT_EQ(TicksUntilSwitchedOff(available, 16), 0u);
    }
}

TEST_F(VXWinIMEProxy, AResponderToTheTextInputQueryPlacesTheNextCompositionWindow) {
    auto* available = new AvailableServer();
    StartServices(available);
    FocusedButton(cKJRect{10, 50, 100, 80});
    cKJAutoRefCount<QueryResponder> responder(new QueryResponder(1, 100, 40));
    messages->AddNotification(responder, kMsgIMETextInputQuery);
    EXPECT_EQ(TicksUntilSwitchedOff(available, 8), 0u) << "the responder claims text entry";
    messages->RemoveNotification(responder, kMsgIMETextInputQuery);
    ASSERT_FALSE(responder->asked.empty());
    EXPECT_EQ(responder->asked[0].mData1, 0u);
    EXPECT_EQ(responder->asked[0].mData2, 2u);
    EXPECT_EQ(responder->asked[0].mData3, 2u);
    EXPECT_EQ(proxy->GetCompositionPositionX(), 100);
    EXPECT_EQ(proxy->GetCompositionPositionY(), 40);
    StartComposition();
    ASSERT_NE(Composition(), nullptr);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().left, 100);
    EXPECT_EQ(Composition()->AsIVXWin()->GetArea().top, 40);
}

TEST_F(VXWinIMEProxy, TheWindowsGetSharedFontsOfTheSystemFaceAtSize18) {
    StartServices();
    FocusedButton(cKJRect{10, 50, 100, 80});
    StartComposition();
    Send(kMsgIMECandidateListOpen);
    cIVXFont* font = proxy->GetCompositionFont();
    ASSERT_NE(font, nullptr);
    ASSERT_NE(proxy->GetCandidateListFont(), nullptr);
    EXPECT_EQ(font->GetSize(), 18u);
    cKJString name;
    cKJString systemName;
    font->GetName(name);
    factory->SystemFont(0x68963C4C)->GetName(systemName);
    EXPECT_EQ(std::string(name.Data()), std::string(systemName.Data()));
    EXPECT_EQ(proxy->GetCandidateListFont(), font) << "shared";
    ASSERT_NE(Composition(), nullptr);
    EXPECT_EQ(Composition()->GetFont(), font);
    ASSERT_NE(CandidateList(), nullptr);
    EXPECT_EQ(CandidateList()->GetFont(), font);
}

} // namespace
