/*
 * Keeps a list of input files and has the attached parser read them in order when ParseFiles is
 * called. AddInputFilePath can also start a watcher on a file's folder; its message arrives in
 * DoMessage, which just sets the modified mark, and the next ParseFiles does the work and clears
 * it. SetParser has to come before AddInputFilePath if folders are to be watched, because the
 * parser's source supplies the file path.
 */
#include "cmdparser/VXCommandParserFileParser.h"

#include <new>

#include "framework/KJMessage2Standard.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXExceptionBase.h"
#include "framework/VXMessageServer2.h"
#include "files/KJPathFunctions.h"
#include "resdb/VXPersistDirectoryWatcher.h"
#include "system/KJStd.h"

namespace nVXCommandParser {

namespace {

// "letters:/" begins a path of a source of its own (a package or a scheme), which is kept as it is.
bool HasSourcePrefix(const char* path) {
    // At least one letter is required: "pkg:/a" has a prefix, ":/a" and "pkg:a" do not.
    const char* cursor = path;
    while (IsLetter(*cursor)) {
        ++cursor;
    }
    return cursor != path && cursor[0] == ':' && cursor[1] == '/';
}

} // namespace

cFileParser::cFileParser() = default;

cFileParser::~cFileParser() {
    if (mInitialised) {
        Shutdown();
    }
}

bool cFileParser::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIFileParser::kIID) {
        *out = static_cast<cIFileParser*>(this);
        AddRef();
        return true;
    }
    return cKJUnknownMT::QueryInterface(iid, out);
}

uint32_t cFileParser::AddRef() {
    return cKJUnknownMT::AddRef();
}

uint32_t cFileParser::Release() {
    return cKJUnknownMT::Release();
}

bool cFileParser::Init() {
    mInitialised = true;
    return true;
}

bool cFileParser::Shutdown() {
    if (!mInitialised) {
        return false;
    }
    mInitialised = false;
    if (mParser) {
        mParser->Shutdown();
    }
    mParser = nullptr;
    // The watchers have this object as their message target, so they are shut down explicitly
    // before their references are dropped.
    for (auto& [folder, watcher] : mWatchers) {
        watcher->Shutdown();
    }
    mWatchers.clear();
    return true;
}

bool cFileParser::SetParser(cIBaseParser* parser, bool caseSensitive) {
    if (mParser) {
        mParser->Shutdown();
    }
    // A null parser detaches the current one and makes the call return false.
    mParser = parser;
    return mParser ? mParser->Init(caseSensitive) : false;
}

void cFileParser::AddInputFilePath(const char* path, uint16_t flags) {
    cInputFileSpec entry;
    entry.mPath = path;
    if (!HasSourcePrefix(path)) {
        char buffer[kKJFullpathLength + 1];
        if (!IsFullPath(path) && Fullpath(buffer, path, sizeof(buffer)) != nullptr) {
            entry.mPath = buffer;
        }
    }
    entry.mMustSucceed = (flags & kMustSucceed) != 0;
    // A path that the source cannot map to a file is still listed for parsing; it just gets no
    // watcher.
    bool known = mParser && mParser->Source() != nullptr &&
                 mParser->Source()->FilePath(entry.mPath.c_str(), entry.mFilePath);
    mInputFiles.push_back(entry);
    if ((flags & kWatchFolder) != 0 && known && entry.mFilePath.Strlen() != 0) {
        cKJString folder;
        Splitpath(entry.mFilePath, nullptr, &folder, nullptr, nullptr);
        // One watcher per folder serves all files listed from it.
        if (mWatchers.find(folder) == mWatchers.end()) {
            cKJAutoRefCount<cIVXPersistDirectoryWatcher> watcher;
            cIVXCOM* com = VXCOM();
            if (com != nullptr && com->GetClassObject(kWatcherCLSID, kWatcherIID, watcher.AsPPVoidParam()) &&
                watcher) {
                watcher->Init();
                watcher->SetMessageTarget(this);
                watcher->SetDirectory(folder, 24, 1);
                watcher->Start();
                mWatchers.emplace(folder, watcher);
            }
        }
    }
    mModified = true;
}

bool cFileParser::ParseFiles() {
    if (!mParser) {
        mModified = false;
        return true;
    }
    // The state is reset once, built up over all files and committed only if no required file
    // failed. A failing optional file is logged and the loop goes on.
    mParser->ResetParserState();
    bool failed = false;
    for (const cInputFileSpec& file : mInputFiles) {
        try {
            mParser->ParseFile(file.mPath.c_str(), 0);
        } catch (const cIVXExceptionBase& error) {
            cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                .LogSprintf("FileParser", 2, "Problem parsing file %s: %s", file.mPath.c_str(), error.What());
            if (file.mMustSucceed) {
                failed = true;
            }
        }
    }
    if (!failed) {
        mParser->CommitParserState();
    }
    if (cIVXMessageServer2* server = KJ::MS2()) {
        if (auto* message = new (std::nothrow) cKJMessage2Standard()) {
            // This reference keeps the message alive until MessageSend has returned; the Release
            // below gives it back. The message is sent after a failed pass too.
            message->AddRef();
            message->SetType(kParsedMessageType);
            message->SetIVXUnknown(static_cast<cIBaseParser*>(mParser));
            server->MessageSend(message);
            message->Release();
        }
    }
    mModified = false;
    return !failed;
}

void cFileParser::SetParseFilesModified(bool modified) {
    mModified = modified;
}

cIBaseParser* cFileParser::Parser() const {
    return mParser;
}

bool cFileParser::ParseFilesModified() const {
    return mModified;
}

bool cFileParser::DoMessage(cIVXMessage2* message) {
    if (message == nullptr || message->GetType() != kFolderChangedMessageType) {
        return false;
    }
    // Several changes before the next ParseFiles collapse into this one mark.
    mModified = true;
    return true;
}

} // namespace nVXCommandParser

cIVXUnknown* VXCOM_nVXCommandParser_CreatecFileParser() {
    return static_cast<nVXCommandParser::cIFileParser*>(new nVXCommandParser::cFileParser());
}

uint32_t VXCOM_nVXCommandParser_cFileParserCLSID() {
    return nVXCommandParser::cFileParser::kCLSID;
}
