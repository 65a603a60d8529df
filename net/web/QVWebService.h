#pragma once

// The game family's web exchange client: a system service that fetches its configuration, logs the user
// in over TLS, keeps the session and the auto-login token, starts the exchange's requests through its own
// HTTP client and announces every result as a posted framework message.

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXMessage2.h"
#include "system/KJCriticalSection.h"
#include "system/KJRandom.h"
#include "text/KJString.h"

class cIVXWin;
class cIVXXmlWriter;
class cKJHTTPClient;
class cKJHTTPPing;
class HTTPMessage;

namespace nQVWeb {

enum tScriptPath : uint32_t {
    kUploadKivo = 0,
    kUploadLot = 1,
    kUploadStory = 2,
    kContentHomepage = 3,
    kDownloadFile = 4,
    kCheckIfFilesExist = 5,
    kObtainLkey = 6,
    kAlbumKeywords = 7,
    kPatchCheck = 8,
    kScriptPathCount = 9,
};

enum tWebAssetType : uint32_t { kAssetKivo = 0, kAssetLot = 1, kAssetStory = 2, kAssetObject = 3 };

extern const char* const kpScriptKeyArray[kScriptPathCount];

// Where session creation fetches "QVWebService.ini" from, and the host the connection check pings. Both
// are settings of the process; tests point them at their own server.
const cKJString& IniFileURL();
void SetIniFileURL(const cKJString& url);
const cKJString& PingAddress();
void SetPingAddress(const cKJString& host);

constexpr const char* kAppVersionElement = "AppVersion";
constexpr const char* kClientEnvironmentElement = "ClientEnvironment";
constexpr const char* kGameVersionElement = "GameVersion";
constexpr const char* kLanguageCodeElement = "LanguageCode";
constexpr const char* kLanguageIdElement = "LanguageId";
constexpr const char* kSKUElement = "SKU";

constexpr uint16_t kWebStringSetId = 0xAC;
constexpr uint16_t kStringInternetConnectionFailureId = 0x2B;
constexpr uint32_t kWebStringGroup = 0x7F2128D7;
constexpr uint32_t kLoginStringGroup = 0x7FA7DC7C;

constexpr const char* kFormBoundary = "------Z-A-N-D-U--K-I-V-O-S-2--R-E-Q-U-E-S-T------";
constexpr const char* kLogGroup = "QVWeb";

// Messages the service posts.
constexpr uint32_t kMsgWebSessionResult = 0x4D4E0CD8;
constexpr uint32_t kMsgWebConnectionResult = 0x0DED5A11;
constexpr uint32_t kMsgWebUploadResult = 0x6D7EA6C4;
constexpr uint32_t kMsgWebDownloadResult = 0xAD96A9A4;
constexpr uint32_t kMsgWebAlbumKeywordsResult = 0x6DA4E757;
constexpr uint32_t kMsgWebFilesExistResult = 0x6D5DFFB7;
// Kinds of requests; the configuration and patch-check kinds are posted as messages too.
constexpr uint32_t kMsgHandleUpload = 0x0BFC574C;
constexpr uint32_t kMsgObtainSessionId = 0x0C841D2F;
constexpr uint32_t kMsgCheckIfFilesExist = 0x0C8C0B77;
constexpr uint32_t kMsgHandleDownload = 0x0C903126;
constexpr uint32_t kMsgAlbumKeywords = 0x0CD8935C;
constexpr uint32_t kMsgIniFile = 0x0D462773;
constexpr uint32_t kMsgPatchCheck = 0x0E023833;
constexpr uint32_t kMsgAutoLoginChanged = 0x0C8C1FCA;

// Registers the "autoPatch" command with the cheat system, when there is one.
void RegisterQVWebCheats();

// A query value with every byte but letters, digits and "-._~," percent-encoded.
cKJString EncodeQueryValue(const cKJString& value);

} // namespace nQVWeb

class cIQVWebService : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0BFC2ED0;

    class cICheckIfFilesExistOnServerList : public cIVXUnknown {
    public:
        static constexpr uint32_t kIID = 0x0D7EA665;
        virtual const cIVXString& GetFileName(uint32_t index) = 0;
        virtual bool GetIsFileOnServer(uint32_t index) = 0;
        virtual uint32_t FinalRelease() = 0;

    protected:
        ~cICheckIfFilesExistOnServerList() = default;
    };

    virtual bool IsSessionEstablished() = 0;
    virtual bool IsLoginRequired() = 0;
    virtual bool SetLoginInfo(const cIVXString& screenName, const cIVXString& password) = 0;
    virtual bool CreateSessionAsync() = 0;
    virtual bool DownloadFileAsync(const cIVXString& fileName, const cIVXString& localPath,
                                   uint32_t assetType, const cIVXString& assetId) = 0;
    virtual bool DownloadSpecAsync(const cIVXString& assetId, const cIVXString& localPath,
                                   uint32_t assetType) = 0;
    virtual uint32_t UploadAssetAsync(uint32_t assetType, const std::vector<cKJString>& files,
                                      const cIVXString& metadataPath, const cIVXString& description) = 0;
    virtual uint32_t GetAlbumKeywordsAsync(const cIVXString& localPath) = 0;
    virtual bool CheckIfFilesExistOnServerAsync(const std::vector<cKJString>& names, uint32_t assetType,
                                                bool byCrc) = 0;
    virtual bool CheckForPatchAsync() = 0;
    virtual bool CheckConnectionAsync() = 0;
    virtual bool IsTransportInProgress() = 0;
    virtual bool AppendSessionData(cIVXString& url, bool withLogin) = 0;
    virtual bool IsJobComplete(uint32_t jobId) = 0;
    virtual bool CancelCurrentJob() = 0;
    virtual void SetTimeoutSeconds(int32_t seconds) = 0;
    virtual void GenerateTransactionId() = 0;
    virtual bool GetAutoLogin() = 0;
    virtual void SetAutoLogin(bool on) = 0;
    virtual bool WriteClientEnvironmentData(cKJAutoRefCount<cIVXXmlWriter>& writer) = 0;
    virtual uint32_t GetLastError() = 0;
    virtual const cIVXString& GetLastErrorMsg() = 0;
    virtual const cIVXString& GetScriptPath(nQVWeb::tScriptPath path) = 0;
    virtual const cIVXString& GetServerPath(bool secure) = 0;
    virtual void SetMessageTarget(cIVXWin* target) = 0;
    virtual cIVXWin* GetMessageTarget() = 0;
    virtual void SetLoginDialogVXCLSID(uint32_t clsid) = 0;

protected:
    ~cIQVWebService() = default;
};

// The session-creation state stack: push appends, pop removes the last; every operation holds its lock.
class cQVWebState {
public:
    enum State : uint32_t {
        kUnspecified = 0,
        kCreateSession = 1,
        kCheckConnection = 2,
        kGetScriptPaths = 3,
        kGetScriptPaths1 = 4,
        kObtainSessionId = 5,
        kObtainSessionId1 = 6,
        kVerifySessionId = 7,
        kVerifySessionId1 = 8,
        kPatchCheck = 9,
    };

    void Initialize();
    State GetState();
    void PushState(State state);
    State PopState(State unused1 = kUnspecified, State unused2 = kUnspecified);
    void ClearState();
    size_t Depth();
    static const cKJString& GetStateString(uint32_t state);

private:
    cKJCriticalSection mLock;
    std::vector<State> mStack;
};

class cQVWebService : public cKJSystemService, public cIVXMessageTarget2, public cIQVWebService {
public:
    static constexpr uint32_t kServiceID = 0x8BFC2F67;
    static constexpr uint32_t kDefaultLoginDialogCLSID = 0x4CBC9FC0;

    // The user data of every job the service starts.
    class cCheckIfFilesExistOnServerList;
    struct WebTransactionInfo {
        uint32_t kind = 0;
        cKJString localFile;
        cCheckIfFilesExistOnServerList* filesExistList = nullptr;
    };

    class cCheckIfFilesExistOnServerList : public cIQVWebService::cICheckIfFilesExistOnServerList {
    public:
        struct Entry {
            cIVXString* name = nullptr;
            bool found = false;
        };
        virtual ~cCheckIfFilesExistOnServerList() = default;
        bool QueryInterface(uint32_t iid, void** out) override;
        uint32_t AddRef() override;
        uint32_t Release() override;
        const cIVXString& GetFileName(uint32_t index) override;
        bool GetIsFileOnServer(uint32_t index) override;
        uint32_t FinalRelease() override;

        std::vector<Entry*> mEntries;
        uint32_t mRefCount = 0;
    };

    cQVWebService();
    ~cQVWebService() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;

    bool IsJobComplete(uint32_t jobId) override;
    bool CancelCurrentJob() override;
    void SetTimeoutSeconds(int32_t seconds) override;
    void GenerateTransactionId() override;
    uint32_t GetLastError() override;
    const cIVXString& GetLastErrorMsg() override;
    const cIVXString& GetScriptPath(nQVWeb::tScriptPath path) override;
    const cIVXString& GetServerPath(bool secure) override;
    bool WriteClientEnvironmentData(cKJAutoRefCount<cIVXXmlWriter>& writer) override;
    bool DoMessage(cIVXMessage2* message) override;
    void SetMessageTarget(cIVXWin* target) override;
    cIVXWin* GetMessageTarget() override;
    void SetLoginDialogVXCLSID(uint32_t clsid) override;
    bool GetAutoLogin() override;
    void SetAutoLogin(bool on) override;
    bool IsSessionEstablished() override;
    bool IsLoginRequired() override;
    bool SetLoginInfo(const cIVXString& screenName, const cIVXString& password) override;
    bool CreateSessionAsync() override;
    bool AppendSessionData(cIVXString& url, bool withLogin) override;
    bool DownloadFileAsync(const cIVXString& fileName, const cIVXString& localPath, uint32_t assetType,
                           const cIVXString& assetId) override;
    bool DownloadSpecAsync(const cIVXString& assetId, const cIVXString& localPath,
                           uint32_t assetType) override;
    uint32_t UploadAssetAsync(uint32_t assetType, const std::vector<cKJString>& files,
                              const cIVXString& metadataPath, const cIVXString& description) override;
    uint32_t GetAlbumKeywordsAsync(const cIVXString& localPath) override;
    bool CheckForPatchAsync() override;
    bool CheckIfFilesExistOnServerAsync(const std::vector<cKJString>& names, uint32_t assetType,
                                        bool byCrc) override;
    bool CheckConnectionAsync() override;
    bool IsTransportInProgress() override;

    void ClearEncryptedLoginInfo();
    bool ReadIniFile();
    bool TestModeIsEnabled();
    void InitExtraHeaderArray();
    void SetLastError(uint32_t code);
    bool VerifyHeaderSuccess(HTTPMessage& response);
    bool HandleMessageJobResult(cIVXMessage2Standard* message);
    bool StateTransition(bool result);

    static void AddMultiPartFormData(std::string& body, const void* data, size_t length, const char* name,
                                     const char* contentType, const char* fileName);
    static bool AddMultiPartFormData(std::string& body, const cIVXString& path, const char* name, bool base64,
                                     const char* contentType, const char* fileName);
    static void AddEndingFormSection(std::string& body);
    void AddPostHeader(HTTPMessage& request);
    static bool ReadFileIntoBuffer(std::unique_ptr<uint8_t[]>& buffer, uint32_t& length,
                                   const cIVXString& path);

    // For tests and the dialogs: the session strings as they stand.
    cKJString SessionId();
    cKJString EncryptedLoginInfo();
    static cQVWebState& WebState() { return sWebState; }

private:
    bool HandleMessageJobResultSuccess(cIVXMessage2Standard* message);
    void HandleMessageJobResultFailure(cIVXMessage2Standard* message);
    void BroadcastJobResult(uint32_t type, uint32_t jobId);
    bool SaveHttpBody(HTTPMessage& response, WebTransactionInfo* info);
    bool StateTransitionStep(cQVWebState::State state, bool result);
    bool IsAutoLogin() const { return mbAutoLogin && !msEncryptedLoginInfo.empty(); }
    uint32_t StartGet(const cKJString& url, WebTransactionInfo* info);
    // The download script's request with `query` (the action and its own fields), the asset's term and,
    // where given, its id, saved to `localPath`. The caller holds the lock and has checked its fields.
    bool StartDownload(const cKJString& query, uint32_t assetType, const cIVXString& assetId,
                       const cIVXString& localPath);
    uint32_t StartPost(const cKJString& url, std::string& body, WebTransactionInfo* info);
    void PostMessage(uint32_t type, uintptr_t data1, uintptr_t data2, const cKJString* text = nullptr,
                     void* pointer1 = nullptr);
    cKJString ConfigurationFilePath();
    void AppendLanguage(cKJString& languageCode, cKJString& languageId);

    cKJHTTPClient* mpHTTPClient = nullptr;
    cKJHTTPPing* mpHTTPPing = nullptr;
    std::list<uint32_t> mPendingJobs;
    // The user data of each pending job, freed when a cancel drops the job.
    std::map<uint32_t, WebTransactionInfo*> mPendingInfo;
    cKJRandom mRandom;
    cKJString msLastResponseBody;
    cKJString msServerPath;
    cKJString msSecureServerPath;
    cKJString msEncryptedLoginInfo;
    cKJString msSessionId;
    cKJString* mpScriptPathArray = nullptr;
    cKJString msLastTransactionId;
    cKJString msLastErrorMsg;
    uint32_t mLastError = 0;
    bool mbAutoLogin = false;
    cIVXWin* mpMessageTarget = nullptr;
    uint32_t mLoginDialogCLSID = kDefaultLoginDialogCLSID;
    cKJString msScreenName;
    cKJString msPassword;
    // Guards the members above on the caller's and the worker threads.
    cKJCriticalSection mLock;

    static cQVWebState sWebState;
    static cKJString kpExtraHeaderArray[6];
};
