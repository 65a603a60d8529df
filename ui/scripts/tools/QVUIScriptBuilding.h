#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "draw/KJRect.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

class cIVXFrameWork;
class cVXFramework;
class cVXFontSys;
class cVXMessageServer;
class cVXMessageServer2;
class cVXUIScriptService;
class cVXWinCtrlMgr;
class cIVXScriptableControlSet;

namespace nQVSampleGame::nUIScripts {

// The window system of the generator, without a display: a framework object of its own installed as the
// process-wide one while the generator runs (the one it replaced is put back by Stop), both message
// servers, a window manager without a host, the font system with DejaVu Sans from fonts-dejavu-core, the
// control factory with the system, button and "main9" fonts, and the UI-script service. The COM object is
// the caller's: the window, script and UI-script directors are chained under the module director when it
// does not know their classes yet. When no framework was installed before Start, Stop also gives back the
// system cursors the manager loaded. Main thread only.
class cUIScriptWorkshop {
public:
    cUIScriptWorkshop();
    ~cUIScriptWorkshop();
    cUIScriptWorkshop(const cUIScriptWorkshop&) = delete;
    cUIScriptWorkshop& operator=(const cUIScriptWorkshop&) = delete;

    // False, with everything undone, without a COM object or when a service or a font does not start.
    bool Start();
    void Stop();

    // The main window of the workshop's manager: the parent of every script's top windows.
    cIVXWin* Main();
    cVXUIScriptService* Service();

private:
    struct tServices;
    std::unique_ptr<tServices> mServices;
    cIVXFrameWork* mPrevious = nullptr;
    bool mStarted = false;
};

// Whether the module director knows the class.
bool ClassKnown(uint32_t clsid);

// One window of a script and the windows the script gives it as children, in script order. Windows a kind
// makes for itself (a framed window's title bar) are not listed: they are not written.
struct tScriptNode {
    cKJAutoRefCount<cIVXWin> window;
    std::vector<tScriptNode> children;
};

// The text of a tree: each window's tag as its legacy control writes it, each child list between
// "<children>" and "</children>" lines. False when a window cannot be written.
bool WriteScriptTree(const std::vector<tScriptNode>& roots, std::string& text);

// The tree of a run's set: its windows in set order, each under the nearest window of the set above it.
std::vector<tScriptNode> TreeOfSet(cIVXScriptableControlSet* set);

// Builds the windows of one script by direct calls, each under the main window or a window made before.
class cUIScriptBuilder {
public:
    explicit cUIScriptBuilder(cIVXWin* main) : mMain(main) {}

    // Makes a window of the class with its id and area (parent coordinates) under `parent` (null: the main
    // window), initialised, attached and in front of its siblings; a framed window gets the script layer's
    // dummy procedure first, as a script's would. Null when the class cannot be made (the build fails).
    cIVXWin* Add(cIVXWin* parent, uint32_t clsid, uint32_t id, const cKJRect& area);
    // The window's kind interface, borrowed from the window (null when it does not answer).
    template <typename Interface> static Interface* As(cIVXWin* window) {
        Interface* kind = nullptr;
        if (window != nullptr && window->QueryInterface(Interface::kIID, reinterpret_cast<void**>(&kind))) {
            // The window keeps its own reference for as long as the builder uses the interface.
            kind->Release();
        }
        return kind;
    }

    bool Failed() const { return mFailed; }
    const std::vector<tScriptNode>& Roots() const { return mRoots; }
    // Removes the built windows from their parents and shuts them down.
    void Clear();

private:
    tScriptNode* Find(std::vector<tScriptNode>& nodes, cIVXWin* window);

    cIVXWin* mMain;
    std::vector<tScriptNode> mRoots;
    bool mFailed = false;
};

// The rows' texts in row order (GenerateUIScripts for any table); false, with `texts` untouched, when a row
// cannot be built or its text does not read back to the same tree.
bool GenerateScripts(std::span<const tUIPackageScript> rows, std::vector<std::string>& texts);
// A record the package carries beside its scripts (a picture the scripts' users load): its key and the
// function that makes its bytes.
struct tUIPackageRecord {
    uint32_t type;
    uint32_t group;
    uint32_t instance;
    std::string (*make)();
};

// Writes the rows' scripts, then `records`, into the package at `path` (WriteUIPackage for any table):
// beside it first and renamed over it, so that a refused script or a failed write leaves the path as it
// was.
bool WriteScriptPackage(const std::string& path, std::span<const tUIPackageScript> rows,
                        std::span<const tUIPackageRecord> records = {});

} // namespace nQVSampleGame::nUIScripts
