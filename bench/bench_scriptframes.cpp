// Framed windows from scripts against direct calls: 500 framed-window tags, each with a background image from
// a package, two coloured bars and a divider, built through the UI-script service (interpreter, legacy
// controls, both property passes, the frame reader's procedure and bars) against the same windows made by
// direct calls on the framed window with the image taken from the resource manager.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/VXBenchScriptHost.h"
#include "bench/VXBenchWinMgr.h"
#include "draw/VXBuffer.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"

namespace {

using vx::bench::cBenchWinMgr;

// Times framed windows with an image, two bars and a divider, built from script text and by direct
// calls. The shared Setup owns the resource manager, the script and one window procedure, and both
// sides use that procedure for every window. The script side hands over the parent and the
// procedure before running the text; the direct side goes through MakeDirect and then removes the
// windows itself. Each side checks that the first window has at least three children, which shows
// that the bars and the divider were made. Geometry, ids and image key appear both in Tag and in
// MakeDirect and must stay equal.
constexpr int kWindows = 500;
constexpr uint32_t kImageType = 0x856DDBAC;
// Only the direct side uses this id; the tag names its class as VXWinGen.
constexpr uint32_t kFramedCLSID = 0x4386D516;

// A 24-bit 30 x 30 bitmap file.
std::string BitmapFile() {
    const uint32_t width = 30;
    const uint32_t height = 30;
    // Bitmap rows are padded to a multiple of four bytes: 30 pixels take 90 bytes, (90 + 3) & ~3
    // gives 92, and the whole file is 54 + 92 * 30 = 2814 bytes.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    // Filling with zeros matters: the header fields not set below, such as the compression, and
    // the two padding bytes of each row are left at 0.
    std::string bytes(54 + stride * height, '\0');
    // Writes the low byte first, as the bitmap format requires, whatever the byte order of the
    // machine. For example, put(10, 54, 4) stores 36 00 00 00 in hex.
    auto put = [&bytes](size_t at, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, uint32_t(bytes.size()), 4);
    // The pixels start at 54, after the 14-byte file header and the 40-byte info header.
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    // A positive height means the rows are stored bottom up, so y = 0 in the loop below is the
    // lowest row of the picture.
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, stride * height, 4);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Stores blue, green, red. For x = 2, y = 1 the value is 0x400810, written as 10 08
            // 40. The largest step, 29 * 8 = 232, still fits in one byte, so the channels do not
            // run into each other; an image wider or taller than 32 would break that.
            put(54 + y * stride + x * 3, (x * 8) | (y * 8) << 8 | 0x400000, 3);
        }
    }
    return bytes;
}

// Answers the framed window's Init as a dialog's own procedure would.
class Procedure : public cIVXWinProc {
public:
    // Accepts interface 1 as well as its own. A refused request leaves *out untouched, so a caller
    // must look at the result before using the pointer.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != cIVXWinProc::kIID) {
            return false;
        }
        *out = static_cast<cIVXWinProc*>(this);
        return true;
    }
    // The counts are constants because the object is a member of Setup and must not delete itself
    // when a window releases it. It has to outlive the windows that point to it.
    uint32_t AddRef() override { return 2; }
    uint32_t Release() override { return 1; }
    bool DoWinProcMessage(cIVXWin*, cVXMessage&) override { return false; }
    // Only Init and Shutdown are reported as handled; any other message gets false.
    bool DoWinMsg(cIVXWin*, uint32_t type, uint32_t, uint32_t, uint32_t) override {
        return type == cIVXWinGen::kWinGenMsgInit || type == cIVXWinGen::kWinGenMsgShutdown;
    }
};

struct Setup : vx::bench::ScriptHost {
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    Procedure procedure;
    std::string script;

    // The resource manager is added and given its package before StartService, and the script text
    // is joined last.
    Setup() : ScriptHost(1000) {
        AddService(resources);
        AddPackage();
        StartService();
        for (int index = 0; index < kWindows; ++index) {
            script += Tag(index);
        }
    }
    void AddPackage() {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array and not a pointer to a literal.
        char folder[] = "/tmp/bench_scriptframesXXXXXX";
        if (mkdtemp(folder) == nullptr) {
            return;
        }
        const std::string path = std::string(folder) + "/images.package";
        const std::string image = BitmapFile();
        {
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
            writer->Init();
            writer->SetPath(cKJString(path));
            writer->Open(true, true);
            // Group 0xE1 and instance 0xE2 are what the tag writes as image={e1,e2}, and
            // MakeDirect asks for the same key. All the windows share this one image.
            writer->WriteRecord(cVXPersistResourceKey(kImageType, 0xE1, 0xE2, 0), image.data(),
                                uint32_t(image.size()));
            writer->Flush();
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path));
        package->Open(true, false);
        resources->RegisterDBSegmentFront(package);
        cKJAutoRefCount<cVXPersistBufferResourceFactory> images(new cVXPersistBufferResourceFactory());
        images->SetColorType(cVXBufferColorType{cVXBufferColorType::kColorTypeARGB8888, 32});
        resources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kImageType, images);
    }
    // Places 20 windows to a row in steps of 40 and 30, so the 200 x 100 windows overlap. Index 21
    // gives id 22, area (40,30,240,130), bars 10021 and 20021 and divider 30021. With 500 windows
    // the four id ranges stay apart.
    static std::string Tag(int index) {
        const int left = (index % 20) * 40;
        const int top = (index / 20) * 30;
        char text[512];
        std::snprintf(
            text, sizeof(text),
            "<LEGACY clsid=VXWinGen id=%d area=(%d,%d,%d,%d) caption=\"w%d\" image={e1,e2} "
            "blttype=edge bluebar=\"(%d,4,20,36,24)\" bluebar=\"(%d,4,60,36,64)\" divider=\"(%d,40)\">\n",
            index + 1, left, top, left + 200, top + 100, index, 10000 + index, 20000 + index, 30000 + index);
        return text;
    }
};

// The object is never deleted, which keeps the procedure valid for any window that still refers to
// it.
Setup& Shared() {
    static Setup* sSetup = new Setup();
    return *sSetup;
}

void BM_FramedWindowsFromScript(benchmark::State& state) {
    Setup& setup = Shared();
    const cKJString script(setup.script.c_str());
    for (auto _ : state) {
        setup.service->SetLegacyParent(setup.parent);
        // Passed before the script runs, so that the procedure is in place when the windows are
        // built.
        setup.service->SetLegacyWinProc(&setup.procedure);
        cIVXScriptableControlSet* set = setup.service->ExecuteScriptString(script);
        // The tests run from left to right: the set must exist and be full before its first window
        // is asked for. Three children are the two bars and the divider.
        if (set == nullptr || set->GetSize() != kWindows || set->GetByIndexAsIVXWin(0)->GetChildCount() < 3) {
            state.SkipWithError("the script made no framed windows");
            return;
        }
        // Releasing the set removes and shuts down its windows.
        set->Release();
    }
}
BENCHMARK(BM_FramedWindowsFromScript)->Unit(benchmark::kMillisecond);

// Returns the window with the reference that GetClassObject gave; the caller owns it and must
// release it after Shutdown. The second interface, framed, is only borrowed for the setup and
// released before the return.
cIVXWin* MakeDirect(Setup& setup, int index) {
    cIVXWin* window = nullptr;
    VXCOM()->GetClassObject(kFramedCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
    cIVXWinGen* framed = nullptr;
    window->QueryInterface(cIVXWinGen::kIID, reinterpret_cast<void**>(&framed));
    cKJAutoRefCount<cIVXPersistBufferResource> resource;
    KJ::RM()->GetResource(cVXPersistResourceKey(kImageType, 0xE1, 0xE2, 0), cIVXPersistBufferResource::kIID,
                          resource.AsPPVoidParam(), 0, nullptr);
    cIVXBuffer* image = resource != nullptr ? resource->GetBuffer() : nullptr;
    framed->SetBackgroundBitmap(cIVXWinGen::kBGBltEdge, image);
    // GetBuffer gave this function a reference of its own, which is dropped once the window has
    // been given the image.
    if (image != nullptr) {
        image->Release();
    }
    // Must come before Init, because the procedure is there to answer the Init message.
    framed->SetWinProc(&setup.procedure);
    window->SetFlag(0x1 | 0x10000 | 0x20000 | 0x40000 | 0x8000, true);
    window->SetFlag(0x800 | 0x4 | 0x40, false);
    window->SetID(static_cast<uint32_t>(index + 1));
    const int left = (index % 20) * 40;
    const int top = (index / 20) * 30;
    window->SetArea(left, top, left + 200, top + 100);
    char caption[16];
    std::snprintf(caption, sizeof(caption), "w%d", index);
    window->SetCaption(cKJString(caption));
    window->Init();
    setup.parent->ChildAdd(window);
    window->PullToFront();
    // The bars and the divider are added once the window is initialised and in its parent. The
    // rectangles repeat the tag: bluebar="(10000,4,20,36,24)" is id 10000 and {4, 20, 36, 24}.
    framed->AddColorBar(uint32_t(10000 + index), 0, 0, {4, 20, 36, 24});
    framed->AddColorBar(uint32_t(20000 + index), 0, 0, {4, 60, 36, 64});
    framed->AddDividerH(uint32_t(30000 + index), 40);
    framed->Release();
    return window;
}

void BM_FramedWindowsByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    std::vector<cIVXWin*> windows;
    windows.reserve(kWindows);
    for (auto _ : state) {
        for (int index = 0; index < kWindows; ++index) {
            windows.push_back(MakeDirect(setup, index));
        }
        // front() needs at least one window, so kWindows must stay above 0. One window is enough
        // as a sample, since all are built by the same calls.
        if (windows.front()->GetChildCount() < 3) {
            state.SkipWithError("the direct calls made no bars");
            return;
        }
        // Newest first, each removed from its parent before Shutdown and released last. This
        // teardown is timed, as the release of the set is on the script side.
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            (*window)->GetParentWin()->ChildRemove(*window);
            (*window)->Shutdown();
            (*window)->Release();
        }
        windows.clear();
    }
}
BENCHMARK(BM_FramedWindowsByDirectCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
