/*
 * Tests the reading and unpacking of package archives, which hold a signature, a header length, an
 * XML manifest and then the bytes of the files. Some archives come from the real writer; others
 * are put together by Archive, Entry and Manifest, which accept wrong values so that damage can be
 * placed exactly. A reader is made for a path, answers questions about the manifest, and extracts
 * one file or expands them all into folders registered by type. Tests count directory entries
 * afterwards, because a file that was refused must leave nothing behind.
 */
#include "family/common/QVArchiveReader.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "family/common/QVCommonCOMDirector.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tests/QVCommonTestSupport.h"
#include "files/KJByteOrder.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXFifoGuard.h"

using namespace nQVCommonTest;

namespace {

// An archive made by hand: signature, header length, manifest, data.
Bytes Archive(const std::string& manifest, const Bytes& data, const char* signature = "Kivo2 Packager 1.0",
              int64_t headerLength = -1) {
    // The signature is taken as exactly 18 bytes, so a replacement must be at least that long.
    // With the 4 bytes of the length this makes the 22 that precede the manifest.
    Bytes bytes(signature, signature + 18);
    // The stored length covers signature, length field and manifest, so a 100-byte manifest gives
    // 122. Any negative argument asks for this correct value; others are stored as given.
    const uint32_t header = headerLength < 0 ? uint32_t(22 + manifest.size()) : uint32_t(headerLength);
    uint8_t length[4];
    nKJByteOrder::StoreLittleEndian(header, length);
    bytes.insert(bytes.end(), length, length + 4);
    bytes.insert(bytes.end(), manifest.begin(), manifest.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

// Length and offset are strings so that tests can write values that are no valid numbers. Offsets
// count from the first byte after the manifest. Nothing is escaped, so a name may carry a
// character reference.
std::string Entry(const std::string& name, const std::string& length, const std::string& offset,
                  const std::string& extra = "") {
    return "<PackagedFile><Name>" + name + "</Name><Length>" + length + "</Length><Type>kivo</Type><Offset>" +
           offset + "</Offset>" + extra + "</PackagedFile>";
}

std::string Manifest(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Kivos2Package type=\"kivo\">" + body +
           "</Kivos2Package>";
}

class QVArchiveReader : public Components {
protected:
    // The output folder lies inside the temporary one, so a file that escapes from it by ".."
    // would show up in the count of mDir.
    void SetUp() override {
        Components::SetUp();
        mOut = mDir / "out";
        ::mkdir(mOut.c_str(), 0755);
    }
    // The default name is reused, so a loop that calls this replaces the archive of its previous
    // pass.
    std::string Put(const Bytes& archive, const std::string& name = "test.Kivos2Pack") {
        const std::string path = mDir / name;
        WriteFile(path, archive);
        return path;
    }
    std::string mOut;
};

} // namespace

TEST_F(QVArchiveReader, ReadsWhatTheWriterWroteAndExtractsTheSecondFile) {
    const Bytes ten = Text("0123456789");
    const Bytes twenty = Text("abcdefghijklmnopqrst");
    WriteFile(mDir / "ten.bin", ten);
    WriteFile(mDir / "twenty.bin", twenty);
    auto writer = NewWriter();
    // The path is given without an extension; the writer adds ".Kivos2Pack", as the reader's path
    // below shows.
    ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "pair")));
    ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(mDir / "ten.bin"), BytesCrc(ten),
                                       cKJString("Ten")));
    ASSERT_TRUE(writer->AddPackageFile(cKJString("part"), cKJString(mDir / "twenty.bin"), BytesCrc(twenty),
                                       cKJString("Twenty")));
    ASSERT_TRUE(writer->AddRequiredPackage(cKJString("Base")));
    // One comma-separated string becomes two required products, counted and indexed separately.
    ASSERT_TRUE(writer->AddRequiredProducts(cKJString("1.0.0,2.0.0")));
    ASSERT_TRUE(writer->SaveArchive(true));

    auto reader = NewReader(mDir / "pair.Kivos2Pack");
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    ASSERT_EQ(count, 2u);
    cKJString name;
    cKJString type;
    cKJString description;
    uint32_t length = 0;
    bool hasChecksum = false;
    cQVCrc128 checksum;
    ASSERT_TRUE(reader->GetPackageFileInfo(1, name, length, type, description, hasChecksum, checksum));
    EXPECT_EQ(name, "twenty.bin");
    EXPECT_EQ(length, 20u);
    EXPECT_EQ(type, "part");
    EXPECT_EQ(description, "Twenty");
    EXPECT_TRUE(hasChecksum);
    EXPECT_EQ(checksum, BytesCrc(twenty));
    // Indexes start at 0, so with two files index 2 is the first one out of range.
    EXPECT_FALSE(reader->GetPackageFileInfo(2, name, length, type, description, hasChecksum, checksum));
    ASSERT_TRUE(reader->GetRequiredProductCount(count));
    ASSERT_EQ(count, 2u);
    ASSERT_TRUE(reader->GetRequiredProductInfo(1, name));
    EXPECT_EQ(name, "2.0.0");
    ASSERT_TRUE(reader->GetRequiredPackageInfo(0, name));
    EXPECT_EQ(name, "Base");

    // A destination that ends in a separator is a folder, and the file keeps its name from the
    // manifest. The next extraction gives a full file path instead, which renames the file.
    ASSERT_TRUE(reader->ExtractPackage(1, cKJString(mOut + "/")));
    EXPECT_EQ(ReadFile(mOut + "/twenty.bin"), twenty);
    ASSERT_TRUE(reader->ExtractPackage(0, cKJString(mOut + "/renamed.bin")));
    EXPECT_EQ(ReadFile(mOut + "/renamed.bin"), ten);
    EXPECT_EQ(EntryCount(mOut), 2u);

    ASSERT_TRUE(reader->SaveArchiveDescription(cKJString(mDir / "description.xml")));
    const Bytes archive = ReadFile(mDir / "pair.Kivos2Pack");
    // The description is everything before the data: the signature, the length and the manifest.
    // The data takes 10 + 20 = 30 bytes at the end of the archive.
    EXPECT_EQ(ReadFile(mDir / "description.xml"), Bytes(archive.begin(), archive.end() - 30));
}

TEST_F(QVArchiveReader, ExtractingOntoAnExistingFileKeepsIt) {
    const std::string path = Put(Archive(Manifest(Entry("x.package", "4", "0")), Text("DATA")));
    WriteFile(mOut + "/x.package", Text("mine"));
    auto reader = NewReader(path);
    // An existing file counts as success and is not overwritten, so a true result does not prove
    // that the file holds the archive's bytes.
    EXPECT_TRUE(reader->ExtractPackage(0, cKJString(mOut)));
    EXPECT_EQ(ReadFile(mOut + "/x.package"), Text("mine"));
    EXPECT_EQ(EntryCount(mOut), 1u);
}

TEST_F(QVArchiveReader, RefusesNamesThatAreNotOneBareComponent) {
    // The last name holds a tab once the XML parser has resolved the reference. Names with
    // separators, a drive prefix or dots alone could lead out of the folder, and an empty one
    // names no file.
    for (const char* bad : {"..", ".", "a/b", "a\\b", "", "/x", "C:x", "x&#9;y"}) {
        SCOPED_TRACE(bad);
        const std::string path = Put(Archive(Manifest(Entry(bad, "4", "0")), Text("DATA")));
        auto reader = NewReader(path);
        EXPECT_TRUE(reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(mOut + "/")));
        EXPECT_FALSE(reader->ExtractPackage(0, cKJString(mOut + "/")));
        EXPECT_FALSE(reader->ExpandArchive());
        EXPECT_EQ(EntryCount(mOut), 0u);
        // The two entries are the output folder and the archive.
        EXPECT_EQ(EntryCount(mDir.Path()), 2u);
    }
}

TEST_F(QVArchiveReader, RefusesDamagedArchivesAndWritesNothing) {
    const std::string good = Manifest(Entry("f.package", "4", "0"));
    const Bytes data = Text("DATA");
    struct Case {
        const char* name;
        Bytes archive;
    };
    Bytes truncated = Archive(good, data);
    // 30 bytes keep the whole 22-byte header but just 8 bytes of the manifest that it announces.
    truncated.resize(30);
    // The archive holds 4 data bytes, so length 5 at offset 0 and length 4 at offset 1 both end
    // one byte too far. In the wrapping case length and offset add up to 4294967294; adding the
    // header length as well passes 2^32, so a 32-bit sum would look small. 4294967300 is 2^32 + 4
    // and would become a plausible 4 if cut to 32 bits.
    const Case cases[] = {
        {"signature", Archive(good, data, "Kivo2 Packager 1.1")},
        {"header below 22", Archive(good, data, "Kivo2 Packager 1.0", 21)},
        {"header past the end", Archive(good, data, "Kivo2 Packager 1.0", 22 + good.size() + 5)},
        {"truncated", truncated},
        {"short file", Bytes{'K', 'i', 'v'}},
        {"bad xml", Archive("<Kivos2Package><PackagedFile></Kivos2Package>", data)},
        {"no entry", Archive(Manifest("<RequiredPacks/>"), data)},
        {"length past the end", Archive(Manifest(Entry("f.package", "5", "0")), data)},
        {"offset past the end", Archive(Manifest(Entry("f.package", "4", "1")), data)},
        {"wrapping", Archive(Manifest(Entry("f.package", "2147483647", "2147483647")), data)},
        {"length above 2^31-1", Archive(Manifest(Entry("f.package", "4294967300", "0")), data)},
        {"signed length", Archive(Manifest(Entry("f.package", "-4", "0")), data)},
        {"length with text", Archive(Manifest(Entry("f.package", "4k", "0")), data)},
        {"spaced offset", Archive(Manifest(Entry("f.package", "4", " 0")), data)},
        {"empty length", Archive(Manifest(Entry("f.package", "", "0")), data)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Put(c.archive);
        auto reader = NewReader(path);
        // An unlikely start value shows that a failed query leaves the count alone.
        uint32_t count = 77;
        EXPECT_FALSE(reader->GetPackageFileCount(count));
        EXPECT_EQ(count, 77u);
        EXPECT_FALSE(reader->GetRequiredProductCount(count));
        // The folder is registered so that a missing one cannot be the reason why ExpandArchive
        // fails.
        reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(mOut + "/"));
        EXPECT_FALSE(reader->ExpandArchive());
        EXPECT_FALSE(reader->ExtractPackage(0, cKJString(mOut + "/")));
        EXPECT_FALSE(reader->SaveArchiveDescription(cKJString(mOut + "/description")));
        EXPECT_EQ(EntryCount(mOut), 0u);
    }
}

// What is no regular file is refused at once, before anything reads it: a FIFO's open would wait for a
// writer that never comes.
TEST_F(QVArchiveReader, RefusesWhatIsNoRegularFileWithoutWaiting) {
    const std::string fifo = mDir / "fifo.Kivos2Pack";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = mDir / "folder.Kivos2Pack";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string link = mDir / "link.Kivos2Pack";
    // The link shows that the check applies to what a path leads to, not to the link itself.
    ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
    struct Case {
        const char* name;
        std::string path;
    };
    const Case cases[] = {
        {"a FIFO", fifo},
        {"a link to a FIFO", link},
        {"a folder", folder},
        {"a character device", "/dev/null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reader = NewReader(c.path);
        reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(mOut + "/"));
        uint32_t count = 77;
        // The calls are gathered in one function so that the guard can run them together and
        // report whether any of them got stuck on the FIFO.
        const auto refused = [&] {
            EXPECT_FALSE(reader->GetPackageFileCount(count));
            EXPECT_FALSE(reader->GetRequiredProductCount(count));
            EXPECT_FALSE(reader->ExpandArchive());
            EXPECT_FALSE(reader->ExtractPackage(0, cKJString(mOut + "/")));
            EXPECT_FALSE(reader->SaveArchiveDescription(cKJString(mOut + "/description")));
        };
        EXPECT_TRUE(vx::testing::ReturnsWithoutTheOtherEnd(c.path, refused))
            << "the reader waited in its open";
        EXPECT_EQ(count, 77u);
        EXPECT_EQ(EntryCount(mOut), 0u);
    }
}

TEST_F(QVArchiveReader, ManifestVocabularyAndLanguages) {
    // The first ContentPack and Name stand outside their proper parents and must be ignored: one
    // required package is counted, and the file keeps its own name. The empty item between the
    // commas still counts, giving three products. LocaleText comes before Description, so a plain
    // description read later must not replace a matching translation.
    const std::string body =
        "<ContentPack>Outside</ContentPack><Name>Outside</Name>"
        "<RequiredPacks><ContentPack>Inside</ContentPack></RequiredPacks>"
        "<GameVersion>1.0.0,,3.0</GameVersion>"
        "<PackagedFile><LocaleText language=\"German\"><![CDATA[Deutsch]]></LocaleText><Name>f.package</Name>"
        "<AssetId>99</AssetId><Length>4</Length><Type>kivo</Type><Offset>0</Offset>"
        "<Description><![CDATA[Plain]]></Description></PackagedFile>";
    const std::string path = Put(Archive(Manifest(body), Text("DATA")));
    for (const char* language : {"German", "german", ""}) {
        SCOPED_TRACE(language);
        auto reader = NewReader(path);
        // The empty string stands for a reader whose language was never set. Matching is
        // case-sensitive, so "german" falls back to the plain description just as no language
        // does.
        if (*language != '\0') {
            reader->SetLanguage(cKJString(language));
        }
        cKJString name;
        cKJString type;
        cKJString description;
        uint32_t length = 0;
        // Starts as true so that the reader has to clear it for an entry without a checksum.
        bool hasChecksum = true;
        cQVCrc128 checksum;
        ASSERT_TRUE(reader->GetPackageFileInfo(0, name, length, type, description, hasChecksum, checksum));
        EXPECT_EQ(description, std::string(language) == "German" ? "Deutsch" : "Plain");
        EXPECT_EQ(name, "f.package");
        EXPECT_FALSE(hasChecksum);
        uint32_t count = 0;
        ASSERT_TRUE(reader->GetRequiredPackageCount(count));
        EXPECT_EQ(count, 1u);
        ASSERT_TRUE(reader->GetRequiredProductCount(count));
        ASSERT_EQ(count, 3u);
        ASSERT_TRUE(reader->GetRequiredProductInfo(1, name));
        EXPECT_EQ(name, "");
        ASSERT_TRUE(reader->GetRequiredProductInfo(2, name));
        EXPECT_EQ(name, "3.0");
    }
}

TEST_F(QVArchiveReader, ExpandsIntoTheFoldersOfTheTypesAfterCheckingThemAll) {
    const std::string second = mDir / "second/";
    ::mkdir(second.c_str(), 0755);
    // The data is "AABBB": the first file takes 2 bytes at offset 0, the second 3 bytes at offset
    // 2. Their types differ, so each needs a folder of its own.
    const std::string body = Entry("a.package", "2", "0") +
                             "<PackagedFile><Name>b.package</Name><Length>3</Length><Type>part</Type>"
                             "<Offset>2</Offset></PackagedFile>";
    const std::string path = Put(Archive(Manifest(body), Text("AABBB")));
    auto reader = NewReader(path);
    ASSERT_TRUE(reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(mOut + "/")));
    // A folder that does not exist and an empty type are both refused, and neither refusal spoils
    // the reader for later registrations.
    EXPECT_FALSE(reader->RegisterDirectoryForType(cKJString("part"), cKJString(mDir / "missing/")));
    EXPECT_FALSE(reader->RegisterDirectoryForType(cKJString(""), cKJString(second)));
    // No folder for "part" yet: nothing at all is written.
    EXPECT_FALSE(reader->ExpandArchive());
    EXPECT_EQ(EntryCount(mOut), 0u);
    ASSERT_TRUE(reader->RegisterDirectoryForType(cKJString("part"), cKJString(second)));
    // The first registration of a type stays.
    ASSERT_TRUE(reader->RegisterDirectoryForType(cKJString("part"), cKJString(mOut + "/")));
    ASSERT_TRUE(reader->ExpandArchive());
    EXPECT_EQ(ReadFile(mOut + "/a.package"), Text("AA"));
    EXPECT_EQ(ReadFile(second + "b.package"), Text("BBB"));
    // One entry here means that b.package did not follow the second registration of its type, even
    // though that call returned true.
    EXPECT_EQ(EntryCount(mOut), 1u);
    // The archive is closed; a later extraction opens it again.
    EXPECT_TRUE(reader->ExtractPackage(1, cKJString(mDir / "b-again.package")));
    EXPECT_EQ(ReadFile(mDir / "b-again.package"), Text("BBB"));
}

TEST_F(QVArchiveReader, AChecksumThatDoesNotMatchLeavesNothing) {
    cKJString crc;
    // The checksum belongs to "DATB", one letter away from the stored data. The lengths agree, so
    // the mismatch is the sole reason for the refusal.
    FormatCrc128(BytesCrc(Text("DATB")), crc);
    const std::string path = Put(
        Archive(Manifest(Entry("f.package", "4", "0", "<Crc>" + std::string(crc) + "</Crc>")), Text("DATA")));
    auto reader = NewReader(path);
    EXPECT_FALSE(reader->ExtractPackage(0, cKJString(mOut + "/")));
    EXPECT_EQ(EntryCount(mOut), 0u);
}

TEST_F(QVArchiveReader, ChecksPackagesByTheirRecords) {
    const std::string package = mDir / "real.package";
    const uint32_t instances[] = {1, 2};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(package, 0x53414D50, 0x7F000001, instances, 2));
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    cQVCrc128 records;
    ASSERT_TRUE(segment->Init() && segment->SetPath(cKJString(package)) && segment->Open(true, false));
    // This is the value the reader must accept: for a real package the checksum is computed from
    // the records in its segment, not from the bytes of the file.
    ASSERT_TRUE(nQVContentChecksum::ComputeForSegment(segment->AsIVXPersistDBSegment(), records));
    segment->Shutdown();
    // The checksum of the package's bytes is not the one of its records.
    for (const cQVCrc128& crc : {BytesCrc(ReadFile(package)), records}) {
        auto writer = NewWriter();
        ASSERT_TRUE(writer->SetArchivePath(cKJString(mDir / "real")));
        ASSERT_TRUE(writer->AddPackageFile(cKJString("kivo"), cKJString(package), crc, cKJString("")));
        ASSERT_TRUE(writer->SaveArchive(true));
        auto reader = NewReader(mDir / "real.Kivos2Pack");
        const bool right = crc == records;
        EXPECT_EQ(reader->ExtractPackage(0, cKJString(mOut + "/")), right);
        EXPECT_EQ(EntryCount(mOut), right ? 1u : 0u);
    }
    EXPECT_EQ(ReadFile(mOut + "/real.package"), ReadFile(package));
}

TEST(QVCommonCOMDirector, CreatesTheArchiveClasses) {
    vx::testing::FakeFrameWork framework;
    nQVSampleGame::AddComponentDirectors();
    ASSERT_TRUE(framework.COM().RealInit());
    EXPECT_EQ(GetQVCommonCOMDirector()->GetDirectorID(), 0xC93EF224u);
    cKJAutoRefCount<cIQVArchiveWriter> writer;
    cKJAutoRefCount<cIQVArchiveReader> reader;
    EXPECT_TRUE(VXCOM()->GetClassObject(0xAD50AC22, cIQVArchiveWriter::kIID, writer.AsPPVoidParam()));
    EXPECT_TRUE(VXCOM()->GetClassObject(0x2D524D58, cIQVArchiveReader::kIID, reader.AsPPVoidParam()));
    // The class exists but does not offer the writer's interface, so asking for that pair must
    // fail.
    EXPECT_FALSE(VXCOM()->GetClassObject(0x2D524D58, cIQVArchiveWriter::kIID, writer.AsPPVoidParam()));
}

TEST_F(QVArchiveReader, ExpandsManyFilesInOrderAndStopsAtTheFirstBadOne) {
    // More files than one batch of flushes; file 66 carries a checksum its bytes do not have.
    constexpr uint32_t kFiles = 70;
    constexpr uint32_t kBad = 66;
    std::string body;
    Bytes data;
    for (uint32_t i = 0; i < kFiles; ++i) {
        const Bytes bytes = Text("file " + std::to_string(i));
        cKJString crc;
        // Just the recorded checksum of the bad file is wrong; its length and offset stay valid,
        // so the archive opens and the fault appears during expansion. The other files carry
        // checksums of their plain bytes, which are accepted although the names end in ".package".
        FormatCrc128(BytesCrc(i == kBad ? Text("other") : bytes), crc);
        // The offset is the size of the data collected so far, so the bytes are appended after the
        // entry is made. Files 0 to 9 take 6 bytes each, which puts file 10 at offset 60.
        body += Entry("f" + std::to_string(i) + ".package", std::to_string(bytes.size()),
                      std::to_string(data.size()), "<Crc>" + std::string(crc) + "</Crc>");
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    auto reader = NewReader(Put(Archive(Manifest(body), data)));
    ASSERT_TRUE(reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(mOut + "/")));
    EXPECT_FALSE(reader->ExpandArchive());
    // Files 0 to 65 stay on disk although the call failed: expansion does not undo finished files.
    // The bad file and those after it leave no entry.
    EXPECT_EQ(EntryCount(mOut), size_t(kBad));
    for (uint32_t i = 0; i < kBad; ++i) {
        EXPECT_EQ(ReadFile(mOut + "/f" + std::to_string(i) + ".package"), Text("file " + std::to_string(i)));
    }
}

TEST_F(QVArchiveReader, ExtractsIntoFoldersOfLongPaths) {
    const std::string path =
        Put(Archive(Manifest(Entry("a.package", "2", "0") + Entry("b.package", "3", "2")), Text("AABBB")));
    // The four ways to name a destination: a folder registered for expansion, a folder with or
    // without its closing separator, and a full file path.
    enum class eHow { kExpand, kFolderWithSeparator, kFolderWithoutSeparator, kFilePath };
    struct Case {
        const char* name;
        // Counts the bytes of the destination folder with its closing separator, but not the name
        // of the file written into it.
        size_t length;
        eHow how;
        bool extracted;
    };
    const Case kCases[] = {
        {"expand, 262 bytes", 262, eHow::kExpand, true},
        {"expand, 300 bytes", 300, eHow::kExpand, true},
        {"extract into a folder, 300 bytes", 300, eHow::kFolderWithSeparator, true},
        {"extract into an existing folder, 300 bytes", 300, eHow::kFolderWithoutSeparator, true},
        {"extract to a file path, 300 bytes", 300, eHow::kFilePath, true},
        {"expand, 1000 bytes", 1000, eHow::kExpand, true},
        {"extract to a file path, 1000 bytes", 1000, eHow::kFilePath, true},
        {"expand, 2000 bytes", 2000, eHow::kExpand, false},
        {"extract into a folder, 2000 bytes", 2000, eHow::kFolderWithSeparator, false},
    };
    // Each case gets a tree under its own letter, so files from an earlier case cannot disturb the
    // counts.
    char tag = 'a';
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The parent's path, its separator included, is 255 bytes: a folder path cut there names the parent.
        std::string parent = mDir.Path() + "/" + tag++ + "/";
        while (parent.size() < 255) {
            // A piece has at most 100 letters, and the last one is sized to end exactly at 255.
            // From 20 bytes the path grows to 121, then 222, and a final 32 letters and separator
            // complete it.
            parent += std::string(std::min<size_t>(100, 255 - parent.size() - 1), 'p') + "/";
        }
        ASSERT_EQ(parent.size(), 255u);
        // A destination of exactly `length` bytes with its separator.
        std::string destination = parent;
        while (destination.size() < c.length) {
            // Pieces stay at 200 letters or fewer because file systems limit a single name. For
            // 262 bytes one piece of 6 letters is enough; for 1000 the path grows through 456, 657
            // and 858.
            destination += std::string(std::min<size_t>(200, c.length - destination.size() - 1), 'd') + "/";
        }
        ASSERT_EQ(destination.size(), c.length);
        // The folder is created even for the cases expected to fail, so a refusal there comes from
        // the length of the path and not from a missing folder.
        std::filesystem::create_directories(destination);
        auto reader = NewReader(path);
        std::string written = destination + "b.package";
        switch (c.how) {
        // Registration or expansion may be the step that refuses a long path; the test accepts
        // either, as long as the pair fails.
        case eHow::kExpand:
            EXPECT_EQ(reader->RegisterDirectoryForType(cKJString("kivo"), cKJString(destination)) &&
                          reader->ExpandArchive(),
                      c.extracted);
            if (c.extracted) {
                EXPECT_EQ(ReadFile(destination + "a.package"), Text("AA"));
            }
            break;
        case eHow::kFolderWithSeparator:
            EXPECT_EQ(reader->ExtractPackage(1, cKJString(destination)), c.extracted);
            break;
        case eHow::kFolderWithoutSeparator:
            // Without its separator the path could also name a file. The existing folder decides,
            // and the file goes inside under its manifest name.
            EXPECT_EQ(reader->ExtractPackage(1, cKJString(destination.substr(0, destination.size() - 1))),
                      c.extracted);
            break;
        case eHow::kFilePath:
            written = destination + "renamed.bin";
            EXPECT_EQ(reader->ExtractPackage(1, cKJString(written)), c.extracted);
            break;
        }
        if (c.extracted) {
            EXPECT_EQ(ReadFile(written), Text("BBB"));
        }
        // Nothing went anywhere else: each folder on the way holds only the next one.
        for (std::string folder = destination; folder.size() > mDir.Path().size() + 1;
             folder.erase(folder.find_last_of('/', folder.size() - 2) + 1)) {
            // Expansion writes both files and extraction one, so the destination holds 2, 1 or,
            // after a refusal, 0 entries. A path cut short would put a file into a parent and
            // raise its count above 1.
            const size_t expected =
                folder == destination ? (c.extracted ? 1 + (c.how == eHow::kExpand) : 0) : 1;
            EXPECT_EQ(EntryCount(folder), expected) << folder;
        }
    }
}
