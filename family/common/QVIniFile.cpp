/*
 * Reads ini entries through a list of contexts, tried in order before the plain section. The
 * constructor fills the list from its argument and the command line, and the three lookups build
 * section names with ContextSection. They call the base class by qualified name, since a virtual
 * call would come back to these overrides and add the contexts again.
 */
#include "family/common/QVIniFile.h"

#include <cstring>

#include "family/common/QVAppCommon.h"
#include "framework/VXFrameWork.h"
#include "system/KJCmdLine.h"

namespace {

constexpr uint32_t kGameDataDirId = 0x4BCFCE5E;

} // namespace

cQVIniFile::cQVIniFile(const cKJString& path, const char* context) : cKJIniFile(path) {
    if (context != nullptr && context[0] != '\0') {
        mContexts.emplace_back(context);
    }
    cIVXFrameWork* framework = KJGetFramework();
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    cKJString value;
    if (commandLine == nullptr || !commandLine->IsSwitchPresent(kContextSwitch, value, false)) {
        return;
    }
    const std::string text(value.Data(), value.Strlen());
    size_t start = 0;
    // "A;;B" gives the contexts A and B: empty parts are skipped, and blanks are not trimmed. For
    // an empty text the loop runs once and adds nothing.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            mContexts.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
}

cKJString cQVIniFile::ContextSection(const cKJString& context, const cKJString& section) {
    cKJString name(context);
    name.Append("-", 1);
    name.Append(section);
    return name;
}

void cQVIniFile::ReplaceGameDataDir(cKJString& value) {
    cKJString folder;
    if (!QV::Dir(kGameDataDirId, &folder, false, false)) {
        // When the folder is unknown the marker stays in the value, and the read still succeeds.
        return;
    }
    const uint32_t markerLength = static_cast<uint32_t>(std::strlen(kGameDataMarker));
    uint32_t position = value.Find(kGameDataMarker, 0, false);
    while (position != cIVXString::kNotFound) {
        value.Erase(position, markerLength);
        value.Insert(position, folder);
        // The search goes on behind the inserted folder, so a folder that itself contains the
        // marker cannot make the loop endless.
        position = value.Find(kGameDataMarker, position + folder.Strlen(), false);
    }
}

bool cQVIniFile::ReadEntry(const cKJString& section, const cKJString& key, cKJString& value) {
    for (const cKJString& context : mContexts) {
        // The fallback works per key: a key missing from one context section is looked for in the
        // next, then in the plain section.
        if (cKJIniFile::ReadEntry(ContextSection(context, section), key, value)) {
            ReplaceGameDataDir(value);
            return true;
        }
    }
    return cKJIniFile::ReadEntry(section, key, value);
}

bool cQVIniFile::EnumEntries(const cKJString& section, EnumCallback callback, void* context) {
    for (const cKJString& name : mContexts) {
        const cKJString contextSection = ContextSection(name, section);
        if (cKJIniFile::SectionExists(contextSection)) {
            // Here the fallback works per section: the first context section that exists is listed
            // alone, so keys found only in the plain section are not reported.
            return cKJIniFile::EnumEntries(contextSection, callback, context);
        }
    }
    return cKJIniFile::EnumEntries(section, callback, context);
}

bool cQVIniFile::SectionExists(const cKJString& section) {
    for (const cKJString& context : mContexts) {
        if (cKJIniFile::SectionExists(ContextSection(context, section))) {
            return true;
        }
    }
    return cKJIniFile::SectionExists(section);
}
