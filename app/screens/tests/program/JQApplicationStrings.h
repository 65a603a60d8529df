#pragma once

// The application's string file (the program's "Morphery.strings" from the source tree) registered for a
// test's lifetime, so that the application strings its dialogs show are the real texts rather than empty
// ones. Header-only; main thread.

#include <filesystem>
#include <string>

#include "shell/KRNStringFile.h"

namespace nPendra::screenstest {

class ApplicationStrings {
public:
    ApplicationStrings() : mPrevious(KRN::ResourcesFolder()) {
        // VX_ARCHIVE_CHECK is app/screens/tests/archive_check.py of the source tree.
        const std::filesystem::path root = std::filesystem::path(VX_ARCHIVE_CHECK).parent_path() / "../../..";
        KRN::SetResourcesFolder((root / "shell/program/Resources").lexically_normal().string());
        KRN::RegisterStringFile(kTable);
        KRN::ForgetStringTables();
    }
    ~ApplicationStrings() {
        KRN::UnregisterStringFile(kTable);
        KRN::SetResourcesFolder(mPrevious);
        KRN::ForgetStringTables();
    }
    ApplicationStrings(const ApplicationStrings&) = delete;
    ApplicationStrings& operator=(const ApplicationStrings&) = delete;

    // The text of the key, never empty while the table is registered (an empty text fails the caller).
    static std::string Text(const char* key) {
        const std::string text = KRN::GetResString(key);
        EXPECT_FALSE(text.empty()) << key;
        return text;
    }

private:
    static constexpr const char* kTable = "Morphery";
    std::string mPrevious;
};

} // namespace nPendra::screenstest
