#pragma once

#include <cstdint>

// The system version the shell records at start-up, in the packed form 0xMMmb (two BCD digits of
// the major version, one digit each of the minor and the bug-fix version): 0x1039 reads 10.3.9.
//
// On this host the version comes from the kernel release that uname reports ("6.1.0-13-amd64" is
// 6.1.0). The emulated platform's versions all begin with 10, and the thresholds that callers test
// (0x1020, 0x1033, 0x1038, 0x1040) name releases of that line, so the kernel's major version is
// counted on from 10: kernel 6.1.0 packs as 0x1610, 2.6.32 as 0x1269. Every Linux release therefore
// reads as later than every version those callers know, and later kernels read as later versions.
// Minor and bug-fix numbers above 9 count as 9, and a major above 89 as 89, as the packed form has
// only one digit (two for the major) for each.

namespace KRN {

// The system version (0 until start-up's configuration check sets it). Read by the emulation and
// the Direct3D layer; written once by the check, on the main thread, before WinMain runs.
extern int32_t mGestaltOSVersion;

// Packs a kernel release text ("major.minor[.bugfix]" followed by anything) as described above.
// False when the text does not begin with "major.minor"; `version` is written only on success.
bool PackSystemVersion(const char* release, int32_t* version);

// The running system's version from uname. False when uname fails or its release cannot be read;
// `version` is written only on success.
bool GestaltSystemVersion(int32_t* version);

} // namespace KRN
