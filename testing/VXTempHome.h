#pragma once

#include <string>

namespace vx::testing {

// A fresh folder under the system's temporary folder, removed with everything in it when the
// object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return mPath; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// A temporary home: HOME, the XDG folders and the runtime folder point into a TempDir for the
// object's lifetime, so that preferences, lock files and user data never touch the real ones.
// The previous values come back when it goes away.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    const std::string& Path() const { return mDir.Path(); }

private:
    struct Saved {
        std::string name;
        bool present;
        std::string value;
    };
    TempDir mDir;
    Saved mSaved[7];
};

} // namespace vx::testing
