// The machine facts the start-up reads from the host's text files: the kernel release that the
// system version is packed from, and the processor clock lines of /proc/cpuinfo.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <sys/mman.h>
#include <unistd.h>

#include "shell/KRNSystemCheck.h"
#include "shell/KRNSystemVersion.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    int32_t version = 0;
    if (KRN::PackSystemVersion(text.c_str(), &version) && (version < 0x1000 || version > 0x9999))
        __builtin_trap();

    // The same bytes as a cpuinfo file, in memory.
    const int file = memfd_create("cpuinfo", MFD_CLOEXEC);
    if (file < 0)
        return 0;
    if (write(file, data, size) == static_cast<ssize_t>(size)) {
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/fd/%d", file);
        uint64_t hz = 0;
        if (KRN::ReadCpuClockHz("/nonexistent", path, &hz))
            (void)KRN::ClockHzToMhz(hz);
    }
    close(file);
    return 0;
}
