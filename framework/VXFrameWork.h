#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

class cIVXApp;
class cIVXCOM;
class cIVXDebugStream;
class cIVXExceptionNotification;
class cIVXFrameWorkHooks;
class cIVXIStream;
class cIVXOStream;
class cIVXSystemService;
class cKJCmdLine;

// Receives the services of the framework one by one (EnumSystemServices): `service` is the service's
// id-1 interface, borrowed for the call; `context` and `number` are what the caller passed.
class cIVXUnknownEnumerator : public cIVXUnknown {
public:
    virtual bool Enumerate(cIVXUnknown* service, void* context, uint32_t number) = 0;

protected:
    ~cIVXUnknownEnumerator() = default;
};

// The framework object: owner of the COM object and of every system service, and the hub that starts,
// ticks and stops them. There is one per process, reached through KJGetFramework().
//
// Every registry operation takes the framework's lock for its own bookkeeping only; services and hooks are
// called without it, except the service's QueryInterface inside GetSystemService. Pointers returned by
// GetCOMObject and Application carry no reference.
//
// The operations from EnumSystemServices on that have bodies answer "nothing there" by default, so that
// small stand-ins for the framework in tests need not implement them; the framework object overrides all.
class cIVXFrameWork : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 101;

    // Registers a service under its service id, holding a reference; false for null, for an id already
    // registered and while a copy or look-up of the table is under way. The service is not initialised.
    virtual bool AddSystemService(cIVXSystemService* service) = 0;
    // Unregisters the service and takes it off the tick and idle lists; true also when it was not
    // registered. Shutdown is not called.
    virtual bool RemoveSystemService(cIVXSystemService* service) = 0;
    // Finds the service registered under `serviceId` and asks it for `iid`: true with `*out` holding one new
    // reference; false, with `*out` untouched, when no service has the id or it refuses the interface.
    virtual bool GetSystemService(uint32_t serviceId, uint32_t iid, void** out) = 0;
    // Calls the enumerator once per service, highest priority first, without the lock; true.
    virtual bool EnumSystemServices(cIVXUnknownEnumerator& /*enumerator*/, void* /*context*/,
                                    uint32_t /*number*/) {
        return false;
    }

    // Hooks are kept in the order of addition, each once; false for one already in the list.
    virtual bool AddHook(cIVXFrameWorkHooks* hook) = 0;
    virtual bool RemoveHook(cIVXFrameWorkHooks* hook) = 0;

    // The tick list is ordered by tick priority, highest first; adding a service whose id is already
    // there returns true and adds nothing. The idle list keeps the order of addition, each service once.
    // A service removed during a walk is still called by the rest of that walk and stays alive until it
    // ends; the removals return false for a service that is not in the list.
    virtual bool AddToTick(cIVXSystemService* service) = 0;
    virtual bool RemoveFromTick(cIVXSystemService* service) = 0;
    virtual bool AddToOnIdle(cIVXSystemService* service) = 0;
    virtual bool RemoveFromOnIdle(cIVXSystemService* service) = 0;
    // The idle services run whenever the frame count is a multiple of the interval (4 unless set); a
    // value of 0 or below is stored as 1.
    virtual int32_t GetOnIdleInterval() = 0;
    virtual void SetOnIdleInterval(int32_t interval) = 0;
    // Ticks every service of the tick list with `frame`.
    virtual bool OnTick(uint32_t frame) = 0;
    // One pass of the main loop while ticking is on: ticks, then runs the idle list when it is due.
    virtual bool OnIdle() = 0;
    virtual bool IsTickEnabled() = 0;
    virtual void ToggleTick(bool enabled) = 0;

    // Asks the main loop to end with `exitCode`; any thread may call it.
    virtual void Quit(int32_t exitCode) = 0;
    // Calls the abortive-quit hooks and ends the process with `exitCode` at once; no service is shut down.
    virtual void AbortiveQuit(int32_t exitCode) = 0;
    // The program's command line, kept by the framework; borrowed.
    virtual cKJCmdLine* CommandLine() { return nullptr; }
    virtual bool IsInstall() = 0;
    // The framework's COM object.
    virtual cIVXCOM* GetCOMObject() = 0;
    // The start-up or shutdown stage reached.
    virtual uint32_t GetState() = 0;

    // The debug stream as set by SetDebugStream (null until then), held without a reference; the three
    // getters return the same pointer.
    virtual cIVXDebugStream* GetDebugStream() { return nullptr; }
    virtual cIVXDebugStream* DefaultDebugStream() { return nullptr; }
    virtual cIVXDebugStream* DebugStream() { return nullptr; }
    virtual void SetDebugStream(cIVXDebugStream* /*stream*/) {}
    // The level is also written to the environment variable "VXFRAMEWORK_DEBUG_LEVEL", so that code
    // without access to the framework reads the same level.
    virtual void SetDebugLevel(int32_t /*level*/) {}
    virtual int32_t GetDebugLevel() { return 2; }
    // The standard streams, without a reference; a slot that was never set (or was emptied) gets a
    // stream that discards everything or has no data.
    virtual cIVXOStream* StdOut() { return nullptr; }
    virtual cIVXOStream* StdErr() { return nullptr; }
    virtual cIVXIStream* StdIn() { return nullptr; }
    // Stream index 0 standard output, 1 standard error, 2 standard input. GetStream asks that stream for
    // `iid` (a new reference in `*out`); false for another index or a null `out`.
    virtual bool GetStream(uint32_t /*index*/, uint32_t /*iid*/, void** /*out*/) { return false; }
    // Replaces the stream of the slot with `stream`'s output (or input) interface; null empties the slot
    // and gives true. False for another index or an object without that interface (the slot is then
    // empty).
    virtual bool SetStream(uint32_t /*index*/, cIVXUnknown* /*stream*/) { return false; }

    // Stores the application without a reference.
    virtual void SetApplication(cIVXApp* application) = 0;
    virtual cIVXApp* Application() = 0;
    // Shows the text (a null text stands for an unknown exception) and waits until it is dismissed.
    virtual void ReportException(const char* text) = 0;
    // The object that asks whether an exception about to be thrown is accepted; borrowed.
    virtual cIVXExceptionNotification* ExceptionNotificationObj() { return nullptr; }

protected:
    ~cIVXFrameWork() = default;
};

// The installed framework object, or null before one is installed and after it was removed. No reference
// is added. Any thread may call it.
cIVXFrameWork* KJGetFramework();
cIVXFrameWork* KJGetFrameWork();

// Installs the process-wide framework object (null removes it). No reference is taken: the caller keeps
// the object alive while it is installed. Meant for the framework's own start-up and shutdown, on the main
// thread.
void KJSetFramework(cIVXFrameWork* framework);
