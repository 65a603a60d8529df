/*
 * Checks stack capture, the text made for an address and the list of loaded modules, all within
 * the running test program. CaptureHere stores its own return address beside the frames the walker
 * finds, so the two can be compared. Decoding is tried on a library function and on an address in
 * no module.
 */
#include "system/KJProcessStackWalker.h"

#include <unistd.h>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

struct Capture {
    void* returnAddress = nullptr;
    std::vector<void*> frames;
};

// Not inlined, so that its return address lies in the test body.
__attribute__((noinline)) Capture CaptureHere(uint32_t maximum) {
    Capture capture;
    capture.returnAddress = __builtin_extract_return_addr(__builtin_return_address(0));
    capture.frames.resize(maximum);
    cKJProcessStackWalker walker;
    // GetStack returns how many frames it stored, so this second resize cuts off the unused
    // entries.
    capture.frames.resize(walker.GetStack(capture.frames.data(), maximum));
    return capture;
}

} // namespace

TEST(KJProcessStackWalker, GetStackReturnsTheCallersFrames) {
    const Capture capture = CaptureHere(32);
    ASSERT_GE(capture.frames.size(), 2u);
    // The first frame returns into CaptureHere, the second into this test.
    EXPECT_EQ(capture.frames[1], capture.returnAddress);

    // The maximum is a hard limit: 1 gives exactly one frame and 0 gives none.
    const Capture one = CaptureHere(1);
    EXPECT_EQ(one.frames.size(), 1u);
    const Capture none = CaptureHere(0);
    EXPECT_TRUE(none.frames.empty());
}

TEST(KJProcessStackWalker, DecodesASymbolAndCachesTheText) {
    cKJProcessStackWalker walker;
    cKJString text;
    walker.DecodeTraceEntry(text, reinterpret_cast<const void*>(&getpid), false);
    EXPECT_EQ(text.rfind("unknown.cpp(?"
                         "?): ",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("getpid"), std::string::npos) << text;

    cKJString again;
    walker.DecodeTraceEntry(again, reinterpret_cast<const void*>(&getpid), false);
    EXPECT_EQ(again, text);
}

TEST(KJProcessStackWalker, AddressOutsideEveryModuleGivesTheNoSymbolText) {
    cKJProcessStackWalker walker;
    cKJString text;
    // With no module found, section and offset print as zeros and no symbol name follows; the
    // trailing space belongs to the text.
    walker.DecodeTraceEntry(text, reinterpret_cast<const void*>(uintptr_t{32}), true);
    EXPECT_EQ(text, "unknown.cpp(?"
                    "?): 0x0000:0x00000000 ");
}

TEST(KJProcessStackWalker, ModuleSizesIncludeTheProgram) {
    cKJProcessStackWalker walker;
    EXPECT_TRUE(walker.InitDbgHelp());
    EXPECT_TRUE(walker.LoadSymbols());
    std::vector<cKJProcessStackWalker::cProcessModuleInfo> modules;
    walker.GetModuleSizes(false, modules);
    char program[4096];
    const ssize_t length = readlink("/proc/self/exe", program, sizeof(program) - 1);
    ASSERT_GT(length, 0);
    const std::string path(program, static_cast<size_t>(length));
    const auto found = std::find_if(modules.begin(), modules.end(),
                                    [&](const auto& module) { return module.mPath == path; });
    // Has to stop the test on failure, because the next line dereferences the iterator.
    ASSERT_NE(found, modules.end());
    EXPECT_GT(found->mSize, 0u);
}
