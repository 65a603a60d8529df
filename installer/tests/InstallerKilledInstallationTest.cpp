// Installations killed at varied moments: the next installation takes back what a dead one left (its
// temporary files, the files of a half-placed archive) and keeps every file that it did not make, the
// temporary files of live processes included. Whatever else bears a journal's name is left as it is and
// blocks nothing; a journal that a live installation holds makes the next one refuse.

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "installer/tests/InstallerArchiveTestSupport.h"
#include "testing/VXChildProcess.h"
#include "testing/VXRecordingLogService.h"

namespace {

namespace fs = std::filesystem;
using namespace vx::installertest;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 30;

class InstallerKilledInstallation : public InstallerArchiveTest {
protected:
    void SetUp() override {
        InstallerArchiveTest::SetUp();
        if (!HasFatalFailure()) {
            StartRegistry();
        }
    }

    // Every file below the downloads and teleport folders (relative to the user data) with its bytes, and
    // every folder with an empty text and a trailing '/'.
    std::map<std::string, std::string> Files() const {
        std::map<std::string, std::string> files;
        for (const std::string& folder : {Downloads(), Teleport()}) {
            if (!fs::exists(folder)) {
                continue;
            }
            for (const auto& entry : fs::recursive_directory_iterator(folder)) {
                const std::string name = fs::relative(entry.path(), UserData()).string();
                if (entry.is_directory()) {
                    files[name + "/"] = "";
                } else {
                    files[name] = ReadBytes(entry.path());
                }
            }
        }
        return files;
    }

    // Runs the archive's installation in a process of its own to its end; the time it took.
    static Clock::duration InstallInChild(const std::string& archive) {
        vx::testing::ChildProcess child(Installation(archive));
        EXPECT_TRUE(child.WaitReady());
        const auto start = Clock::now();
        child.Release();
        EXPECT_EQ(child.Join(), 0) << "the installation in the child failed";
        return Clock::now() - start;
    }
    // The same, killed `delay` after `moment` (watched without pause, for at most `limit`) held first.
    static void KillInstallation(const std::string& archive, const std::function<bool()>& moment,
                                 Clock::duration delay, Clock::duration limit) {
        vx::testing::ChildProcess child(Installation(archive));
        EXPECT_TRUE(child.WaitReady());
        const auto start = Clock::now();
        child.Release();
        while (!moment() && Clock::now() < start + limit) {
        }
        for (const auto end = Clock::now() + delay; Clock::now() < end;) {
        }
        child.Kill();
        child.Join();
    }
    static std::function<int(const std::function<void()>&)> Installation(const std::string& archive) {
        return [archive](const std::function<void()>& readyAndWait) {
            RecordingInstaller installer;
            installer.ProcessArchiveWithPath(archive.c_str());
            readyAndWait();
            return installer.InstallArchive() ? 0 : 1;
        };
    }

    // A journal as an installation writes it, naming the files with their identities as they are now.
    static std::string JournalOf(const std::vector<std::string>& files) {
        std::string bytes("Parcelor installation journal 1");
        bytes.push_back('\0');
        for (const std::string& file : files) {
            struct stat status {};
            EXPECT_EQ(::lstat(file.c_str(), &status), 0) << file;
            const int64_t modified = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
            bytes += "file " + std::to_string(status.st_dev) + " " + std::to_string(status.st_ino) + " " +
                     std::to_string(status.st_size) + " " + std::to_string(modified) + " " + file;
            bytes.push_back('\0');
        }
        return bytes;
    }
    // What shows of an entry without following it: kind, inode, size and time; a link's target; a regular
    // file's first 4 KiB; a folder's entries, each the same way.
    static std::string EntryState(const std::string& path) {
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0) {
            return "missing";
        }
        std::string state = std::to_string(status.st_mode & S_IFMT) + " " + std::to_string(status.st_ino) +
                            " " + std::to_string(status.st_size) + " " +
                            std::to_string(status.st_mtim.tv_sec) + "." +
                            std::to_string(status.st_mtim.tv_nsec);
        if (S_ISLNK(status.st_mode)) {
            state += " -> " + fs::read_symlink(path).string();
        } else if (S_ISREG(status.st_mode)) {
            std::ifstream file(path, std::ios::binary);
            std::string head(4096, '\0');
            file.read(head.data(), std::streamsize(head.size()));
            head.resize(size_t(file.gcount()));
            state += " " + head;
        } else if (S_ISDIR(status.st_mode)) {
            for (const auto& entry : fs::directory_iterator(path)) {
                state += " [" + entry.path().filename().string() + ": " + EntryState(entry.path()) + "]";
            }
        }
        return state;
    }
    // The names in the teleport folder that begin as a journal's.
    std::set<std::string> JournalNames() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(Teleport())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(".parcelor-journal", 0) == 0) {
                names.insert(name);
            }
        }
        return names;
    }
    // An archive of one downloads package and one teleport file.
    std::string SmallArchive() const {
        const std::string package = Scratch("Small.package");
        const std::string lot = Scratch("SmallLot.package");
        EXPECT_TRUE(WritePackage(package, 70) && WritePackage(lot, 71));
        const std::string archive = Scratch("Small.Kivos2Pack");
        EXPECT_TRUE(WriteArchive(archive, {{"kivo", package, ""}, {"lot", lot, ""}}));
        return archive;
    }
    // The log service of the installation while the object lives.
    struct ScopedLog {
        explicit ScopedLog(vx::testing::FakeFrameWork& framework) : framework(framework) {
            EXPECT_TRUE(framework.AddSystemService(&log));
        }
        ~ScopedLog() { framework.RemoveSystemService(&log); }
        // Whether a line holds both texts.
        bool Says(const std::string& first, const std::string& second) const {
            for (const std::string& line : log.Lines()) {
                if (line.find(first) != std::string::npos && line.find(second) != std::string::npos) {
                    return true;
                }
            }
            return false;
        }
        vx::testing::FakeFrameWork& framework;
        vx::testing::RecordingLogService log;
    };
};

// The sample game's archive with more packages beside its own: downloads packages with and without a
// manifest checksum, and files for the teleport folder. Each round kills an installation at another moment
// and runs the next one in this process; that one must succeed and leave each file as it was before the
// killed one or as one complete installation writes it, and nothing else.
TEST_F(InstallerKilledInstallation, TheNextInstallationLeavesTheOldFilesOrTheCompleteNewOnes) {
    std::vector<ArchiveFile> files = {{"kivo", Downloads() + "Custom.package", "the sample's character"}};
    for (uint32_t index = 0; index < 10; ++index) {
        const std::string path = Scratch("Part" + std::to_string(index) + ".package");
        ASSERT_TRUE(WritePackage(path, 60 + index, 24, 16 << 10));
        files.push_back({index < 7 ? "part" : "lot", path, "", index % 3 != 1});
    }
    const std::string archive = Scratch("Large.Kivos2Pack");
    ASSERT_TRUE(WriteArchive(archive, files));

    // What one complete installation writes: the downloads packages by name, and per suffix the teleport
    // files' names without it.
    std::map<std::string, std::string> downloads;
    std::map<std::string, std::string> teleport;
    const std::string bytes = ReadBytes(archive);
    const uint32_t header = uint32_t(uint8_t(bytes[18])) | uint32_t(uint8_t(bytes[19])) << 8 |
                            uint32_t(uint8_t(bytes[20])) << 16 | uint32_t(uint8_t(bytes[21])) << 24;
    const std::string first = ChecksumText(ChecksumOfFile(files[0].path));
    teleport[first + ".Kivos2Import"] = bytes.substr(0, header);
    for (const ArchiveFile& file : files) {
        const std::string text = ChecksumText(ChecksumOfFile(file.path));
        if (file.type == "lot") {
            teleport[text + ".Kivos2Tmp"] = ReadBytes(file.path);
        } else {
            downloads["Downloads/" + text + ".package"] = ReadBytes(file.path);
        }
    }

    // The user's own files, which no installation may touch: among them names of the installer's
    // temporary pattern that belong to a live process (this one).
    ASSERT_TRUE(fs::create_directories(Teleport()) || fs::exists(Teleport()));
    const std::string live = ".~qv" + std::to_string(::getpid()) + "-0123456789abcdef.tmp";
    for (const std::string& name : {Downloads() + "Mine.package", Downloads() + "Mine.package" + live,
                                    Teleport() + "notes.txt", Teleport() + first + ".package" + live}) {
        ASSERT_TRUE(WriteBytes(name, "the user's own: " + name));
    }
    const std::map<std::string, std::string> base = Files();

    // The time of a whole installation, so that the kills fall all over it (and a few after its end).
    const size_t complete = base.size() + downloads.size() + teleport.size();
    const Clock::duration whole = InstallInChild(archive);
    ASSERT_EQ(Files().size(), complete) << "a complete installation writes every file";

    int interrupted = 0;
    int replaced = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Each round starts from the base: only the user's files and the sample's own.
        for (const auto& [name, content] : Files()) {
            if (base.count(name) == 0 && name.back() != '/') {
                fs::remove(UserData() + name);
            }
        }
        for (const auto& [name, content] : Files()) {
            if (base.count(name) == 0) {
                fs::remove_all(UserData() + name);
            }
        }
        ASSERT_EQ(Files(), base);

        // Even rounds kill at moments spread over the whole installation; odd ones soon after the first
        // package took its name in the downloads folder, when the others take theirs.
        if (round % 2 == 0) {
            const auto started = Clock::now();
            KillInstallation(
                archive, [&] { return Clock::now() >= started + whole * (round + 2) * 6 / (kRounds * 5); },
                Clock::duration::zero(), whole * 2);
        } else {
            KillInstallation(
                archive,
                [&] {
                    for (const auto& [name, content] : downloads) {
                        if (fs::exists(UserData() + name)) {
                            return true;
                        }
                    }
                    return false;
                },
                whole * (round / 2) / 400, whole * 3);
        }
        std::map<std::string, std::string> left = Files();
        interrupted += left != base && left.size() != complete;
        // A placed package that the user replaced by a file of their own after the kill stays theirs.
        std::string mine;
        for (const auto& [name, content] : left) {
            if (base.count(name) == 0 && downloads.count(name) != 0 && content == downloads[name]) {
                mine = name;
            }
        }
        if (!mine.empty() && round % 3 == 0) {
            ASSERT_TRUE(WriteBytes(UserData() + mine + ".new", "replaced by the user"));
            fs::rename(UserData() + mine + ".new", UserData() + mine);
            ++replaced;
        } else {
            mine.clear();
        }

        RecordingInstaller& next = Open(archive);
        ASSERT_TRUE(next.InstallArchive());
        // The teleport files by suffix: the next installation's set, and the killed one's when it finished.
        std::map<std::string, std::set<std::string>> suffixes;
        for (const auto& [name, content] : Files()) {
            SCOPED_TRACE(name);
            if (base.count(name) != 0) {
                EXPECT_EQ(content, base.at(name)) << "a file that was there before is changed";
            } else if (name == mine) {
                EXPECT_EQ(content, "replaced by the user");
            } else if (downloads.count(name) != 0) {
                EXPECT_EQ(content, downloads[name]) << "a downloads package is not whole";
            } else if (name.rfind("Teleport/", 0) == 0 && name.size() > 46 && name[41] == '_') {
                // "Teleport/" + checksum text + "_0001" + extension.
                const std::string plain = name.substr(9, 32) + name.substr(46);
                ASSERT_EQ(teleport.count(plain), 1u) << "not a file of the installation";
                EXPECT_EQ(content, teleport[plain]) << "a teleport file is not whole";
                suffixes[name.substr(41, 5)].insert(plain);
            } else {
                ADD_FAILURE() << "left behind";
            }
        }
        for (const auto& [name, content] : downloads) {
            EXPECT_TRUE(fs::exists(UserData() + name)) << name;
        }
        std::set<std::string> whole;
        for (const auto& [name, content] : teleport) {
            whole.insert(name);
        }
        EXPECT_GE(suffixes.size(), 1u);
        EXPECT_LE(suffixes.size(), 2u);
        for (const auto& [suffix, names] : suffixes) {
            EXPECT_EQ(names, whole) << "the teleport files of " << suffix << " are not one whole set";
        }
        if (HasFailure()) {
            break;
        }
    }
    if (!HasFailure()) {
        EXPECT_GE(interrupted, 3) << "few kills fell inside an installation";
        EXPECT_GE(replaced, 1);
    }
}

// Entries at a journal's name (the one name earlier installations gave their journal, or a journal name of
// today's pattern) that are no journal, or none that may be read: each is left exactly as it is, the
// user's file that a journal inside or behind it names stays, the log says what was found, and the
// installation goes on as if the entry were not there, with no journal of its own left. The tests run as
// root, which reads any file whatever its mode: the FIFO, which no read may wait on, and the file that
// is no journal stand for a file that cannot be read.
TEST_F(InstallerKilledInstallation, WhatElseBearsAJournalsNameIsLeftAsItIsAndBlocksNoInstallation) {
    const std::string archive = SmallArchive();
    const std::string mine = Downloads() + "Mine.package";
    ASSERT_TRUE(WriteBytes(mine, "the user's own package"));
    ASSERT_TRUE(fs::create_directories(Teleport()) || fs::exists(Teleport()));
    const std::string journal = JournalOf({mine});
    ScopedLog log(mFramework);

    struct Case {
        const char* name;
        const char* entry;
        std::function<void(const std::string& path)> make;
        const char* found; // what the log says of the entry
    };
    const Case cases[] = {
        {"a folder", ".parcelor-journal",
         [&](const std::string& path) {
             ASSERT_TRUE(fs::create_directory(path));
             ASSERT_TRUE(WriteBytes(path + "/inside", journal));
         },
         "is a folder"},
        {"a link to a journal elsewhere", ".parcelor-journal",
         [&](const std::string& path) {
             ASSERT_TRUE(WriteBytes(Scratch("elsewhere"), journal));
             fs::create_symlink(Scratch("elsewhere"), path);
         },
         "is a symbolic link"},
        {"a dangling link", ".parcelor-journal",
         [&](const std::string& path) { fs::create_symlink(Scratch("nothing-here"), path); },
         "is a symbolic link"},
        {"a journal of more than 16 MiB", ".parcelor-journal",
         [&](const std::string& path) {
             ASSERT_TRUE(WriteBytes(path, journal));
             fs::resize_file(path, (16u << 20) + 1);
         },
         "is larger than any journal"},
        {"a FIFO", ".parcelor-journal",
         [&](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "is no regular file"},
        {"a file of the user's", ".parcelor-journal",
         [&](const std::string& path) { ASSERT_TRUE(WriteBytes(path, "the user's notes")); },
         "does not begin as an installation journal"},
        {"a folder with a journal name of today's pattern", ".parcelor-journal-1-0123456789abcdef",
         [&](const std::string& path) { ASSERT_TRUE(fs::create_directory(path)); }, "is a folder"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = Teleport() + test.entry;
        test.make(path);
        if (HasFatalFailure()) {
            return;
        }
        const std::string entry = EntryState(path);
        const std::string before = ReadBytes(mine);
        log.log.Clear();
        for (int installation = 0; installation < 2; ++installation) {
            SCOPED_TRACE("installation " + std::to_string(installation + 1));
            EXPECT_TRUE(Open(archive).InstallArchive()) << "the entry blocks the installation";
            EXPECT_EQ(EntryState(path), entry) << "the entry is changed";
            EXPECT_EQ(ReadBytes(mine), before) << "the user's file is changed";
            EXPECT_EQ(JournalNames(), std::set<std::string>{test.entry}) << "a journal is left behind";
        }
        EXPECT_TRUE(log.Says(path, test.found)) << "the log does not say what bears the journal's name";
        fs::remove_all(path);
        fs::remove(Scratch("elsewhere"));
    }
}

// A journal that a live installation holds (under the name earlier installations used, or under one of
// today's): the next installation fails, as any failed installation with the failure window, and changes
// nothing; once the holder is gone, the next one takes the journal back and installs.
TEST_F(InstallerKilledInstallation, AJournalThatALiveInstallationHoldsRefusesTheNextAndChangesNothing) {
    const std::string archive = SmallArchive();
    ASSERT_TRUE(fs::create_directories(Teleport()) || fs::exists(Teleport()));
    ScopedLog log(mFramework);
    for (const char* name : {".parcelor-journal", ".parcelor-journal-2-00000000deadbeef"}) {
        SCOPED_TRACE(name);
        // The live installation's package, placed; its journal names it.
        const std::string placed = Downloads() + "Live.package";
        ASSERT_TRUE(WriteBytes(placed, "placed by the live installation"));
        const std::string path = Teleport() + name;
        ASSERT_TRUE(WriteBytes(path, JournalOf({placed})));
        vx::testing::ChildProcess holder([&](const std::function<void()>& readyAndWait) {
            const int journal = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (journal < 0 || ::flock(journal, LOCK_EX | LOCK_NB) != 0) {
                return 1;
            }
            readyAndWait();
            return 0;
        });
        ASSERT_TRUE(holder.WaitReady());
        const Tree before = Snapshot(UserData());
        log.log.Clear();
        // A failed installation, which shows the failure window.
        EXPECT_FALSE(Open(archive).InstallArchive()) << "the installation goes on beside the live one";
        EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
        EXPECT_TRUE(log.Says(path, "under way"));

        holder.Release();
        ASSERT_EQ(holder.Join(), 0);
        EXPECT_TRUE(Open(archive).InstallArchive());
        EXPECT_FALSE(fs::exists(placed)) << "the dead installation's file is not taken back";
        EXPECT_EQ(JournalNames(), std::set<std::string>{});
    }
}

} // namespace
