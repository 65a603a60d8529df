// Installations on the sample game: packages into "Downloads/" under their checksum's name and announced
// to the content registry, other files into "Teleport/" with one suffix and the manifest copy, files
// without a manifest checksum named by the registry's checksum, failures that leave the user-data tree as
// it was, and the order in which the installation's steps reach the disk.

#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "installer/tests/InstallerArchiveTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTracedChild.h"

namespace {

using namespace vx::installertest;

class InstallerInstallation : public InstallerArchiveTest {
protected:
    void SetUp() override {
        InstallerArchiveTest::SetUp();
        if (!HasFatalFailure()) {
            StartRegistry();
        }
    }
    // Opens and installs the archive with a fresh installer; the installation's result.
    bool Install(const std::string& path) {
        RecordingInstaller& installer = Open(path);
        EXPECT_EQ(installer.windows, std::vector<uint32_t>{cInstallerApp::kConfirmArchiveWindow});
        return installer.InstallArchive();
    }
    static std::vector<std::string> Sorted(std::vector<std::string> names) {
        std::sort(names.begin(), names.end());
        return names;
    }
    // The archive's installation in a child process, traced by strace from before its start (the calls
    // that reach the disk, with the paths of descriptors), with strace's fault `inject` ("" for none):
    // the child's status (0 when it installed) and the trace's lines.
    vx::testing::TracedRun InstallTraced(const std::string& archive, const std::string& inject) const {
        return vx::testing::RunTraced(
            [&](const std::function<void()>& traceFromHere) {
                RecordingInstaller installer;
                installer.ProcessArchiveWithPath(archive.c_str());
                traceFromHere();
                return installer.InstallArchive() ? 0 : 1;
            },
            "fsync,fdatasync,mkdir,mkdirat,rename,renameat,renameat2,unlink,unlinkat", inject,
            Scratch("installation.trace"));
    }

    std::vector<std::string> TeleportNames() const { return Names(Teleport()); }
    std::vector<std::string> DownloadsNames() const { return Names(Downloads()); }
    // The sorted entry names of a folder; none when it does not exist.
    static std::vector<std::string> Names(const std::string& folder) {
        std::vector<std::string> names;
        if (std::filesystem::exists(folder)) {
            for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(InstallerInstallation, TheSampleArchiveGoesToDownloadsAndIntoTheUsersRegistry) {
    const std::string custom = Downloads() + "Custom.package";
    const cQVCrc128 checksum = ChecksumOfFile(custom);
    const std::string text = ChecksumText(checksum);
    RecordingInstaller& installer = Open(Downloads() + "Custom.Kivos2Pack");
    ASSERT_TRUE(installer.InstallArchive());
    EXPECT_TRUE(installer.InstallationWroteFiles());
    EXPECT_EQ(ReadBytes(Downloads() + text + ".package"), ReadBytes(custom));
    EXPECT_EQ(TeleportNames(), std::vector<std::string>{}) << "nothing for the teleport folder";
    // Installed again: the contents are there already, which the success window can say.
    RecordingInstaller& again = Open(Downloads() + "Custom.Kivos2Pack");
    EXPECT_TRUE(again.InstallArchive());
    EXPECT_FALSE(again.InstallationWroteFiles());
    StopRegistry();
    cKJAutoRefCount<cQVContentRegistry> reread(new cQVContentRegistry());
    ASSERT_TRUE(reread->Init());
    cKJString name;
    ASSERT_TRUE(reread->GetSegmentNameGivenCRC(checksum, name));
    EXPECT_STREQ(name.ToChar(), text.c_str());
    reread->Shutdown();
}

TEST_F(InstallerInstallation, OtherTypesGoToTheTeleportFolderWithOneSuffixAndTheManifest) {
    const std::string files[] = {Scratch("A.package"), Scratch("B.package"), Scratch("C.package")};
    for (uint32_t index = 0; index < 3; ++index) {
        ASSERT_TRUE(WritePackage(files[index], 10 + index));
    }
    const std::string a = ChecksumText(ChecksumOfFile(files[0]));
    const std::string b = ChecksumText(ChecksumOfFile(files[1]));
    const std::string c = ChecksumText(ChecksumOfFile(files[2]));
    const std::string archive = Scratch("Mixed.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(
        archive, {{"KivoSkin", files[0], "skin"}, {"lot", files[1], ""}, {"lot", files[2], ""}}, "", "lot"));
    const std::string bytes = ReadBytes(archive);
    uint32_t header = 0;
    for (int at = 0; at < 4; ++at) {
        header |= uint32_t(uint8_t(bytes[18 + at])) << (8 * at);
    }

    ASSERT_TRUE(Install(archive));
    EXPECT_EQ(ReadBytes(Downloads() + a + ".package"), ReadBytes(files[0]));
    EXPECT_EQ(ReadBytes(Teleport() + b + "_0001.Kivos2Tmp"), ReadBytes(files[1]));
    EXPECT_EQ(ReadBytes(Teleport() + c + "_0001.Kivos2Tmp"), ReadBytes(files[2]));
    EXPECT_EQ(ReadBytes(Teleport() + a + "_0001.Kivos2Import"), bytes.substr(0, header))
        << "named after the first file, which went to the downloads folder";
    EXPECT_EQ(TeleportNames().size(), 3u);

    // Again: the downloads folder keeps its file as it was, the teleport files take the next suffix.
    const Tree downloads = Snapshot(Downloads());
    ASSERT_TRUE(Install(archive));
    EXPECT_EQ(Changes(downloads, Snapshot(Downloads())), std::vector<std::string>{});
    EXPECT_EQ(TeleportNames(),
              Sorted({a + "_0001.Kivos2Import", a + "_0002.Kivos2Import", b + "_0001.Kivos2Tmp",
                      b + "_0002.Kivos2Tmp", c + "_0001.Kivos2Tmp", c + "_0002.Kivos2Tmp"}));

    // One taken name of any listed file moves the suffix for all of them.
    std::filesystem::remove_all(Teleport());
    ASSERT_TRUE(WriteBytes(Teleport() + b + "_0001.Kivos2Tmp", "another archive's"));
    ASSERT_TRUE(Install(archive));
    EXPECT_EQ(TeleportNames(), Sorted({a + "_0002.Kivos2Import", b + "_0001.Kivos2Tmp", b + "_0002.Kivos2Tmp",
                                       c + "_0002.Kivos2Tmp"}));
    EXPECT_EQ(ReadBytes(Teleport() + b + "_0001.Kivos2Tmp"), "another archive's");

    // Every suffix taken: the files go without one.
    std::filesystem::remove_all(Teleport());
    for (int number = 1; number <= 9999; ++number) {
        char name[16];
        std::snprintf(name, sizeof name, "_%04d", number);
        ASSERT_TRUE(WriteBytes(Teleport() + b + name + ".Kivos2Tmp", ""));
    }
    RecordingInstaller& installer = Open(archive);
    std::list<cInstallerApp::tPackageInfo> listed = {{1, ChecksumOfFile(files[1]), cKJString(b.c_str())},
                                                     {2, ChecksumOfFile(files[2]), cKJString(c.c_str())}};
    cKJString suffix("kept?");
    EXPECT_FALSE(
        installer.DetermineFileNameSuffixForFilesToBeCopied(listed, cKJString(Teleport().c_str()), suffix));
    EXPECT_STREQ(suffix.ToChar(), "");
    ASSERT_TRUE(installer.InstallArchive());
    EXPECT_EQ(ReadBytes(Teleport() + b + ".Kivos2Tmp"), ReadBytes(files[1]));
    EXPECT_EQ(ReadBytes(Teleport() + c + ".Kivos2Tmp"), ReadBytes(files[2]));
    EXPECT_EQ(ReadBytes(Teleport() + a + ".Kivos2Import"), bytes.substr(0, header));
}

TEST_F(InstallerInstallation, AFileWithoutAManifestChecksumIsNamedByTheRegistrysChecksum) {
    const std::string packages[] = {Scratch("Plain.package"), Scratch("PlainLot.package")};
    ASSERT_TRUE(WritePackage(packages[0], 20, 3, 200));
    ASSERT_TRUE(WritePackage(packages[1], 22, 2, 300));
    const std::string archive = Scratch("Unchecked.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(archive, {{"kivo", packages[0], "", false}, {"lot", packages[1], "", false}}));
    std::string texts[2];
    for (int index = 0; index < 2; ++index) {
        cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(segment->Init() && segment->SetPath(cKJString(packages[index].c_str())) &&
                    segment->Open(true, false));
        cQVCrc128 computed;
        ASSERT_TRUE(mRegistry->ComputeCRCForSegment(segment->AsIVXPersistDBSegment(), computed));
        segment->Shutdown();
        texts[index] = ChecksumText(computed);
    }
    RecordingInstaller& installer = Open(archive);
    for (uint32_t index = 0; index < 2; ++index) {
        cKJString name;
        cKJString type;
        cKJString description;
        uint32_t length = 0;
        bool hasChecksum = true;
        cQVCrc128 listed;
        ASSERT_TRUE(installer.ArchiveReader()->GetPackageFileInfo(index, name, length, type, description,
                                                                  hasChecksum, listed));
        ASSERT_FALSE(hasChecksum);
    }
    ASSERT_TRUE(installer.InstallArchive());
    EXPECT_EQ(ReadBytes(Downloads() + texts[0] + ".package"), ReadBytes(packages[0]));
    EXPECT_EQ(ReadBytes(Teleport() + texts[1] + "_0001.Kivos2Tmp"), ReadBytes(packages[1]));
    EXPECT_EQ(TeleportNames(), Sorted({texts[0] + "_0001.Kivos2Import", texts[1] + "_0001.Kivos2Tmp"}))
        << "no temporary file or folder is left";

    // A file that is no package and has no checksum cannot be named: the installation fails, and the
    // package before it is taken back.
    const std::string other = Scratch("Other.package");
    ASSERT_TRUE(WritePackage(other, 21));
    const std::string text = Scratch("notes.txt");
    ASSERT_TRUE(WriteBytes(text, "not a package"));
    const std::string failing = Scratch("Failing.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(failing, {{"kivo", other, ""}, {"lot", text, "", false}}));
    const Tree before = Snapshot(UserData());
    EXPECT_FALSE(Install(failing));
    EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
}

TEST_F(InstallerInstallation, AFailedInstallationLeavesTheUserDataAsItWas) {
    std::vector<std::string> files;
    for (uint32_t index = 0; index < 3; ++index) {
        files.push_back(Scratch("F" + std::to_string(index) + ".package"));
        // The second file is the large one, for the file-size limit below.
        ASSERT_TRUE(WritePackage(files.back(), 30 + index, index == 1 ? 40 : 2, 4096));
    }
    const std::string mismatch = Scratch("Mismatch.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(
        mismatch, {{"kivo", files[0], ""}, {"kivo", files[1], "", true, true}, {"lot", files[2], ""}}));
    const std::string good = Scratch("Good.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(good, {{"kivo", files[0], ""}, {"kivo", files[1], ""}, {"lot", files[2], ""}}));
    const Tree before = Snapshot(UserData());
    {
        SCOPED_TRACE("a checksum that does not match the bytes of file 2 of 3");
        EXPECT_FALSE(Install(mismatch));
        EXPECT_FALSE(mInstaller->InstallationWroteFiles());
        EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
    }
    {
        SCOPED_TRACE("a full disk: files may not grow past the first file's size");
        const uintmax_t limit = std::filesystem::file_size(files[0]) + 4096;
        ASSERT_LT(limit, std::filesystem::file_size(files[1]));
        vx::testing::ChildProcess child([&](const std::function<void()>&) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) {
                return 2;
            }
            return Install(good) ? 1 : 0;
        });
        EXPECT_EQ(child.Join(), 0) << "the installation fails";
        EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
    }
    // The same archive installs where the disk has room, and the registry hears of its packages.
    EXPECT_TRUE(Install(good));
    for (uint32_t index = 0; index < 2; ++index) {
        cKJString name;
        EXPECT_TRUE(mRegistry->GetSegmentNameGivenCRC(ChecksumOfFile(files[index]), name));
    }
}

// Under the installer's own open-file limit, an archive of thousands of different packages installs whole,
// and one that names the same package 20,000 times installs it once, in seconds; no temporary entry is left.
TEST_F(InstallerInstallation, ManyPackagesOrOnePackageManyTimesInstallUnderTheOpenFileLimit) {
    constexpr rlim_t kOpenFileLimit = 2048;
    constexpr double kMostSecondsForCopies = 20;
    struct Case {
        const char* name;
        uint32_t packages; // different files
        uint32_t copies;   // times the manifest names each one
    };
    const Case cases[] = {{"3,000 different files", 3000, 1}, {"one package 20,000 times", 1, 20000}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<ArchiveFile> entries;
        std::vector<std::string> expected;
        for (uint32_t index = 0; index < test.packages; ++index) {
            entries.push_back({"kivo", Scratch("M" + std::to_string(index) + ".package"), ""});
            // One package, or many small files that carry the checksum of their bytes (each package's
            // own write would wait for the disk).
            ASSERT_TRUE(test.packages == 1
                            ? WritePackage(entries.back().path, 70)
                            : WriteBytes(entries.back().path, "small file " + std::to_string(index)));
            expected.push_back(ChecksumText(ChecksumOfFile(entries.back().path)) + ".package");
        }
        const std::string archive = Scratch("Many" + std::to_string(test.packages) + ".Kivos2Pack");
        ASSERT_TRUE(WriteArchive(archive, entries));
        ASSERT_TRUE(EditManifest(archive, [&](std::string manifest) {
            const size_t begin = manifest.find("<PackagedFile");
            const size_t end = manifest.rfind("</PackagedFile>") + std::strlen("</PackagedFile>");
            std::string files;
            for (uint32_t copy = 0; copy < test.copies; ++copy) {
                files += manifest.substr(begin, end - begin);
            }
            return manifest.replace(begin, end - begin, files);
        }));
        const std::vector<std::string> downloads = DownloadsNames();
        const auto start = std::chrono::steady_clock::now();
        vx::testing::ChildProcess child([&](const std::function<void()>&) {
            const rlimit limit{kOpenFileLimit, kOpenFileLimit};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) {
                return 2;
            }
            return Install(archive) ? 0 : 1;
        });
        EXPECT_EQ(child.Join(), 0) << "0: installed, 1: failed";
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (test.copies > 1) {
            EXPECT_LT(seconds, kMostSecondsForCopies);
        }
        std::vector<std::string> added;
        for (const std::string& name : DownloadsNames()) {
            if (!std::binary_search(downloads.begin(), downloads.end(), name)) {
                added.push_back(name);
            }
        }
        EXPECT_EQ(added, Sorted(expected)) << "every package, and no temporary entry";
        EXPECT_EQ(TeleportNames(), std::vector<std::string>{});
        std::vector<std::string> wrong;
        for (size_t index = 0; index < expected.size(); ++index) {
            if (ReadBytes(Downloads() + expected[index]) != ReadBytes(entries[index].path)) {
                wrong.push_back(expected[index]);
            }
        }
        EXPECT_EQ(wrong, std::vector<std::string>{}) << "packages whose bytes differ";
        for (const std::string& name : added) {
            std::filesystem::remove(Downloads() + name);
        }
    }
}

// An archive of several checked packages, whose checks run on threads of their own: a good one installs
// every package, one wrong checksum among them installs none and leaves the user data as it was.
using InstallerInstallationThreaded = InstallerInstallation;

TEST_F(InstallerInstallationThreaded, SeveralCheckedPackagesInstallAllOrNothing) {
    constexpr uint32_t kPackages = 8;
    std::vector<std::string> files;
    for (uint32_t index = 0; index < kPackages; ++index) {
        files.push_back(Scratch("T" + std::to_string(index) + ".package"));
        ASSERT_TRUE(WritePackage(files.back(), 60 + index, 6, 8192));
    }
    struct Case {
        const char* name;
        int wrongChecksum; // the package whose manifest checksum is wrong, or -1
    };
    const Case cases[] = {
        {"the sixth checksum wrong", 5}, {"the first checksum wrong", 0}, {"every checksum right", -1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<ArchiveFile> entries;
        for (uint32_t index = 0; index < kPackages; ++index) {
            entries.push_back({"kivo", files[index], "", true, int(index) == test.wrongChecksum});
        }
        const std::string archive =
            Scratch(std::string("Several") + std::to_string(test.wrongChecksum + 1) + ".Kivos2Pack");
        ASSERT_TRUE(WriteArchive(archive, entries));
        const Tree before = Snapshot(UserData());
        const bool right = test.wrongChecksum < 0;
        EXPECT_EQ(Install(archive), right);
        EXPECT_EQ(mInstaller->InstallationWroteFiles(), right);
        if (!right) {
            EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
            continue;
        }
        for (const std::string& file : files) {
            const cQVCrc128 checksum = ChecksumOfFile(file);
            EXPECT_EQ(ReadBytes(Downloads() + ChecksumText(checksum) + ".package"), ReadBytes(file)) << file;
            cKJString name;
            EXPECT_TRUE(mRegistry->GetSegmentNameGivenCRC(checksum, name)) << file;
        }
    }
}

// An installation that makes "Downloads/" and "Teleport/" puts their names on disk (syncs the folder
// above them) before its journal takes its name, since a journal lost with its folder in a power cut would
// leave the files placed in the other folder unknown; and every sync of its commit counts: each one, from
// the journal's data to the removal of the journal, fails in turn, and each failure fails the installation,
// which then leaves the user data as it was. strace shows the order and makes the syncs fail.
TEST_F(InstallerInstallation, TheFoldersItMakesAreOnDiskBeforeItsJournalAndEverySyncOfItsCommitCounts) {
    const std::string files[] = {Scratch("D.package"), Scratch("T.package")};
    ASSERT_TRUE(WritePackage(files[0], 40) && WritePackage(files[1], 41));
    const std::string archive = Scratch("Durable.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(archive, {{"kivo", files[0], ""}, {"lot", files[1], ""}}));
    const auto removeFolders = [&] {
        std::filesystem::remove_all(Downloads());
        std::filesystem::remove_all(Teleport());
    };
    removeFolders();
    const Tree before = Snapshot(UserData());
    const auto folder = [](const std::string& path) { return path.substr(0, path.size() - 1); };

    const vx::testing::TracedRun clean = InstallTraced(archive, "");
    removeFolders();
    ASSERT_EQ(clean.status, 0) << "the traced installation fails";
    std::string trace;
    for (const std::string& line : clean.lines) {
        trace += line + "\n";
    }
    SCOPED_TRACE(trace);
    // The call of each line without the process id, and the lines that make the two folders, sync the
    // folder above them, begin the commit (the journal's data), name the journal, and put its removal on
    // disk (the teleport folder's first sync after it).
    std::vector<std::string> calls;
    for (const std::string& line : clean.lines) {
        const size_t call = line.find_first_not_of(' ', line.find(' '));
        calls.push_back(call == std::string::npos ? line : line.substr(call));
    }
    const size_t none = calls.size();
    std::vector<size_t> made;
    std::vector<size_t> aboveSynced;
    size_t commit = none;
    size_t named = none;
    size_t removed = none;
    size_t last = none;
    for (size_t at = 0; at < calls.size(); ++at) {
        const std::string& call = calls[at];
        const auto holds = [&](const std::string& text) { return call.find(text) != std::string::npos; };
        if (call.rfind("mkdir(", 0) == 0 && holds(") = 0") &&
            (holds("\"" + folder(Downloads()) + "\"") || holds("\"" + folder(Teleport()) + "\""))) {
            made.push_back(at);
        } else if (call.rfind("fsync(", 0) == 0 && holds("<" + folder(UserData()) + ">")) {
            aboveSynced.push_back(at);
        } else if (commit == none && call.rfind("fdatasync(", 0) == 0 && holds("/.parcelor-journal.")) {
            commit = at;
        } else if (named == none && call.rfind("rename", 0) == 0 && holds("/.parcelor-journal-")) {
            named = at;
        } else if (removed == none && call.rfind("unlink", 0) == 0 && holds("/.parcelor-journal-")) {
            removed = at;
        } else if (removed != none && last == none && call.rfind("fsync(", 0) == 0 &&
                   holds("<" + folder(Teleport()) + ">")) {
            last = at;
        }
    }
    ASSERT_EQ(made.size(), 2u) << "the installation does not make both folders";
    ASSERT_NE(commit, none) << "no journal is synced";
    ASSERT_NE(named, none) << "no journal is named";
    ASSERT_NE(last, none) << "the journal's removal is not synced";
    EXPECT_TRUE(std::any_of(aboveSynced.begin(), aboveSynced.end(), [&](size_t at) {
        return at > std::max(made[0], made[1]) && at < named;
    })) << "the folder above the new folders is not synced between their making and the journal's name";

    for (size_t at = commit; at <= last; ++at) {
        const bool isFsync = calls[at].rfind("fsync(", 0) == 0;
        if (!isFsync && calls[at].rfind("fdatasync(", 0) != 0) {
            continue;
        }
        // strace counts the calls of each kind in the process from its attachment on.
        const char* kind = isFsync ? "fsync(" : "fdatasync(";
        const auto count = std::count_if(calls.begin(), calls.begin() + ptrdiff_t(at) + 1,
                                         [&](const std::string& call) { return call.rfind(kind, 0) == 0; });
        SCOPED_TRACE("failed: " + calls[at]);
        const vx::testing::TracedRun failed =
            InstallTraced(archive, std::string(isFsync ? "fsync" : "fdatasync") +
                                       ":error=EIO:when=" + std::to_string(count));
        EXPECT_EQ(failed.status, 1) << "the installation succeeds though a sync of its commit failed";
        EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
        removeFolders();
    }
}

} // namespace
