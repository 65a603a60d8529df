// A package open read-only reads its compressed records through a window of the file: records across the
// window's edges, records too long for it, packages that start inside a larger file and packages changed
// between two opens must all read back as they were written.

#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDBRecord.h"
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

// The segment comes back initialised but still closed, so each test chooses the flags of Open
// itself. Init has to run before Open: a segment without it refuses to open.
Segment Make(const std::string& path) {
    Segment segment(new cVXDBSegmentPackedFile);
    segment->Init();
    segment->SetPath(cKJString(path.c_str()));
    return segment;
}

// Words and numbers: compresses to about a third.
Bytes Text(size_t size, uint32_t seed) {
    static const char* const kWords[] = {"model", "texture", "<lot>", "value=", "name", "\n", "group"};
    std::mt19937 random(seed);
    Bytes bytes;
    while (bytes.size() < size) {
        std::string piece = kWords[random() % 7];
        piece += std::to_string(random() % 1000);
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    }
    // The last piece may run past the size asked for; the cut makes the length exact.
    bytes.resize(size);
    return bytes;
}

Bytes ReadWhole(Segment& segment, const Key& key, size_t size) {
    // One byte more than the record should have is offered, so a record that has grown, say to
    // 1001 bytes instead of 1000, fails the comparison rather than being cut to fit. Bytes the
    // read does not fill keep the value 0xEE.
    Bytes buffer(size + 1, 0xEE);
    uint32_t length = static_cast<uint32_t>(buffer.size());
    const uint32_t result = segment->ReadRecord(key, buffer.data(), length);
    // 0xFFFFFFFF is the answer for an absent record. It becomes an empty buffer here, so absent
    // and empty look alike to the caller.
    buffer.resize(result == 0xFFFFFFFF ? 0 : result);
    return buffer;
}

Bytes ReadOpened(Segment& segment, const Key& key) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) || record == nullptr)
        return {};
    Bytes bytes(record->GetSize());
    const bool read =
        bytes.empty() || record->GetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
    segment->CloseRecord(record);
    record->Release();
    return read ? bytes : Bytes{};
}

TEST(VXDBSegmentPackedFileReadWindow, CompressedRecordsReadBackWholeInAnyOrder) {
    vx::testing::TempDir folder;
    const std::string plain = folder / "plain.package";
    // Sizes from a few hundred bytes to past half the window, so that records lie across the window's
    // edges and some are read on their own.
    std::vector<std::pair<Key, Bytes>> records;
    std::mt19937 random(7);
    for (uint32_t i = 0; i < 160; ++i) {
        // Every sixteenth record (i = 15, 31 and so on to 159, ten in all) gets 90000 to 149999
        // bytes, the others 1000 to 6999. These are lengths before compression.
        const size_t size = i % 16 == 15 ? 90000 + random() % 60000 : 1000 + random() % 6000;
        // With i as the last part, the keys stay distinct although the first two parts repeat;
        // with i as the seed, each record has its own text, so bytes fetched from another record's
        // place do not match.
        records.emplace_back(Key(0x100 + i % 3, i % 5, i), Text(size, i));
    }
    {
        Segment writer = Make(plain);
        ASSERT_TRUE(writer->Open(true, true));
        for (const auto& [key, bytes] : records)
            ASSERT_TRUE(writer->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
        ASSERT_TRUE(writer->Close());
        writer->Shutdown();
    }
    struct Case {
        const char* name;
        std::string prefix;
    };
    // sizeof kMarker counts the closing zero, 17 for 16 characters, so 1000 - 17 + 1 = 984 filler
    // bytes and the marker put the package at offset 1000 exactly.
    const Case kCases[] = {
        {"a package file of its own", ""},
        {"a package 1,000 bytes into a larger file", std::string(1000 - sizeof kMarker + 1, 'x') + kMarker},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "reader.bin";
        Bytes file(c.prefix.begin(), c.prefix.end());
        const Bytes package = ReadFile(plain);
        file.insert(file.end(), package.begin(), package.end());
        WriteFile(path, file);
        Segment reader = Make(path);
        ASSERT_TRUE(reader->Open(true, false));
        // Nothing told the reader where the package begins: Open has found it, 0 or 1000 bytes in.
        ASSERT_EQ(reader->GetFileStartingOffset(), c.prefix.size());
        size_t compressed = 0;
        for (const auto& [key, bytes] : records)
            compressed += reader->GetRecordCompressed(key) ? 1 : 0;
        // More than 144 of the 160 records must be stored compressed, or the reads below would
        // hardly touch the path under test.
        ASSERT_GT(compressed, records.size() * 9 / 10);
        // In file order, backwards, and shuffled; whole reads and opened records.
        std::vector<size_t> order(records.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::vector<std::vector<size_t>> orders = {order, std::vector<size_t>(order.rbegin(), order.rend())};
        // The two orders above hold copies, so shuffling changes only this vector, which then also
        // serves the loop over opened records.
        std::shuffle(order.begin(), order.end(), std::mt19937(3));
        orders.push_back(order);
        for (const std::vector<size_t>& each : orders) {
            for (size_t i : each) {
                const auto& [key, bytes] = records[i];
                ASSERT_EQ(ReadWhole(reader, key, bytes.size()), bytes) << key.instance;
            }
        }
        for (size_t i : order) {
            const auto& [key, bytes] = records[i];
            ASSERT_EQ(ReadOpened(reader, key), bytes) << key.instance;
        }
        reader->Close();
        reader->Shutdown();
        EXPECT_EQ(ReadFile(path), file) << "reading never writes";
    }
}

TEST(VXDBSegmentPackedFileReadWindow, AReopenedPackageReadsWhatWasWrittenWhileItWasClosed) {
    vx::testing::TempDir folder;
    const std::string path = folder / "changing.package";
    const Key key(1, 2, 3);
    const Key neighbour(1, 2, 4);
    const Bytes first = Text(5000, 1);
    // Same length as the first text but another seed, so old bytes kept from before the reopening
    // show up by content where the size would not give them away.
    const Bytes second = Text(5000, 2);
    const Bytes near = Text(3000, 3);
    {
        Segment writer = Make(path);
        ASSERT_TRUE(writer->Open(true, true));
        ASSERT_TRUE(writer->WriteRecord(key, first.data(), static_cast<uint32_t>(first.size())));
        ASSERT_TRUE(writer->WriteRecord(neighbour, near.data(), static_cast<uint32_t>(near.size())));
        ASSERT_TRUE(writer->Close());
        writer->Shutdown();
    }
    Segment reader = Make(path);
    ASSERT_TRUE(reader->Open(true, false));
    // Both records are read once before the change, so that whatever the reader keeps from the
    // file is filled with the old state.
    ASSERT_EQ(ReadWhole(reader, key, first.size()), first);
    ASSERT_EQ(ReadWhole(reader, neighbour, near.size()), near);
    // Close without Shutdown: the same object opens again below, which is the case under test.
    reader->Close();
    {
        Segment writer = Make(path);
        ASSERT_TRUE(writer->Open(true, true));
        ASSERT_TRUE(writer->DeleteRecord(neighbour));
        ASSERT_TRUE(writer->WriteRecord(key, second.data(), static_cast<uint32_t>(second.size())));
        ASSERT_TRUE(writer->Close());
        writer->Shutdown();
    }
    ASSERT_TRUE(reader->Open(true, false));
    EXPECT_EQ(ReadWhole(reader, key, second.size()), second);
    EXPECT_TRUE(ReadWhole(reader, neighbour, near.size()).empty());
    reader->Close();
    reader->Shutdown();
}

} // namespace
