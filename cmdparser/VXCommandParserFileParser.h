#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "cmdparser/VXCommandParserIBaseParser.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessage2.h"
#include "text/KJString.h"

class cIVXPersistDirectoryWatcher;

namespace nVXCommandParser {

class cIFileParser : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1CF94583;

    // Flags of AddInputFilePath.
    static constexpr uint16_t kMustSucceed = 1;
    static constexpr uint16_t kWatchFolder = 2;

    virtual bool Init() = 0;
    virtual bool Shutdown() = 0;
    // Shuts the parser held so far down, holds the new one and initialises it.
    virtual bool SetParser(cIBaseParser* parser, bool caseSensitive) = 0;
    virtual void AddInputFilePath(const char* path, uint16_t flags) = 0;
    // Parses every input file in order; false when a must-succeed file failed. Never throws.
    virtual bool ParseFiles() = 0;
    virtual void SetParseFilesModified(bool modified) = 0;
    virtual cIBaseParser* Parser() const = 0;
    virtual bool ParseFilesModified() const = 0;
    virtual ~cIFileParser() = default;
};

// Parses a list of script files on request, watches their folders (one watcher per folder) and sends
// message kParsedMessageType, carrying the parser, after each run. Class id 0x5CF9459A.
//
// Its count is thread-aware because folder watchers take references from their own thread when they post
// a change; everything else runs on the main thread.
class cFileParser : public cIFileParser, public cIVXMessageTarget2, public cKJUnknownMT {
public:
    static constexpr uint32_t kCLSID = 0x5CF9459A;
    static constexpr uint32_t kParsedMessageType = 0x4B3BC675;
    static constexpr uint32_t kWatcherCLSID = 0xE953DA68;
    static constexpr uint32_t kWatcherIID = 0xE953DA64;
    static constexpr uint32_t kFolderChangedMessageType = 0x6AE76406;

    struct cInputFileSpec {
        cKJString mPath;
        cKJString mFilePath;
        bool mMustSucceed = false;
    };

    cFileParser();
    ~cFileParser() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool SetParser(cIBaseParser* parser, bool caseSensitive) override;
    void AddInputFilePath(const char* path, uint16_t flags) override;
    bool ParseFiles() override;
    void SetParseFilesModified(bool modified) override;
    cIBaseParser* Parser() const override;
    bool ParseFilesModified() const override;

    bool DoMessage(cIVXMessage2* message) override;

    size_t WatcherCount() const { return mWatchers.size(); }

private:
    bool mInitialised = false;
    cKJAutoRefCount<cIBaseParser> mParser;
    std::vector<cInputFileSpec> mInputFiles;
    bool mModified = false;
    std::map<std::string, cKJAutoRefCount<cIVXPersistDirectoryWatcher>> mWatchers;
};

} // namespace nVXCommandParser

cIVXUnknown* VXCOM_nVXCommandParser_CreatecFileParser();
uint32_t VXCOM_nVXCommandParser_cFileParserCLSID();
