/*
 * Compares the stored build number with the running one and lets the user quit when a later build
 * left its mark. LaterBuildHasRun makes the decision without side effects; CheckForLaterBuild acts
 * on it, and simply returns when no later build is found or the user accepts.
 */
#include "shell/KRNLaterBuild.h"

#include <cstdlib>
#include <string>

#include "host/VXHostMessageBox.h"
#include "host/VXPreferences.h"
#include "shell/KRNAlert.h"
#include "shell/KRNGameName.h"
#include "shell/KRNPreferences.h"
#include "shell/KRNSystemCheck.h"
#include "shell/KRNStringFile.h"

namespace KRN {

namespace {

constexpr const char* kBuildNumberKey = "TolvaBuildNumber";

// The stored build number of the game's domain, 0 when it has none.
uint32_t GameBuildNumber(const vx::host::Preferences* game) {
    if (game == nullptr)
        return 0;
    const vx::host::PreferenceValue* value = game->Find(kBuildNumberKey);
    if (!value)
        return 0;
    // The number may be stored as an integer or as decimal text. A negative integer is taken by
    // its 32 bits, so -1 counts as 4294967295.
    if (const int32_t* number = value->AsInteger())
        return static_cast<uint32_t>(*number);
    // Text that does not start with a number gives 0, the same as no entry.
    if (const std::string* text = value->AsString())
        return static_cast<uint32_t>(std::strtoul(text->c_str(), nullptr, 10));
    return 0;
}

} // namespace

bool LaterBuildHasRun(const vx::host::Preferences* game, const char* releaseBuildKey, bool preview) {
    // The whole 32-bit number counts: build numbers above 65535 must not wrap to small ones.
    uint32_t stored = GetPrefAsUInt32(kBuildNumberKey, 0);
    if (stored == 0)
        stored = GameBuildNumber(game);
    if (stored > static_cast<uint32_t>(mBuildNumber))
        return true;
    // Reached only when the number itself shows no later build; outside the preview edition the
    // key is not looked up.
    return preview && releaseBuildKey != nullptr && HasPref(releaseBuildKey);
}

void CheckForLaterBuild(const vx::host::Preferences* game, const char* releaseBuildKey, bool preview) {
    if (!LaterBuildHasRun(game, releaseBuildKey, preview))
        return;
    vx::host::Alert alert;
    alert.kind = vx::host::AlertKind::kStop;
    alert.message = GetResString("LaterVersionFound_err");
    alert.explanation = GetResString("LaterVersionFound_explain");
    FormatCFStringWithGameName(alert.message);
    FormatCFStringWithGameName(alert.explanation);
    alert.buttons = {"OK", "Cancel"};
    alert.defaultButton = 0;
    // Answers are button indexes: 1 is Cancel, the second entry in the list above.
    if (RunAlert(alert) == 1)
        std::exit(0);
}

} // namespace KRN
