#pragma once

#include <clocale>
#include <cstdlib>
#include <string>

#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

namespace vx::testing {

// Switches the whole process to a locale whose decimal point is a comma, for the life of the object,
// then back to the C locale. The locale is compiled from tests/data/comma_numeric.def with the C
// library's localedef into a temporary folder; Active() is false when localedef could not build it.
class ScopedCommaLocale {
public:
    ScopedCommaLocale() {
        const char* previous = std::getenv("LOCPATH");
        mHadLocPath = previous != nullptr;
        if (mHadLocPath) {
            mLocPath = previous;
        }
        const std::string command = "localedef -f UTF-8 -i '" + DataPath("comma_numeric.def") + "' '" +
                                    (mDir / "xx_XX.UTF-8") + "' >/dev/null 2>&1";
        // localedef reports the categories the definition leaves out, and fails its status for them.
        [[maybe_unused]] const int status = std::system(command.c_str());
        setenv("LOCPATH", mDir.Path().c_str(), 1);
        mActive = std::setlocale(LC_ALL, "xx_XX.UTF-8") != nullptr;
    }

    ~ScopedCommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (mHadLocPath) {
            setenv("LOCPATH", mLocPath.c_str(), 1);
        } else {
            unsetenv("LOCPATH");
        }
    }

    ScopedCommaLocale(const ScopedCommaLocale&) = delete;
    ScopedCommaLocale& operator=(const ScopedCommaLocale&) = delete;

    bool Active() const { return mActive; }

private:
    TempDir mDir;
    bool mHadLocPath = false;
    std::string mLocPath;
    bool mActive = false;
};

} // namespace vx::testing
