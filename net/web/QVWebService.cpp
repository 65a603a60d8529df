#include "net/web/QVWebService.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "family/common/QVAppCommon.h"
#include "family/common/QVCommonSystem.h"
#include "family/common/QVString.h"
#include "family/config/QVCheatCommands.h"
#include "family/config/QVCheatSystem.h"
#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "files/KJIniFile.h"
#include "files/VXXmlWriter.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXMessageServer2.h"
#include "framework/VXWinMgr.h"
#include "net/HTTPMessage.h"
#include "net/KJHTTPClient.h"
#include "net/KJHTTPPing.h"
#include "net/VXNetSSL.h"
#include "system/KJStd.h"
#include "system/KJVersion.h"
#include "text/KJLanguageManager.h"
#include "text/KJNumberText.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

constexpr uint32_t kUserDataRootDir = 0x2BCFCE83;
constexpr uint32_t kHTTPCacheDir = 0xCE02AEB0;
constexpr uint32_t kConfigDir = 0xCC9F7591;
constexpr const char* kIniFileName = "QVWebService.ini";
constexpr const char* kTestModeFileName = "web_test";
constexpr const char* kAutoLogin = "autoLogin";
constexpr const char* kAutoLoginInfo = "autoLoginInfo";

constexpr int kLogError = 2;
constexpr int kLogInfo = 5;
constexpr int kLogDebug = 6;
constexpr int kLogAll = 7;

#define QVWEB_LOG(level, ...)                                                                                \
    cKJStd(cKJStd::kLogMessageType, "QVWeb", __LINE__).LogSprintf("QVWeb", level, __VA_ARGS__)

using tPropertyManager =
    cKJSysServPtr<cIVXPropertyManager, cIVXPropertyManager::kIID, cVXPropertyManager::kServiceID>;
using tCommonSystem =
    cKJSysServPtr<cIQVCommonSystem, cIQVDependentResourceKeys::kIID, cIQVDependentResourceKeys::kServiceID>;

cKJString& IniURLSetting() {
    static cKJString url("https://exchange.kivos2.invalid/Config/QVWebService.ini");
    return url;
}
cKJString& PingSetting() {
    static cKJString host("exchange.kivos2.invalid");
    return host;
}

const cKJString& EmptyString() {
    static const cKJString empty;
    return empty;
}

std::atomic<uint32_t> sUpdateCounter{0};

cKJString Decimal(uint64_t value) {
    return cKJString(std::to_string(value));
}

struct ErrorText {
    uint16_t set;
    uint16_t index;
    uint32_t group;
};

// The text of each last-error code.
ErrorText ErrorTextOf(uint32_t code) {
    using namespace nQVWeb;
    uint16_t index = 18;
    if (code == 0)
        index = 3;
    else if (code == 1)
        index = 4;
    else if (code == 2)
        index = 18;
    else if (code <= 4)
        index = static_cast<uint16_t>(code + 2);
    else if (code == 5)
        index = 7;
    else if (code <= 10)
        index = static_cast<uint16_t>(code + 2);
    else if (code == 11)
        index = 2;
    else if (code <= 18)
        index = static_cast<uint16_t>(code + 1);
    else if (code <= 24)
        index = static_cast<uint16_t>(code + 1);
    else if (code <= 35)
        index = static_cast<uint16_t>(code + 1);
    else if (code <= 38)
        index = static_cast<uint16_t>(code + 3);
    else if (code == 39)
        index = 42;
    else if (code == 40)
        return {kWebStringSetId, 37, kLoginStringGroup};
    else if (code == 41)
        return {0xA7, 9, kLoginStringGroup};
    else if (code == 42)
        index = 1;
    return {kWebStringSetId, index, kWebStringGroup};
}

cKJString LoadText(uint16_t set, uint16_t index, uint32_t group) {
    cQVString text(static_cast<int16_t>(set), static_cast<int16_t>(index), group);
    return cKJString(text.ToChar());
}

} // namespace

namespace nQVWeb {

const char* const kpScriptKeyArray[kScriptPathCount] = {
    "UploadKivo",        "UploadLot",  "UploadStory",   "ContentHomepage", "DownloadFile",
    "CheckIfFilesExist", "ObtainLkey", "AlbumKeywords", "PatchCheck"};

const cKJString& IniFileURL() {
    return IniURLSetting();
}
void SetIniFileURL(const cKJString& url) {
    IniURLSetting() = url;
}
const cKJString& PingAddress() {
    return PingSetting();
}
void SetPingAddress(const cKJString& host) {
    PingSetting() = host;
}

void RegisterQVWebCheats() {
    cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID> cheats;
    if (!cheats)
        return;
    cIQVCheatSystem::cCheatCommand* command = QVCreateCheckForPatchCheat();
    if (command)
        cheats->RegisterCheat(command);
}

cKJString EncodeQueryValue(const cKJString& value) {
    static const char* const kHex = "0123456789ABCDEF";
    cKJString out;
    for (unsigned char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~' || c == ',') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

} // namespace nQVWeb

// ---- the state stack ----

void cQVWebState::Initialize() {
    cKJLock lock(mLock);
    mStack.push_back(kUnspecified);
}

cQVWebState::State cQVWebState::GetState() {
    cKJLock lock(mLock);
    return mStack.empty() ? kUnspecified : mStack.back();
}

void cQVWebState::PushState(State state) {
    cKJLock lock(mLock);
    mStack.push_back(state);
}

cQVWebState::State cQVWebState::PopState(State, State) {
    cKJLock lock(mLock);
    if (mStack.empty())
        return kUnspecified;
    const State top = mStack.back();
    mStack.pop_back();
    return top;
}

void cQVWebState::ClearState() {
    cKJLock lock(mLock);
    mStack.clear();
    PushState(kUnspecified);
}

size_t cQVWebState::Depth() {
    cKJLock lock(mLock);
    return mStack.size();
}

const cKJString& cQVWebState::GetStateString(uint32_t state) {
    static const cKJString* const names = [] {
        static const char* const kNames[] = {"kUnspecified",      "kCreateSession",   "kCheckConnection",
                                             "kGetScriptPaths",   "kGetScriptPaths1", "kObtainSessionId",
                                             "kObtainSessionId1", "kVerifySessionId", "kVerifySessionId1",
                                             "kPatchCheck"};
        auto* made = new cKJString[10];
        for (int i = 0; i < 10; ++i)
            made[i] = kNames[i];
        return made;
    }();
    return state <= kPatchCheck ? names[state] : EmptyString();
}

// ---- the files-exist list ----

bool cQVWebService::cCheckIfFilesExistOnServerList::QueryInterface(uint32_t iid, void** out) {
    if (!out)
        return false;
    if (iid == 1 || iid == cICheckIfFilesExistOnServerList::kIID) {
        *out = static_cast<cICheckIfFilesExistOnServerList*>(this);
        AddRef();
        return true;
    }
    return false;
}

uint32_t cQVWebService::cCheckIfFilesExistOnServerList::AddRef() {
    return ++mRefCount;
}

uint32_t cQVWebService::cCheckIfFilesExistOnServerList::Release() {
    if (mRefCount == 0)
        return 0;
    const uint32_t count = --mRefCount;
    if (count == 0)
        delete this;
    return count;
}

const cIVXString& cQVWebService::cCheckIfFilesExistOnServerList::GetFileName(uint32_t index) {
    if (index >= mEntries.size())
        return EmptyString();
    return *mEntries[index]->name;
}

bool cQVWebService::cCheckIfFilesExistOnServerList::GetIsFileOnServer(uint32_t index) {
    return index < mEntries.size() && mEntries[index]->found;
}

uint32_t cQVWebService::cCheckIfFilesExistOnServerList::FinalRelease() {
    if (mRefCount == 0)
        return 0;
    if (mRefCount == 1) {
        for (Entry* entry : mEntries) {
            if (entry->name)
                entry->name->Release();
            delete entry;
        }
        mEntries.clear();
    }
    return Release();
}

// ---- the service ----

cQVWebState cQVWebService::sWebState;
cKJString cQVWebService::kpExtraHeaderArray[6];

cQVWebService::cQVWebService() : cKJSystemService(kServiceID, 0, 0), mRandom(cKJRandom::kSeedFromClock) {}

cQVWebService::~cQVWebService() {
    for (const auto& pending : mPendingInfo)
        delete pending.second;
    delete[] mpScriptPathArray;
}

bool cQVWebService::QueryInterface(uint32_t iid, void** out) {
    if (!out)
        return false;
    if (iid == cIQVWebService::kIID) {
        *out = static_cast<cIQVWebService*>(this);
        AddRef();
        return true;
    }
    if (iid == cIVXMessageTarget2::kIID) {
        *out = static_cast<cIVXMessageTarget2*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cQVWebService::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cQVWebService::Release() {
    return cKJSystemService::Release();
}

bool cQVWebService::Init() {
    QVWEB_LOG(kLogDebug, "QVWebService::Init()\n");
    {
        tPropertyManager properties;
        if (properties) {
            AnyBoolean off(false);
            properties->AddNotification(static_cast<cIVXMessageTarget2*>(this), nQVWeb::kMsgAutoLoginChanged,
                                        cIVXPropertyManager::tKey(kAutoLogin), &off);
            AnyString info;
            if (properties->AsPropertySet()->Value(cIVXPropertyManager::tKey(kAutoLoginInfo), &info)) {
                cKJLock lock(mLock);
                msEncryptedLoginInfo = info.String().ToChar();
            }
        }
    }
    {
        cKJLock lock(mLock);
        mpHTTPClient = new cKJHTTPClient();
        mpHTTPClient->AddRef();
        mpHTTPClient->Init();
        mpHTTPClient->SetTimeoutSeconds(600);
        cKJString cache;
        if (QV::Dir(kHTTPCacheDir, &cache, true, false))
            mpHTTPClient->SetFileDirectory(cache);
        mpHTTPClient->SetNotificationTarget2(static_cast<cIVXMessageTarget2*>(this));
        mpHTTPPing = new cKJHTTPPing();
        mpHTTPPing->AddRef();
        mpHTTPPing->Init();
    }
    nQVWeb::RegisterQVWebCheats();
    sWebState.Initialize();
    InitExtraHeaderArray();
    // Seeded from the clock, so that installations do not share their transaction ids.
    mRandom.Seed(cKJRandom::kSeedFromClock);
    {
        cKJSysServPtr<cIVXNetSSLManager, cIVXNetSSLManager::kIIDLookUp, cIVXNetSSLManager::kServiceID> ssl;
        cKJString config;
        if (ssl && QV::Dir(kConfigDir, &config, true, false)) {
            config += "RootCerts.pem";
            ssl->SetRootCertificatePath(config.c_str());
        }
    }
    return cKJSystemService::Init();
}

bool cQVWebService::Shutdown() {
    QVWEB_LOG(kLogDebug, "QVWebService::Shutdown()\n");
    {
        tPropertyManager properties;
        if (properties)
            properties->RemoveNotification(static_cast<cIVXMessageTarget2*>(this),
                                           nQVWeb::kMsgAutoLoginChanged,
                                           cIVXPropertyManager::tKey(kAutoLogin));
    }
    cKJHTTPClient* client = nullptr;
    cKJHTTPPing* ping = nullptr;
    {
        cKJLock lock(mLock);
        client = mpHTTPClient;
        ping = mpHTTPPing;
        mpHTTPClient = nullptr;
        mpHTTPPing = nullptr;
    }
    // Outside the lock: the workers may be waiting for it to deliver their last result.
    if (client) {
        client->Shutdown();
        client->SetNotificationTarget2(nullptr);
        client->Release();
    }
    if (ping) {
        ping->Shutdown();
        ping->Release();
    }
    {
        cKJLock lock(mLock);
        delete[] mpScriptPathArray;
        mpScriptPathArray = nullptr;
    }
    return cKJSystemService::Shutdown();
}

bool cQVWebService::OnTick(uint32_t) {
    return true;
}

// ---- messages ----

bool cQVWebService::DoMessage(cIVXMessage2* message) {
    if (!message)
        return false;
    cIVXMessage2Standard* standard = nullptr;
    if (!message->QueryInterface(cIVXMessage2Standard::kIID, reinterpret_cast<void**>(&standard)) ||
        !standard)
        return false;
    cKJAutoRefCount<cIVXMessage2Standard> held;
    held = standard;
    standard->Release();
    switch (standard->GetType()) {
    case nQVWeb::kMsgAutoLoginChanged: {
        auto* value = static_cast<const cIVXAny*>(standard->GetVoid2());
        if (!value)
            return false;
        AnyBoolean flag(false);
        flag.CopyFrom(*value);
        if (flag.Get()) {
            QVWEB_LOG(kLogInfo, "QVWebService::DoMessage(): autologin changed- ON\n");
            cKJLock lock(mLock);
            mbAutoLogin = true;
        } else {
            QVWEB_LOG(kLogInfo, "QVWebService::DoMessage(): autologin changed- OFF\n");
            ClearEncryptedLoginInfo();
            cKJLock lock(mLock);
            mbAutoLogin = false;
        }
        return true;
    }
    case kMsgHTTPPingResult: {
        cKJLock lock(mLock);
        return StateTransition(standard->GetData2() != 0);
    }
    case kMsgHTTPJobComplete:
        return HandleMessageJobResult(standard);
    case kMsgHTTPJobProgress: {
        auto* progress = static_cast<const int32_t*>(standard->GetVoid2());
        auto* job = static_cast<cKJHTTPClient::Job*>(standard->GetVoid3());
        if (!progress || !job)
            return false;
        const int32_t bytes = progress[0];
        const uint32_t counter = ++sUpdateCounter;
        QVWEB_LOG(kLogDebug, "QVWebService::DoMessage(): http update, id=%d, bytes=%d\n",
                  static_cast<int>(counter), static_cast<int>(bytes));
        cIVXWin* target = nullptr;
        {
            cKJLock lock(mLock);
            target = mpMessageTarget;
        }
        if (target) {
            if (cIVXWinMgr* windows = KJ::WM())
                windows->PostMessageToTarget(target, kMsgHTTPJobProgress, static_cast<uintptr_t>(job->state),
                                             static_cast<uintptr_t>(bytes), counter);
        }
        return true;
    }
    default:
        return false;
    }
}

void cQVWebService::PostMessage(uint32_t type, uintptr_t data1, uintptr_t data2, const cKJString* text,
                                void* pointer1) {
    cIVXMessageServer2* server = KJ::MS2();
    if (!server)
        return;
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(type);
    if (pointer1)
        message->SetVoid1(pointer1);
    else
        message->SetData1(data1);
    message->SetData2(data2);
    // The copy's only reference is the message's: a string's count is not shared between threads, so
    // this thread must not touch it once the message is posted.
    if (text)
        message->SetString(new cKJString(*text));
    server->MessagePost(message, false);
}

void cQVWebService::BroadcastJobResult(uint32_t type, uint32_t jobId) {
    PostMessage(type, mLastError, jobId);
}

// ---- login and session ----

bool cQVWebService::GetAutoLogin() {
    cKJLock lock(mLock);
    return mbAutoLogin;
}

void cQVWebService::SetAutoLogin(bool on) {
    QVWEB_LOG(kLogDebug, "QVWebService::SetAutoLogin()\n");
    if (on == GetAutoLogin())
        return;
    tPropertyManager properties;
    if (properties)
        properties->AsPropertySet()->SetValue(cIVXPropertyManager::tKey(kAutoLogin), AnyBoolean(on));
}

void cQVWebService::ClearEncryptedLoginInfo() {
    QVWEB_LOG(kLogDebug, "QVWebService::ClearEncryptedLoginInfo()\n");
    {
        tPropertyManager properties;
        if (properties)
            properties->AsPropertySet()->ClearValue(cIVXPropertyManager::tKey(kAutoLoginInfo));
    }
    cKJLock lock(mLock);
    msEncryptedLoginInfo.clear();
}

bool cQVWebService::SetLoginInfo(const cIVXString& screenName, const cIVXString& password) {
    QVWEB_LOG(kLogDebug, "QVWebService::SetLoginInfo()\n");
    cKJLock lock(mLock);
    if (screenName.Strlen() == 0 || password.Strlen() == 0) {
        SetLastError(14);
        return false;
    }
    msScreenName.Copy(screenName);
    msPassword.Copy(password);
    return true;
}

bool cQVWebService::IsLoginRequired() {
    QVWEB_LOG(kLogDebug, "QVWebService::IsLoginRequired()\n");
    cKJLock lock(mLock);
    return msEncryptedLoginInfo.empty() || (!mbAutoLogin && msSessionId.empty());
}

bool cQVWebService::IsSessionEstablished() {
    QVWEB_LOG(kLogDebug, "QVWebService::IsSessionEstablished()\n");
    cKJLock lock(mLock);
    bool ok = true;
    const std::pair<const cKJString*, const char*> items[] = {
        {&msServerPath, "msServerPath"},
        {&msSessionId, "msSessionId"},
        {&msLastTransactionId, "msLastTransactionId"},
        {&msEncryptedLoginInfo, "msEncryptedLoginInfo"}};
    for (const auto& item : items) {
        if (item.first->empty()) {
            QVWEB_LOG(kLogInfo, "%s is empty in cQVWebService::IsSessionEstablished()", item.second);
            ok = false;
        }
    }
    if (!mpScriptPathArray) {
        QVWEB_LOG(kLogInfo, "mpScriptPathArray is NULL in cQVWebService::IsSessionEstablished()");
        ok = false;
    }
    return ok;
}

cKJString cQVWebService::SessionId() {
    cKJLock lock(mLock);
    return msSessionId;
}

cKJString cQVWebService::EncryptedLoginInfo() {
    cKJLock lock(mLock);
    return msEncryptedLoginInfo;
}

bool cQVWebService::CreateSessionAsync() {
    QVWEB_LOG(kLogDebug, "QVWebService::CreateSessionAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (mpScriptPathArray && !msSessionId.empty() && !msEncryptedLoginInfo.empty())
        return false;
    sWebState.PushState(cQVWebState::kCreateSession);
    sWebState.PushState(mpScriptPathArray ? cQVWebState::kObtainSessionId : cQVWebState::kGetScriptPaths);
    return StateTransition(true);
}

bool cQVWebService::AppendSessionData(cIVXString& url, bool withLogin) {
    QVWEB_LOG(kLogDebug, "QVWebService::AppendSessionData()\n");
    cKJLock lock(mLock);
    if (withLogin && msSessionId.empty()) {
        QVWEB_LOG(kLogError, "msSessionId is empty in cQVWebService::AppendSessionData");
        SetLastError(25);
        return false;
    }
    if (msLastTransactionId.empty())
        GenerateTransactionId();
    if (withLogin && msEncryptedLoginInfo.empty())
        QVWEB_LOG(kLogError, "no encrypted login in cQVWebService::AppendSessionData");
    tCommonSystem common;
    if (!common)
        return false;
    cKJString gameVersion;
    common->GetGameVersion(gameVersion);
    cKJString appVersion;
    cKJVersion version;
    version.GetModuleVersion(appVersion);
    cKJString text("?exchange=kivos2&transactionId=");
    text += nQVWeb::EncodeQueryValue(msLastTransactionId);
    text += "&gameVersion=";
    text += nQVWeb::EncodeQueryValue(gameVersion);
    text += "&appVersion=";
    text += nQVWeb::EncodeQueryValue(appVersion);
    if (withLogin) {
        text += "&lkey=";
        text += nQVWeb::EncodeQueryValue(msSessionId);
        text += "&encryptedLoginInfo=";
        text += nQVWeb::EncodeQueryValue(msEncryptedLoginInfo);
    }
    url.Append(text);
    return true;
}

void cQVWebService::GenerateTransactionId() {
    cKJLock lock(mLock);
    char text[16];
    std::snprintf(text, sizeof(text), "%u", mRandom.RandomUint32Uniform(0xFFFFFFFFu));
    msLastTransactionId = text;
}

// ---- configuration ----

cKJString cQVWebService::ConfigurationFilePath() {
    cKJString path;
    QV::Dir(kUserDataRootDir, &path, true, false);
    path += kIniFileName;
    return path;
}

bool cQVWebService::TestModeIsEnabled() {
    cKJString path;
    QV::Dir(kUserDataRootDir, &path, true, false);
    path += kTestModeFileName;
    return cKJFile::FileExists(path);
}

bool cQVWebService::ReadIniFile() {
    QVWEB_LOG(kLogDebug, "QVWebService::ReadIniFile()\n");
    cKJLock lock(mLock);
    const cKJString path = ConfigurationFilePath();
    if (!cKJFile::FileExists(path)) {
        QVWEB_LOG(kLogError, "WARNING, QVWebService.ini does not exist\n");
        return false;
    }
    cKJIniFile ini(path);
    const cKJString section("Paths");
    cKJString server;
    if (!ini.ReadEntry(section, cKJString("Server"), server)) {
        QVWEB_LOG(kLogError, "Server path not defined in QVWebService.ini\n");
        return false;
    }
    msServerPath = "http://" + server;
    msSecureServerPath = "https://" + server;
    delete[] mpScriptPathArray;
    mpScriptPathArray = new cKJString[nQVWeb::kScriptPathCount];
    bool ok = true;
    for (uint32_t i = 0; i < nQVWeb::kScriptPathCount; ++i) {
        if (!ini.ReadEntry(section, cKJString(nQVWeb::kpScriptKeyArray[i]), mpScriptPathArray[i])) {
            mpScriptPathArray[i].clear();
            QVWEB_LOG(kLogError, "%s not defined in QVWebService.ini\n", nQVWeb::kpScriptKeyArray[i]);
            ok = false;
        }
    }
    return ok;
}

const cIVXString& cQVWebService::GetScriptPath(nQVWeb::tScriptPath path) {
    QVWEB_LOG(kLogDebug, "QVWebService::GetScriptPath()\n");
    cKJLock lock(mLock);
    if (!mpScriptPathArray || path >= nQVWeb::kScriptPathCount) {
        SetLastError(18);
        return EmptyString();
    }
    return mpScriptPathArray[path];
}

const cIVXString& cQVWebService::GetServerPath(bool secure) {
    QVWEB_LOG(kLogDebug, "QVWebService::GetServerPath()\n");
    cKJLock lock(mLock);
    if (!mpScriptPathArray) {
        SetLastError(18);
        return EmptyString();
    }
    return secure ? msSecureServerPath : msServerPath;
}

void cQVWebService::AppendLanguage(cKJString& languageCode, cKJString& languageId) {
    uint32_t id = 0;
    cKJString language;
    cKJString country;
    if (cIVXLanguageManager* languages = KJ::LM()) {
        id = languages->GetCurrentLanguage();
        languages->GetISO639LanguageCodeFromLanguageID(language, 0);
        languages->GetISO3166CountryCodeFromCountryID(country, 0);
    }
    languageCode = language + "-" + country;
    languageId = Decimal(id);
}

void cQVWebService::InitExtraHeaderArray() {
    QVWEB_LOG(kLogDebug, "QVWebService::InitExtraHeaderArray()\n");
    cKJString code;
    cKJString id;
    AppendLanguage(code, id);
    cKJLock lock(mLock);
    kpExtraHeaderArray[0] = "User-Agent";
    kpExtraHeaderArray[1] = "Kivos2";
    kpExtraHeaderArray[2] = "Accept-Language";
    kpExtraHeaderArray[3] = code;
    kpExtraHeaderArray[4] = "Accept-Language-Id";
    kpExtraHeaderArray[5] = id;
}

// ---- the last error ----

uint32_t cQVWebService::GetLastError() {
    QVWEB_LOG(kLogAll, "QVWebService::GetLastError()\n");
    cKJLock lock(mLock);
    return mLastError;
}

const cIVXString& cQVWebService::GetLastErrorMsg() {
    QVWEB_LOG(kLogAll, "QVWebService::GetLastErrorMsg()\n");
    cKJLock lock(mLock);
    return msLastErrorMsg;
}

void cQVWebService::SetLastError(uint32_t code) {
    cKJLock lock(mLock);
    uint32_t c = code;
    if (code >= 6000)
        c = code == 6099 ? 16 : code - 6000;
    if (c <= 42) {
        mLastError = c;
    } else if (code == 102) {
        mLastError = 40;
        QVWEB_LOG(kLogError, "Bad password error code: %d in SetLastError()\n", static_cast<int>(code));
    } else if (code == 103) {
        mLastError = 41;
        QVWEB_LOG(kLogError, "Unknown screen name error code: %d in SetLastError()\n",
                  static_cast<int>(code));
    } else if (code == 135) {
        mLastError = 39;
        QVWEB_LOG(kLogError, "Account Banned: %d in SetLastError()\n", static_cast<int>(code));
    } else if (code >= 6000) {
        mLastError = 16;
        QVWEB_LOG(kLogError, "Warning, Zandu server returned new (unlocalized) error code: %d\n",
                  static_cast<int>(code));
    } else {
        mLastError = 17;
        QVWEB_LOG(kLogError, "Unlocalized error code: %d in SetLastError()\n", static_cast<int>(code));
    }
    cKJString text;
    if (code == 6099) {
        text = msLastResponseBody;
    } else {
        const ErrorText key = ErrorTextOf(mLastError);
        text = LoadText(key.set, key.index, key.group);
    }
    const cKJString label37 = LoadText(nQVWeb::kWebStringSetId, 37, nQVWeb::kWebStringGroup);
    const cKJString label38 = LoadText(nQVWeb::kWebStringSetId, 38, nQVWeb::kWebStringGroup);
    msLastErrorMsg.Sprintf("%s\n\n%s %d\n%s %s", text.c_str(), label37.c_str(), static_cast<int>(code),
                           label38.c_str(), msLastTransactionId.c_str());
    if (mLastError != 0)
        QVWEB_LOG(kLogError, "cQVWebService::SetLastError(): %s\n", msLastErrorMsg.c_str());
}

// ---- request helpers ----

void cQVWebService::AddMultiPartFormData(std::string& body, const void* data, size_t length, const char* name,
                                         const char* contentType, const char* fileName) {
    body += "--";
    body += nQVWeb::kFormBoundary;
    body += "\r\nContent-Disposition: form-data; name=\"";
    body += name ? name : "";
    body += '"';
    if (fileName) {
        body += "; filename=\"";
        // A quote or a line end would end the header early.
        for (const char* c = fileName; *c; ++c) {
            if (*c == '"')
                body += "%22";
            else if (*c == '\r')
                body += "%0D";
            else if (*c == '\n')
                body += "%0A";
            else
                body += *c;
        }
        body += '"';
    }
    body += "\r\n";
    if (contentType) {
        body += "Content-Type: ";
        body += contentType;
        body += "\r\n";
    }
    body += "\r\n";
    if (length)
        body.append(static_cast<const char*>(data), length);
    body += "\r\n";
}

bool cQVWebService::AddMultiPartFormData(std::string& body, const cIVXString& path, const char* name,
                                         bool base64, const char* contentType, const char* fileName) {
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    if (!ReadFileIntoBuffer(buffer, length, path))
        return false;
    if (!base64) {
        AddMultiPartFormData(body, buffer.get(), length, name, contentType, fileName);
        return true;
    }
    size_t size = HTTPMessage::EncodedBase64Size(length);
    std::unique_ptr<char[]> encoded(new char[size + 1]);
    if (!HTTPMessage::EncodeBase64(buffer.get(), length, encoded.get(), size))
        return false;
    AddMultiPartFormData(body, encoded.get(), size, name, contentType, fileName);
    return true;
}

void cQVWebService::AddEndingFormSection(std::string& body) {
    body += "--";
    body += nQVWeb::kFormBoundary;
    body += "\r\n";
}

void cQVWebService::AddPostHeader(HTTPMessage& request) {
    cKJString code;
    cKJString id;
    AppendLanguage(code, id);
    cKJString header("Content-Length: ");
    header += Decimal(request.mBody.size());
    header += "\r\nContent-Type: multipart/form-data; boundary=";
    header += nQVWeb::kFormBoundary;
    header += "\r\nUser-Agent: Kivos2\r\nAccept-Language: ";
    header += code;
    header += "\r\nAccept-Language-Id: ";
    header += id;
    header += "\r\n\r\n";
    request.mHeaderFields.clear();
    request.mHeaderText = header;
}

bool cQVWebService::ReadFileIntoBuffer(std::unique_ptr<uint8_t[]>& buffer, uint32_t& length,
                                       const cIVXString& path) {
    std::ifstream in(path.ToChar(), std::ios::binary | std::ios::ate);
    if (!in) {
        QVWEB_LOG(kLogError, "ERROR, failed to open %s\n", path.ToChar());
        return false;
    }
    const std::streamoff size = in.tellg();
    in.seekg(0);
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[size > 0 ? static_cast<size_t>(size) : 1]);
    if (size > 0 && !in.read(reinterpret_cast<char*>(bytes.get()), size)) {
        QVWEB_LOG(kLogError, "ERROR, failed to read %s\n", path.ToChar());
        buffer.reset();
        length = 0;
        return false;
    }
    buffer = std::move(bytes);
    length = static_cast<uint32_t>(size);
    return true;
}

bool cQVWebService::VerifyHeaderSuccess(HTTPMessage& response) {
    cKJLock lock(mLock);
    cKJString code;
    cKJString text;
    cKJString session;
    bool haveCode = false;
    bool haveText = false;
    bool haveSession = false;
    for (const HTTPMessage::HeaderField& field : response.mHeaderFields) {
        if (field.first == "X-ZanduStatusCode") {
            code = field.second;
            haveCode = true;
        } else if (field.first == "X-ZanduStatusMessage") {
            text = field.second;
            haveText = true;
        } else if (field.first == "X-ZanduSession") {
            session = field.second;
            haveSession = true;
        }
    }
    bool result = false;
    if (!haveCode || !haveText || code.empty() || text.empty()) {
        QVWEB_LOG(kLogDebug, "Status headers weren't found!\n");
        SetLastError(13);
    } else if (code == "0") {
        SetLastError(0);
        result = true;
    } else {
        SetLastError(static_cast<uint32_t>(std::strtoul(code.c_str(), nullptr, 10)));
    }
    if (!haveSession || session.empty())
        QVWEB_LOG(kLogError, "X-ZanduSession header wasn't found in server response\n");
    else if (!msSessionId.empty() && msSessionId != session)
        msSessionId = session;
    return result;
}

uint32_t cQVWebService::StartGet(const cKJString& url, WebTransactionInfo* info) {
    if (!mpHTTPClient)
        return 0;
    const cIVXString* fields[6];
    for (int i = 0; i < 6; ++i)
        fields[i] = &kpExtraHeaderArray[i];
    const uint32_t id =
        mpHTTPClient->AddNewJob(cKJHTTPClient::kMethodGet, url, nullptr, false, fields, 3, info);
    if (id) {
        mPendingJobs.push_back(id);
        mPendingInfo[id] = info;
    }
    return id;
}

uint32_t cQVWebService::StartPost(const cKJString& url, std::string& body, WebTransactionInfo* info) {
    if (!mpHTTPClient)
        return 0;
    auto* request = new HTTPMessage();
    request->AddRef();
    request->mMethod = "POST";
    request->mURL = url;
    request->mBody.assign(std::move(body));
    AddPostHeader(*request);
    const uint32_t id = mpHTTPClient->AddNewJob(request, info);
    request->Release();
    if (id) {
        mPendingJobs.push_back(id);
        mPendingInfo[id] = info;
    }
    return id;
}

// ---- the state machine ----

bool cQVWebService::StateTransition(bool result) {
    cKJLock lock(mLock);
    const cQVWebState::State state = sWebState.GetState();
    if (state == cQVWebState::kUnspecified) {
        QVWEB_LOG(kLogDebug, "StateTransition(kUnspecified)");
        return result;
    }
    sWebState.PopState();
    QVWEB_LOG(kLogDebug, "StateTransition(%s)", cQVWebState::GetStateString(state).c_str());
    return StateTransitionStep(state, result);
}

bool cQVWebService::StateTransitionStep(cQVWebState::State state, bool result) {
    switch (state) {
    case cQVWebState::kCreateSession: {
        bool ok = false;
        if (result) {
            ok = !msSessionId.empty() && !msLastTransactionId.empty();
            if (ok && !IsSessionEstablished())
                QVWEB_LOG(kLogError, "session vars not set but session transaction succeeded\n");
        } else {
            QVWEB_LOG(kLogError, "previousStateResult is NULL in cQVWebState::kCreateSession\n");
        }
        if (!ok) {
            if (msSessionId.empty())
                QVWEB_LOG(kLogError, "msSessionId is empty in cQVWebState::kCreateSession\n");
            if (msLastTransactionId.empty())
                QVWEB_LOG(kLogError, "msLastTransactionId is empty in cQVWebState::kCreateSession\n");
        }
        uint32_t code = mLastError;
        if (!ok && code == 0)
            code = 11;
        PostMessage(nQVWeb::kMsgWebSessionResult, code, 0);
        return StateTransition(result);
    }
    case cQVWebState::kCheckConnection:
        if (!result)
            SetLastError(5);
        PostMessage(nQVWeb::kMsgWebConnectionResult, mLastError, 0);
        return StateTransition(result);
    case cQVWebState::kGetScriptPaths: {
        if (!result)
            return StateTransition(false);
        const cKJString path = ConfigurationFilePath();
        if (cKJFile::FileExists(path) && TestModeIsEnabled()) {
            sWebState.PushState(cQVWebState::kGetScriptPaths1);
            return StateTransition(true);
        }
        auto* info = new WebTransactionInfo{nQVWeb::kMsgIniFile, path, nullptr};
        sWebState.PushState(cQVWebState::kGetScriptPaths1);
        if (StartGet(nQVWeb::IniFileURL(), info))
            return true;
        sWebState.PopState();
        delete info;
        SetLastError(15);
        return StateTransition(false);
    }
    case cQVWebState::kGetScriptPaths1: {
        if (!result)
            return StateTransition(false);
        const bool read = ReadIniFile();
        if (!TestModeIsEnabled())
            cKJFile::Remove(ConfigurationFilePath());
        if (!read) {
            SetLastError(14);
            return StateTransition(false);
        }
        sWebState.PushState(!msSessionId.empty() && !msEncryptedLoginInfo.empty()
                                ? cQVWebState::kVerifySessionId
                                : cQVWebState::kObtainSessionId);
        return StateTransition(true);
    }
    case cQVWebState::kObtainSessionId: {
        if (!result)
            return StateTransition(false);
        const bool autoLogin = IsAutoLogin();
        cKJString url = msSecureServerPath;
        url += mpScriptPathArray ? mpScriptPathArray[nQVWeb::kObtainLkey] : cKJString();
        AppendSessionData(url, false);
        auto* info = new WebTransactionInfo{nQVWeb::kMsgObtainSessionId, cKJString(), nullptr};
        sWebState.PushState(cQVWebState::kObtainSessionId1);
        uint32_t id = 0;
        if (autoLogin) {
            url += "&login=true&encryptedLoginInfo=";
            url += nQVWeb::EncodeQueryValue(msEncryptedLoginInfo);
            id = StartGet(url, info);
        } else {
            if (msScreenName.empty() || msPassword.empty()) {
                sWebState.PopState();
                delete info;
                SetLastError(11);
                return StateTransition(false);
            }
            url += "&login=true";
            std::string body;
            AddMultiPartFormData(body, msScreenName.data(), msScreenName.size(), "screenname", nullptr,
                                 nullptr);
            AddMultiPartFormData(body, msPassword.data(), msPassword.size(), "password", nullptr, nullptr);
            AddEndingFormSection(body);
            id = StartPost(url, body, info);
        }
        if (id)
            return true;
        sWebState.PopState();
        delete info;
        SetLastError(15);
        ClearEncryptedLoginInfo();
        return StateTransition(false);
    }
    case cQVWebState::kObtainSessionId1: {
        if (!result)
            return StateTransition(false);
        const bool autoLogin = IsAutoLogin();
        if (msLastResponseBody.empty()) {
            if (autoLogin)
                ClearEncryptedLoginInfo();
            SetLastError(18);
            return StateTransition(false);
        }
        cKJString fields[5];
        unsigned int count = 5;
        const bool split =
            KJParseDelimitedText(msLastResponseBody.c_str(),
                                 static_cast<unsigned int>(msLastResponseBody.size()), ',', fields, count);
        const auto unusable = [&] {
            if (autoLogin)
                ClearEncryptedLoginInfo();
            msLastResponseBody.clear();
            SetLastError(13);
            return StateTransition(false);
        };
        if (!split || count < 2)
            return unusable();
        const uint32_t status = static_cast<uint32_t>(std::strtoul(fields[0].c_str(), nullptr, 10));
        if (status != 0) {
            if (autoLogin)
                ClearEncryptedLoginInfo();
            SetLastError(status);
            msLastResponseBody.clear();
            return StateTransition(false);
        }
        if (count < 4)
            return unusable();
        msSessionId = fields[2];
        msEncryptedLoginInfo = fields[3];
        // The token is kept across runs only while auto-login is on; otherwise it lives in memory alone.
        if (mbAutoLogin) {
            tPropertyManager properties;
            if (properties)
                properties->AsPropertySet()->SetValue(cIVXPropertyManager::tKey(kAutoLoginInfo),
                                                      AnyString(fields[3].c_str()));
        }
        QVWEB_LOG(kLogInfo, "encrypted login information set\n");
        msLastResponseBody.clear();
        return StateTransition(true);
    }
    case cQVWebState::kVerifySessionId:
        return StateTransition(false);
    case cQVWebState::kPatchCheck:
        return StateTransition(result);
    default:
        SetLastError(17);
        return false;
    }
}

bool cQVWebService::HandleMessageJobResult(cIVXMessage2Standard* message) {
    cKJLock lock(mLock);
    auto* job = static_cast<cKJHTTPClient::Job*>(message->GetVoid3());
    if (!job || !job->userData)
        return false;
    auto* info = static_cast<WebTransactionInfo*>(job->userData);
    // A job the service no longer waits for (cancelled, or never its own) is not handled.
    const auto pending = std::find(mPendingJobs.begin(), mPendingJobs.end(), job->id);
    if (pending == mPendingJobs.end() || info->kind == 0)
        return false;
    bool ok = false;
    if (job->state == cKJHTTPClient::kJobSucceeded) {
        if (!job->response)
            return false;
        msLastResponseBody = job->response->mBody;
        ok = info->kind == nQVWeb::kMsgIniFile ? true : VerifyHeaderSuccess(*job->response);
    } else if (mLastError == 0) {
        SetLastError(static_cast<uint32_t>(job->state));
    }
    if (ok)
        ok = HandleMessageJobResultSuccess(message);
    else
        HandleMessageJobResultFailure(message);
    mPendingJobs.erase(std::find(mPendingJobs.begin(), mPendingJobs.end(), job->id));
    mPendingInfo.erase(job->id);
    delete info;
    job->userData = nullptr;
    const bool r = StateTransition(job->state == cKJHTTPClient::kJobSucceeded);
    if (ok && r)
        QVWEB_LOG(kLogDebug, "HandleMessageJobResult = SUCCESS\n");
    else
        QVWEB_LOG(kLogError, "HandleMessageJobResult = FAILED\n");
    return ok && r;
}
