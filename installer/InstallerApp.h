#pragma once

#include <cstdint>
#include <list>
#include <set>

#include "app/core/setup/JQWindowControlSetup.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVCrc128.h"
#include "framework/VXApp.h"
#include "framework/VXMessage.h"
#include "framework/VXMessage2.h"
#include "installer/KJAppResourceInitializer.h"
#include "system/KJMutex.h"
#include "text/KJString.h"

class cIQVArchiveReader;

// The installer's built-in texts.
constexpr const char* kApplicationFileName = "Parcelor.exe";
constexpr const char* kInstallerWindowCaption = "The Kivos 2 Content Installer";
constexpr const char* kQBGamesFolder = "VE Rovev/";
constexpr const char* kPackageExtention = ".package";
constexpr const char* kPackageTempExtention = ".Kivos2Tmp";
constexpr const char* kDemoProductID = "Kivos 2 VaNTU Demo";

// The user-data folder (documents folder, "VE Rovev/", the game's folder name, "/"), set once by
// PreFrameWorkInit.
extern cKJString sUserDataFolder;
// The default game folder name when the game's registry gives no display name; null otherwise.
extern const char* kKivos2DefaultUserFolder;

// The four-character process signatures of the editor and of the game.
constexpr uint32_t kMorpheryProcessSignature = 0x4B324D52; // 'K2MR'
constexpr uint32_t kGameProcessSignature = 0x4B697632;     // 'Kiv2'

// Whether another process holds the running lock of the four-character signature `signature`.
bool ProcessSignatureIsRunning(uint32_t signature);

// A 32-bit value of the game's registry key (sub-key `subKey` appended when given). False, with `value`
// untouched, for a key path and sub-key longer than 258 characters together, a key that cannot be opened, a
// missing value or one that is not a 32-bit number.
bool ReadKivos2RegValue(const char* name, uint32_t& value, const char* subKey = nullptr);

// The text without any U+200B (zero-width space).
void DeleteZeroLengthSpaces(cKJString& text);

// The installer's application object: a program of its own that installs one content archive into the game's
// user-data folders. One per process, made before the framework starts; main thread only.
//
// The constructor records whether the editor or the game runs. PreFrameWorkInit waits (up to 300 seconds)
// for the instance lock, which stays held for the object's life, then sets up folders, directors,
// services, the command line and the resources. Init refuses to go on while the editor or the game runs,
// then opens the 480 x 360 window and its first child window.
class cInstallerApp : public cVXApp,
                      public cIVXMessageTarget,
                      public cIVXMessageTarget2,
                      public cQVAppCommonImpl,
                      public cKJAppResourceInitializer,
                      public nPendra::cIJQFontStyleSink {
public:
    // First-generation messages of the installer's windows (no data words).
    static constexpr uint32_t kInstallMessage = 0x8D534E1F;
    static constexpr uint32_t kQuitMessage = 0xAD5376FB;
    // The longest single-instance wait, in seconds, and its poll interval in microseconds.
    static constexpr double kInstanceWaitSeconds = 300.0;
    static constexpr uint32_t kInstancePollMicroseconds = 200000;

    // One packaged file that goes to the teleport folder.
    struct tPackageInfo {
        uint32_t mIndex = 0;
        cQVCrc128 mChecksum;
        cKJString mChecksumText;
    };

    explicit cInstallerApp(const char* moduleName);
    ~cInstallerApp() override;
    cInstallerApp(const cInstallerApp&) = delete;
    cInstallerApp& operator=(const cInstallerApp&) = delete;

    // The process's application object: the one made last and not yet destroyed; null before.
    static cInstallerApp* InstallerApp();
    // True when the installer is not busy with an archive.
    bool CanProcessArchive() const { return !mBusy; }

    // The two message targets and the directory table; every other id as cVXApp.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    bool PreFrameWorkInit() override;

    // kInstallMessage installs and shows the outcome; kQuitMessage asks the framework to quit with 0.
    bool DoMessage(cVXMessage& message) override;
    // The installer handles no second-generation messages: false.
    bool DoMessage(cIVXMessage2* message) override;
    // One named style through the shared nPendra::SetFontStyle.
    bool SetFontStyle(const cKJString& name, const cKJString& styleLine) override;

protected:
    // Application folder and game-data root; the user-data root 0x2BCFCE83 = sUserDataFolder.
    void directory_accessor_set_base_dirs() override;

public:
    virtual void AddCOMDirectors();
    virtual void AddSystemServices();
    // The archive path: the last argument after the program's that is not empty and does not begin
    // with '-'.
    virtual void ReadCommandLine();
    // Records whether the editor and the game run.
    virtual void CheckMutexes();
    virtual void InitArchive();
    virtual bool InstallArchive();
    // The "-l:" switch's language, else the game's registered language, else English.
    virtual void SetCurrentLanguage();
    virtual void SetupWinCtrlMgr();
    virtual bool WindowSetup();
    virtual bool WindowShutdown();
    virtual bool SuccessMessage();
    virtual bool ErrorMessage();

    // Takes over an archive handed in by a drop on the window or by a file manager, and shows its window.
    // Virtual so that the drop handling can be watched.
    virtual void ProcessArchiveWithPath(const char* path);
    // Picks one "_%04d" suffix that no teleport file of `packages` has yet in `teleportFolder`.
    bool DetermineFileNameSuffixForFilesToBeCopied(const std::list<tPackageInfo>& packages,
                                                   const cKJString& teleportFolder, cKJString& suffix);

    // The clock of the single-instance wait, in seconds; null restores the monotonic clock. Tests.
    using tClock = double (*)();
    static void SetInstanceWaitClock(tClock clock);
    // The module path PreFrameWorkInit takes in place of the running program's; empty restores it. Tests.
    static void SetModulePathForTesting(const cKJString& path);

    // --- Archive check and installation: the window choice and what an installation wrote. ---
    // The window ProcessArchiveWithPath shows in place of the current one: kConfirmArchiveWindow for the
    // archive of mArchiveReader, else a no-package window with the text kIncompatibleArchiveText (a
    // required product is not installed) or kMissingArchiveText (no archive, or one that cannot be read).
    static constexpr uint32_t kConfirmArchiveWindow = 0;
    static constexpr uint32_t kIncompatibleArchiveText = 0xADFAE3A8;
    static constexpr uint32_t kMissingArchiveText = 0xED465E96;
    virtual void ShowArchiveWindow(uint32_t window);
    // Whether the last InstallArchive wrote any file; false when every file was there already.
    bool InstallationWroteFiles() const { return mInstallationWroteFiles; }
    bool IsBusy() const { return mBusy; }
    // --- End of the archive block. ---

    // Read-outs for the program's checks and tests.
    const cKJString& ArchivePath() const { return mArchivePath; }
    cIQVArchiveReader* ArchiveReader() const { return mArchiveReader; }
    bool IsMorpheryRunning() const { return mMorpheryRunning; }
    bool IsGameRunning() const { return mGameRunning; }
    const std::set<cKJString>& PackageTypes() const { return mPackageTypes; }
    const cKJString& DataFolder() const { return mDataFolder; }

protected:
    bool mBusy = true;
    cIQVArchiveReader* mArchiveReader = nullptr;
    cKJString mArchivePath;
    std::set<cKJString> mPackageTypes;
    cKJMutex mInstanceMutex;
    bool mMorpheryRunning = false;
    bool mGameRunning = false;
    // Whether the instance lock was taken, so that only a held lock is given back.
    bool mInstanceMutexHeld = false;
    // The data folder PreFrameWorkInit found (ending in '/').
    cKJString mDataFolder;
    // Archive installation: whether the last InstallArchive wrote any file.
    bool mInstallationWroteFiles = false;
};

// Whether every product the archive requires is installed.
bool ArchiveIsCompatibleWithGameVersion(cIQVArchiveReader* reader);
// True for the promotional packs the full product already holds.
bool ArchiveIsIncompatibleE3Content(cIQVArchiveReader* reader);
