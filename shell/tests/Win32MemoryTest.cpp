/*
 * Checks the memory calls in two groups. The global, local and heap calls hand out plain blocks
 * whose handle is the pointer itself. The virtual calls map blocks that carry a protection and a
 * record, and the record decides what may be freed. The write that must fault runs in a child
 * process, so the crash does not end the test run.
 */
#include "shell/Win32Process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <unistd.h>

#include "testing/VXChildProcess.h"

namespace {

bool AllZero(const void* block, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

TEST(Win32Memory, ZeroFlagsGiveZeroFilledBlocks) {
    constexpr size_t kSize = 4096;
    void* global = GlobalAlloc(GMEM_ZEROINIT, kSize);
    void* local = LocalAlloc(LMEM_ZEROINIT, kSize);
    void* heap = HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, kSize);
    ASSERT_TRUE(global && local && heap);
    EXPECT_TRUE(AllZero(global, kSize));
    EXPECT_TRUE(AllZero(local, kSize));
    EXPECT_TRUE(AllZero(heap, kSize));
    EXPECT_EQ(GlobalLock(global), global);
    EXPECT_EQ(GlobalHandle(global), global);
    // No zero flag is passed here, so only the first half, which held zeros before, is checked
    // afterwards.
    global = GlobalReAlloc(global, 2 * kSize, 0);
    ASSERT_NE(global, nullptr);
    EXPECT_TRUE(AllZero(global, kSize));
    // Unlike realloc, a null block is refused and not allocated.
    EXPECT_EQ(GlobalReAlloc(nullptr, kSize, 0), nullptr);
    // Null means success for the free calls, and freeing null gives null as well.
    EXPECT_EQ(GlobalFree(global), nullptr);
    EXPECT_EQ(LocalFree(local), nullptr);
    HeapFree(GetProcessHeap(), 0, heap);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(Win32Memory, VirtualBlocksAreMappedProtectedAndFreedWhole) {
    constexpr SIZE_T kSize = 3 * 4096;
    auto* block = static_cast<char*>(VirtualAlloc(nullptr, kSize, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE));
    auto* other = static_cast<char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READONLY));
    ASSERT_NE(block, nullptr);
    ASSERT_NE(other, nullptr);
    block[0] = 1;
    block[kSize - 1] = 2;

    DWORD old = 0;
    EXPECT_TRUE(VirtualProtect(block, kSize, PAGE_READONLY, &old));
    EXPECT_EQ(old, PAGE_READWRITE);
    EXPECT_EQ(block[kSize - 1], 2);
    // The old protection may be left out. The write that follows would fault if the block were
    // still read-only.
    EXPECT_TRUE(VirtualProtect(block, kSize, PAGE_READWRITE, nullptr));
    block[1] = 3;

    // An address that is not a block's start is refused and leaves the records alone.
    EXPECT_FALSE(VirtualFree(block + 4096, 0, MEM_RELEASE));
    // An address that never came from VirtualAlloc has no record and is refused.
    int onStack = 0;
    EXPECT_FALSE(VirtualFree(&onStack, 0, MEM_RELEASE));
    EXPECT_TRUE(VirtualFree(block, 0, MEM_RELEASE));
    // The first release removed the record, so a second one fails.
    EXPECT_FALSE(VirtualFree(block, 0, MEM_RELEASE));
    old = 0;
    EXPECT_TRUE(VirtualProtect(other, 4096, PAGE_READWRITE, &old));
    // The second block kept its own protection record through the first one's release.
    EXPECT_EQ(old, PAGE_READONLY);
    EXPECT_TRUE(VirtualFree(other, 0, MEM_RELEASE));
}

TEST(Win32Memory, ReadOnlyBlockFaultsOnWrite) {
    // The exit code tells the outcomes apart: 1 for no block or a block that is not zeroed, 2 for
    // a write that went through, 42 for the fault. The volatile pointer keeps the compiler from
    // dropping the read and the write.
    const int status = vx::testing::RunInChild([] {
        auto* block = static_cast<volatile char*>(VirtualAlloc(nullptr, 4096, MEM_COMMIT, PAGE_READONLY));
        if (!block || block[0] != 0)
            return 1;
        // The handler must leave the process, since returning would run the faulting write again.
        std::signal(SIGSEGV, [](int) { _exit(42); });
        block[0] = 1;
        return 2;
    });
    EXPECT_EQ(status, 42);
}

TEST(Win32Memory, FailedMappingGivesNull) {
    EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_COMMIT, PAGE_READWRITE), nullptr);
}

} // namespace
