/*
 * Saves archives in a temporary folder of the test's own and checks them three ways: by raw bytes
 * and manifest text, by the names left in the folder, and by what the reader lists and extracts. A
 * writer gets its path first, then its files and manifest entries, and SaveArchive comes last,
 * because only then is there an archive to look at. Bad input is expected to fail at the call that
 * passes it, while faults that appear after a file was taken are expected to fail the save.
 * Sources mostly lie beside the archive, so the folder listings name them as well.
 */
#include "family/common/QVArchiveWriter.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include "family/common/QVArchiveFormat.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tests/QVCommonTestSupport.h"
#include "files/KJByteOrder.h"

using namespace nQVCommonTest;

namespace {

// Sorted because readdir gives names in no set order and the tests compare with literal lists. The
// order is by bytes, so "Two.Kivos2Pack" comes before "ten.package". A folder that cannot be
// opened gives an empty list, like an empty one.
std::vector<std::string> FolderEntries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            // Copied at once, since the next readdir may reuse the entry's memory.
            const std::string name = entry->d_name;
            // Whole names are compared, so a file called "..." is still listed; one test extracts
            // such a file.
            if (name != "." && name != "..") {
                names.push_back(name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

class QVArchiveWriter : public Components {
protected:
    // Expects a complete archive: 18 bytes of signature, 4 bytes of offset, then the manifest from
    // byte 22 up to that offset.
    std::string Manifest(const Bytes& archive) {
        // The offset counts from the start of the file, not from the end of this field, so the
        // manifest is header - 22 bytes long.
        const uint32_t header = nKJByteOrder::LoadLittleEndian<uint32_t>(archive.data() + 18);
        return std::string(archive.begin() + 22, archive.begin() + header);
    }
    // Returns the full path, so a source can be created right inside an AddPackageFile call.
    std::string File(const std::string& name, const Bytes& bytes) {
        const std::string path = mDir / name;
        WriteFile(path, bytes);
        return path;
    }
};

} // namespace

TEST_F(QVArchiveWriter, LaysOutTwoFilesAfterTheHeader) {
    const Bytes ten = Text("0123456789");
    const Bytes twenty = Text("abcdefghijklmnopqrst");
    auto writer = NewWriter();
    ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "Two")));
    // A path without an extension gets ".Kivos2Pack"; the next test shows that "texts.pack" keeps
    // its own.
    EXPECT_EQ(std::string(writer->GetArchivePath().ToChar()), mDir / "Two.Kivos2Pack");
    ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(File("ten.package", ten)),
                                       cQVCrc128(1, 2, 3, 4), cKJString("Ten")));
    ASSERT_TRUE(writer->AddPackageFile(cKJString("part"), cKJString(File("twenty.bin", twenty)),
                                       cQVCrc128(1, 2, 3, 0xABCDEF), cKJString("Twenty")));
    ASSERT_TRUE(writer->SaveArchive(true));

    const Bytes archive = ReadFile(mDir / "Two.Kivos2Pack");
    ASSERT_GT(archive.size(), 22u);
    EXPECT_EQ(std::string(archive.begin(), archive.begin() + 18), "Kivo2 Packager 1.0");
    const uint32_t header = nKJByteOrder::LoadLittleEndian<uint32_t>(archive.data() + 18);
    // 10 + 20 bytes follow the header, so there is no padding between the files and nothing after
    // the last.
    EXPECT_EQ(archive.size(), header + 30u);
    EXPECT_EQ(Bytes(archive.begin() + header, archive.begin() + header + 10), ten);
    EXPECT_EQ(Bytes(archive.begin() + header + 10, archive.end()), twenty);
    const std::string manifest = Manifest(archive);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    // No SetArchiveType call was made, so "assets" is the type an archive has by default.
    EXPECT_NE(manifest.find("<Kivos2Package type=\"assets\">"), std::string::npos);
    // Elements for which nothing was added are left out, not written empty.
    EXPECT_EQ(manifest.find("RequiredPacks"), std::string::npos);
    EXPECT_EQ(manifest.find("GameVersion"), std::string::npos);
    EXPECT_NE(manifest.find("<Name>twenty.bin</Name>"), std::string::npos);
    EXPECT_NE(manifest.find("<Length>20</Length>"), std::string::npos);
    // Offsets count from the end of the header: the first file is at 0 and the second at 10, the
    // length of the first.
    EXPECT_NE(manifest.find("<Offset>0</Offset>"), std::string::npos);
    EXPECT_NE(manifest.find("<Offset>10</Offset>"), std::string::npos);
    // The four words are written in order, each as eight lowercase hex digits with leading zeros,
    // so 0xABCDEF becomes 00abcdef.
    EXPECT_NE(manifest.find("<Crc>00000001000000020000000300abcdef</Crc>"), std::string::npos);
    // Nothing but the archive is left in the folder.
    EXPECT_EQ(FolderEntries(mDir.Path()),
              (std::vector<std::string>{"Two.Kivos2Pack", "ten.package", "twenty.bin"}));
}

TEST_F(QVArchiveWriter, ManifestTextsListsAndLocaleOrder) {
    auto writer = NewWriter();
    ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "texts.pack")));
    EXPECT_EQ(std::string(writer->GetArchivePath().ToChar()), mDir / "texts.pack");
    const cQVCrc128 crc(5, 6, 7, 8);
    ASSERT_TRUE(writer->SetArchiveType(cKJString("kivo")));
    ASSERT_TRUE(writer->AddPackageFile(cKJString("a<b"), cKJString(File("x.package", Text("x"))), crc,
                                       cKJString("less < than, end ]]> marker")));
    // A locale description finds its file by checksum, so it uses the same crc as the file added
    // just before.
    ASSERT_TRUE(writer->AddPackageLocaleDesc(crc, cKJString("German"), cKJString("erst")));
    ASSERT_TRUE(writer->AddPackageLocaleDesc(crc, cKJString("French"), cKJString("fr")));
    // A second text for the same language replaces the first: "zweit" stays and "erst" goes.
    ASSERT_TRUE(writer->AddPackageLocaleDesc(crc, cKJString("German"), cKJString("zweit")));
    // No file was added under this checksum, so there is nothing to attach the text to.
    EXPECT_FALSE(writer->AddPackageLocaleDesc(cQVCrc128(), cKJString("German"), cKJString("none")));
    ASSERT_TRUE(writer->AddRequiredPackage(cKJString("Pack One")));
    ASSERT_TRUE(writer->AddRequiredProducts(cKJString("9.9.9")));
    // This call replaces the "9.9.9" set before it; several versions go in together as one
    // comma-separated string.
    ASSERT_TRUE(writer->AddRequiredProducts(cKJString("1.0.0,2.0.0")));
    ASSERT_TRUE(writer->SaveArchive(false));

    const std::string manifest = Manifest(ReadFile(mDir / "texts.pack"));
    EXPECT_NE(manifest.find("<Type>a&lt;b</Type>"), std::string::npos);
    // The match stops at "]]" because an unbroken "]]>" would end the CDATA section in the middle
    // of the text.
    EXPECT_NE(manifest.find("<![CDATA[less < than, end ]]"), std::string::npos);
    EXPECT_NE(manifest.find("<GameVersion>1.0.0,2.0.0</GameVersion>"), std::string::npos);
    EXPECT_EQ(manifest.find("9.9.9"), std::string::npos);
    EXPECT_NE(manifest.find("<ContentPack>Pack One</ContentPack>"), std::string::npos);
    const size_t french = manifest.find("language=\"French\"");
    const size_t german = manifest.find("language=\"German\"");
    ASSERT_NE(french, std::string::npos);
    ASSERT_NE(german, std::string::npos);
    // German was added first, yet French is listed first, so the order of adding does not decide
    // the order in the manifest.
    EXPECT_LT(french, german);
    EXPECT_NE(manifest.find("zweit"), std::string::npos);
    // The search covers the whole manifest, so no other text in this test may contain "erst".
    EXPECT_EQ(manifest.find("erst"), std::string::npos);

    // The reader joins the split CDATA sections back into the description.
    auto reader = NewReader(mDir / "texts.pack");
    cKJString name;
    cKJString type;
    cKJString description;
    uint32_t length = 0;
    bool hasChecksum = false;
    cQVCrc128 checksum;
    ASSERT_TRUE(reader->GetPackageFileInfo(0, name, length, type, description, hasChecksum, checksum));
    EXPECT_EQ(description, "less < than, end ]]> marker");
    EXPECT_EQ(type, "a<b");
    EXPECT_EQ(std::string(reader->GetArchiveType().ToChar()), "kivo");
}

TEST_F(QVArchiveWriter, RefusesEmptyAndMissingInput) {
    auto writer = NewWriter();
    const std::string file = File("f.package", Text("f"));
    // The file exists here, so the empty type is the input under test.
    EXPECT_FALSE(writer->AddPackageFile(cKJString(""), cKJString(file), cQVCrc128(), cKJString("")));
    EXPECT_FALSE(writer->AddPackageFile(cKJString("kivo"), cKJString(mDir / "missing.package"), cQVCrc128(),
                                        cKJString("")));
    EXPECT_FALSE(writer->AddRequiredPackage(cKJString("")));
    EXPECT_FALSE(writer->AddRequiredProducts(cKJString("")));
    EXPECT_FALSE(writer->SetArchivePath(cKJString("")));
}

TEST_F(QVArchiveWriter, KeepsAnExistingArchiveUnlessOverwriting) {
    const std::string target = mDir / "keep.Kivos2Pack";
    WriteFile(target, Text("old archive"));
    auto writer = NewWriter();
    ASSERT_TRUE(writer->SetArchivePath(cKJString(target)));
    ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(File("p.package", Text("payload"))),
                                       cQVCrc128(), cKJString("")));
    // The same writer saves again below, so a refused save must keep its path and its list of
    // files.
    EXPECT_FALSE(writer->SaveArchive(false));
    EXPECT_EQ(ReadFile(target), Text("old archive"));
    ASSERT_TRUE(writer->SaveArchive(true));
    EXPECT_EQ(ReadFile(target).size() > 7u, true);
    // Neither the refused save nor the successful one leaves a temporary file.
    EXPECT_EQ(FolderEntries(mDir.Path()), (std::vector<std::string>{"keep.Kivos2Pack", "p.package"}));
}

// In each round AddPackageFile accepts the file and SaveArchive must then fail, without leaving an
// archive or a part of one.
TEST_F(QVArchiveWriter, FailedSavesLeaveNothingBehind) {
    enum class Fault { kRemoved, kGrown, kHuge };
    for (Fault fault : {Fault::kRemoved, Fault::kGrown, Fault::kHuge}) {
        SCOPED_TRACE(int(fault));
        std::string file = File("gone.package", Text("gone"));
        if (fault == Fault::kGrown) {
            // Its length reads as 0, yet it gives bytes: as a file that grew after the manifest took its
            // length.
            file = "/proc/self/status";
        } else if (fault == Fault::kHuge) {
            // Above 2^31 - 1 bytes (sparse).
            file = mDir / "huge.package";
            const int descriptor = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
            // ftruncate sets the size without writing data. The cast comes before the shift
            // because 1 << 31 does not fit in an int; the result, 2147483648, is one byte above
            // the limit named above.
            ASSERT_EQ(::ftruncate(descriptor, off_t(1) << 31), 0);
            ::close(descriptor);
        }
        auto writer = NewWriter();
        ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "failed.Kivos2Pack")));
        ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(file), cQVCrc128(), cKJString("")));
        // The removal has to wait until the file was added, since a missing file is already
        // refused there.
        if (fault == Fault::kRemoved) {
            ::unlink(file.c_str());
        }
        EXPECT_FALSE(writer->SaveArchive(true));
        const auto entries = FolderEntries(mDir.Path());
        // Looks for "failed" anywhere in a name, so a temporary file named after the archive
        // counts too. The sources are still in the folder and must not carry that word.
        EXPECT_EQ(
            std::count_if(entries.begin(), entries.end(),
                          [](const std::string& name) { return name.find("failed") != std::string::npos; }),
            0);
        ::unlink((mDir / "huge.package").c_str());
        ::unlink((mDir / "gone.package").c_str());
    }
}

// First each bad name is tried with a writer of its own, then all good names go through one
// archive and back to disk. Sources and output have subfolders, so anything stray in mDir shows up
// at once.
TEST_F(QVArchiveWriter, StoresOnlyNamesTheReaderExtractsUnchanged) {
    const std::string source = mDir / "source";
    const std::string out = mDir / "out";
    ::mkdir(source.c_str(), 0755);
    ::mkdir(out.c_str(), 0755);
    const std::string good = source + "/good.package";
    WriteFile(good, Text("good"));

    // Names the reader would refuse (':' reads as a drive, control bytes, DEL) or that the manifest would
    // change (bytes that are not UTF-8 and the non-characters U+FFFE and U+FFFF become U+FFFD).
    const char* const kRefused[] = {
        "drive:name.package",
        "tab\there.package",
        "line\nbreak.package",
        "return\r.package",
        "bell\x07.package",
        "delete\x7F.package",
        "byte\xFF.package",
        "cut\xC3.package",
        "overlong\xC0\xAF.package",
        "surrogate\xED\xA0\x80.package",
        "non-character\xEF\xBF\xBE.package",
        "\xEF\xBF\xBF",
        "past U+10FFFF\xF4\x90\x80\x80.package",
    };
    for (const char* name : kRefused) {
        // PrintToString escapes control and non-ASCII bytes, which keeps the trace readable.
        SCOPED_TRACE(::testing::PrintToString(std::string(name)));
        const std::string file = source + "/" + name;
        WriteFile(file, Text("refused"));
        auto writer = NewWriter();
        ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "refused")));
        ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(good), cQVCrc128(), cKJString("")));
        EXPECT_FALSE(writer->AddPackageFile(cKJString("kivo"), cKJString(file), cQVCrc128(), cKJString("")));
        // Checked before the save: setting a path and adding files must not create anything in the
        // folder yet.
        EXPECT_EQ(FolderEntries(mDir.Path()), (std::vector<std::string>{"out", "source"}));
        // The archive holds the files that were taken, and nothing of the refused one.
        ASSERT_TRUE(writer->SaveArchive(true));
        auto reader = NewReader(mDir / "refused.Kivos2Pack");
        uint32_t count = 0;
        EXPECT_TRUE(reader->GetPackageFileCount(count));
        EXPECT_EQ(count, 1u);
        EXPECT_EQ(PackageFileName(*reader, 0), "good.package");
        ::unlink((mDir / "refused.Kivos2Pack").c_str());
        ::unlink(file.c_str());
    }

    // Awkward names that are valid come back exactly, from the listing and on disk.
    const std::vector<std::string> kAccepted = {
        "with spaces.package",
        " leading and trailing ",
        "\xC3\x9Cmlaut-\xE5\x90\x8D\xE5\x89\x8D-\xF0\x9F\x98\x80.package",
        "a.b.c.d",
        "...",
        ".hidden",
        "ends in a dot.",
        "markup <&>\"'.package",
        "#hash %percent ;semicolon $dollar.package",
        "replacement \xEF\xBF\xBD as written",
        "next line\xC2\x85 no-break\xC2\xA0space line separator\xE2\x80\xA8",
        "last code point \xF4\x8F\xBF\xBF",
        std::string(247, 'n') + ".package",
    };
    // The longest name above has 247 + 8 = 255 bytes, the usual limit for one file name on Linux.
    auto writer = NewWriter();
    ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "awkward")));
    for (const std::string& name : kAccepted) {
        SCOPED_TRACE(::testing::PrintToString(name));
        // Each file's bytes contain its own name, so contents stored under the wrong name are
        // noticed at the end.
        const Bytes bytes = Text("bytes of " + name);
        WriteFile(source + "/" + name, bytes);
        // The reader checks what it extracts against the checksum of the bytes.
        cQVCrc128 crc;
        nQVContentChecksum::AddData(crc, bytes.data(), uint32_t(bytes.size()), false);
        // EXPECT, not ASSERT, so that one refused name does not hide the results of the others.
        EXPECT_TRUE(
            writer->AddPackageFile(cKJString("kivo"), cKJString(source + "/" + name), crc, cKJString("")));
    }
    ASSERT_TRUE(writer->SaveArchive(true));
    auto reader = NewReader(mDir / "awkward.Kivos2Pack");
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    // ASSERT, because the loop below uses the reader's count to index kAccepted.
    ASSERT_EQ(count, kAccepted.size());
    for (uint32_t i = 0; i < count; ++i) {
        // The reader lists files in the order they were added.
        EXPECT_EQ(PackageFileName(*reader, i), kAccepted[i]);
    }
    // Must come before ExpandArchive, which takes no folder itself, and the type must be the
    // "kivo" the files were added with.
    ASSERT_TRUE(reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(out + "/")));
    ASSERT_TRUE(reader->ExpandArchive());
    // FolderEntries returns sorted names, so the comparison needs a sorted copy.
    std::vector<std::string> sorted = kAccepted;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(FolderEntries(out), sorted);
    for (const std::string& name : kAccepted) {
        EXPECT_EQ(ReadFile(out + "/" + name), Text("bytes of " + name)) << ::testing::PrintToString(name);
    }
}
