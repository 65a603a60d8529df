/*
 * Common ground for the archive tests: a fixture that starts a fake framework and creates writers
 * and readers through its COM object, and helpers that turn text, files and folders into values to
 * compare. A fixture derived from it that overrides SetUp has to call the base version first, as
 * the component classes are registered there.
 */
#pragma once

#include <dirent.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace nQVCommonTest {

using Bytes = std::vector<uint8_t>;

inline Bytes ReadFile(const std::string& path) { return vx::testing::ReadFileBytes(path); }

// Replaces a file that is already there. The stream closes on return, so the bytes are written out
// before the caller goes on.
inline void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline Bytes Text(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// A framework whose COM object creates the XML components and the common library's classes.
class Components : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs without its components.
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }

    cKJAutoRefCount<cIQVArchiveWriter> NewWriter() {
        cKJAutoRefCount<cIQVArchiveWriter> writer;
        // EXPECT, because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(VXCOM()->GetClassObject(cQVArchiveWriter::kCLSID, cIQVArchiveWriter::kIID,
                                            writer.AsPPVoidParam()));
        return writer;
    }
    cKJAutoRefCount<cIQVArchiveReader> NewReader(const std::string& path) {
        cKJAutoRefCount<cIQVArchiveReader> reader;
        EXPECT_TRUE(VXCOM()->GetClassObject(cQVArchiveReader::kCLSID, cIQVArchiveReader::kIID,
                                            reader.AsPPVoidParam()));
        // If the lookup failed, the failure is already recorded and the caller gets an empty
        // reference.
        if (reader != nullptr) {
            reader->SetArchivePath(cKJString(path));
        }
        return reader;
    }

    // The name the reader lists for a packaged file; empty when it has no such entry.
    static std::string PackageFileName(cIQVArchiveReader& reader, uint32_t index) {
        cKJString name;
        cKJString type;
        cKJString description;
        uint32_t length = 0;
        bool hasChecksum = false;
        cQVCrc128 checksum;
        if (!reader.GetPackageFileInfo(index, name, length, type, description, hasChecksum, checksum)) {
            return {};
        }
        return name.ToChar();
    }

    // gtest builds a new fixture for each test, so neither the framework object nor the folder is
    // shared between tests.
    vx::testing::FakeFrameWork mFramework;
    vx::testing::TempDir mDir;
};

// The entries of a folder, "." and ".." aside.
inline size_t EntryCount(const std::string& folder) {
    size_t count = 0;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            // The comparison yields 0 or 1, which is added directly.
            count += std::string(entry->d_name) != "." && std::string(entry->d_name) != "..";
        }
        ::closedir(dir);
    }
    // Also 0 when the folder could not be opened.
    return count;
}

// The content checksum of bytes that are no package.
inline cQVCrc128 BytesCrc(const Bytes& bytes) {
    cQVCrc128 crc;
    nQVContentChecksum::AddData(crc, bytes.data(), uint32_t(bytes.size()), false);
    return crc;
}

} // namespace nQVCommonTest
