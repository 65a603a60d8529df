/*
 * Runs a window system without a display, builds windows in it by direct calls and turns window
 * trees into script text. The workshop's Start puts its own framework in place of the process-wide
 * one and starts the services in order; Stop takes the same steps back. Between the two, a builder
 * makes windows under the workshop's main window and records each one in a tree of nodes.
 * WriteScriptTree turns such a tree into text, and TreeOfSet derives a tree of the same shape from
 * a control set. Windows and legacy controls are made through the COM object, so the directors
 * must be chained first, which Start does.
 */
#include "ui/scripts/tools/QVUIScriptBuilding.h"

#include <cstdint>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "draw/fonts/VXFontSys.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameworkObject.h"
#include "framework/VXMessageServer.h"
#include "framework/VXMessageServer2.h"
#include "shell/Win32Cursor.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinGen.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

namespace nQVSampleGame::nUIScripts {
namespace {

// Add compares the requested class with this id to decide whether the window needs a procedure
// before its Init.
constexpr uint32_t kFramedCLSID = 0x4386D516;
constexpr int32_t kMainWidth = 1024;
constexpr int32_t kMainHeight = 768;

// The manager without a host: nothing is posted to a host queue and no modal loop runs.
class cHeadlessWinMgr final : public cVXWinMgrBase {
public:
    bool SetMainWin(cIVXWin*) override { return false; }
    bool VXWinMsgPost(uint32_t, uintptr_t, uintptr_t) override { return true; }
    bool FlushInputMessageQueue() override { return true; }
    cIVXCanvas* GetCanvas() override { return nullptr; }
    // Answers at once with the caller's default, so code that opens a modal window here cannot
    // block.
    int32_t ModalMessageLoop(cIVXWin*, cIVXFrameWork*, int32_t defaultResult, int32_t) override {
        return defaultResult;
    }
};

} // namespace

// Goes through the director's whole class list. The callback captures nothing, so its state
// travels through the context pointer.
bool ClassKnown(uint32_t clsid) {
    struct tSearch {
        uint32_t clsid;
        bool found;
    } search{clsid, false};
    KJGetCOMDllDirector()->EnumClassObjects(
        [](uint32_t each, uint32_t, void* context) {
            auto* wanted = static_cast<tSearch*>(context);
            // The callback returns nothing and cannot end the enumeration, so a match must survive
            // the classes listed after it.
            wanted->found = wanted->found || each == wanted->clsid;
        },
        &search);
    return search.found;
}

// Members are destroyed in reverse order of declaration, so the service references are dropped
// while the framework object still exists. Keep the framework first.
struct cUIScriptWorkshop::tServices {
    cVXFramework framework;
    cKJAutoRefCount<cVXMessageServer> server{new cVXMessageServer()};
    cKJAutoRefCount<cVXMessageServer2> server2{new cVXMessageServer2()};
    cKJAutoRefCount<cHeadlessWinMgr> manager{new cHeadlessWinMgr()};
    cKJAutoRefCount<cVXFontSys> fonts{new cVXFontSys()};
    cKJAutoRefCount<cVXWinCtrlMgr> controls{new cVXWinCtrlMgr()};
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    // Borrowed pointers in start order, holding just the services whose Init succeeded; the
    // members above own them.
    std::vector<cIVXSystemService*> started;
};

// Constructor and destructor are defined here because the unique_ptr needs the complete tServices,
// which the header only declares.
cUIScriptWorkshop::cUIScriptWorkshop() = default;

cUIScriptWorkshop::~cUIScriptWorkshop() {
    Stop();
}

// A second call while started changes nothing and returns true. Each failure after the framework
// swap goes through Stop, so a later Start begins afresh.
bool cUIScriptWorkshop::Start() {
    if (mStarted) {
        return true;
    }
    // Tested before anything is changed, so this failure has nothing to undo.
    if (VXCOM() == nullptr) {
        return false;
    }
    // Stop leaves the directors chained; the ClassKnown tests keep a repeated Start from adding
    // them again.
    AddUIPackageDirectors();
    mServices = std::make_unique<tServices>();
    mPrevious = KJGetFramework();
    KJSetFramework(&mServices->framework);
    KJ::ResetServiceCaches();
    // Set before the first service starts, because Stop returns at once while this is false and
    // the failure paths below depend on it.
    mStarted = true;
    tServices& services = *mServices;
    for (cIVXSystemService* service :
         std::initializer_list<cIVXSystemService*>{services.server, services.server2, services.manager,
                                                   services.fonts, services.controls, services.service}) {
        if (!services.framework.AddSystemService(service)) {
            Stop();
            return false;
        }
        // Reset after each addition, before Init, so that the service getters look at the
        // framework as it now stands.
        KJ::ResetServiceCaches();
        if (!service->Init()) {
            Stop();
            return false;
        }
        // Recorded only after Init succeeds: if the third service fails there, Stop shuts down the
        // second and then the first, and not the third.
        services.started.push_back(service);
    }
    services.manager->GetMainWindow()->SetArea(0, 0, kMainWidth, kMainHeight);
    // The fonts the scripts are drawn with: DejaVu Sans 11 as the system and button fonts, and 9 under the
    // mapping name the readers fall back to.
    struct tFont {
        uint32_t size;
        uint32_t id;
    };
    for (const tFont& font : {tFont{11, kSystemFontID}, tFont{11, kButtonFontID}, tFont{9, kMain9FontID}}) {
        cIVXFont* face = services.fonts->FontAcquire(cKJString(kFontPath), font.size, 0, false);
        if (face == nullptr) {
            Stop();
            return false;
        }
        services.controls->SetSystemFont(font.id, face);
        face->Release();
    }
    // Button finds its font by this name, so the mapping must use the same id as the 9-point font
    // set above.
    cKJAutoRefCount<cKJString> main9(new cKJString(kMain9FontName));
    services.controls->SetFontMapping(kMain9FontID, main9);
    return true;
}

// The order matters: the services shut down while their framework is still installed, then they
// are released, and only then does the previous framework return. Calling it when not started does
// nothing.
void cUIScriptWorkshop::Stop() {
    if (!mStarted) {
        return;
    }
    // Last started goes first, so a service can still reach the ones started before it while it
    // shuts down.
    for (auto service = mServices->started.rbegin(); service != mServices->started.rend(); ++service) {
        (*service)->Shutdown();
    }
    mServices.reset();
    // The manager loaded the system cursors into the process's cache; with no other framework running
    // nothing else uses them, and left there they would outlive the cache at exit.
    if (mPrevious == nullptr) {
        KRN::ResetCursorsForTesting();
    }
    // The previous framework may be null, which leaves none installed. The cache reset after it
    // keeps the getters from returning services that are gone.
    KJSetFramework(mPrevious);
    mPrevious = nullptr;
    KJ::ResetServiceCaches();
    mStarted = false;
}

cIVXWin* cUIScriptWorkshop::Main() {
    return mStarted ? mServices->manager->GetMainWindow() : nullptr;
}

cVXUIScriptService* cUIScriptWorkshop::Service() {
    return mStarted ? mServices->service.operator->() : nullptr;
}

// Works depth first and appends to the text. A window A with one child B gives A's fragment, the
// opening line, B's fragment and the closing line; a window without children gets neither line. On
// failure the text keeps what was appended so far, so the caller should discard it.
bool WriteScriptTree(const std::vector<tScriptNode>& roots, std::string& text) {
    for (const tScriptNode& node : roots) {
        cKJAutoRefCount<cIVXLegacyControl> legacy;
        if (!VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXLegacyControl::kIID,
                                     legacy.AsPPVoidParam())) {
            return false;
        }
        legacy->ForceControl(node.window);
        cIVXString* fragment = nullptr;
        if (!legacy->GetScriptFragment(&fragment)) {
            return false;
        }
        text.append(fragment->ToChar(), fragment->Strlen());
        fragment->Release();
        // The control was told nothing about owning the window, so it leaves it where it is.
        legacy->ForceControl(nullptr);
        if (!node.children.empty()) {
            text += "<children>\n";
            if (!WriteScriptTree(node.children, text)) {
                return false;
            }
            text += "</children>\n";
        }
    }
    return true;
}

// Collects the set's windows first, leaving out entries that are not windows, then places each
// under its nearest listed ancestor. A null set gives an empty tree.
std::vector<tScriptNode> TreeOfSet(cIVXScriptableControlSet* set) {
    std::vector<cIVXWin*> windows;
    for (uint32_t index = 0; set != nullptr && index < set->GetSize(); ++index) {
        if (cIVXWin* window = set->GetByIndexAsIVXWin(index)) {
            windows.push_back(window);
        }
    }
    // A tag's window closes after its parent's, so a parent always comes first in the set.
    std::vector<tScriptNode> roots;
    // Each placed window with its route of child indices from the roots. Indices are kept instead
    // of node pointers because a growing vector moves its nodes, while appending never changes an
    // index.
    std::vector<std::pair<cIVXWin*, std::vector<size_t>>> paths;
    for (cIVXWin* window : windows) {
        std::vector<size_t> path;
        // Climbs past parents that are not in the set. A recorded path has at least one step, so
        // an empty path means no listed ancestor was found and the window becomes a root.
        for (cIVXWin* above = window->GetParentWin(); above != nullptr && path.empty();
             above = above->GetParentWin()) {
            for (const auto& [known, knownPath] : paths) {
                if (known == above) {
                    path = knownPath;
                    break;
                }
            }
        }
        std::vector<tScriptNode>* list = &roots;
        for (size_t step : path) {
            list = &(*list)[step].children;
        }
        // With A at path 0 and its child B at 0,0, a second child C starts from A's path, is
        // appended to A's children and gets the path 0,1.
        list->push_back({cKJAutoRefCount<cIVXWin>(window), {}});
        path.push_back(list->size() - 1);
        paths.emplace_back(window, path);
    }
    return roots;
}

// Failure is sticky: after the first one each later call returns null without making a window. A
// script's function can therefore add everything in a row and test Failed once at the end.
cIVXWin* cUIScriptBuilder::Add(cIVXWin* parent, uint32_t clsid, uint32_t id, const cKJRect& area) {
    cKJAutoRefCount<cIVXWin> window;
    if (mFailed || !VXCOM()->GetClassObject(clsid, cIVXWin::kIID, window.AsPPVoidParam())) {
        mFailed = true;
        return nullptr;
    }
    window->SetID(id);
    window->SetArea(area);
    if (clsid == kFramedCLSID) {
        auto* framed = As<cIVXWinGen>(window);
        cKJAutoRefCount<cIVXWinProc> procedure(new cVXDummyWinProc());
        if (framed == nullptr || !framed->SetWinProc(procedure)) {
            mFailed = true;
            return nullptr;
        }
    }
    cIVXWin* attachTo = parent != nullptr ? parent : mMain;
    tScriptNode* parentNode = parent != nullptr ? Find(mRoots, parent) : nullptr;
    // A parent that this builder did not make is refused before ChildAdd, so no window is attached
    // without a node in the tree.
    if (!window->Init() || (parent != nullptr && parentNode == nullptr) || !attachTo->ChildAdd(window)) {
        mFailed = true;
        return nullptr;
    }
    window->PullToFront();
    std::vector<tScriptNode>& list = parentNode != nullptr ? parentNode->children : mRoots;
    // The node's reference keeps the window alive once the local one ends, so the returned pointer
    // is good at least until Clear.
    list.push_back({window, {}});
    return window;
}

// Searches depth first. The returned pointer is only good until the list holding the node grows,
// so Add looks it up anew for each window.
tScriptNode* cUIScriptBuilder::Find(std::vector<tScriptNode>& nodes, cIVXWin* window) {
    for (tScriptNode& node : nodes) {
        if (node.window == window) {
            return &node;
        }
        if (tScriptNode* found = Find(node.children, window)) {
            return found;
        }
    }
    return nullptr;
}

// Only the top windows are detached and shut down directly; clearing the roots then drops the
// references to the whole tree. The failed state stays set, so a builder that failed keeps
// refusing.
void cUIScriptBuilder::Clear() {
    for (tScriptNode& node : mRoots) {
        if (cIVXWin* parent = node.window->GetParentWin()) {
            parent->ChildRemove(node.window);
        }
        node.window->Shutdown();
    }
    mRoots.clear();
}

} // namespace nQVSampleGame::nUIScripts

namespace nQVSampleGame {

void AddUIPackageDirectors() {
    // A test program or a program may have chained them already; a second chain would list every class
    // twice.
    if (!nUIScripts::ClassKnown(cVXWinGen::kCLSID)) {
        KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
    }
    // One class answers for both script directors, so they must be chained together.
    if (!nUIScripts::ClassKnown(cVXLegacyControl::kCLSID)) {
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
    }
}

} // namespace nQVSampleGame
