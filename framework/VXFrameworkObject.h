#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "framework/VXFrameWorkHooks.h"
#include "framework/VXFrameWorkW32.h"
#include "system/KJCmdLine.h"
#include "system/KJCriticalSection.h"

class cKJExceptionNotification;

// The framework object: the hub of a program. It owns the COM object and every system service, starts the
// services in three priority bands, runs the main message loop with its per-frame tick and idle calls,
// tells the hooks about each stage and shuts everything down in the reverse band order.
//
// A program derives its own framework from it (to replace Run, say) and drives it through the static
// functions, on the main thread, in this order: sSetFrameWork, sSetApplication with the application's
// cIVXApp interface, sInit; sRun only when sInit returned true; sShutdown whenever FrameWork() is non-null
// afterwards, also after a failed sInit. The program then exits with mnReturnCode.
//
// Bands, by service priority: -1999999 and above (the COM object first of all), then -2000000 to -2999999
// (the application object's band), then -3000000 and below; within a band higher priorities start first,
// and of equal priorities the one added last. Ticking is switched on before the last band. Shutdown walks
// the bands the other way round: lowest priority first, equal priorities in the order of addition.
//
// Threads: start-up, the loop and shutdown run on the main thread. Every registry operation, Quit,
// AddRef, Release and SetApplication take the framework's critical section for their own bookkeeping only;
// services, hooks and the application are called without it (the one exception is the service's
// QueryInterface inside GetSystemService). Quit may be called from any thread.
//
// The framework is never destroyed through Release; its owner destroys it, which releases every service,
// hook and stream it holds.
class cVXFramework : public cIVXFrameWork, public cIVXFrameWorkW32 {
public:
    // The key of the priority table; keys compare by priority alone.
    struct cServiceInfo {
        int32_t mPriority;
        uint32_t mServiceId;
        friend bool operator<(const cServiceInfo& left, const cServiceInfo& right) {
            return left.mPriority < right.mPriority;
        }
    };

    using cServiceList = std::vector<cKJAutoRefCount<cIVXSystemService>>;
    using cHookList = std::vector<cKJAutoRefCount<cIVXFrameWorkHooks>>;

    // Stream indexes of GetStream and SetStream.
    static constexpr uint32_t kStdOutIndex = 0;
    static constexpr uint32_t kStdErrIndex = 1;
    static constexpr uint32_t kStdInIndex = 2;
    static constexpr int32_t kDefaultDebugLevel = 2;
    static constexpr int32_t kDefaultOnIdleInterval = 4;

    // Stages reported by GetState.
    enum : uint32_t {
        kStateInitStarted = 0,
        kStateAppServicesAdded = 1,
        kStatePreFrameWorkInitDone = 2,
        kStateFirstBandNext = 3,
        kStateSecondBandNext = 4,
        kStateThirdBandNext = 5,
        kStateBandsDone = 6,
        kStateRunning = 7,
        // sShutdown passes 8 and 9 on its way to 10.
        kStateShutdownFirst = 8,
        kStateShutdownStarted = 10,
        kStateSecondShutdownBandNext = 11,
        kStateLastShutdownBandNext = 12,
    };

    // The process-wide framework: set by sSetFrameWork, null again after sShutdown. KJGetFramework()
    // returns the same object. mpSavedFrameWork is a second copy with the same lifetime.
    static cVXFramework* mpFrameWork;
    static cVXFramework* mpSavedFrameWork;
    // The application, set by sSetApplication or SetApplication.
    static cIVXApp* mpApp;
    // The program's exit status: 0 at process start, -1 after a failed start-up, else the quit code.
    static int32_t mnReturnCode;

    // Installs `framework` as the process-wide framework and adds two references (one per copy).
    static void sSetFrameWork(cVXFramework* framework);
    // Stores the application and adds one reference.
    static void sSetApplication(cIVXApp* application);
    // Starts the installed framework with a copy of `commandLine` (argument 0 made the program's path).
    // False, with mnReturnCode -1, when the application's PreFrameWorkInit refuses (the COM object is shut
    // down again; no band ran) or the application object's Init fails (the first band is running); also
    // false without an installed framework or application.
    static bool sInit(const cKJCmdLine& commandLine, bool consoleMode);
    // Runs the application's own loop (VXRun) or, when it has none, the framework's Run. True when
    // mnReturnCode is 0 afterwards, so a non-zero quit code gives false.
    static bool sRun();
    // Shuts the services down, band by band, and uninstalls the framework; the services stay registered
    // until the framework object is destroyed. True when mnReturnCode is 0.
    static bool sShutdown();
    // The installer's whole run of the installed framework: sInit with both arguments, sRun only when
    // sInit returned true, sShutdown always. Returns mnReturnCode.
    static int32_t Main(const cKJCmdLine& commandLine, bool consoleMode);
    // mpFrameWork, without a reference.
    static cIVXFrameWork* FrameWork();

    cVXFramework();
    // Uninstalls the framework when it is still installed, then releases the streams, the lists, both
    // service tables, the hooks, the exception notification and the COM object.
    virtual ~cVXFramework();
    cVXFramework(const cVXFramework&) = delete;
    cVXFramework& operator=(const cVXFramework&) = delete;

    // Ids 1 and 101 give the framework interface, cIVXFrameWorkW32::kIID the host-data interface.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Lowers the count but never below 1 and never destroys: at 0 or 1 it returns 0 and changes nothing.
    uint32_t Release() override;

    bool AddSystemService(cIVXSystemService* service) override;
    bool RemoveSystemService(cIVXSystemService* service) override;
    bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) override;
    bool EnumSystemServices(cIVXUnknownEnumerator& enumerator, void* context, uint32_t number) override;
    bool AddHook(cIVXFrameWorkHooks* hook) override;
    bool RemoveHook(cIVXFrameWorkHooks* hook) override;
    bool AddToTick(cIVXSystemService* service) override;
    bool RemoveFromTick(cIVXSystemService* service) override;
    bool AddToOnIdle(cIVXSystemService* service) override;
    bool RemoveFromOnIdle(cIVXSystemService* service) override;
    int32_t GetOnIdleInterval() override;
    void SetOnIdleInterval(int32_t interval) override;
    // Ticks every service of the tick list, in list order, over a copy of the list.
    bool OnTick(uint32_t frame) override;
    // Advances the frame count and ticks with its previous value; when the new count is a multiple of the
    // on-idle interval, calls OnIdle of every idle service with the raised idle-call count.
    bool OnIdle() override;
    bool IsTickEnabled() override;
    void ToggleTick(bool enabled) override;
    // In console mode records the request, which Run takes up at the end of its current pass; otherwise
    // posts the quit message with the code.
    void Quit(int32_t exitCode) override;
    void AbortiveQuit(int32_t exitCode) override;
    cKJCmdLine* CommandLine() override;
    // No framework operation sets the install flag.
    bool IsInstall() override;
    cIVXCOM* GetCOMObject() override;
    uint32_t GetState() override;
    cIVXDebugStream* GetDebugStream() override;
    cIVXDebugStream* DefaultDebugStream() override;
    cIVXDebugStream* DebugStream() override;
    void SetDebugStream(cIVXDebugStream* stream) override;
    void SetDebugLevel(int32_t level) override;
    // The stored level; the environment variable is only written, never read back.
    int32_t GetDebugLevel() override;
    cIVXOStream* StdOut() override;
    cIVXOStream* StdErr() override;
    cIVXIStream* StdIn() override;
    bool GetStream(uint32_t index, uint32_t iid, void** out) override;
    bool SetStream(uint32_t index, cIVXUnknown* stream) override;
    void SetApplication(cIVXApp* application) override;
    cIVXApp* Application() override;
    // Switches ticking off while the message box is up and on again afterwards, whatever it was before.
    void ReportException(const char* text) override;
    cIVXExceptionNotification* ExceptionNotificationObj() override;

    // The band phases of sInit and sShutdown; each walks a copy of the service table.
    // PreAppInit first adds the application object as a service. AppInit is false when the application
    // object's Init fails; the shutdown phases are false when a Shutdown in their band failed.
    virtual bool PreAppInit();
    virtual bool AppInit();
    virtual bool PostAppInit();
    virtual bool PreAppShutdown();
    virtual bool AppShutdown();
    virtual bool PostAppShutdown();
    // Does nothing.
    virtual void OnInstall();
    cIVXFrameWork* AsIVXFrameWork() override;
    // The main message loop; returns when the quit message arrives (its parameter becomes mnReturnCode)
    // or, in console mode, after the pass in which Quit was called. With ticking off it blocks until a
    // message arrives; with ticking on it calls OnIdle once per pass after the queue is empty.
    virtual void Run();
    HINSTANCE GetWindowsInstance() override;
    HWND GetMainHWND() override;
    void SetMainHWND(HWND window) override;

    // Copies `commandLine` into the framework's own (copying the framework's own onto itself keeps it).
    void SetCommandLine(const cKJCmdLine& commandLine);
    void SetConsoleMode(bool consoleMode);

    // Each calls its stage on every hook of a copy of the list, in list order and without the lock, and
    // returns true; false at once when called while the list is being copied.
    bool HookPreFrameWorkInit();
    bool HookPreAppInit();
    bool HookPostAppInit();
    bool HookPreAppShutdown();
    bool HookPostAppShutdown();
    bool HookPostSystemServiceShutdown();
    bool HookAbortiveQuit();

protected:
    // Appends a reference to every registered service: lowest priority first (equal ones in the order of
    // addition) when `ascending`, else highest first (equal ones most recent first).
    void MakeSystemServiceListCopy(cServiceList& list, bool ascending);
    void MakeHookListCopy(cHookList& list);

private:
    using HookStage = bool (cIVXFrameWorkHooks::*)();
    bool CallHooks(HookStage stage);
    // Empties a release list once the outermost walk of its kind has ended; the references go outside
    // the lock, so that no service ends under it.
    void EndWalk(int32_t& walkDepth, cServiceList& releaseList);
    cIVXOStream* OutputSlot(cKJAutoRefCount<cIVXOStream>& slot);

    // First, so that it outlives every service that may still reach it while the tables are released.
    cVXCOM mCOM;
    uint32_t mRefCount = 0;
    cHookList mHooks;
    std::multimap<cServiceInfo, cKJAutoRefCount<cIVXSystemService>> mServicesByPriority;
    std::unordered_map<uint32_t, cKJAutoRefCount<cIVXSystemService>> mServicesById;
    cServiceList mIdleList;
    cServiceList mIdleReleaseList;
    cServiceList mTickList;
    cServiceList mTickReleaseList;
    std::atomic<bool> mTickEnabled{false};
    int32_t mOnIdleInterval = kDefaultOnIdleInterval;
    uint32_t mFrameCount = 0;
    uint32_t mIdleCallCount = 0;
    bool mInstall = false;
    std::atomic<uint32_t> mState{kStateInitStarted};
    // Set while a container is copied or searched, so that a re-entrant call from the same thread fails
    // instead of changing it.
    bool mServiceListCopyBusy = false;
    bool mServiceLookupBusy = false;
    bool mIdleListCopyBusy = false;
    bool mTickListCopyBusy = false;
    bool mHookListCopyBusy = false;
    int32_t mIdleWalkDepth = 0;
    int32_t mTickWalkDepth = 0;
    mutable cKJCriticalSection mLock;
    cKJCmdLine mCommandLine;
    bool mConsoleMode = false;
    cIVXDebugStream* mDebugStream = nullptr;
    cKJAutoRefCount<cIVXOStream> mStdOut;
    cKJAutoRefCount<cIVXOStream> mStdErr;
    cKJAutoRefCount<cIVXIStream> mStdIn;
    int32_t mDebugLevel = kDefaultDebugLevel;
    cKJExceptionNotification* mExceptionNotification;
    bool mQuitRequested = false;
    int32_t mQuitCode = 0;
    HINSTANCE mWindowsInstance;
    HWND mMainWindow = nullptr;
};
