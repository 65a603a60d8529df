#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <string>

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
        writer->Shutdown();
    }
    struct Case {
        const char* name;
        std::string prefix;
        bool opens;
    };
    const std::string noise(5000, 'x');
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

} // namespace
