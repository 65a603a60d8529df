// The installer on the desktop: the installed desktop entry and MIME package, checked by the freedesktop
// tools on a temporary data home.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "testing/VXTempHome.h"
#include "testing/VXTestData.h"

namespace {

namespace fs = std::filesystem;

// The output of a shell command with its standard error, and its status after a last line "status=N".
std::string Output(const std::string& command) {
    std::string text;
    if (FILE* pipe = popen(("(" + command + ") 2>&1; echo status=$?").c_str(), "r")) {
        char buffer[512];
        while (size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
            text.append(buffer, read);
        }
        pclose(pipe);
    }
    return text;
}

TEST(ParcelorDesktop, TheInstalledEntryOpensArchivesOfItsType) {
    vx::testing::TempDir folder;
    const std::string build = fs::path(VX_TEST_BINARY).parent_path().parent_path().string();
    const std::string prefix = folder / "prefix";
    ASSERT_EQ(Output("cmake --install '" + build + "' --prefix '" + prefix + "' >/dev/null"), "status=0\n");
    const std::string entry = prefix + "/share/applications/parcelor.desktop";
    const std::string package = prefix + "/share/mime/packages/x-kivos2pack.xml";
    ASSERT_TRUE(fs::exists(entry));
    ASSERT_TRUE(fs::exists(package));
    // The program with its data folder beside it, and on the path.
    EXPECT_TRUE(fs::exists(prefix + "/lib/parcelor/Resources/PLData/Sys/Resources.ini"));
    ASSERT_TRUE(fs::is_symlink(prefix + "/bin/Parcelor"));
    EXPECT_TRUE(fs::equivalent(prefix + "/bin/Parcelor", prefix + "/lib/parcelor/Parcelor"));

    EXPECT_EQ(Output("desktop-file-validate '" + entry + "'"), "status=0\n");
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nExec=Parcelor %f\n"), std::string::npos);
    EXPECT_NE(text.find("\nMimeType=application/x-kivos2pack;\n"), std::string::npos);

    // A data home of its own with the two files, as a desktop's databases see them.
    const std::string data = folder / "data";
    fs::create_directories(data + "/applications");
    fs::create_directories(data + "/mime/packages");
    fs::copy_file(entry, data + "/applications/parcelor.desktop");
    fs::copy_file(package, data + "/mime/packages/x-kivos2pack.xml");
    std::ofstream(folder / "x.Kivos2Pack") << "archive";
    const std::string environment = "env XDG_DATA_HOME='" + data + "' XDG_CONFIG_HOME='" +
                                    (folder / "config") + "' XDG_DATA_DIRS=/usr/share XDG_CURRENT_DESKTOP= ";
    ASSERT_EQ(Output(environment + "update-mime-database '" + data + "/mime'"), "status=0\n");
    ASSERT_EQ(Output(environment + "update-desktop-database '" + data + "/applications'"), "status=0\n");
    EXPECT_EQ(Output(environment + "xdg-mime query filetype '" + (folder / "x.Kivos2Pack") + "'"),
              "application/x-kivos2pack\nstatus=0\n");
    EXPECT_EQ(Output(environment + "xdg-mime query default application/x-kivos2pack"),
              "parcelor.desktop\nstatus=0\n");
    // Other files keep their own type.
    std::ofstream(folder / "notes.txt") << "notes";
    EXPECT_EQ(Output(environment + "xdg-mime query filetype '" + (folder / "notes.txt") + "'"),
              "text/plain\nstatus=0\n");
}

} // namespace
