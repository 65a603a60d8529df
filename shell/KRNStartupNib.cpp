/*
 * Offers one static nib, a table pairing window names with builder functions, for registration;
 * registering removes the nib first, so calls may be repeated.
 */
#include "shell/KRNFirstRun.h"
#include "shell/KRNNib.h"
#include "shell/KRNStartup.h"

namespace KRN {

namespace {

const NibWindowBuilder kWindows[] = {
    {"FinishInstallation", &BuildFinishInstallationWindow},
};

const Nib kStartupNib = {"Morphery", kWindows, sizeof kWindows / sizeof kWindows[0], nullptr, 0};

} // namespace

void RegisterStartupNib() {
    UnregisterNib(&kStartupNib);
    RegisterNib(&kStartupNib);
}

void UnregisterStartupNib() {
    UnregisterNib(&kStartupNib);
}

} // namespace KRN
