#include "framework/VXFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "framework/VXApp.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

constexpr uint32_t kDriveRemovable = 2;
constexpr uint32_t kDriveCompactDisc = 5;

// The service with its host questions answered by the test: the program's path, and a drive list with
// a type per drive.
class TestFileSystem : public cVXFileSystem {
public:
    explicit TestFileSystem(std::string applicationPath, bool readable = true)
        : mApplicationPath(std::move(applicationPath)), mReadable(readable) {}

    // The service lower-cases a drive's first letter before it asks for the type.
    void AddDrive(const std::string& root, uint32_t type) {
        mDrives.push_back(root);
        std::string asked = root;
        asked[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(asked[0])));
        mDriveTypes[asked] = type;
    }

protected:
    bool ReadApplicationPath(cKJString& path) override {
        if (mReadable)
            path = mApplicationPath;
        return mReadable;
    }

    uint32_t ReadDriveStrings(uint32_t size, char* buffer) override {
        std::string list;
        for (const std::string& drive : mDrives)
            list.append(drive).push_back('\0');
        if (list.empty())
            return 0;
        if (size <= list.size())
            return static_cast<uint32_t>(list.size() + 1);
        std::copy(list.begin(), list.end(), buffer);
        buffer[list.size()] = '\0';
        return static_cast<uint32_t>(list.size());
    }

    uint32_t ReadDriveType(const char* root) override {
        const auto found = mDriveTypes.find(root);
        return found != mDriveTypes.end() ? found->second : 0;
    }

private:
    std::string mApplicationPath;
    bool mReadable;
    std::vector<std::string> mDrives;
    std::map<std::string, uint32_t> mDriveTypes;
};

// Either separator, as the folder search may join with the other one.
std::string Slashed(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

class VXFileSystemTest : public ::testing::Test {
protected:
    VXFileSystemTest() { std::filesystem::create_directories(AppDirectory()); }

    std::string AppDirectory() const { return mDir / "Game/"; }
    std::string AppPath() const { return AppDirectory() + "Morphery.bin"; }
    std::string IniPath() const { return AppDirectory() + "Morphery.ini"; }

    vx::testing::TempDir mDir;
};

} // namespace

TEST(cVXFileSystem, SplitsTheApplicationPath) {
    struct Case {
        const char* name;
        const char* path;
        bool readable;
        const char* drive;
        const char* directory;
        const char* appName;
        const char* extension;
    };
    const Case kCases[] = {
        {"host path", "/opt/kivos/Morphery", true, "\\", "/opt/kivos/", "Morphery", ""},
        {"with extension", "/opt/kivos/Morphery.app.bin", true, "\\", "/opt/kivos/", "Morphery.app", ".bin"},
        {"program style", "\\Games\\Kivos\\Parcelor.exe", true, "\\", "\\Games\\Kivos\\", "Parcelor", ".exe"},
        {"unreadable", "", false, "\\", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestFileSystem fileSystem(c.path, c.readable);
        EXPECT_STREQ(fileSystem.AppDrive(), c.drive);
        EXPECT_STREQ(fileSystem.AppDirectory(), c.directory);
        EXPECT_STREQ(fileSystem.AppName(), c.appName);
        EXPECT_STREQ(fileSystem.AppExtension(), c.extension);
    }
}

TEST_F(VXFileSystemTest, DirectoriesComeFromTheIniFile) {
    const std::string app = AppDirectory();
    const std::string root = mDir.Path();
    struct Case {
        const char* name;
        bool withIni;
        std::string ini;
        std::string data;
        std::string plugIn;
    };
    const Case kCases[] = {
        {"no ini file", false, "", app, app + "Plugins\\"},
        {"entries present", true, "[Directories]\r\nData = Content\r\nPlugIn = Mods\\\r\n", app + "Content",
         app + "Mods\\"},
        {"entries empty", true, "[Directories]\r\nData =\r\nPlugIn =   \r\n", app, app + "Plugins\\"},
        {"entries absent", true, "[Directories]\r\nOther = x\r\n[Elsewhere]\r\nData = y\r\n", app,
         app + "Plugins\\"},
        {"relative above the application", true, "[directories]\r\ndata = ..\\Shared\r\nplugin = ./Extra\r\n",
         root + "\\Shared", app + "Extra"},
        {"absolute", true, "[Directories]\r\nData = /srv/kivos/data\r\nPlugIn = \\srv\\plug\\\r\n",
         "/srv/kivos/data", "\\srv\\plug\\"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(IniPath());
        if (c.withIni)
            WriteText(IniPath(), c.ini);
        TestFileSystem fileSystem(AppPath());
        EXPECT_EQ(std::string(fileSystem.DataDirectory()), c.data);
        EXPECT_EQ(std::string(fileSystem.PlugInDirectory()), c.plugIn);
    }
}

TEST_F(VXFileSystemTest, AnswersAreKeptAfterFirstUse) {
    WriteText(IniPath(), "[Directories]\r\nData = First\r\n");
    TestFileSystem fileSystem(AppPath());
    const std::string first = fileSystem.DataDirectory();
    WriteText(IniPath(), "[Directories]\r\nData = Second\r\n");
    EXPECT_EQ(std::string(fileSystem.DataDirectory()), first);
    EXPECT_EQ(first, AppDirectory() + "First");
}

TEST_F(VXFileSystemTest, SettersFixAnswersOnlyForExistingFolders) {
    WriteText(IniPath(), "[Directories]\r\nData = FromIni\r\nPlugIn = FromIni\r\n");
    const std::string chosen = mDir / "Chosen";
    std::filesystem::create_directories(chosen);

    TestFileSystem fileSystem(AppPath());
    EXPECT_TRUE(fileSystem.SetDataDirectory(cKJString(chosen)));
    EXPECT_EQ(std::string(fileSystem.DataDirectory()), chosen);
    EXPECT_FALSE(fileSystem.SetPluginDirectory(cKJString(mDir / "Missing")));
    EXPECT_EQ(std::string(fileSystem.PlugInDirectory()), AppDirectory() + "FromIni");

    TestFileSystem named(AppPath());
    std::filesystem::remove(IniPath());
    named.SetPluginDirectoryName(cKJString("Extensions"));
    cKJString name;
    named.GetPluginDirectoryName(name);
    EXPECT_EQ(name, "Extensions");
    EXPECT_EQ(std::string(named.PlugInDirectory()), AppDirectory() + "Extensions\\");

    TestFileSystem moved(AppPath());
    EXPECT_TRUE(moved.SetAppDirectory(cKJString(chosen + "/")));
    EXPECT_EQ(std::string(moved.AppDirectory()), chosen + "/");
    EXPECT_STREQ(moved.AppName(), "");
}

TEST_F(VXFileSystemTest, WithoutADiscTheDiscAnswersAreTheInstalledOnes) {
    WriteText(IniPath(), "[Directories]\r\nData = Content\r\n");
    TestFileSystem fileSystem(AppPath());
    EXPECT_STREQ(fileSystem.CDDataDirectory(), fileSystem.DataDirectory());
    EXPECT_STREQ(fileSystem.CDAppDrive(), fileSystem.AppDrive());
    EXPECT_STREQ(fileSystem.CDAppDirectory(), fileSystem.AppDirectory());
    EXPECT_STREQ(fileSystem.CDPlugInDirectory(), fileSystem.PlugInDirectory());
    EXPECT_FALSE(fileSystem.FindCDDrive());

    // The host's own drive list is empty on this platform.
    cVXFileSystem hostFileSystem;
    EXPECT_FALSE(hostFileSystem.FindCDDrive());
    EXPECT_STREQ(hostFileSystem.CDDataDirectory(), hostFileSystem.DataDirectory());
}

// The disc drive is a test folder behind a drive letter, which the path layer drops on this host.
TEST_F(VXFileSystemTest, DiscSearchRecognisesTheDisc) {
    const std::string discFolder = mDir / "disc/";
    WriteText(discFolder + "Zandu.ini", "[Morphery]\r\nApp = Bin\\\r\nData = Content\\\r\n");
    WriteText(discFolder + "Install/Game/Morphery.bin", "program");
    WriteText(discFolder + "Install/Other/readme.txt", "text");
    const std::string disc = "x:" + discFolder;
    const std::string app = AppDirectory();

    vx::testing::FakeFrameWork framework;
    cVXApp application(0x0C3F4084, "Morphery");
    framework.SetApplication(&application);

    struct Case {
        const char* name;
        uint32_t discType;
        bool useIni;
        bool recursive;
        const char* expectedPath;
        bool found;
        std::string appDirectory;
        std::string dataDirectory;
    };
    const Case kCases[] = {
        {"disc ini file", kDriveCompactDisc, true, false, "", true, disc + "Bin\\", disc + "Content\\"},
        {"removable drive above b", kDriveRemovable, true, false, "", true, disc + "Bin\\",
         disc + "Content\\"},
        {"fixed drive is no disc", 3, true, false, "", false, app, app},
        {"expected application path", kDriveCompactDisc, false, true, "Install/Game/Morphery.bin", true,
         disc + "Install/Game/", disc + "Install/Game/"},
        {"expected path missing", kDriveCompactDisc, false, true, "Install/Nothing.bin", false, app, app},
        {"search for the program", kDriveCompactDisc, false, true, "", true, disc + "Install/Game/", app},
        {"no way to recognise it", kDriveCompactDisc, false, false, "", false, app, app},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TestFileSystem fileSystem(AppPath());
        fileSystem.AddDrive("A:\\", kDriveRemovable);
        fileSystem.AddDrive("X:" + discFolder, c.discType);
        fileSystem.UseCDIniFile(c.useIni);
        fileSystem.AllowRecursiveCDSearch(c.recursive);
        fileSystem.SetExpectedCDAppPath(cKJString(c.expectedPath));
        EXPECT_EQ(fileSystem.FindCDDrive(), c.found);
        EXPECT_EQ(std::string(fileSystem.CDAppDrive()), c.found ? disc : std::string("\\"));
        EXPECT_EQ(Slashed(fileSystem.CDAppDirectory()), Slashed(c.appDirectory));
        EXPECT_EQ(Slashed(fileSystem.CDDataDirectory()), Slashed(c.dataDirectory));
    }
}

TEST_F(VXFileSystemTest, PDirCopiesThePlugInDirectory) {
    KJ::ResetServiceCaches();
    cKJString directory("unchanged");
    KJ::PDir(directory);
    EXPECT_EQ(directory, "unchanged");
    {
        vx::testing::FakeFrameWork framework;
        auto* fileSystem = new TestFileSystem(AppPath());
        fileSystem->AddRef();
        ASSERT_TRUE(framework.AddSystemService(fileSystem));
        KJ::PDir(directory);
        EXPECT_EQ(directory, AppDirectory() + "Plugins\\");
        EXPECT_EQ(static_cast<cIVXFileSystem*>(fileSystem), KJ::FS());
        KJ::ResetServiceCaches();
        framework.RemoveSystemService(fileSystem);
        fileSystem->Release();
    }
}
