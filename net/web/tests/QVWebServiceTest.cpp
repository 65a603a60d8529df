/*
 * Drives the service end to end and checks both sides of an exchange: what the service answers and
 * posts, and what the server logged as received. A typical test starts the server with a JSON
 * scenario that shapes its replies, creates a session, then makes an asynchronous call and waits
 * for its result message before looking at files, errors or requests. The configuration fetch and
 * the login are logged too, so a plain first session already accounts for two requests. The state
 * stack and the server addresses are reached through static calls, which is why the start helper
 * sets them again.
 */
#include "net/web/QVWebService.h"

#include <expat.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "files/VXXmlBufferWriter.h"
#include "net/HTTPMessage.h"
#include "net/KJHTTPClient.h"
#include "net/web/tests/QVWebTestExchange.h"
#include "testing/VXWinMgrStandIn.h"
#include "text/VXAny.h"

// The web service against the test exchange server over TLS on 127.0.0.1: sessions and logins, the
// status headers, the state stack, the requests and their results.
namespace {

using vx::testing::ExchangeServer;
using vx::testing::MessageRecorder;
using vx::testing::WebServiceRig;
using tKey = cIVXPropertySetString::tKey;
namespace fs = std::filesystem;

const std::string kBoundary = nQVWeb::kFormBoundary;

// The string value of a field of one logged JSON request (escapes undone, \u00XX as one byte).
std::string Field(const std::string& line, const std::string& name) {
    // The match needs exactly one space after the colon, as the server's log writes it. The first
    // occurrence in the line counts, and a missing field reads as an empty string.
    const std::string key = "\"" + name + "\": \"";
    size_t at = line.find(key);
    if (at == std::string::npos)
        return std::string();
    std::string out;
    for (at += key.size(); at < line.size() && line[at] != '"'; ++at) {
        if (line[at] != '\\') {
            out += line[at];
            continue;
        }
        const char c = line[++at];
        if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 't')
            out += '\t';
        else if (c == 'u') {
            out += static_cast<char>(std::stoi(line.substr(at + 1, 4), nullptr, 16));
            at += 4;
        } else
            out += c;
    }
    return out;
}

bool EndsWith(const std::string& text, const std::string& end) {
    // The size test has to come first: for a text shorter than `end` the unsigned subtraction
    // would wrap and compare would throw.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string ReadFile(const std::string& path) {
    // Binary mode keeps line ends and control bytes as they are on disk. A file that cannot be
    // opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class WebService : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes the framework skip the test body, so no test goes on without
    // certificates.
    void SetUp() override { ASSERT_TRUE(vx::testing::WebCertificates().Ready()); }

    // Starts the server with the scenario, points the settings at it and starts the service.
    void Start(const std::string& scenario = "{}") {
        // The server comes first because both addresses below are built from its Host(). A failed
        // assertion here leaves only this helper, not the calling test.
        ASSERT_TRUE(mServer.Start(scenario));
        nQVWeb::SetIniFileURL(cKJString("https://" + mServer.Host() + "/QVWebService.ini"));
        nQVWeb::SetPingAddress(cKJString(mServer.Host()));
        ASSERT_TRUE(mRig.StartService());
        // The stack is reached through the class and not through the rig's service, so it is
        // emptied here to keep entries of an earlier run out of the depth checks.
        cQVWebService::WebState().ClearState();
    }
    // A session with the typed login "ab"/"cd"; the result code.
    uintptr_t Session() {
        // Usable only while no session exists, since CreateSessionAsync answers false once there
        // is one. The login is set on each call, even where a test expects the stored token to be
        // used instead.
        mRig.service->SetLoginInfo(cKJString("ab"), cKJString("cd"));
        EXPECT_TRUE(mRig.service->CreateSessionAsync());
        MessageRecorder::Record record;
        EXPECT_TRUE(mRig.Next(nQVWeb::kMsgWebSessionResult, record));
        return record.data1;
    }
    std::vector<std::string> Requests() { return mServer.Requests(); }
    std::string LastTarget() {
        const auto lines = Requests();
        // An empty log gives an empty target, so a comparison fails cleanly instead of reading
        // back() of an empty vector.
        return lines.empty() ? std::string() : Field(lines.back(), "target");
    }
    std::string Path(const std::string& name) { return mRig.UserRoot() + name; }
    // The elements WriteClientEnvironmentData writes, read back with expat; an element left open is read
    // as far as it goes. `written` is the call's answer.
    std::vector<std::string> ClientEnvironment(bool& written) {
        cKJAutoRefCount<cIVXXmlWriter> writer;
        cKJAutoRefCount<cVXXmlBufferWriter> buffer(new cVXXmlBufferWriter());
        // Both pointers refer to one object: the service writes through the interface, and the
        // text is then read from the concrete buffer.
        writer = static_cast<cIVXXmlWriter*>(buffer);
        written = mRig.service->WriteClientEnvironmentData(writer);
        const std::string xml(buffer->GetBuffer(), buffer->GetBufferLength());
        std::vector<std::string> names;
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, &names);
        XML_SetStartElementHandler(parser, [](void* data, const XML_Char* name, const XML_Char**) {
            static_cast<std::vector<std::string>*>(data)->push_back(name);
        });
        // The last argument marks the end of the document. It is 1 only if the call succeeded,
        // because expat would then report an element left open as an error; with 0 it accepts the
        // unfinished text.
        EXPECT_EQ(XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), written ? 1 : 0), XML_STATUS_OK)
            << xml;
        XML_ParserFree(parser);
        return names;
    }

    // Members are destroyed in reverse order, so the server goes away before the rig that holds
    // the service.
    WebServiceRig mRig;
    ExchangeServer mServer;
};

TEST_F(WebService, FirstSessionFetchesTheConfigurationAndLogsInOverTLS) {
    Start();
    EXPECT_EQ(Session(), 0u);
    EXPECT_TRUE(mRig.service->IsSessionEstablished());
    EXPECT_EQ(std::string(mRig.service->SessionId()), "SESSION");
    EXPECT_FALSE(fs::exists(Path("QVWebService.ini"))) << "the configuration is deleted after reading";
    // A finished session leaves the stack as ClearState made it: one entry, with no state of the
    // login left on top.
    EXPECT_EQ(cQVWebService::WebState().GetState(), cQVWebState::kUnspecified);
    EXPECT_EQ(cQVWebService::WebState().Depth(), 1u);

    const auto lines = Requests();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"tls\": true"), std::string::npos);
    EXPECT_EQ(Field(lines[0], "target"), "/QVWebService.ini");
    EXPECT_NE(lines[1].find("\"tls\": true"), std::string::npos) << "the login goes to the secure server";
    EXPECT_EQ(Field(lines[1], "method"), "POST");
    EXPECT_TRUE(EndsWith(Field(lines[1], "target"), "&login=true")) << Field(lines[1], "target");
    // The body is compared byte for byte, so the order of the two fields and the form of the last
    // boundary line are fixed by this test.
    const std::string expected =
        "--" + kBoundary + "\r\nContent-Disposition: form-data; name=\"screenname\"\r\n\r\nab\r\n" + "--" +
        kBoundary + "\r\nContent-Disposition: form-data; name=\"password\"\r\n\r\ncd\r\n" + "--" + kBoundary +
        "\r\n";
    EXPECT_EQ(Field(lines[1], "body"), expected);
    // The length is pinned as a literal and again in the header check below. A longer boundary or
    // login changes both, so the two numbers have to be updated together.
    EXPECT_EQ(expected.size(), 271u);
    EXPECT_NE(lines[1].find("[\"Content-Length\", \"271\"]"), std::string::npos) << lines[1];

    // The session exists: a second call starts nothing and posts nothing.
    mRig.recorder.records.clear();
    EXPECT_FALSE(mRig.service->CreateSessionAsync());
    // The records were cleared before the second call, so anything that turns up while settling
    // could only have come from that call.
    mRig.Settle();
    EXPECT_TRUE(mRig.recorder.records.empty());
    EXPECT_EQ(Requests().size(), 2u);
    // Auto-login is off: the token is not stored.
    EXPECT_FALSE(mRig.Properties().AsPropertySet()->HasValue(tKey("autoLoginInfo")));
}

TEST_F(WebService, AutoLoginWithAStoredTokenUsesItEvenWithATypedLogin) {
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLogin"), AnyBoolean(true));
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLoginInfo"), AnyString("T+K&1"));
    Start(R"({"token": "T+K&1"})");
    EXPECT_EQ(Session(), 0u);
    const auto lines = Requests();
    ASSERT_EQ(lines.size(), 2u);
    // The method tells the two logins apart: the stored token travels in the query of a GET, while
    // the typed login would have gone out as a POST form.
    EXPECT_EQ(Field(lines[1], "method"), "GET");
    // The token is percent-encoded: + becomes %2B and & becomes %26. Left raw, the & would end the
    // parameter and the + could be read as a space.
    EXPECT_TRUE(EndsWith(Field(lines[1], "target"), "&login=true&encryptedLoginInfo=T%2BK%261"))
        << Field(lines[1], "target");
    EXPECT_NE(lines[1].find("\"tls\": true"), std::string::npos);
    // With auto-login on the token issued is stored.
    AnyString stored;
    EXPECT_TRUE(mRig.Properties().AsPropertySet()->Value(tKey("autoLoginInfo"), &stored));
    EXPECT_STREQ(stored.String().ToChar(), "T+K&1");
}

TEST_F(WebService, NoLoginAndNoAutoLoginGivesEleven) {
    Start();
    // Called directly because Session() would type a login. The call still answers true: the lack
    // of a login shows only in the posted result, after the configuration has been fetched.
    EXPECT_TRUE(mRig.service->CreateSessionAsync());
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebSessionResult, record));
    EXPECT_EQ(record.data1, 11u);
    EXPECT_EQ(Requests().size(), 1u) << "only the configuration was fetched";
}

TEST_F(WebService, LoginReplies) {
    struct Case {
        const char* scenario;
        uintptr_t result;
    };
    // The number before the first comma selects the result: 102 gives 40, 103 gives 41 and 135
    // gives 39. A reply that starts with 0 must also have the right number of fields; one, three
    // and six fields all end in 13.
    const Case cases[] = {
        {R"({"scripts": {"ObtainLkey": {"body": "102,x"}}})", 40},
        {R"({"scripts": {"ObtainLkey": {"body": "103,x"}}})", 41},
        {R"({"scripts": {"ObtainLkey": {"body": "135,x"}}})", 39},
        {R"({"scripts": {"ObtainLkey": {"body": "0"}}})", 13},
        {R"({"scripts": {"ObtainLkey": {"body": "0,x,S,T,u,v"}}})", 13},
        {R"({"scripts": {"ObtainLkey": {"body": "0,x,S"}}})", 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        // Each case needs a fresh service, or the configuration of the previous case would carry
        // over. On the first pass nothing is running yet, so StopService has to cope with that.
        mRig.StopService();
        Start(c.scenario);
        EXPECT_EQ(Session(), c.result);
        EXPECT_EQ(mRig.service->GetLastError(), c.result);
        EXPECT_FALSE(mRig.service->IsSessionEstablished());
    }
}

TEST_F(WebService, AFailedTokenLoginRemovesTheToken) {
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLogin"), AnyBoolean(true));
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLoginInfo"), AnyString("OLD"));
    Start(R"({"token": "NEW"})");
    // The server knows only NEW while OLD is stored, so the login is refused with 40, the same
    // result as a reply of 102.
    EXPECT_EQ(Session(), 40u);
    // The token has to vanish from the stored properties and from the service itself; a stored one
    // would be preferred to a typed login at the next session.
    EXPECT_FALSE(mRig.Properties().AsPropertySet()->HasValue(tKey("autoLoginInfo")));
    EXPECT_TRUE(std::string(mRig.service->EncryptedLoginInfo()).empty());
}

TEST_F(WebService, StatusHeaders) {
    Start();
    struct Case {
        std::vector<std::pair<const char*, const char*>> headers;
        bool ok;
        uint32_t error;
    };
    // Both headers are needed for a verdict. Code 6003 gives error 3 when a message comes with it,
    // but 13 when the message is missing, just as when there are no headers at all. Codes 7005 and
    // 6099 both end in 16.
    const Case cases[] = {
        {{{"X-ZanduStatusCode", "0"}, {"X-ZanduStatusMessage", "OK"}}, true, 0},
        {{{"X-ZanduStatusCode", "6003"}, {"X-ZanduStatusMessage", "m"}}, false, 3},
        {{{"X-ZanduStatusCode", "7005"}, {"X-ZanduStatusMessage", "m"}}, false, 16},
        {{{"X-ZanduStatusCode", "6099"}, {"X-ZanduStatusMessage", "m"}}, false, 16},
        {{{"X-ZanduStatusCode", "6003"}}, false, 13},
        {{}, false, 13},
    };
    for (const Case& c : cases) {
        HTTPMessage response;
        for (const auto& header : c.headers)
            response.mHeaderFields.emplace_back(cKJString(header.first), cKJString(header.second));
        EXPECT_EQ(mRig.service->VerifyHeaderSuccess(response), c.ok);
        EXPECT_EQ(mRig.service->GetLastError(), c.error);
    }
    // An empty session id is never filled from the header.
    HTTPMessage withSession;
    // No session was created in this test, so the id starts out empty. Replacing an id that is
    // already set is covered by the next test.
    withSession.mHeaderFields.emplace_back(cKJString("X-ZanduSession"), cKJString("S9"));
    mRig.service->VerifyHeaderSuccess(withSession);
    EXPECT_TRUE(std::string(mRig.service->SessionId()).empty());
}

TEST_F(WebService, TheReplyBodyIsTheMessageOf6099AndTheSessionHeaderReplacesTheId) {
    Start(R"({"scripts": {"DownloadFile": {"status": "6099", "body": "Server says no", "session": "S2"}}})");
    ASSERT_EQ(Session(), 0u);
    ASSERT_TRUE(mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("a.package")), 1,
                                                cKJString("")));
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    EXPECT_EQ(record.data1, 16u);
    // rfind with position 0 is a prefix test: the message must begin with the reply body and two
    // line feeds, and whatever follows is left open.
    EXPECT_EQ(std::string(mRig.service->GetLastErrorMsg().ToChar()).rfind("Server says no\n\n", 0), 0u);
    // The new id is taken over although the download itself failed with 16.
    EXPECT_EQ(std::string(mRig.service->SessionId()), "S2");
}

TEST_F(WebService, TestModeReadsTheLocalConfigurationAndKeepsIt) {
    // The file is empty, so its mere presence in the user root has to be enough to switch the mode
    // on.
    std::ofstream(mRig.UserRoot() + "web_test") << "";
    // The steps of Start() are spelled out here so that the local configuration, which needs
    // Host(), can be written between starting the server and starting the service.
    ASSERT_TRUE(mServer.Start("{}"));
    std::string ini = "[Paths]\r\nServer=" + mServer.Host() + "\r\n";
    // Each script key gets a path named after itself, for example ObtainLkey=/ObtainLkey, which is
    // what the target check at the end looks for.
    for (const char* key : nQVWeb::kpScriptKeyArray)
        ini += std::string(key) + "=/" + key + "\r\n";
    std::ofstream(Path("QVWebService.ini")) << ini;
    nQVWeb::SetIniFileURL(cKJString("https://" + mServer.Host() + "/QVWebService.ini"));
    cQVWebService::WebState().ClearState();
    ASSERT_TRUE(mRig.StartService());
    EXPECT_EQ(Session(), 0u);
    EXPECT_TRUE(fs::exists(Path("QVWebService.ini")));
    const auto lines = Requests();
    // The login is the only request. A normal first session has two, so the configuration was not
    // fetched.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(Field(lines[0], "target").find("/ObtainLkey?"), std::string::npos);
}

TEST_F(WebService, AConfigurationWithoutAlbumKeywordsFailsOnceThenGoesOn) {
    Start(R"({"omit": ["AlbumKeywords"]})");
    EXPECT_EQ(Session(), 14u);
    // The second call goes on with the configuration already read and adds just the login, which
    // is why the total below stays at two requests.
    EXPECT_EQ(Session(), 0u);
    EXPECT_EQ(std::string(mRig.service->GetScriptPath(nQVWeb::kAlbumKeywords).ToChar()), "");
    EXPECT_EQ(Requests().size(), 2u) << "one configuration fetch, one login";
}

TEST_F(WebService, StateStackAndAutoLoginNotifications) {
    Start();
    cQVWebService::WebState().ClearState();
    EXPECT_TRUE(mRig.service->StateTransition(true));
    EXPECT_FALSE(mRig.service->StateTransition(false));
    EXPECT_EQ(cQVWebService::WebState().Depth(), 1u);
    // With this state on top, the very call that succeeded on the cleared stack is refused and
    // leaves error 17.
    cQVWebService::WebState().PushState(cQVWebState::kVerifySessionId1);
    EXPECT_FALSE(mRig.service->StateTransition(true));
    EXPECT_EQ(mRig.service->GetLastError(), 17u);
    EXPECT_EQ(std::string(cQVWebState::GetStateString(12)), "");
    EXPECT_EQ(std::string(cQVWebState::GetStateString(8)), "kVerifySessionId1");

    // Counting notifications of "autoLogin".
    struct Counter : MessageRecorder {};
    Counter counter;
    mRig.Properties().AddNotification(&counter, 0x1234, tKey("autoLogin"), nullptr);
    // Cleared after registering, so that a message sent by the registration itself would not be
    // counted.
    counter.records.clear();
    mRig.service->SetAutoLogin(true);
    EXPECT_TRUE(mRig.service->GetAutoLogin());
    // A token is stored here so that switching auto-login off further down has something to
    // remove.
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLoginInfo"), AnyString("X"));
    const size_t before = counter.records.size();
    mRig.service->SetAutoLogin(true);
    EXPECT_EQ(counter.records.size(), before) << "the same value sends no notification";
    mRig.service->SetAutoLogin(false);
    EXPECT_FALSE(mRig.service->GetAutoLogin());
    EXPECT_FALSE(mRig.Properties().AsPropertySet()->HasValue(tKey("autoLoginInfo")));
    // The counter is a local object and the properties outlive it, so it must be unregistered
    // before the test returns.
    mRig.Properties().RemoveNotification(&counter, 0x1234, tKey("autoLogin"));
}

TEST_F(WebService, DownloadRequests) {
    // The content holds the bytes 0x01 and 0xff to show that a download is saved unchanged and not
    // treated as text.
    Start(R"({"files": {"a.package": "PKG\u0001\u00ffbytes"}})");
    // Checks before the session.
    EXPECT_FALSE(mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(""), 1, cKJString("42")));
    EXPECT_EQ(mRig.service->GetLastError(), 27u);
    EXPECT_FALSE(
        mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("x")), 1, cKJString("42")));
    EXPECT_EQ(mRig.service->GetLastError(), 11u);
    ASSERT_EQ(Session(), 0u);
    // The third argument selects the asset type: 1 is sent as asset_type=lot, and 2 is refused
    // with 17 even with a session in place.
    EXPECT_FALSE(
        mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("x")), 2, cKJString("42")));
    EXPECT_EQ(mRig.service->GetLastError(), 17u);

    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("a.package")), 1,
                                                cKJString("42")));
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    EXPECT_EQ(record.data1, 0u);
    std::string target = LastTarget();
    // The value of transactionId is not pinned, so the target is matched in pieces around it.
    EXPECT_NE(target.find("/DownloadFile?exchange=kivos2&transactionId="), std::string::npos) << target;
    EXPECT_NE(target.find("&lkey=SESSION&encryptedLoginInfo=TOKEN"), std::string::npos) << target;
    EXPECT_TRUE(EndsWith(target, "&action=downloadPackage&fileName=a.package&asset_type=lot&asset_id=42"))
        << target;
    // The literal is split because a hex escape takes in all hex digits that follow: \xff and the
    // b of bytes would be read as one escape.
    EXPECT_EQ(ReadFile(Path("a.package")), std::string("PKG\x01\xff"
                                                       "bytes"));

    ASSERT_TRUE(
        mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("b")), 1, cKJString("")));
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    // With an empty asset id the parameter is left out altogether, so the query ends with the
    // type.
    EXPECT_TRUE(EndsWith(LastTarget(), "&asset_type=lot")) << LastTarget();

    // Unlike a file download, a spec is found by its id alone, so an empty id is refused with 27.
    EXPECT_FALSE(mRig.service->DownloadSpecAsync(cKJString(""), cKJString(Path("s")), 0));
    EXPECT_EQ(mRig.service->GetLastError(), 27u);
    ASSERT_TRUE(mRig.service->DownloadSpecAsync(cKJString("77"), cKJString(Path("spec.xml")), 0));
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    EXPECT_TRUE(EndsWith(LastTarget(), "&action=downloadXml&asset_type=kivo&asset_id=77")) << LastTarget();
    EXPECT_EQ(ReadFile(Path("spec.xml")), "<spec id='77'/>");
}

TEST_F(WebService, Uploads) {
    Start();
    ASSERT_EQ(Session(), 0u);
    const std::string meta = Path("meta.xml");
    // The blanks around the document are deliberate: in the expected text below, </samkr> is
    // followed by exactly two line ends whatever the file had after it.
    std::ofstream(meta) << "  <samkr><name>k</name></samkr>\n\n\n";
    std::vector<cKJString> files;
    for (int i = 0; i < 3; ++i) {
        files.emplace_back(Path("file" + std::to_string(i) + ".bin"));
        // The NUL in the middle shows that content is copied by length and not as a C string. The
        // stream is a temporary, so the file is closed before the upload reads it.
        std::ofstream(files.back().c_str(), std::ios::binary) << "data" << i << '\0' << "end";
    }
    const size_t before = Requests().size();
    // One missing file of three: nothing is sent.
    std::vector<cKJString> missing = files;
    missing[1] = Path("nothere.bin");
    EXPECT_EQ(mRig.service->UploadAssetAsync(0, missing, cKJString(meta), cKJString("d")), 0u);
    EXPECT_EQ(mRig.service->GetLastError(), 14u);

    const uint32_t id = mRig.service->UploadAssetAsync(0, files, cKJString(meta), cKJString("a ]]> b"));
    ASSERT_NE(id, 0u);
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebUploadResult, record));
    EXPECT_EQ(record.data1, 0u) << "the server checked the boundary, the parts and the metadata";
    // data2 carries the id that the call returned, which lets a receiver match the result to its
    // upload.
    EXPECT_EQ(record.data2, id);
    const auto lines = Requests();
    // The count was taken before the refused upload, so one new request proves both that the
    // refusal sent nothing and that three files travel in a single request.
    ASSERT_EQ(lines.size(), before + 1);
    const std::string body = Field(lines.back(), "body");
    EXPECT_TRUE(EndsWith(Field(lines.back(), "target"), "&asset_type=kivo"));
    // A CDATA section cannot contain ]]>, so the text is cut inside that sequence: the first
    // section ends after ]] and the second begins with >. A parser joins them back to "a ]]> b".
    // The added elements go in before the closing </samkr>.
    const std::string metaEnd = "<description><![CDATA[a ]]]]><![CDATA[> b]]></description>\r\n"
                                "<ProductDependency><Product>Kivos2</Product></ProductDependency>\r\n"
                                "</teleport>\r\n</samkr>\r\n\r\n--" +
                                kBoundary;
    EXPECT_NE(body.find(metaEnd), std::string::npos);
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        const std::string part = "name=\"uploadFile[" + std::to_string(i) + "]\"; filename=\"file" +
                                 std::to_string(i) +
                                 ".bin\"\r\nContent-Type: application/octet-stream\r\n\r\ndata" +
                                 std::to_string(i) + std::string(1, '\0') + "end\r\n";
        // Searching from the previous hit requires the parts to be in file order. After a miss
        // `at` is npos, so the later parts are reported as missing too.
        const size_t found = body.find(part, at);
        EXPECT_NE(found, std::string::npos) << i;
        at = found;
    }
}

TEST_F(WebService, FileNamesInPartsCannotEndTheirHeader) {
    std::string body;
    // A raw quote would end the file name and a raw line break would begin a new header line, so
    // they are sent as %22, %0D and %0A.
    cQVWebService::AddMultiPartFormData(body, "x", 1, "n", nullptr, "a\"b\r\nc");
    EXPECT_NE(body.find("filename=\"a%22b%0D%0Ac\"\r\n"), std::string::npos) << body;
}

TEST_F(WebService, ExistenceChecks) {
    struct Case {
        const char* answer;
        bool listed;
        std::vector<bool> found;
        uint32_t error;
    };
    // The answers are matched by position to three names. Too many answers give error 13 and no
    // list; too few are accepted, and the names left over count as absent, so "1,0" reads as true,
    // false, false.
    const Case cases[] = {
        {"1,0,1", true, {true, false, true}, 0},
        {"1,0,1,1", false, {}, 13},
        {"1,0", true, {true, false, false}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        mRig.StopService();
        Start(std::string(R"({"exists": ")") + c.answer + "\"}");
        ASSERT_EQ(Session(), 0u);
        const std::vector<cKJString> names = {cKJString("a"), cKJString("b"), cKJString("c")};
        ASSERT_TRUE(mRig.service->CheckIfFilesExistOnServerAsync(names, 0, false));
        MessageRecorder::Record record;
        ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebFilesExistResult, record)) << Requests().back();
        // For this message the error is in data2 and the list in pointer1, whereas the other
        // results in these tests carry their error in data1.
        EXPECT_EQ(record.data2, c.error);
        EXPECT_TRUE(EndsWith(LastTarget(), "&asset_type=kivo&action=fileExists"));
        auto* list = static_cast<cIQVWebService::cICheckIfFilesExistOnServerList*>(record.pointer1);
        ASSERT_EQ(list != nullptr, c.listed);
        if (list) {
            for (uint32_t i = 0; i < 3; ++i) {
                EXPECT_EQ(list->GetIsFileOnServer(i), c.found[i]) << i;
                EXPECT_EQ(std::string(list->GetFileName(i).ToChar()), std::string(names[i]));
            }
            // An index past the last name answers false.
            EXPECT_FALSE(list->GetIsFileOnServer(3));
            // The receiver of the message owns the list and has to release it; 0 shows that
            // nothing else still holds a reference.
            EXPECT_EQ(list->FinalRelease(), 0u);
        }
    }
}

TEST_F(WebService, PatchCheckAndClientEnvironment) {
    Start();
    ASSERT_EQ(Session(), 0u);
    ASSERT_TRUE(mRig.service->CheckForPatchAsync());
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgPatchCheck, record))
        << Requests().back() << mRig.service->IsTransportInProgress();
    EXPECT_EQ(record.data1, 0u);
    EXPECT_EQ(record.text, "patch:AppVersion,GameVersion,LanguageId,SKU");

    bool written = false;
    // The names come in document order with the enclosing element first, since the handler sees a
    // start tag before those nested in it.
    EXPECT_EQ(ClientEnvironment(written),
              (std::vector<std::string>{"ClientEnvironment", "AppVersion", "LanguageCode", "LanguageId",
                                        "SKU", "GameVersion"}));
    EXPECT_TRUE(written);
}

TEST_F(WebService, ClientEnvironmentWithoutTheCommonSystemStopsAfterTheLanguage) {
    // Stopped before the service starts, so the service has no common system at any time in this
    // test.
    mRig.StopCommonSystem();
    Start();
    bool written = true;
    // Compared with the test above, SKU and GameVersion are missing: these are the values that
    // need the common system. The call gives up with ClientEnvironment still open, which is why
    // the helper does not insist on a complete document.
    EXPECT_EQ(ClientEnvironment(written),
              (std::vector<std::string>{"ClientEnvironment", "AppVersion", "LanguageCode", "LanguageId"}));
    EXPECT_FALSE(written);
}

TEST_F(WebService, ThePasswordAndTheTokenAreNeverLogged) {
    const std::string password = "Pw-Secret-73";
    const std::string token = "Tok-Secret-91";
    // Auto-login makes the first login store its token, which the session after the restart then
    // uses.
    mRig.Properties().AsPropertySet()->SetValue(tKey("autoLogin"), AnyBoolean(true));
    Start(R"({"users": {"ab": ")" + password + R"("}, "token": ")" + token + R"("})");
    // A typed login, then a download with the token, then a session from the stored token.
    mRig.service->SetLoginInfo(cKJString("ab"), cKJString(password));
    ASSERT_TRUE(mRig.service->CreateSessionAsync());
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebSessionResult, record));
    ASSERT_EQ(record.data1, 0u);
    ASSERT_TRUE(mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("a.package")), 1,
                                                cKJString("7")));
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    ASSERT_EQ(record.data1, 0u);
    mRig.StopService();
    Start(R"({"token": ")" + token + R"("})");
    ASSERT_EQ(Session(), 0u);
    // Proves that the token really was sent, so that its absence from the log below means
    // something.
    EXPECT_NE(LastTarget().find("encryptedLoginInfo=" + token), std::string::npos) << LastTarget();

    const std::vector<std::string> lines = mRig.LogLines();
    // Without this check the loop below would also pass on a log that has no lines from the
    // service.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("QVWeb|", 0) == 0;
    })) << "the service logs";
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(password), std::string::npos) << line;
        EXPECT_EQ(line.find(token), std::string::npos) << line;
    }
}

TEST_F(WebService, ConnectionCheck) {
    Start();
    ASSERT_TRUE(mRig.service->CheckConnectionAsync());
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebConnectionResult, record));
    EXPECT_EQ(record.data1, 0u);
    // The port is noted while the server still runs, then pinged after Stop(), when the server no
    // longer listens on it. No session is created, so the check must work without a login.
    const int closed = mServer.Port();
    mServer.Stop();
    nQVWeb::SetPingAddress(cKJString("127.0.0.1:" + std::to_string(closed)));
    ASSERT_TRUE(mRig.service->CheckConnectionAsync());
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebConnectionResult, record));
    EXPECT_EQ(record.data1, 5u);
}

// A window manager that records the window messages posted to it from any thread.
class RecordingWinMgr : public vx::testing::WinMgrStandIn {
public:
    struct Posted {
        uint32_t type;
        uintptr_t data1, data2, data3;
    };
    // The window argument is ignored, so tests can pass a pointer that is not a window at all. The
    // lock covers a transfer that posts while the test reads.
    bool PostMessageToTarget(cIVXWin*, uint32_t type, uintptr_t d1, uintptr_t d2, uintptr_t d3) override {
        std::lock_guard<std::mutex> lock(mMutex);
        mPosted.push_back({type, d1, d2, d3});
        return true;
    }
    // Returns a copy made under the lock, so the caller can walk through it while more messages
    // arrive.
    std::vector<Posted> Posts() {
        std::lock_guard<std::mutex> lock(mMutex);
        return mPosted;
    }

private:
    std::mutex mMutex;
    std::vector<Posted> mPosted;
};

TEST_F(WebService, ADownloadReportsItsProgressToTheMessageTarget) {
    Start(R"({"size": 1048576})");
    ASSERT_EQ(Session(), 0u);
    cKJAutoRefCount<RecordingWinMgr> windows(new RecordingWinMgr());
    // The caches are reset after adding and again after removing the recorder, so that lookups
    // neither miss it nor keep it once it is gone.
    KJ::ResetServiceCaches();
    mRig.Framework().AddSystemService(windows);
    // Merely a non-null value: the recorder does not look at the target it is given.
    auto* target = reinterpret_cast<cIVXWin*>(&windows);
    mRig.service->SetMessageTarget(target);
    ASSERT_TRUE(mRig.service->DownloadFileAsync(cKJString("big.package"), cKJString(Path("big.package")), 1,
                                                cKJString("1")));
    MessageRecorder::Record record;
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebDownloadResult, record));
    EXPECT_EQ(record.data1, 0u);
    EXPECT_EQ(fs::file_size(Path("big.package")), 1048576u);
    // The order matters: the target is cleared first, the posts are copied out, the recorder is
    // unregistered, and only then is the reference dropped.
    mRig.service->SetMessageTarget(nullptr);
    const auto posts = windows->Posts();
    mRig.Framework().RemoveSystemService(windows);
    KJ::ResetServiceCaches();
    windows = nullptr;
    KRN::ResetCursorsForTesting();
    uintptr_t last = 0;
    size_t progress = 0;
    size_t complete = 0;
    for (const auto& post : posts) {
        if (post.type == kMsgHTTPJobProgress) {
            // data2 may repeat from one progress message to the next but must not fall.
            EXPECT_GE(post.data2, last);
            last = post.data2;
            ++progress;
        } else if (post.type == kMsgHTTPJobComplete) {
            ++complete;
            EXPECT_EQ(post.data1, 0u);
            // The completion message carries the full size in data2, here 1048576, the same number
            // as the size of the saved file.
            EXPECT_EQ(post.data2, 1048576u);
            EXPECT_EQ(post.data3, 0u);
        }
    }
    EXPECT_GT(progress, 1u);
    EXPECT_EQ(complete, 1u);
}

// With a progress window set, a download of no bytes is reported as an unusable reply and saves nothing.
TEST_F(WebService, ATransferOfNoBytesStillReportsItsResult) {
    Start(R"({"files": {"empty.package": ""}})");
    ASSERT_EQ(Session(), 0u);
    cKJAutoRefCount<RecordingWinMgr> windows(new RecordingWinMgr());
    KJ::ResetServiceCaches();
    mRig.Framework().AddSystemService(windows);
    mRig.service->SetMessageTarget(reinterpret_cast<cIVXWin*>(&windows));
    ASSERT_TRUE(mRig.service->DownloadFileAsync(cKJString("empty.package"), cKJString(Path("empty.package")),
                                                1, cKJString("")));
    MessageRecorder::Record record;
    // The outcome is kept and asserted only after the clean-up. An assertion at this point would
    // leave the test with the recorder still registered and the target still set.
    const bool reported = mRig.Next(nQVWeb::kMsgWebDownloadResult, record);
    mRig.service->SetMessageTarget(nullptr);
    mRig.Framework().RemoveSystemService(windows);
    KJ::ResetServiceCaches();
    windows = nullptr;
    KRN::ResetCursorsForTesting();
    ASSERT_TRUE(reported);
    EXPECT_EQ(record.data1, 13u);
    EXPECT_FALSE(fs::exists(Path("empty.package")));
    EXPECT_FALSE(mRig.service->IsTransportInProgress());
}

TEST_F(WebService, ACancelledTransferLeavesNothingInProgress) {
    // The delay holds the reply back so that the cancel meets a transfer that is still running.
    Start(R"({"scripts": {"DownloadFile": {"delay": 30}}})");
    ASSERT_EQ(Session(), 0u);
    ASSERT_TRUE(
        mRig.service->DownloadFileAsync(cKJString("a.package"), cKJString(Path("a")), 1, cKJString("")));
    EXPECT_TRUE(mRig.service->IsTransportInProgress());
    // Wait until the client has taken the job up, then cancel it.
    EXPECT_TRUE(mRig.Pump([&] { return Requests().size() >= 3; }));
    mRig.service->CancelCurrentJob();
    // The cancel is repeated in each round until no transfer is reported, so it must tolerate
    // being called again for a job that is already ending.
    EXPECT_TRUE(mRig.Pump([&] {
        mRig.service->CancelCurrentJob();
        return !mRig.service->IsTransportInProgress();
    }));
    // A cancelled job must also take its state off the stack, or later requests would find the
    // wrong one on top.
    EXPECT_EQ(cQVWebService::WebState().Depth(), 1u);
}

// A session and twenty downloads while the main thread reads the service's state.
TEST_F(WebService, ThreadedSessionAndDownloadsWhileTheMainThreadReads) {
    Start();
    mRig.service->SetLoginInfo(cKJString("ab"), cKJString("cd"));
    ASSERT_TRUE(mRig.service->CreateSessionAsync());
    MessageRecorder::Record record;
    // The loop handles no messages, so it ends only if the session is established without the main
    // thread's help. The result message is picked up afterwards.
    while (!mRig.service->IsSessionEstablished()) {
        mRig.service->GetLastError();
        mRig.service->IsTransportInProgress();
        std::this_thread::yield();
    }
    ASSERT_TRUE(mRig.Next(nQVWeb::kMsgWebSessionResult, record));
    // The downloads are started without waiting for one another, and each has its own file, t0 to
    // t19, so no two write to the same path.
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(mRig.service->DownloadFileAsync(
            cKJString("a.package"), cKJString(Path("t" + std::to_string(i))), 1, cKJString("")));
    int results = 0;
    EXPECT_TRUE(mRig.Pump([&] {
        mRig.service->IsSessionEstablished();
        mRig.service->GetLastError();
        // The condition runs many times over the same list, so a result is erased once counted;
        // otherwise it would be counted again in the next round. erase returns the following
        // entry, hence the separate ++it.
        for (auto it = mRig.recorder.records.begin(); it != mRig.recorder.records.end();) {
            if (it->type == nQVWeb::kMsgWebDownloadResult) {
                EXPECT_EQ(it->data1, 0u);
                ++results;
                it = mRig.recorder.records.erase(it);
            } else {
                ++it;
            }
        }
        // Twenty results alone are not enough: the service must also have gone idle, so the test
        // does not end with a transfer still open.
        return results == 20 && !mRig.service->IsTransportInProgress();
    }));
}

} // namespace
