// A loadable module with one thread-local block, for the test of the leak check at exit
// (VXHostExitCheckTest.cpp). A module loaded after start-up gets its thread-locals in a block the
// dynamic linker allocates for each thread on first use. 4080 bytes and the allocator's 16-byte
// chunk header fill one page, so under the address sanitizer with 16-byte red zones the block
// starts 16 bytes into a page.

namespace {
alignas(16) thread_local char gBlock[4080];
} // namespace

// The calling thread's block, allocated on this first use.
extern "C" __attribute__((visibility("default"))) void* VXThreadLocalBlock() {
    gBlock[0] = 1;
    return gBlock;
}
