// The installer's archive checks on the sample game: the products an archive requires, the promotional
// packs, the reader and the busy state as an archive is taken over, and archives that must be refused
// before anything is shown as installable.

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "installer/tests/InstallerArchiveTestSupport.h"
#include "testing/VXFifoGuard.h"

namespace {

using namespace vx::installertest;

// Adds two helpers to the shared archive fixture: one writes an archive with a chosen list of
// required products, the other makes a bare reader, so a test can ask the compatibility check
// directly and then through the installer.
class InstallerArchiveChecks : public InstallerArchiveTest {
protected:
    // A small archive of one "kivo" package that requires `products`.
    std::string ProductArchive(const std::string& name, const std::string& products) {
        const std::string package = Scratch("Requires.package");
        EXPECT_TRUE(WritePackage(package, 1));
        // Only the archive's path depends on `name`; the package inside is written to the same
        // scratch path on each call, so calls with one name reuse one archive path.
        const std::string path = Scratch(name + ".Kivos2Pack");
        EXPECT_TRUE(WriteArchive(path, {{"kivo", package, "a character"}}, products));
        return path;
    }
    // Sets only the path on a new reader. The returned reference keeps the reader alive to the end
    // of the caller's full expression, which is long enough for a check that takes it as an
    // argument.
    static cKJAutoRefCount<cIQVArchiveReader> Reader(const std::string& path) {
        cKJAutoRefCount<cIQVArchiveReader> reader(new cQVArchiveReader());
        reader->SetArchivePath(cKJString(path.c_str()));
        return reader;
    }
};

// Each case is checked twice, by the compatibility function and by the installer's window, reader
// and busy state, and both must give the same answer.
TEST_F(InstallerArchiveChecks, RequiredProductsMustAllBeInstalledExceptTheDemo) {
    struct Case {
        const char* name;
        const char* products;
        bool registry;
        bool oddGameVersion;
        bool compatible;
    };
    // The list is separated by commas and one missing entry is enough to refuse: "1.0.0,9.9.9"
    // fails although "1.0.0" alone passes. The demo's name passes only in its exact letters. The
    // two odd-version cases stand last because the loop never writes the usual version file back.
    const Case kCases[] = {
        {"no required product, no registry", "", false, false, true},
        {"the game's product", "1.0.0", true, false, true},
        {"the user's own product is skipped", "0.0.0", true, false, false},
        {"a second product missing", "1.0.0,9.9.9", true, false, false},
        {"the demo", "Kivos 2 VaNTU Demo", true, false, true},
        {"the demo in other letters", "kivos 2 vantu demo", true, false, false},
        {"a game version with a negative number", "1.-1.0", true, true, true},
        {"the usual version against it", "1.0.0", true, true, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Stopped first, so that the version file below is written while no registry runs, and a
        // case without a registry does not inherit the one of the case before.
        StopRegistry();
        if (c.oddGameVersion) {
            ASSERT_TRUE(nQVSampleGame::WriteContentRegistryFile(mHome->Layout().resDir + "ContentRegistry", 1,
                                                                -1, 0, {}));
        }
        // Started only after the version file is in place, so the registry meets the version this
        // case wants.
        if (c.registry) {
            StartRegistry();
        }
        const std::string path = ProductArchive("requires", c.products);
        EXPECT_EQ(ArchiveIsCompatibleWithGameVersion(Reader(path)), c.compatible);
        RecordingInstaller& installer = Installer();
        // Cleared so that a busy state found at the end can only come from taking over this
        // archive.
        installer.SetBusy(false);
        installer.windows.clear();
        installer.ProcessArchiveWithPath(path.c_str());
        EXPECT_EQ(installer.windows,
                  (std::vector<uint32_t>{c.compatible ? cInstallerApp::kConfirmArchiveWindow
                                                      : cInstallerApp::kIncompatibleArchiveText}));
        // A refused archive must leave neither a reader nor the busy state behind; an accepted one
        // keeps both until it is installed.
        EXPECT_EQ(installer.ArchiveReader() != nullptr, c.compatible);
        EXPECT_EQ(installer.IsBusy(), c.compatible);
    }
}

// A pack counts as promotional only when file name, length, type "part", empty description and
// absent checksum all fit. The refused cases each change one of these on the Fenwick pack, so a
// looser comparison of any of them fails here.
TEST_F(InstallerArchiveChecks, PromotionalPacksAreRecognisedOnlyExactly) {
    StartRegistry();
    const std::string first = Scratch("First.package");
    ASSERT_TRUE(WritePackage(first, 2));
    // A file of that length (sparse where it is large) under that name, in a folder of its own.
    auto lastFile = [&](const std::string& name, uint32_t length) {
        // The file keeps its exact name because the name is under test, so the folder tells the
        // variants apart: length 2457658 and "QV2..." give "last2457658QV2".
        const std::string folder = Scratch("last" + std::to_string(length) + name.substr(0, 3));
        std::filesystem::create_directories(folder);
        const std::string path = folder + "/" + name;
        EXPECT_TRUE(WriteBytes(path, "pack"));
        // Extends the four bytes with zeros to the wanted length, so the file has the right size
        // without being a package. For a length of 4 it changes nothing.
        EXPECT_EQ(::truncate(path.c_str(), off_t(length)), 0);
        return path;
    };
    struct Case {
        const char* name;
        std::string fileName;
        uint32_t length;
        const char* type;
        const char* description;
        bool checksum;
        bool promotional;
    };
    const std::vector<Case> cases = {
        {"starter", "QV2MorpheryStarter.package", 106729555, "part", "", false, true},
        {"Fenwick", "QV2MorpheryFenwickPack.package", 2457658, "part", "", false, true},
        {"Oxley", "QV2MorpheryOxleyPack.package", 2852712, "part", "", false, true},
        {"one byte short", "QV2MorpheryFenwickPack.package", 2457657, "part", "", false, false},
        {"a description", "QV2MorpheryFenwickPack.package", 2457658, "part", "x", false, false},
        {"type in other letters", "QV2MorpheryFenwickPack.package", 2457658, "Part", "", false, false},
        {"name in lower case", "qv2morpheryfenwickpack.package", 2457658, "part", "", false, false},
        // Last: it installs the first file.
        {"a checksum", "QV2MorpheryFenwickPack.package", 2457658, "part", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The loop binds `c` by reference, so its address less the start of the vector is the
        // case's index, 0 to 7. With a copy in `c` this subtraction would be meaningless.
        const std::string path =
            Scratch(std::string("promo-") + std::to_string(&c - cases.data()) + ".Kivos2Pack");
        // The largest pack is written as a 4-byte file and given its length in the manifest; the archive is
        // then extended to hold it, sparse.
        const bool sparse = c.length > 100000000;
        ASSERT_TRUE(WriteArchive(
            path, {{"kivo", first, "a character"},
                   {c.type, lastFile(c.fileName, sparse ? 4 : c.length), c.description, c.checksum}}));
        if (sparse) {
            // The pack is the second file, so the search runs from the end to find its length. If
            // the text is not there the manifest stays as it was.
            ASSERT_TRUE(EditManifest(path, [&](std::string manifest) {
                const std::string small = "<Length>4</Length>";
                const size_t at = manifest.rfind(small);
                return at == std::string::npos
                           ? manifest
                           : manifest.replace(at, small.size(),
                                              "<Length>" + std::to_string(c.length) + "</Length>");
            }));
            // The pack's 4 bytes end the archive, so they are taken off and the full length added:
            // for 106729555 the file grows by 106729551 bytes. The size is read after the manifest
            // edit, which changes it too.
            ASSERT_EQ(::truncate(path.c_str(), off_t(std::filesystem::file_size(path) - 4 + c.length)), 0);
        }
        RecordingInstaller& installer = Open(path);
        ASSERT_NE(installer.ArchiveReader(), nullptr);
        EXPECT_EQ(ArchiveIsIncompatibleE3Content(installer.ArchiveReader()), c.promotional);
        const Tree before = Snapshot(UserData());
        // Set by hand so that the state afterwards tells the two ways out apart: the promotional
        // return leaves it set, an installation that ran clears it.
        installer.SetBusy(true);
        const bool installed = installer.InstallArchive();
        if (c.promotional) {
            EXPECT_TRUE(installed);
            EXPECT_TRUE(installer.IsBusy()) << "the promotional return keeps the busy state";
            EXPECT_FALSE(installer.InstallationWroteFiles());
            EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{}) << "nothing written";
        } else {
            // The installation went on: the part without a checksum is no package, so it fails; with its
            // checksum it is installed.
            EXPECT_EQ(installed, c.checksum);
            EXPECT_FALSE(installer.IsBusy());
            // The first package is good in every case, so its absence after a failure shows that
            // nothing of a partly failed archive stays.
            EXPECT_EQ(std::filesystem::exists(Downloads() + ChecksumText(ChecksumOfFile(first)) + ".package"),
                      c.checksum);
        }
    }
}

TEST_F(InstallerArchiveChecks, TheBusyStateFollowsTheArchiveFromOpeningToInstallation) {
    StartRegistry();
    RecordingInstaller& installer = Installer();
    EXPECT_TRUE(installer.IsBusy()) << "busy from construction";
    installer.ProcessArchiveWithPath("");
    EXPECT_FALSE(installer.IsBusy()) << "no archive path";
    EXPECT_EQ(installer.ArchiveReader(), nullptr);
    // Both states are tried, because a call that always set or always cleared the flag would pass
    // with one of them.
    for (const bool busy : {false, true}) {
        installer.SetBusy(busy);
        installer.ProcessArchiveWithPath(Scratch("missing.Kivos2Pack").c_str());
        EXPECT_EQ(installer.IsBusy(), busy) << "a missing file leaves the state as it was";
        EXPECT_EQ(installer.ArchiveReader(), nullptr);
    }
    installer.ProcessArchiveWithPath((Downloads() + "Custom.Kivos2Pack").c_str());
    EXPECT_TRUE(installer.IsBusy()) << "a compatible archive is shown";
    EXPECT_NE(installer.ArchiveReader(), nullptr);
    // The same installer is used throughout, so its windows add up: one for the empty path, two
    // from the loop and one for the good archive.
    EXPECT_EQ(
        installer.windows,
        (std::vector<uint32_t>{cInstallerApp::kMissingArchiveText, cInstallerApp::kMissingArchiveText,
                               cInstallerApp::kMissingArchiveText, cInstallerApp::kConfirmArchiveWindow}));
    EXPECT_TRUE(installer.InstallArchive());
    EXPECT_FALSE(installer.IsBusy()) << "the installation ended";

    // Without a reader the installation fails at once and the installer is free again.
    installer.ProcessArchiveWithPath(Scratch("missing.Kivos2Pack").c_str());
    // Opening a missing file leaves the state alone, and the last installation cleared it, so it
    // must be set again for the final check to show anything.
    installer.SetBusy(true);
    EXPECT_FALSE(installer.InstallArchive());
    EXPECT_FALSE(installer.IsBusy());
}

TEST_F(InstallerArchiveChecks, DamagedOrHostileArchivesGetNoReaderAndChangeNothing) {
    StartRegistry();
    const Tree before = Snapshot(UserData());
    const std::string sample = ReadBytes(Downloads() + "Custom.Kivos2Pack");
    // Bytes 18 to 21 hold, lowest byte first, the offset where the manifest ends and the packaged
    // data begins: 34 12 00 00 in hex gives 0x1234, or 4660. The cast to uint8_t keeps bytes from
    // 0x80 up from being sign-extended.
    uint32_t header = 0;
    for (int at = 0; at < 4; ++at) {
        header |= uint32_t(uint8_t(sample[18 + at])) << (8 * at);
    }
    // Makes sure that even the cut at `header + 1` loses packaged data; in a shorter sample it
    // could leave the archive whole.
    ASSERT_GT(sample.size(), header + 2);
    // Inside the signature, the header length, the manifest and the packaged data.
    const size_t cuts[] = {0,
                           9,
                           19,
                           24,
                           header / 2,
                           header - 1,
                           header,
                           header + 1,
                           (header + sample.size()) / 2,
                           sample.size() - 1};
    // Each cut keeps that many leading bytes: 0 gives an empty file, 19 leaves one byte of the
    // four-byte length, and `header` keeps the whole manifest but no data.
    for (const size_t cut : cuts) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        const std::string path = Scratch("cut.Kivos2Pack");
        ASSERT_TRUE(WriteBytes(path, sample.substr(0, cut)));
        RecordingInstaller& installer = Open(path);
        EXPECT_EQ(installer.ArchiveReader(), nullptr);
        EXPECT_EQ(installer.windows, std::vector<uint32_t>{cInstallerApp::kMissingArchiveText});
    }
    const std::string package = Scratch("x.package");
    ASSERT_TRUE(WritePackage(package, 3));
    // Names that climb out of the folder, name a subfolder or the parent, are empty, or hold a
    // control character. In the last one the escape ends before "y", which is no hex digit, so the
    // byte is 0x01.
    for (const std::string name : {"../x.package", "a/b", "..", "", "x\x01y"}) {
        SCOPED_TRACE("name \"" + name + "\"");
        const std::string path = Scratch("names.Kivos2Pack");
        ASSERT_TRUE(WriteArchive(path, {{"kivo", package, "a character"}}));
        // The archive is built with a good name and only the manifest's entry is exchanged. Were
        // the entry not found, the archive would stay good and the checks below would fail.
        ASSERT_TRUE(EditManifest(path, [&](std::string manifest) {
            const std::string bare = "<Name>x.package</Name>";
            const size_t at = manifest.find(bare);
            return at == std::string::npos ? manifest
                                           : manifest.replace(at, bare.size(), "<Name>" + name + "</Name>");
        }));
        RecordingInstaller& installer = Open(path);
        EXPECT_EQ(installer.ArchiveReader(), nullptr);
        EXPECT_EQ(installer.windows, std::vector<uint32_t>{cInstallerApp::kMissingArchiveText});
    }
    {
        SCOPED_TRACE("a required product that is not installed");
        // "1.0.0" is installed and "2.0.0" is not. The archive itself is readable, so the window
        // is the one for incompatible archives, and with no reader kept the installation fails.
        const std::string path = ProductArchive("later", "1.0.0,2.0.0");
        RecordingInstaller& installer = Open(path);
        EXPECT_EQ(installer.windows, std::vector<uint32_t>{cInstallerApp::kIncompatibleArchiveText});
        EXPECT_FALSE(installer.InstallArchive());
    }
    // Stopped before the comparison, so that whatever the registry leaves on disk as it ends is
    // compared as well.
    StopRegistry();
    EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
}

// A path dropped on the window that is no regular file gets the window for a missing archive at once.
TEST_F(InstallerArchiveChecks, WhatIsNoRegularFileIsRefusedWithoutWaiting) {
    // `mkfifo` does not create missing parent folders, so the scratch folder has to exist first.
    std::filesystem::create_directories(Scratch(""));
    const std::string fifo = Scratch("fifo.Kivos2Pack");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = Scratch("folder.Kivos2Pack");
    std::filesystem::create_directories(folder);
    const Tree before = Snapshot(UserData());
    // A plain open of a fifo for reading waits for a writer, a folder can be opened but not read
    // as a file, and /dev/null opens at once and reads as empty.
    for (const std::string& path : {fifo, folder, std::string("/dev/null")}) {
        SCOPED_TRACE(path);
        RecordingInstaller& installer = Installer();
        installer.SetBusy(false);
        installer.windows.clear();
        const auto drop = [&] { installer.ProcessArchiveWithPath(path.c_str()); };
        // The guard reports whether the call came back without anyone opening the fifo's other
        // end, so a blocking open shows as a failed check.
        EXPECT_TRUE(vx::testing::ReturnsWithoutTheOtherEnd(path, drop)) << "the installer waited in the open";
        EXPECT_EQ(installer.windows, std::vector<uint32_t>{cInstallerApp::kMissingArchiveText});
        EXPECT_EQ(installer.ArchiveReader(), nullptr);
        EXPECT_FALSE(installer.IsBusy());
    }
    EXPECT_EQ(Changes(before, Snapshot(UserData())), std::vector<std::string>{});
}

} // namespace
