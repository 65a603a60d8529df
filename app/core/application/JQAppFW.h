#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/core/application/JQConfigDevice.h"
#include "app/core/setup/JQWindowControlSetup.h"
#include "family/common/QVAppCommon.h"
#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJMessageAutoNotification.h"
#include "framework/VXApp.h"
#include "framework/VXMessage.h"
#include "framework/VXMessage2.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "system/KJExceptionHandler.h"
#include "system/KJMutex.h"

class cIQVConfigurationChangeManager;
class cQVConfigMaterialSettings;
class cQVConfigPropertyHelper;

namespace nPendra {

// Morphery's application object: the application the framework drives through its start-up hooks, the
// holder of the registered-directory table, a message target and the owner of the UI controller. There
// is one per process, made before the framework starts and destroyed after it shut down; main thread only.
//
// The constructor records whether another copy of Morphery or the game runs (the two named locks); it
// never fails. The instance lock stays held, when it was taken, for the object's whole life.
class cJQAppFW : public cVXApp,
                 public cQVAppCommonImpl,
                 public cIVXMessageTarget,
                 public cIVXMessageTarget2,
                 public cIJQAppFW,
                 public cIVXWinProcFilterW32,
                 public cIJQFontStyleSink {
public:
    // The id the program makes the object with.
    static constexpr uint32_t kServiceID = 0x0C3F4084;
    // The first-generation message that ends the main loop with code 0.
    static constexpr uint32_t kMsgQuit = 0xAD5376FB;
    static constexpr const char* kInstanceMutexName = "Global\\The Kivos 2 Morphery";
    static constexpr const char* kGameMutexName = "Global\\The Kivos 2";
    // The base name of crash reports.
    static constexpr const char* kReportBaseName = "QV2Morphery";

    cJQAppFW(uint32_t serviceId, const char* moduleName);
    ~cJQAppFW() override;
    cJQAppFW(const cJQAppFW&) = delete;
    cJQAppFW& operator=(const cJQAppFW&) = delete;

    // The message targets, the application interface, the window-procedure filter and the directory table;
    // every other id as cVXApp. A null out pointer gives false.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The start-up (JQAppFWStartup.cpp), the staged loading (JQAppFWLoading.cpp) and the shutdown.
    // Init is false, after a box, when another copy or the game runs, and when no graphics device can be
    // set up (one line on standard error then).
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;
    bool PreFrameWorkInit() override;
    bool PostFrameWorkInit() override;
    bool PreFrameWorkShutdown() override;
    // Reads the resource-registration file ("VNReleaseResources.ini", else "VNResources.ini", of the game
    // data's "Sys/") into the framework's registry, section by section in file order; without either file
    // nothing is registered. True.
    bool LoadRegistry() override;
    // Creates the registered factories ("CN_PRF"), then the registered segments ("CN_PDBS"); entries
    // that cannot be made are skipped. Without a registry service nothing happens.
    void CreateRegisteredObjects();
    // Closes, then shuts down, every segment of the resource manager (they stay registered).
    void ShutdownRegisteredSegments();

    // Ini-file callbacks of LoadRegistry (context: the application object): one registry entry each.
    static void RegisterResourceFactoryCallback(const cKJString& key, const cKJString& value, void* context);
    static void RegisterDBSegmentCallback(const cKJString& key, const cKJString& value, void* context);
    static void RegisterDBSegmentDirectoryFilesCallback(const cKJString& key, const cKJString& value,
                                                        void* context);
    // Registry callback of CreateRegisteredObjects (context: the application object, whose game-data
    // folder replaces "%DataDirectory%"): makes, opens for reading and registers one segment. Group
    // markers, a value without ";", a key of more than eight hexadecimal digits and a segment that does
    // not initialise or open are skipped.
    static void CreateDBSegmentCallback(const cIVXString& key, const cIVXString& value, void* context);

    // A 32-bit value of the game's registry key, sub-key "\1.0", through the common system. False, with
    // `value` untouched, without a common system or when the value is missing or no number.
    bool ReadKivosRegKey(const char* name, uint32_t& value);

    // The application's whole directory set-up: the common rows with the base folders, the application's
    // own rows, the user-data and shared-data roots under the documents folders, the first-run copies of
    // the default user data (forced again by the "force...Install" switches) and the log folder. Called
    // once by AddApplicationServicesHere after the file system is added.
    void directory_accessor_setup() override;

    // Does nothing: the program loads no libraries.
    void AddDynamicLibrariesHere() override;
    // Chains the application's director under the program's root director (once per process) and starts
    // it, so that the application-level services exist before PreFrameWorkInit.
    void AddCOMDirectorsHere() override;
    // Adds the program's system services in their fixed order, with the directory and logging set-up
    // between the file system and the registry. A service the framework refuses is simply not added.
    void AddApplicationServicesHere() override;

    // The control factory's defaults, once before the first window: the fonts of "Res/UI/Fonts/" and of
    // the locale's UI font folder with the named styles of the style file (the locale's when it has one),
    // the default colours and texts, and the three system bitmaps. Without a font system no fonts or
    // styles; without a control factory only the fonts; a bitmap that does not load stays unset.
    virtual void SetupWindowControlManager();
    // One named style through the shared nPendra::SetFontStyle.
    bool SetFontStyle(const cKJString& name, const cKJString& styleLine) override;

    cIJQUIController* GetUIController() override;
    cIQVConfigurationChangeManager* GetConfigurationChangeManager() override;
    // kMsgQuit asks the framework to quit with code 0 (true); any other type gives false.
    bool DoMessage(cVXMessage& message) override;
    bool DoMessage(cIVXMessage2* message) override;
    // Does nothing.
    void SetModuleName(const char* name) override;
    // The activation message brings the window to the front (and, once loaded, says another copy was
    // started); it is handled. Other messages are not (`handled` false). Result 0.
    LRESULT WindowProcW32(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

    // Connects the framework's debug level and standard streams, the log service's reporters, the cheat
    // console and the log settings files, from the framework's command line. Called once by
    // AddApplicationServicesHere; without a framework or log service it does only what it can.
    void SetupLogging();

    // Ends the loading screen and starts the main menu.
    void SetupMainUI();
    // The material configuration scripts (packed copies first) and the material settings.
    void SetupMaterials();
    // The loader's stage (-1 once loaded) and whether it still runs.
    int32_t LoaderStage() const { return mLoaderStage; }
    bool IsLoading() const { return mLoading; }

    // True once Init found no graphics device (no display); WinMain then ends with status 1.
    bool NoGraphicsDevice() const { return mNoGraphicsDevice; }

    bool IsOtherInstanceRunning() const { return mOtherInstanceRunning; }
    bool IsGameRunning() const { return mGameRunning; }
    uint32_t ActivationMessage() const { return mActivationMessage; }

protected:
    // The four base folders: the file system's application folder, or the one "vantu.ini" beside it
    // names, and the game-data and viewer folders from that file or from the defaults ("QVData/" of the
    // application folder, or the preview edition's "MRData"). May append the file's arguments to the
    // framework's command line; sets the file system's application and data folders.
    void directory_accessor_set_base_dirs() override;

private:
    void SetupFonts();
    void RunLoaderStage();
    void SetLoadingBar(double fraction);
    bool TickController(uint32_t frame);
    // The packages of the downloads folder not yet known (each becomes known); see DoMessage.
    bool LoadNewDownloads();

    cKJAutoMsg2Notification mNotifications;
    bool mLoading = true;
    int32_t mLoaderStage = 0;
    cKJProcessExceptionHandler mExceptionHandler;
    cKJAutoRefCount<cIJQUIController> mUIController;
    cKJAutoRefCount<cIQVConfigurationChangeManager> mConfigurationChangeManager;
    // Made in PreFrameWorkInit, deleted in PreFrameWorkShutdown.
    std::unique_ptr<cQVConfigPropertyHelper> mPropertyHelper;
    std::unordered_set<std::string> mKnownDownloads;
    cKJAutoRefCount<cKJFile> mUIPackageFile;
    cKJAutoRefCount<cKJFile> mUITextPackageFile;
    cKJAutoRefCount<cQVConfigMaterialSettings> mMaterialSettings;
    cKJAutoRefCount<cJQConfigDevice> mDeviceSettings;
    std::unique_ptr<cKJMutex> mInstanceMutex;
    // Set only while the constructor probes the game's lock.
    std::unique_ptr<cKJMutex> mGameMutex;
    uint32_t mActivationMessage = 0;
    bool mOtherInstanceRunning = false;
    bool mGameRunning = false;
    bool mNoGraphicsDevice = false;
    // Whether TryLock took the instance lock, so that only a held lock is given back.
    bool mInstanceMutexHeld = false;
};

} // namespace nPendra
