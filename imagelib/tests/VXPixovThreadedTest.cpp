#include "imagelib/VXPixov.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "imagelib/tests/PixovTestSupport.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

// Saves and loads JPEG (with the alpha-marker flag) and PNG images on several threads at once: the
// library lock keeps the current codec and the flag of each thread's calls its own.
TEST(VXPixovThreaded, ThreadsLoadAndSaveAtTheSameTime) {
    const uint32_t width = 24;
    const uint32_t height = 16;
    auto makeBuffer = [&] {
        cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
        buffer->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32});
        auto* bits = static_cast<uint32_t*>(buffer->GetColorSurfaceBits());
        for (uint32_t i = 0; i < width * height; ++i) {
            bits[i] = 0xFF000000u | (i * 2654435761u >> 8);
        }
        return buffer;
    };
    cKJAutoRefCount<cVXBuffer> source = makeBuffer();
    // The results of one thread alone are what every thread must get.
    std::vector<uint8_t> expected[2];
    for (int codec = 0; codec < 2; ++codec) {
        cKJAutoRefCount<cVXPixovFactory> factory(new cVXPixovFactory());
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
        ASSERT_TRUE(factory->SaveToSerialRecord(record, codec == 0 ? 2 : 4, source, 80));
        expected[codec] = record->GetBytes();
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(6, 0);
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Buffers belong to one thread at a time: each thread saves its own copy.
            cKJAutoRefCount<cVXBuffer> own = makeBuffer();
            cKJAutoRefCount<cVXPixovFactory> factory(new cVXPixovFactory());
            for (int round = 0; round < 15; ++round) {
                const int codec = (t + round) & 1;
                cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
                if (!factory->SaveToSerialRecord(record, codec == 0 ? 2 : 4, own, 80) ||
                    record->GetBytes() != expected[codec]) {
                    ++failures[t];
                    continue;
                }
                record->SeekAbsolute(0);
                cKJAutoRefCount<cVXBuffer> back(new cVXBuffer());
                if (!factory->LoadFromSerialRecord(record, kCodecByContent, back, 9) ||
                    back->Width() != width) {
                    ++failures[t];
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < 6; ++t) {
        EXPECT_EQ(failures[t], 0) << "thread " << t;
    }
}

} // namespace
