// The exchange's requests, the client-environment writer, the job control and the handling of each
// request's result by kind.

#include <algorithm>
#include <cstring>

#include "family/common/QVCommonSystem.h"
#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "files/KJPath.h"
#include "files/VXXmlWriter.h"
#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXWinMgr.h"
#include "net/HTTPMessage.h"
#include "net/KJHTTPClient.h"
#include "net/KJHTTPPing.h"
#include "net/web/QVWebService.h"
#include "system/KJStd.h"
#include "system/KJVersion.h"
#include "text/KJLanguageManager.h"
#include "text/KJNumberText.h"

namespace {

constexpr int kLogError = 2;
constexpr int kLogDebug = 6;
constexpr int kLogAll = 7;

#define QVWEB_LOG(level, ...)                                                                                \
    cKJStd(cKJStd::kLogMessageType, "QVWeb", __LINE__).LogSprintf("QVWeb", level, __VA_ARGS__)

using tCommonSystem =
    cKJSysServPtr<cIQVCommonSystem, cIQVDependentResourceKeys::kIID, cIQVDependentResourceKeys::kServiceID>;

// The query value of an asset type among the accepted ones, or null.
const char* AssetTerm(uint32_t type, bool storyAllowed) {
    switch (type) {
    case nQVWeb::kAssetKivo:
        return "&asset_type=kivo";
    case nQVWeb::kAssetLot:
        return "&asset_type=lot";
    case nQVWeb::kAssetStory:
        return storyAllowed ? "&asset_type=story" : nullptr;
    case nQVWeb::kAssetObject:
        return storyAllowed ? nullptr : "&asset_type=object";
    default:
        return nullptr;
    }
}

void LanguageValues(cKJString& code, cKJString& id) {
    uint32_t language = 0;
    cKJString iso639;
    cKJString iso3166;
    if (cIVXLanguageManager* languages = KJ::LM()) {
        language = languages->GetCurrentLanguage();
        languages->GetISO639LanguageCodeFromLanguageID(iso639, 0);
        languages->GetISO3166CountryCodeFromCountryID(iso3166, 0);
    }
    code = iso639 + "-" + iso3166;
    id = std::to_string(language);
}

// "]]>" would end the description's CDATA section early.
cKJString CDataSafe(const char* text) {
    cKJString out(text ? text : "");
    size_t at = 0;
    while ((at = out.find("]]>", at)) != std::string::npos) {
        out.replace(at, 3, "]]]]><![CDATA[>");
        at += 15;
    }
    return out;
}

} // namespace

bool cQVWebService::StartDownload(const cKJString& query, uint32_t assetType, const cIVXString& assetId,
                                  const cIVXString& localPath) {
    if (!IsSessionEstablished()) {
        SetLastError(11);
        return false;
    }
    cKJString url = msSecureServerPath + mpScriptPathArray[nQVWeb::kDownloadFile];
    AppendSessionData(url, true);
    url += query;
    const char* term = AssetTerm(assetType, false);
    if (!term) {
        SetLastError(17);
        return false;
    }
    url += term;
    if (assetId.Strlen() != 0) {
        url += "&asset_id=";
        url += nQVWeb::EncodeQueryValue(cKJString(assetId.ToChar()));
    }
    auto* info = new WebTransactionInfo{nQVWeb::kMsgHandleDownload, cKJString(localPath.ToChar()), nullptr};
    if (StartGet(url, info))
        return true;
    delete info;
    SetLastError(15);
    return false;
}

bool cQVWebService::DownloadFileAsync(const cIVXString& fileName, const cIVXString& localPath,
                                      uint32_t assetType, const cIVXString& assetId) {
    QVWEB_LOG(kLogDebug, "QVWebService::DownloadFileAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (fileName.Strlen() == 0 || localPath.Strlen() == 0) {
        SetLastError(27);
        return false;
    }
    cKJString query = "&action=downloadPackage&fileName=";
    query += nQVWeb::EncodeQueryValue(cKJString(fileName.ToChar()));
    return StartDownload(query, assetType, assetId, localPath);
}

bool cQVWebService::DownloadSpecAsync(const cIVXString& assetId, const cIVXString& localPath,
                                      uint32_t assetType) {
    QVWEB_LOG(kLogDebug, "QVWebService::DownloadSpecAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (assetId.Strlen() == 0 || localPath.Strlen() == 0) {
        SetLastError(27);
        return false;
    }
    return StartDownload(cKJString("&action=downloadXml"), assetType, assetId, localPath);
}

uint32_t cQVWebService::UploadAssetAsync(uint32_t assetType, const std::vector<cKJString>& files,
                                         const cIVXString& metadataPath, const cIVXString& description) {
    QVWEB_LOG(kLogDebug, "QVWebService::UploadAssetAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (!IsSessionEstablished())
        return 0;
    if (!cKJFile::FileExists(metadataPath)) {
        QVWEB_LOG(kLogError, "Error, %s doesn't exist\n", metadataPath.ToChar());
        SetLastError(14);
        return 0;
    }
    static const char* const kClosing[] = {"</samkr>", "</LotCreator>", "</StoryCreator>"};
    static const char* const kType[] = {"kivo", "lot", "story"};
    static const nQVWeb::tScriptPath kScript[] = {nQVWeb::kUploadKivo, nQVWeb::kUploadLot,
                                                  nQVWeb::kUploadStory};
    if (assetType > nQVWeb::kAssetStory) {
        SetLastError(14);
        return 0;
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    if (!ReadFileIntoBuffer(buffer, length, metadataPath)) {
        SetLastError(14);
        return 0;
    }
    cKJString meta(reinterpret_cast<const char*>(buffer.get()), length);
    meta.Trim();
    const size_t closing = std::strlen(kClosing[assetType]);
    meta.erase(meta.size() > closing ? meta.size() - closing : 0);
    meta += "<teleport>\r\n<transactionid>";
    meta += msLastTransactionId;
    meta += "</transactionid>\r\n<version>1</version>\r\n<description><![CDATA[";
    meta += CDataSafe(description.ToChar());
    meta += "]]></description>\r\n<ProductDependency><Product>Kivos2</Product></ProductDependency>\r\n"
            "</teleport>\r\n";
    meta += kClosing[assetType];
    meta += "\r\n";

    cKJString url = msSecureServerPath + mpScriptPathArray[kScript[assetType]];
    AppendSessionData(url, true);
    url += "&asset_type=";
    url += kType[assetType];

    std::string body;
    AddMultiPartFormData(body, meta.data(), meta.size(), "metaFile", "text/xml", "metaFile.xml");
    for (size_t i = 0; i < files.size(); ++i) {
        if (!cKJFile::FileExists(files[i])) {
            QVWEB_LOG(kLogError, "Error, %s doesn't exist\n", files[i].c_str());
            SetLastError(14);
            return 0;
        }
        const size_t slash = files[i].find_last_of("/\\");
        const cKJString name = slash == std::string::npos ? files[i] : cKJString(files[i].substr(slash + 1));
        const cKJString part = "uploadFile[" + std::to_string(i) + "]";
        if (!AddMultiPartFormData(body, files[i], part.c_str(), false, "application/octet-stream",
                                  name.c_str())) {
            SetLastError(14);
            return 0;
        }
    }
    AddEndingFormSection(body);
    auto* info = new WebTransactionInfo{nQVWeb::kMsgHandleUpload, cKJString(), nullptr};
    const uint32_t id = StartPost(url, body, info);
    if (id)
        return id;
    delete info;
    SetLastError(15);
    return 0;
}

uint32_t cQVWebService::GetAlbumKeywordsAsync(const cIVXString& localPath) {
    QVWEB_LOG(kLogDebug, "QVWebService::GetAlbumKeywordsAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (!mpScriptPathArray) {
        SetLastError(18);
        return 0;
    }
    cKJString code;
    cKJString language;
    LanguageValues(code, language);
    cKJString url = msServerPath + mpScriptPathArray[nQVWeb::kAlbumKeywords];
    url += "?asset_type=story&language=";
    url += language;
    auto* info = new WebTransactionInfo{nQVWeb::kMsgAlbumKeywords, cKJString(localPath.ToChar()), nullptr};
    const uint32_t id = StartGet(url, info);
    if (id)
        return id;
    delete info;
    SetLastError(15);
    return 0;
}

bool cQVWebService::CheckForPatchAsync() {
    QVWEB_LOG(kLogDebug, "QVWebService::CheckForPatchAsync()\n");
    cKJLock lock(mLock);
    cKJString appVersion;
    cKJVersion version;
    version.GetModuleVersion(appVersion);
    cKJString code;
    cKJString language;
    LanguageValues(code, language);
    cKJString sku;
    cKJString gameVersion;
    {
        tCommonSystem common;
        if (!common)
            return false;
        common->GetSku(sku);
        common->GetGameVersion(gameVersion);
    }
    if (!mpScriptPathArray) {
        SetLastError(18);
        return false;
    }
    SetLastError(0);
    sWebState.PushState(cQVWebState::kPatchCheck);
    cKJString url = msSecureServerPath + mpScriptPathArray[nQVWeb::kPatchCheck];
    AppendSessionData(url, true);
    std::string body;
    AddMultiPartFormData(body, appVersion.data(), appVersion.size(), "AppVersion", nullptr, nullptr);
    AddMultiPartFormData(body, gameVersion.data(), gameVersion.size(), "GameVersion", nullptr, nullptr);
    AddMultiPartFormData(body, language.data(), language.size(), "LanguageId", nullptr, nullptr);
    AddMultiPartFormData(body, sku.data(), sku.size(), "SKU", nullptr, nullptr);
    AddEndingFormSection(body);
    auto* info = new WebTransactionInfo{nQVWeb::kMsgPatchCheck, cKJString(), nullptr};
    if (StartPost(url, body, info))
        return true;
    sWebState.PopState();
    delete info;
    SetLastError(15);
    return false;
}

bool cQVWebService::CheckIfFilesExistOnServerAsync(const std::vector<cKJString>& names, uint32_t assetType,
                                                   bool byCrc) {
    QVWEB_LOG(kLogDebug, "QVWebService::CheckIfFilesExistOnServerAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (names.empty())
        return false;
    if (!mpScriptPathArray) {
        SetLastError(18);
        return false;
    }
    cKJString url = msSecureServerPath + mpScriptPathArray[nQVWeb::kCheckIfFilesExist];
    AppendSessionData(url, true);
    const char* term = AssetTerm(assetType, true);
    if (!term) {
        SetLastError(17);
        return false;
    }
    url += term;
    url += byCrc ? "&action=fileCRCExists" : "&action=fileExists";
    auto* list = new cCheckIfFilesExistOnServerList();
    list->AddRef();
    std::string body;
    for (const cKJString& name : names) {
        AddMultiPartFormData(body, name.data(), name.size(), "fileName[]", nullptr, nullptr);
        auto* entry = new cCheckIfFilesExistOnServerList::Entry();
        auto* copy = new cKJString(name);
        copy->AddRef();
        entry->name = copy;
        list->mEntries.push_back(entry);
    }
    AddEndingFormSection(body);
    auto* info = new WebTransactionInfo{nQVWeb::kMsgCheckIfFilesExist, cKJString(), list};
    if (StartPost(url, body, info))
        return true;
    list->FinalRelease();
    delete info;
    SetLastError(15);
    return false;
}

bool cQVWebService::CheckConnectionAsync() {
    QVWEB_LOG(kLogDebug, "QVWebService::CheckConnectionAsync()\n");
    cKJLock lock(mLock);
    SetLastError(0);
    if (!mpHTTPPing) {
        SetLastError(15);
        return false;
    }
    static uint32_t sPingId = 0;
    static uint32_t sPingMilliseconds = 0;
    sWebState.PushState(cQVWebState::kCheckConnection);
    if (mpHTTPPing->Ping(nQVWeb::PingAddress().c_str(), &sPingId, static_cast<cIVXMessageTarget2*>(this),
                         &sPingMilliseconds))
        return true;
    sWebState.PopState();
    SetLastError(15);
    return false;
}

bool cQVWebService::WriteClientEnvironmentData(cKJAutoRefCount<cIVXXmlWriter>& writer) {
    QVWEB_LOG(kLogDebug, "QVWebService::WriteClientEnvironmentData()\n");
    if (!writer)
        return false;
    const auto element = [&](const char* name, const cKJString& text) {
        writer->BeginElement(name);
        writer->WriteCharData(text.c_str());
        writer->EndElement(name);
    };
    cKJString appVersion;
    cKJVersion version;
    version.GetModuleVersion(appVersion);
    cKJString code;
    cKJString language;
    LanguageValues(code, language);
    writer->BeginElement(nQVWeb::kClientEnvironmentElement);
    element(nQVWeb::kAppVersionElement, appVersion);
    element(nQVWeb::kLanguageCodeElement, code);
    element(nQVWeb::kLanguageIdElement, language);
    tCommonSystem common;
    if (!common)
        return false;
    cKJString sku;
    cKJString gameVersion;
    common->GetSku(sku);
    common->GetGameVersion(gameVersion);
    element(nQVWeb::kSKUElement, sku);
    element(nQVWeb::kGameVersionElement, gameVersion);
    writer->EndElement(nQVWeb::kClientEnvironmentElement);
    return true;
}

bool cQVWebService::IsJobComplete(uint32_t jobId) {
    cKJLock lock(mLock);
    if (!mpHTTPClient)
        return true;
    cKJHTTPClient::Job job;
    if (!mpHTTPClient->GetJob(jobId, job))
        return true;
    return std::find(mPendingJobs.begin(), mPendingJobs.end(), jobId) == mPendingJobs.end();
}

bool cQVWebService::CancelCurrentJob() {
    QVWEB_LOG(kLogDebug, "QVWebService::CancelCurrentJob()\n");
    cKJLock lock(mLock);
    sWebState.ClearState();
    if (!mpHTTPClient)
        return false;
    const bool cancelled = mpHTTPClient->CancelCurrentJob();
    // A cancelled job is never completed: the ids the client no longer holds in its queue are dropped with
    // their data, and a completion that still arrives for one of them is ignored.
    for (auto it = mPendingJobs.begin(); it != mPendingJobs.end();) {
        cKJHTTPClient::Job job;
        if (mpHTTPClient->GetJob(*it, job)) {
            ++it;
            continue;
        }
        const auto info = mPendingInfo.find(*it);
        if (info != mPendingInfo.end()) {
            if (info->second->filesExistList)
                info->second->filesExistList->FinalRelease();
            delete info->second;
            mPendingInfo.erase(info);
        }
        it = mPendingJobs.erase(it);
    }
    return cancelled;
}

void cQVWebService::SetTimeoutSeconds(int32_t seconds) {
    cKJLock lock(mLock);
    if (mpHTTPClient)
        mpHTTPClient->SetTimeoutSeconds(seconds);
}

bool cQVWebService::IsTransportInProgress() {
    QVWEB_LOG(kLogAll, "QVWebService::IsTransportInProgress()\n");
    cKJLock lock(mLock);
    return !mPendingJobs.empty();
}

void cQVWebService::SetMessageTarget(cIVXWin* target) {
    cKJLock lock(mLock);
    mpMessageTarget = target;
}

cIVXWin* cQVWebService::GetMessageTarget() {
    cKJLock lock(mLock);
    return mpMessageTarget;
}

void cQVWebService::SetLoginDialogVXCLSID(uint32_t clsid) {
    cKJLock lock(mLock);
    mLoginDialogCLSID = clsid;
}

bool cQVWebService::HandleMessageJobResultSuccess(cIVXMessage2Standard* message) {
    auto* job = static_cast<cKJHTTPClient::Job*>(message->GetVoid3());
    if (!job || !job->userData || !job->response)
        return false;
    auto* info = static_cast<WebTransactionInfo*>(job->userData);
    switch (info->kind) {
    case nQVWeb::kMsgIniFile: {
        const bool saved = SaveHttpBody(*job->response, info);
        PostMessage(nQVWeb::kMsgIniFile, mLastError, job->id);
        return saved;
    }
    case nQVWeb::kMsgPatchCheck: {
        PostMessage(nQVWeb::kMsgPatchCheck, mLastError, job->id, &msLastResponseBody);
        return true;
    }
    case nQVWeb::kMsgAlbumKeywords: {
        const bool saved = SaveHttpBody(*job->response, info);
        BroadcastJobResult(nQVWeb::kMsgWebAlbumKeywordsResult, job->id);
        return saved;
    }
    case nQVWeb::kMsgCheckIfFilesExist: {
        cCheckIfFilesExistOnServerList* list = info->filesExistList;
        info->filesExistList = nullptr;
        if (msLastResponseBody.empty()) {
            if (list)
                list->FinalRelease();
            return false;
        }
        const unsigned int entries = list ? static_cast<unsigned int>(list->mEntries.size()) : 0;
        std::vector<cKJString> fields(std::max(1u, entries));
        unsigned int count = entries;
        if (!list || !KJParseDelimitedText(msLastResponseBody.c_str(),
                                           static_cast<unsigned int>(msLastResponseBody.size()), ',',
                                           fields.data(), count)) {
            SetLastError(13);
            if (list)
                list->FinalRelease();
            PostMessage(nQVWeb::kMsgWebFilesExistResult, 0, mLastError);
            msLastResponseBody.clear();
            return false;
        }
        QVWEB_LOG(kLogDebug, "Incoming msg body:\n%s\n\n", msLastResponseBody.c_str());
        for (unsigned int i = 0; i < count; ++i)
            list->mEntries[i]->found = !fields[i].IsEqual("0", false);
        PostMessage(nQVWeb::kMsgWebFilesExistResult, 0, mLastError, nullptr,
                    static_cast<cIQVWebService::cICheckIfFilesExistOnServerList*>(list));
        msLastResponseBody.clear();
        return true;
    }
    case nQVWeb::kMsgHandleDownload:
    case nQVWeb::kMsgHandleUpload: {
        const bool download = info->kind == nQVWeb::kMsgHandleDownload;
        const int32_t bytes = download ? job->bodyBytesReceived : job->bodyBytesSent;
        if (mpMessageTarget) {
            if (bytes == 0) {
                // The caller still hears of the transfer, as an unusable reply.
                SetLastError(13);
                BroadcastJobResult(download ? nQVWeb::kMsgWebDownloadResult : nQVWeb::kMsgWebUploadResult,
                                   job->id);
                return false;
            }
            if (cIVXWinMgr* windows = KJ::WM())
                windows->PostMessageToTarget(mpMessageTarget, kMsgHTTPJobComplete,
                                             static_cast<uintptr_t>(job->state),
                                             static_cast<uintptr_t>(bytes), 0);
        }
        if (download) {
            const bool saved = SaveHttpBody(*job->response, info);
            BroadcastJobResult(nQVWeb::kMsgWebDownloadResult, job->id);
            return saved;
        }
        BroadcastJobResult(nQVWeb::kMsgWebUploadResult, job->id);
        return true;
    }
    default:
        return true;
    }
}

void cQVWebService::HandleMessageJobResultFailure(cIVXMessage2Standard* message) {
    auto* job = static_cast<cKJHTTPClient::Job*>(message->GetVoid3());
    if (!job || !job->userData)
        return;
    auto* info = static_cast<WebTransactionInfo*>(job->userData);
    if (info->kind == 0)
        return;
    if (mpMessageTarget) {
        if (cIVXWinMgr* windows = KJ::WM())
            windows->PostMessageToTarget(mpMessageTarget, kMsgHTTPJobComplete,
                                         static_cast<uintptr_t>(job->state), 0, 0);
    }
    const char* name = "kMsgObtainSessionId";
    switch (info->kind) {
    case nQVWeb::kMsgHandleUpload:
        name = "kMsgHandleUpload";
        BroadcastJobResult(nQVWeb::kMsgWebUploadResult, job->id);
        break;
    case nQVWeb::kMsgCheckIfFilesExist:
        name = "kMsgCheckIfFilesExist";
        if (info->filesExistList) {
            info->filesExistList->FinalRelease();
            info->filesExistList = nullptr;
        }
        PostMessage(nQVWeb::kMsgWebFilesExistResult, 0, mLastError);
        break;
    case nQVWeb::kMsgHandleDownload:
        name = "kMsgHandleDownload";
        BroadcastJobResult(nQVWeb::kMsgWebDownloadResult, job->id);
        break;
    case nQVWeb::kMsgAlbumKeywords:
        name = "kMsgAlbumKeywords";
        BroadcastJobResult(nQVWeb::kMsgWebAlbumKeywordsResult, job->id);
        break;
    case nQVWeb::kMsgPatchCheck:
        name = "kMsgPatchCheck";
        BroadcastJobResult(nQVWeb::kMsgPatchCheck, job->id);
        break;
    case nQVWeb::kMsgIniFile:
        name = "kMsgIniFile";
        break;
    default:
        break;
    }
    QVWEB_LOG(kLogError, "cQVWebService::HandleMessageJobResult(%s) failed\n", name);
}

bool cQVWebService::SaveHttpBody(HTTPMessage& response, WebTransactionInfo* info) {
    if (!info || info->localFile.empty()) {
        SetLastError(17);
        return false;
    }
    std::unique_ptr<uint8_t[]> buffer;
    uint32_t length = 0;
    if (response.mBodyInFile) {
        if (!ReadFileIntoBuffer(buffer, length, response.mBody)) {
            SetLastError(17);
            return false;
        }
    }
    cKJAtomicFile file(info->localFile);
    if (!file.Begin())
        return false;
    if (response.mBodyInFile)
        file.Write(buffer.get(), length);
    else
        file.Write(response.mBody.data(), response.mBody.size());
    return file.Commit();
}
