#pragma once

#include <cstdint>

// Processor queries of the host, read once from /proc/cpuinfo and the kernel's cpufreq files.
// Any thread may call them.

// The processor clock: the first two values are always 0, the last two are the clock in MHz (0 when
// the host does not report it).
struct sKJCpuSpeed {
    uint32_t cycles;
    uint32_t ticks;
    uint32_t rawMegahertz;
    uint32_t normalisedMegahertz;
};

extern "C" {
// 1: processor identification is always available.
int wincpuidsupport(void);
// Copies the processor's name (or "------------" when the host names none) into `destination`, cut to
// fit and always NUL-terminated within `length` bytes; 1. Writes nothing when `length` is 0.
int wincpuname(char* destination, uint32_t length);
// Feature bits in the layout of the x86 identification word (bit 0 FPU, bit 23 MMX, bit 25 SSE, ...);
// 0 on other processor families.
uint32_t wincpufeatures(void);
sKJCpuSpeed cpuspeed(void);
}
