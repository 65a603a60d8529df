#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <vector>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

// Well-known registered-directory ids.
namespace nQVDirectoryIds {
constexpr uint32_t kAppDir = 0x6BCFCE93;
constexpr uint32_t kGameDataDir = 0x4BCFCE5E;
constexpr uint32_t kViewerDataDir = 0x2BCFCE75;
constexpr uint32_t kAppDataDir = 0xABCFCE7E;
constexpr uint32_t kDownloadsBesideGameData = 0x4E36C5A3;
constexpr uint32_t kLogs = 0x4D4896BA;
constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr uint32_t kLocale = 0x6CD89F8D;
constexpr uint32_t kGameSys = 0xEC43275C;
constexpr uint32_t kGameRes = 0xEC432753;
constexpr uint32_t kUserDownloads = 0x2C900C4C;
} // namespace nQVDirectoryIds

// The registered-directory table as the rest of the system reaches it through the application object.
// Texts returned as pointers stay valid while the object lives.
class cIQVAppCommon : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEBABD35C;

    virtual const char* GameDataDir() = 0;
    virtual const char* ViewerDataDir() = 0;
    virtual const char* AppDataDir() = 0;
    virtual const char* AppDir() = 0;
    // A null path removes the id's entry from the chosen table.
    virtual void RegisterDir(uint32_t id, uint32_t parentId, const char* relativePath,
                             bool localeSpecific) = 0;
    // Resolves one path (the newest registration); true when the id is registered. Null output: false.
    virtual bool Dir(uint32_t id, cIVXString* out, bool carry, bool generalOnly) = 0;
    // Resolves every registered path, newest first; true when the id is registered. Null output: false.
    virtual bool DirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly) = 0;
    virtual bool IsLocaleSpecific(uint32_t id) = 0;
    virtual bool IsLocaleSafe(uint32_t id) = 0;
    virtual bool IsLocaleSafe(const cIVXString& path) = 0;
    virtual void SetModuleName(const char* name) = 0;

protected:
    ~cIQVAppCommon() = default;
};

// The table itself, a base of each program's application object, which supplies the four base folders in
// directory_accessor_set_base_dirs and routes cIQVAppCommon::kIID of its QueryInterface here. Main thread
// only; no lock.
//
// Parent chains are followed at most kMaxParentDepth levels deep, so a table with a cycle (an id that is
// its own ancestor) resolves to the part of the chain within that depth instead of recursing without end.
class cQVAppCommonImpl : public cIQVAppCommon {
public:
    static constexpr uint32_t kMaxParentDepth = 32;

    cQVAppCommonImpl() = default;
    virtual ~cQVAppCommonImpl();

    // Answers only cIQVAppCommon::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;

    const char* GameDataDir() override;
    const char* ViewerDataDir() override;
    const char* AppDataDir() override;
    const char* AppDir() override;
    void RegisterDir(uint32_t id, uint32_t parentId, const char* relativePath, bool localeSpecific) override;
    bool Dir(uint32_t id, cIVXString* out, bool carry, bool generalOnly) override;
    bool DirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly) override;
    bool IsLocaleSpecific(uint32_t id) override;
    bool IsLocaleSafe(uint32_t id) override;
    bool IsLocaleSafe(const cIVXString& path) override;
    void SetModuleName(const char* name) override;

    // Fills the four base folders, registers the common rows and, from the command line, the log folder.
    // Called once by the application object during start-up, before any folder is resolved.
    virtual void directory_accessor_setup();

protected:
    struct tEntry {
        uint32_t parentId = 0;
        // Newest first.
        std::list<cKJString> paths;
    };
    using tTable = std::map<uint32_t, tEntry>;

    virtual bool ImplDir(uint32_t id, cIVXString* out, bool carry, bool generalOnly, uint32_t depth = 0);
    virtual bool ImplDirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly,
                             uint32_t depth = 0);
    // Writes the four base folders (each a full path ending in "/").
    virtual void directory_accessor_set_base_dirs() = 0;

    const tEntry* FindEntry(uint32_t id, bool generalOnly) const;
    // Every '\' and '/' made '/', ending in '/'.
    static cKJString NormalizeFolder(const cIVXString& path);

    cKJString mGameDataDir;
    cKJString mViewerDataDir;
    cKJString mAppDataDir;
    cKJString mAppDir;
    tTable mGeneral;
    tTable mLocale;
};

// The table through the framework's application object. The interface is looked up on first use and kept
// (without a reference: the application object outlives its callers) until the framework shuts down or
// another framework is installed. Without an application object that answers cIQVAppCommon::kIID every
// function gives false, null or an empty result.
namespace QV {

const char* GameDataDir();
void RegisterDir(uint32_t id, uint32_t parentId, const char* relativePath, bool localeSpecific);
bool Dir(uint32_t id, cIVXString* out, bool carry, bool generalOnly);
bool DirList(uint32_t id, std::vector<cKJString>* out, bool carry, bool generalOnly);
bool IsLocaleSpecific(uint32_t id);

} // namespace QV
