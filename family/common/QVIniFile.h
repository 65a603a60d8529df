#pragma once

#include <vector>

#include "files/KJIniFile.h"
#include "text/KJString.h"

// An ini file that looks for a section under each of its contexts first ("<context>-<section>"), then
// under its plain name, so that one file can hold variants chosen by the caller or by the command line
// ("-iniContext A;B"). A value read from a context section has every "%GameDataDir%" (any case) replaced
// by the game-data folder; a value of the plain section is given as it stands.
class cQVIniFile : public cKJIniFile {
public:
    static constexpr const char* kContextSwitch = "iniContext";
    static constexpr const char* kGameDataMarker = "%GameDataDir%";

    // `context` (may be null or empty) is the first context; the command line's contexts follow.
    explicit cQVIniFile(const cKJString& path, const char* context = nullptr);

    bool ReadEntry(const cKJString& section, const cKJString& key, cKJString& value) override;
    bool EnumEntries(const cKJString& section, EnumCallback callback, void* context) override;
    // True when a context section or the plain section exists.
    bool SectionExists(const cKJString& section) override;

    const std::vector<cKJString>& Contexts() const { return mContexts; }

private:
    static cKJString ContextSection(const cKJString& context, const cKJString& section);
    static void ReplaceGameDataDir(cKJString& value);

    std::vector<cKJString> mContexts;
};
