#include "net/web/QVWebService.h"

#include <gtest/gtest.h>

#include <string>

#include "net/web/tests/QVWebTestExchange.h"

// The web service's error messages from the texts of the sample installation, which the game's
// persistence system serves as single-string resources; against the test exchange server over TLS.
namespace {

using vx::testing::ExchangeServer;
using vx::testing::MessageRecorder;
using vx::testing::WebServiceRig;

TEST(WebServiceTexts, ALoginFailureIsDescribedByTheInstallationsTexts) {
    ASSERT_TRUE(vx::testing::WebCertificates().Ready());
    WebServiceRig rig(WebServiceRig::kGameTexts);
    ExchangeServer server;
    // The message: the code's text, then the two labels with the code and the transaction id.
    struct Case {
        const char* scenario;
        uintptr_t result;
        const char* message;
    };
    const Case cases[] = {
        {R"({"scripts": {"ObtainLkey": {"body": "102,x"}}})", 40,
         "The password is not correct.\n\nError code: 102\nTransaction: "},
        {R"({"scripts": {"ObtainLkey": {"body": "103,x"}}})", 41,
         "There is no account with this screen name.\n\nError code: 103\nTransaction: "},
        {R"({"scripts": {"ObtainLkey": {"body": "135,x"}}})", 39,
         "This account has been suspended.\n\nError code: 135\nTransaction: "},
        {R"({"scripts": {"ObtainLkey": {"body": "0"}}})", 13,
         "The web exchange sent an answer that could not be read.\n\nError code: 13\nTransaction: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        rig.StopService();
        ASSERT_TRUE(server.Start(c.scenario));
        nQVWeb::SetIniFileURL(cKJString("https://" + server.Host() + "/QVWebService.ini"));
        ASSERT_TRUE(rig.StartService());
        cQVWebService::WebState().ClearState();
        rig.service->SetLoginInfo(cKJString("ab"), cKJString("cd"));
        ASSERT_TRUE(rig.service->CreateSessionAsync());
        MessageRecorder::Record record;
        ASSERT_TRUE(rig.Next(nQVWeb::kMsgWebSessionResult, record));
        EXPECT_EQ(record.data1, c.result);
        const std::string message = rig.service->GetLastErrorMsg().ToChar();
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_GT(message.size(), std::string(c.message).size()) << "the transaction id follows";
    }
}

} // namespace
