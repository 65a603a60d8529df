/*
 * Checks that a package is found when it sits inside a larger file, right behind a 16-byte marker.
 * Small packages are written through a segment, read back as bytes and glued behind various
 * prefixes, and the expected start is the length of whatever precedes the package, marker
 * included. One route lets Open search for the start; the other asks IsDatabaseFile for the offset
 * and hands it to SetFileStartingOffset before Open. The tests also check that reading leaves the
 * outer file as it was and that IsDatabaseFile leaves no descriptor open.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXDBPackageTestBytes.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;
using nVXDBPackageTestBytes::Bytes;
using nVXDBPackageTestBytes::ReadFile;
using nVXDBPackageTestBytes::WriteFile;

// The marker that stands right before the header of a package inside a larger file.
constexpr char kMarker[] = "VXDBPF-EMBEDDED>";

Segment Make(const std::string& path) {
    Segment segment(new cVXDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(cKJString(path.c_str()));
    return segment;
}

// ReadRecord takes the buffer's capacity in size and leaves the number of bytes read there, which
// becomes the length of the text. The buffer limits this helper to records of up to 64 bytes.
std::string ReadText(Segment& segment, const Key& key) {
    char buffer[64] = {};
    uint32_t size = sizeof buffer;
    segment->ReadRecord(key, buffer, size);
    return std::string(buffer, size);
}

TEST(VXDBSegmentPackedFileEmbedded, FindsAPackageInsideALargerFile) {
    vx::testing::TempDir folder;
    const std::string plain = folder / "plain.package";
    {
        Segment writer = Make(plain);
        ASSERT_TRUE(writer->Open(true, true));
        ASSERT_TRUE(writer->WriteRecord(Key(1, 2, 3), "inside", 6));
        ASSERT_TRUE(writer->WriteRecord(Key(1, 2, 4), "second", 6));
        ASSERT_TRUE(writer->Close());
        // The package must be finished before its bytes are read below, so the writer is closed
        // and shut down inside its own scope.
        writer->Shutdown();
    }
    struct Case {
        const char* name;
        std::string prefix;
        bool opens;
    };
    const std::string noise(5000, 'x');
    // The expected offset is the prefix length: 100 + 16 = 116 for the first case, 5000 + 16 =
    // 5016 for the second, and 16 + 4 + 600 + 16 = 636 for the third, where the search must go on
    // after a marker followed by "nope". In the last case the package is still there, but with no
    // marker before it Open fails.
    const Case kCases[] = {
        {"after a short prefix", std::string(100, '\0') + kMarker, true},
        {"past the first search window", noise + kMarker, true},
        {"after a marker without a package, in an earlier window",
         std::string(kMarker) + "nope" + std::string(600, 'y') + kMarker, true},
        {"no marker", noise, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string outer = folder / "outer.bin";
        Bytes before(c.prefix.begin(), c.prefix.end());
        const Bytes package = ReadFile(plain);
        // The package directly follows the marker; a gap between them would shift its start away
        // from the expected offset.
        before.insert(before.end(), package.begin(), package.end());
        WriteFile(outer, before);
        Segment reader = Make(outer);
        ASSERT_EQ(reader->Open(true, false), c.opens);
        if (c.opens) {
            EXPECT_EQ(reader->GetFileStartingOffset(), c.prefix.size());
            EXPECT_EQ(ReadText(reader, Key(1, 2, 3)), "inside");
            EXPECT_EQ(ReadText(reader, Key(1, 2, 4)), "second");
            reader->Close();
        }
        reader->Shutdown();
        EXPECT_EQ(ReadFile(outer), before) << "reading never writes";
    }
}

// The descriptors this process has open, by number.
std::vector<std::string> OpenDescriptors() {
    std::vector<std::string> names;
    // The iterator holds a descriptor of its own while it runs, and that number is in the list
    // too. Two calls still agree, because the same lowest free number is handed out when nothing
    // else has been left open.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        names.push_back(entry.path().filename().string());
    // Directory order is not specified, so the names are sorted to make two lists comparable.
    std::sort(names.begin(), names.end());
    return names;
}

// A package of two records, written through a segment.
Bytes SmallPackage(const vx::testing::TempDir& folder) {
    const std::string path = folder / "small.package";
    Segment writer = Make(path);
    // ASSERT macros can only be used in functions that return void, so EXPECT is used here.
    EXPECT_TRUE(writer->Open(true, true));
    EXPECT_TRUE(writer->WriteRecord(Key(1, 2, 3), "inside", 6));
    EXPECT_TRUE(writer->Close());
    writer->Shutdown();
    return ReadFile(path);
}

TEST(InstallerFormPackedFile, IsDatabaseFileFindsThePackageOfAProgramFile) {
    vx::testing::TempDir folder;
    const Bytes package = SmallPackage(folder);
    // The test program itself holds the marker among its constants with no package behind it, as the
    // installer's program file does before its package is appended.
    const std::string plainPath = folder / "plain.package";
    const std::string programPath = folder / "Parcelor";
    const std::string bareProgramPath = folder / "Bare";
    const std::string edgePath = folder / "edge.bin";
    const std::string textPath = folder / "notes.txt";
    const std::string shortPath = folder / "short.bin";
    const uint64_t programSize = std::filesystem::file_size("/proc/self/exe");
    ASSERT_GT(programSize, 4096u);
    std::filesystem::copy_file("/proc/self/exe", bareProgramPath);
    std::filesystem::copy_file("/proc/self/exe", programPath);
    // Sixteen bytes, so the terminating zero of the array is left out and the package starts right
    // after the '>'.
    Bytes appended(kMarker, kMarker + 16);
    appended.insert(appended.end(), package.begin(), package.end());
    {
        std::ofstream out(programPath, std::ios::binary | std::ios::app);
        out.write(reinterpret_cast<const char*>(appended.data()),
                  static_cast<std::streamsize>(appended.size()));
    }
    // A marker across the edge of the search's 64 KiB windows.
    Bytes acrossEdge(65536 - 7, 'x');
    acrossEdge.insert(acrossEdge.end(), appended.begin(), appended.end());
    WriteFile(plainPath, package);
    WriteFile(edgePath, acrossEdge);
    // Shares its first three bytes with the package magic "DBPF" and differs in the fourth.
    WriteFile(textPath, Bytes{'D', 'B', 'P', 'x', ' ', 'n', 'o', 't', 'e', 's', '\n'});
    WriteFile(shortPath, Bytes{'D', 'B', 'P'});
    // The package starts behind the program's own bytes and the 16-byte marker.
    const int32_t programOffset = static_cast<int32_t>(programSize + 16);

    struct Case {
        const char* name;
        std::string path;
        bool search;
        int32_t offset;
    };
    // An offset of -1 means no package. Without a search only a package at the very start counts,
    // so the program with an appended package gives -1 then. The edge case expects 65529 + 16 =
    // 65545.
    const Case kCases[] = {
        {"a package", plainPath, true, 0},
        {"a package, not searched", plainPath, false, 0},
        {"a program with a package appended", programPath, true, programOffset},
        {"the same, not searched", programPath, false, -1},
        {"a program with only the marker constant", bareProgramPath, true, -1},
        {"a marker across a window edge", edgePath, true, 65536 - 7 + 16},
        {"a text file", textPath, true, -1},
        {"a 3-byte file", shortPath, true, -1},
        {"a missing path", folder / "missing", true, -1},
    };
    // Taken once before the loop, so a descriptor left open by one case also fails the cases after
    // it.
    const std::vector<std::string> before = OpenDescriptors();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cVXDBSegmentPackedFile::IsDatabaseFile(cKJString(c.path.c_str()), c.search), c.offset);
        EXPECT_EQ(OpenDescriptors(), before) << "the file is closed again";
    }

    // A segment started at the found offset reads the appended package.
    Segment reader = Make(programPath);
    // The offset has to be set before Open, which then reads the package from there.
    ASSERT_TRUE(reader->SetFileStartingOffset(static_cast<uint32_t>(programOffset)));
    ASSERT_TRUE(reader->Open(true, false));
    EXPECT_EQ(reader->GetFileStartingOffset(), static_cast<uint32_t>(programOffset));
    EXPECT_EQ(ReadText(reader, Key(1, 2, 3)), "inside");
    reader->Close();
    reader->Shutdown();
    EXPECT_EQ(std::filesystem::file_size(programPath), programSize + appended.size())
        << "nothing was written";
}

TEST(InstallerFormPackedFile, IsDatabaseFileRefusesAFileNoSignedOffsetReaches) {
    // A sparse file just past 2^31 - 1 bytes with a package at its end: no search is made.
    vx::testing::TempDir folder;
    const Bytes package = SmallPackage(folder);
    const std::string path = folder / "long.bin";
    Bytes tail(kMarker, kMarker + 16);
    tail.insert(tail.end(), package.begin(), package.end());
    {
        std::ofstream out(path, std::ios::binary);
        // The marker starts at 2147483639, so the package starts 16 bytes later at 2147483655,
        // beyond the 2147483647 an int32_t can return. Seeking past the end leaves a gap, which
        // takes no disk space where the file system supports sparse files.
        out.seekp(std::streamoff{0x7FFFFFFF} - 8);
        out.write(reinterpret_cast<const char*>(tail.data()), static_cast<std::streamsize>(tail.size()));
    }
    // Also shows that the seek and the write worked; a short file would give -1 for another
    // reason.
    ASSERT_GT(std::filesystem::file_size(path), uint64_t{0x7FFFFFFF});
    const std::vector<std::string> before = OpenDescriptors();
    EXPECT_EQ(cVXDBSegmentPackedFile::IsDatabaseFile(cKJString(path.c_str()), true), -1);
    EXPECT_EQ(OpenDescriptors(), before);
}

} // namespace
