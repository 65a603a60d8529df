#include "shell/KRNProcessSignature.h"

#include <cstdio>
#include <map>
#include <memory>

#include "host/VXProcessLock.h"

namespace KRN {

namespace {

// The locks this process holds, by signature.
std::map<uint32_t, std::unique_ptr<vx::host::ProcessLock>>& HeldLocks() {
    static std::map<uint32_t, std::unique_ptr<vx::host::ProcessLock>> sLocks;
    return sLocks;
}

} // namespace

std::string ProcessSignatureLockName(uint32_t signature) {
    std::string name = "ProcessSignature:";
    for (int shift = 24; shift >= 0; shift -= 8) {
        const auto character = static_cast<unsigned char>(signature >> shift);
        if (character >= 0x20 && character < 0x7F && character != '\\') {
            name += static_cast<char>(character);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", character);
            name += escaped;
        }
    }
    return name;
}

bool HoldProcessSignature(uint32_t signature) {
    auto& locks = HeldLocks();
    if (locks.count(signature) != 0) {
        return true;
    }
    auto lock = std::make_unique<vx::host::ProcessLock>(ProcessSignatureLockName(signature));
    if (!lock->TryAcquire()) {
        return false;
    }
    locks.emplace(signature, std::move(lock));
    return true;
}

void ReleaseProcessSignature(uint32_t signature) {
    HeldLocks().erase(signature);
}

bool ProcessSignatureIsRunning(uint32_t signature) {
    if (HeldLocks().count(signature) != 0) {
        return false;
    }
    // A probe that gets the lock gives it back at once: no one else held it.
    vx::host::ProcessLock probe(ProcessSignatureLockName(signature));
    if (probe.TryAcquire()) {
        probe.Release();
        return false;
    }
    std::string path;
    // A lock that cannot be made says nothing about other processes.
    return vx::host::ProcessLock::LockFilePath(probe.Name(), path);
}

} // namespace KRN
