#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace vx::testing {

// Switches the process to a time zone given as a POSIX TZ rule, which needs no zone database, and puts
// the previous zone back when it ends.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* rule) {
        const char* previous = std::getenv("TZ");
        mHadPrevious = previous != nullptr;
        if (mHadPrevious) {
            mPrevious = previous;
        }
        setenv("TZ", rule, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (mHadPrevious) {
            setenv("TZ", mPrevious.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    bool mHadPrevious = false;
    std::string mPrevious;
};

} // namespace vx::testing
