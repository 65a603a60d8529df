/*
 * Forwards the process signature check and the registry value read to KRN and nPendra, returning
 * their answers unchanged.
 */
#include "installer/InstallerApp.h"

#include "app/core/setup/JQAppSetup.h"
#include "shell/KRNProcessSignature.h"

bool ProcessSignatureIsRunning(uint32_t signature) {
    return KRN::ProcessSignatureIsRunning(signature);
}

bool ReadKivos2RegValue(const char* name, uint32_t& value, const char* subKey) {
    return nPendra::ReadKivos2RegValue(name, value, subKey);
}
