#include <cstdio>

#include "draw/VXDrawSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameWork.h"
#include "framework/VXWinMgr.h"
#include "text/KJVariantInterface.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/core/tools/VXWinSpyFilters.h"
#include "ui/views/VXWinTreeView.h"

// The tree of windows: the change check, the rebuild and the status lines.

namespace {

// The per-byte average of two colours, rounded up.
uint32_t AverageUp(uint32_t first, uint32_t second) {
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (first >> shift) & 0xFF;
        const uint32_t b = (second >> shift) & 0xFF;
        result |= ((a + b + 1) / 2) << shift;
    }
    return result;
}

bool VisibleWithAncestors(cIVXWin* window) {
    for (cIVXWin* at = window; at != nullptr; at = at->GetParentWin()) {
        if (!at->IsVisible()) {
            return false;
        }
    }
    return true;
}

cIVXDrawSystem* DrawSystem() {
    cIVXFrameWork* framework = KJGetFramework();
    void* out = nullptr;
    if (framework == nullptr ||
        !framework->GetSystemService(cIVXDrawSystem::kServiceID, cIVXDrawSystem::kIID, &out)) {
        return nullptr;
    }
    // The framework keeps the service alive.
    auto* system = static_cast<cIVXDrawSystem*>(out);
    system->Release();
    return system;
}

} // namespace

const char* cVXWinProcSpy::InterfaceName(cIVXWin* window) const {
    for (const auto& [iid, name] : mInterfaces) {
        cIVXUnknown* answered = nullptr;
        if (window->QueryInterface(iid, reinterpret_cast<void**>(&answered))) {
            if (answered != nullptr) {
                answered->Release();
            }
            return name;
        }
    }
    return "unknown";
}

bool cVXWinProcSpy::IsLeftOut(cIVXWin* window, cIVXWin* frame) {
    if (window == frame) {
        return true;
    }
    cIVXVariant* mark = nullptr;
    if (window->GetParam(kSpyOwnWindowParam, &mark)) {
        if (mark != nullptr) {
            mark->Release();
        }
        return true;
    }
    return false;
}

bool cVXWinProcSpy::CheckChild(cIVXWin*, uint32_t, void* child, cIVXWin* context) {
    reinterpret_cast<cVXWinProcSpy*>(context)->CheckWindow(static_cast<cIVXWin*>(child));
    return true;
}

void cVXWinProcSpy::CheckWindow(cIVXWin* window) {
    if (mChanged || IsLeftOut(window, mFrame)) {
        return;
    }
    if (mCheckPosition == mNodes.cend() || mCheckPosition->window != window) {
        mChanged = true;
        return;
    }
    ++mCheckPosition;
    window->EnumChildren(cIVXWin::kIID, &CheckChild, reinterpret_cast<cIVXWin*>(this));
}

bool cVXWinProcSpy::CheckForChanges() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* root = manager != nullptr ? manager->GetMainWindow() : nullptr;
    mChanged = false;
    mCheckPosition = mNodes.cbegin();
    if (root != nullptr) {
        CheckWindow(root);
    }
    if (mCheckPosition != mNodes.cend()) {
        mChanged = true;
    }
    mCheckPosition = mNodes.cend();
    return mChanged;
}

cKJString cVXWinProcSpy::WindowLine(const char* prefix, cIVXWin* window) const {
    cKJString line;
    line.Sprintf("%s\"%-.16s\"", prefix, window->GetCaption().Data());
    return line;
}

bool cVXWinProcSpy::BuildChild(cIVXWin*, uint32_t, void* child, cIVXWin* context) {
    auto* self = reinterpret_cast<cVXWinProcSpy*>(context);
    cWinNode* parent = self->mTallyParent;
    self->BuildWindow(static_cast<cIVXWin*>(child));
    self->mTallyParent = parent;
    return true;
}

void cVXWinProcSpy::BuildWindow(cIVXWin* window) {
    if (IsLeftOut(window, mFrame)) {
        return;
    }
    mNodes.emplace_back();
    cWinNode& node = mNodes.back();
    node.parent = mTallyParent;
    node.window = window;

    uint32_t plots = 0;
    uint32_t repaints = 0;
    double average = 0;
    for (cWinNode& previous : mPreviousNodes) {
        if (previous.window != window) {
            continue;
        }
        node.expanded = previous.expanded;
        node.selected = previous.selected;
        if (previous.profiler != nullptr) {
            node.profiler = previous.profiler;
            previous.profiler = nullptr;
            plots = node.profiler->GetPlotCount();
            repaints = node.profiler->GetRepaintCount();
            average = plots != 0 ? double(node.profiler->GetElapsedMicroseconds()) / plots : 0.0;
            node.profiler->Reset();
        }
        break;
    }
    if (mProfiling && node.profiler == nullptr) {
        node.profiler = new cVXWinSpyMessageFilterProfiler(window);
    }

    const char* name = InterfaceName(window);
    char prefix[160];
    if (mProfiling) {
        std::snprintf(prefix, sizeof prefix, "%u(%u) %.3fms %08lx [%s] ", plots, repaints, average / 1000.0,
                      static_cast<unsigned long>(window->GetID()), name);
    } else if (mShowAddresses) {
        std::snprintf(prefix, sizeof prefix, "%p [%s] ", static_cast<void*>(window), name);
    } else {
        std::snprintf(prefix, sizeof prefix, "%08lx [%s] ", static_cast<unsigned long>(window->GetID()),
                      name);
    }
    const cKJString text = WindowLine(prefix, window);

    TV_NodeInsertInfo insert;
    insert.parent = mTallyParent != nullptr ? mTallyParent->treeNode : 0;
    insert.insertAfter = -3;
    *insert.info.text = text;
    insert.info.userData = window;
    for (int32_t i = 0; i < 4; ++i) {
        insert.info.icons[i] = i;
    }
    using Idx = cIVXWinTreeView::TV_NodeTextColorIdx;
    const uint32_t first = mTree->GetDefaultNodeTextColor(Idx(0));
    insert.info.foreground =
        VisibleWithAncestors(window) ? first : AverageUp(first, mTree->GetDefaultNodeTextColor(Idx(1)));
    insert.info.foregroundHilited = mTree->GetDefaultNodeTextColor(Idx(2));
    insert.info.background = mTree->GetDefaultNodeTextColor(Idx(1));
    insert.info.backgroundHilited = mTree->GetDefaultNodeTextColor(Idx(3));
    insert.info.expanded = node.expanded;
    node.treeNode = mTree->InsertNode(&insert);
    if (node.selected) {
        mTree->AddSelection(node.treeNode, false);
    }
    mTallyParent = &node;
    window->EnumChildren(cIVXWin::kIID, &BuildChild, reinterpret_cast<cIVXWin*>(this));
}

void cVXWinProcSpy::Rebuild() {
    cIVXWinMgr* manager = KJ::WM();
    cIVXWin* root = manager != nullptr ? manager->GetMainWindow() : nullptr;
    if (mTree == nullptr) {
        return;
    }
    for (cWinNode& node : mNodes) {
        node.expanded = mTree->GetNodeExpanded(node.treeNode);
        node.selected = mTree->GetNodeSelected(node.treeNode);
    }
    ReleaseNodes(mPreviousNodes);
    mPreviousNodes.swap(mNodes);
    mCheckPosition = mNodes.cend();
    mTree->RemoveAllNodes();
    mTallyParent = nullptr;
    if (root != nullptr) {
        BuildWindow(root);
    }
    mTallyParent = nullptr;
    ReleaseNodes(mPreviousNodes);
    if (mFrame != nullptr) {
        mFrame->InvalidateSelfAndParents();
    }
}

void cVXWinProcSpy::UpdateTree() {
    if (mTree == nullptr) {
        return;
    }
    bool rebuild = false;
    if (mProfiling && std::chrono::steady_clock::now() - mProfileStart >= std::chrono::milliseconds(1000)) {
        mProfileStart = std::chrono::steady_clock::now();
        rebuild = true;
    } else {
        rebuild = CheckForChanges();
    }
    if (rebuild) {
        Rebuild();
    }
    if (!mProfiling) {
        UpdateStatusTexts();
    }
}

void cVXWinProcSpy::UpdateStatusTexts() {
    cIVXWinMgr* manager = KJ::WM();
    if (manager == nullptr || mTexts[0] == nullptr) {
        return;
    }
    const auto describe = [this](const char* label, cIVXWin* window) {
        char prefix[160];
        std::snprintf(prefix, sizeof prefix, "%s: %p (ID:%08x) [%s] ", label, static_cast<void*>(window),
                      window->GetID(), InterfaceName(window));
        return WindowLine(prefix, window);
    };
    cIVXWin* mouse = manager->GetCurrentMouseWin();
    if (mouse == nullptr) {
        mouse = manager->GetMainWindow();
    }
    mTexts[0]->SetCaption(mouse != nullptr ? describe("Mouse", mouse) : cKJString("Mouse: none"));
    cIVXWin* focus = manager->VXGetFocus();
    mTexts[1]->SetCaption(focus != nullptr ? describe("Keyboard", focus) : cKJString("Keyboard: none"));
    cIVXWin* capture = manager->VXGetCapture();
    mTexts[2]->SetCaption(capture != nullptr ? describe("Capture", capture) : cKJString("Capture: none"));
    uint32_t count = 0;
    uint32_t bytes = 0;
    if (cIVXDrawSystem* system = DrawSystem()) {
        system->GetBufferCacheStatus(count, bytes);
    }
    cKJString caches;
    caches.Sprintf("%u caches (%uK)", count, uint32_t((uint64_t(bytes) + 1023) >> 10));
    mTexts[3]->SetCaption(caches);
}
