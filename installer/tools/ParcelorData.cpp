/*
 * Builds the installer's data folder in one pass. WriteDataFolder loads the fonts into memory,
 * then writes the registration file, the UI-text package and the fonts folder, stopping at the
 * first step that fails. Plain files go through WriteFile and the package through
 * WriteTextPackage, but both build a ".new" neighbour and let Replace rename it into place.
 * Helpers return false through Fail, so the first message set on the caller's string is the one
 * reported.
 */
#include "installer/tools/ParcelorData.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "text/KJString.h"

namespace nParcelorData {
namespace {

namespace fs = std::filesystem;

bool Fail(std::string* error, const std::string& what) {
    if (error != nullptr) {
        *error = what;
    }
    return false;
}

// The file's place with ".new" added: written first, then renamed over the place.
fs::path Beside(const fs::path& path) {
    return fs::path(path.string() + ".new");
}

// On failure the ".new" file is removed again. That call overwrites `code`, so the message is
// built from the two paths alone.
bool Replace(const fs::path& written, const fs::path& path, std::string* error) {
    std::error_code code;
    fs::rename(written, path, code);
    if (code) {
        fs::remove(written, code);
        return Fail(error, "cannot rename " + written.string() + " to " + path.string());
    }
    return true;
}

bool MakeFolder(const fs::path& folder, std::string* error) {
    std::error_code code;
    fs::create_directories(folder, code);
    // The code is tested, not the returned bool: create_directories also returns false when the
    // folder is already there, which is fine here.
    return !code || Fail(error, "cannot make the folder " + folder.string());
}

bool WriteFile(const fs::path& path, const std::string& bytes, std::string* error) {
    if (!MakeFolder(path.parent_path(), error)) {
        return false;
    }
    const fs::path written = Beside(path);
    FILE* file = std::fopen(written.c_str(), "wb");
    if (file == nullptr) {
        return Fail(error, "cannot write " + written.string());
    }
    const bool complete = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. It also flushes the
    // buffer, so a full disk may show only here.
    if (std::fclose(file) != 0 || !complete) {
        std::error_code code;
        fs::remove(written, code);
        return Fail(error, "cannot write " + written.string());
    }
    return Replace(written, path, error);
}

bool ReadFile(const fs::path& path, std::string& bytes) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool WriteTextPackage(const fs::path& path, std::string* error) {
    if (!MakeFolder(path.parent_path(), error)) {
        return false;
    }
    // A package already at the place would be added to, not replaced.
    const fs::path written = Beside(path);
    std::error_code code;
    fs::remove(written, code);
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool complete =
        package->Init() && package->SetPath(cKJString(written.c_str())) && package->Open(true, true);
    for (const tText& text : Texts()) {
        for (const uint32_t language : kLanguages) {
            // Wording gives null for a language it has no case for, and a std::string must not be
            // built from null: a language added to kLanguages needs its case there too.
            const std::string wording = Wording(text, language);
            complete = complete && package->WriteRecord(cVXPersistResourceKey(kTextType, language, text.id),
                                                        wording.data(), uint32_t(wording.size()));
        }
    }
    // Close stands on the left so that it runs even when an earlier step failed. The package has
    // to be closed before it is renamed or removed.
    complete = package->Close() && complete;
    package->Shutdown();
    if (!complete) {
        fs::remove(written, code);
        return Fail(error, "cannot write the package " + written.string());
    }
    return Replace(written, path, error);
}

using tFonts = std::vector<std::pair<std::string, std::string>>;

bool ReadFonts(const fs::path& source, tFonts& fonts, std::string* error) {
    for (const char* name : kFontFiles) {
        std::string bytes;
        // An empty font file counts as unreadable.
        if (!ReadFile(source / name, bytes) || bytes.empty()) {
            return Fail(error, "cannot read the font " + (source / name).string() +
                                   " (Debian package fonts-dejavu-core)");
        }
        fonts.emplace_back(name, std::move(bytes));
    }
    return true;
}

bool WriteFonts(const tFonts& fonts, const fs::path& folder, std::string* error) {
    for (const auto& [name, bytes] : fonts) {
        if (!WriteFile(folder / name, bytes, error)) {
            return false;
        }
    }
    return WriteFile(folder / kFontStyleFile, FontStyleFileText(), error);
}

} // namespace

bool WriteDataFolder(const std::string& folder, const std::string& fontSource, std::string* error) {
    if (folder.empty()) {
        return Fail(error, "no data folder given");
    }
    // The fonts are read first, so that a missing font package leaves nothing written.
    tFonts fonts;
    if (!ReadFonts(fs::path(fontSource), fonts, error)) {
        return false;
    }
    const fs::path root(folder);
    // Files already renamed into place stay when a later step fails; each of them is whole by
    // itself.
    return WriteFile(root / kRegistrationFile, RegistrationFileText(), error) &&
           WriteTextPackage(root / kTextPackage, error) && WriteFonts(fonts, root / kFontsFolder, error);
}

} // namespace nParcelorData
