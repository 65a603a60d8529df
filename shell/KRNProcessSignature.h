#pragma once

#include <cstdint>
#include <string>

// "Is that program running": a program that others must be able to see running holds the lock of its
// four-character process signature (for instance 'K2MR' for the editor, 'Kiv2' for the game) for its whole
// life; any process asks whether someone holds it. One lock name per signature, shared by every process of
// the user (vx::host::ProcessLock); the kernel drops the lock when the holder ends in any way. Main thread.
namespace KRN {

// The lock name of a signature: "ProcessSignature:" and the four characters, high byte first, each
// character outside printable ASCII as "\xNN".
std::string ProcessSignatureLockName(uint32_t signature);

// Takes the signature's lock and keeps it until ReleaseProcessSignature or the end of the process. True when
// this process holds it afterwards (also when it held it already); false when another process holds it or
// the lock cannot be taken.
bool HoldProcessSignature(uint32_t signature);
// Gives up a lock that HoldProcessSignature took; nothing when this process does not hold it.
void ReleaseProcessSignature(uint32_t signature);

// Whether a process other than this one holds the signature's lock. False when this process holds it
// itself, and when the lock cannot be probed.
bool ProcessSignatureIsRunning(uint32_t signature);

} // namespace KRN
