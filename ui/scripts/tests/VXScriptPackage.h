#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"

namespace vx::scripttest {

using tScriptRecords = std::vector<std::pair<cVXPersistResourceKey, std::string>>;

// Writes the records (scripts, mostly) into a real package at `path` and registers it, opened for reading,
// in front of the resource manager.
inline void AddScriptPackage(cVXPersistResourceManager* resources, const std::string& path,
                             const tScriptRecords& records) {
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        writer->Init();
        writer->SetPath(cKJString(path));
        ASSERT_TRUE(writer->Open(true, true));
        for (const auto& [key, text] : records) {
            ASSERT_TRUE(writer->WriteRecord(key, text.data(), uint32_t(text.size())));
        }
        ASSERT_TRUE(writer->Flush());
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    package->Init();
    package->SetPath(cKJString(path));
    ASSERT_TRUE(package->Open(true, false));
    ASSERT_TRUE(resources->RegisterDBSegmentFront(package));
}

} // namespace vx::scripttest
