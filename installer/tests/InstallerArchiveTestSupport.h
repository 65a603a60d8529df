#pragma once

// What the archive tests share: a temporary home with the sample game and both "ContentRegistry" files,
// its application object as the framework's (the registered folders), a started content registry
// service, an installer whose window choice is recorded, archives made with the landed writer (and their
// manifests edited where a test needs what the writer never writes), packages to put in them, and a
// snapshot of the user-data tree: its folders, and every file's bytes and times.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "installer/InstallerApp.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace vx::installertest {

// The installer with its window choice recorded and its package types as Init sets them.
class RecordingInstaller : public cInstallerApp {
public:
    RecordingInstaller() : cInstallerApp(kApplicationFileName) {
        mPackageTypes = {cKJString("kivoskin"), cKJString("kivo"), cKJString("part")};
    }
    void ShowArchiveWindow(uint32_t window) override { windows.push_back(window); }
    void SetBusy(bool busy) { mBusy = busy; }
    void SetArchivePath(const std::string& path) { mArchivePath.FromChar(path.c_str()); }

    std::vector<uint32_t> windows;
};

// One file of an archive: its type, the file, the description, and whether the manifest gives its
// checksum (the right one, or `wrongChecksum`).
struct ArchiveFile {
    std::string type;
    std::string path;
    std::string description;
    bool checksum = true;
    bool wrongChecksum = false;
};

inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(file);
}

// The package checksum of a package file, or for any other file the checksum of its bytes.
inline cQVCrc128 ChecksumOfFile(const std::string& path) {
    cQVCrc128 checksum;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    const bool isPackage = package->Init() && package->SetPath(cKJString(path.c_str())) &&
                           package->Open(true, false) &&
                           nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), checksum);
    package->Shutdown();
    if (!isPackage) {
        const std::string bytes = ReadBytes(path);
        nQVContentChecksum::AddData(checksum, bytes.data(), uint32_t(bytes.size()), false);
    }
    return checksum;
}

inline std::string ChecksumText(const cQVCrc128& checksum) {
    cKJString text;
    FormatCrc128(checksum, text);
    return text.ToChar();
}

// A package of `count` records of type 0x7E57A000, each `size` bytes of `seed`-dependent data.
inline bool WritePackage(const std::string& path, uint32_t seed, uint32_t count = 2, uint32_t size = 64) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::filesystem::remove(path);
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written = package->Init() && package->SetPath(cKJString(path.c_str())) && package->Open(true, true);
    std::string bytes(size, '\0');
    for (uint32_t record = 0; written && record < count; ++record) {
        for (uint32_t at = 0; at < size; ++at) {
            bytes[at] = char((at * 31 + record * 7 + seed * 13) & 0xFF);
        }
        written =
            package->WriteRecord(cVXPersistResourceKey(0x7E57A000, seed, record + 1), bytes.data(), size);
    }
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

// An archive of the files through the landed writer; `products` as AddRequiredProducts takes them
// (none when empty). Files without a manifest checksum lose their "Crc" element afterwards.
inline bool WriteArchive(const std::string& path, const std::vector<ArchiveFile>& files,
                         const std::string& products = "", const std::string& type = "kivo");

// The archive with its manifest replaced by `edit` of it (the header length follows; the packaged data
// keeps its offsets, which count from the header's end).
inline bool EditManifest(const std::string& path, const std::function<std::string(std::string)>& edit) {
    std::string bytes = ReadBytes(path);
    if (bytes.size() < 22) {
        return false;
    }
    uint32_t header = 0;
    for (int at = 0; at < 4; ++at) {
        header |= uint32_t(uint8_t(bytes[18 + at])) << (8 * at);
    }
    if (header > bytes.size()) {
        return false;
    }
    const std::string manifest = edit(bytes.substr(22, header - 22));
    const uint32_t length = uint32_t(22 + manifest.size());
    std::string out = bytes.substr(0, 18);
    for (int at = 0; at < 4; ++at) {
        out.push_back(char((length >> (8 * at)) & 0xFF));
    }
    return WriteBytes(path, out + manifest + bytes.substr(header));
}

// The manifest without the "Crc" element of packaged file `index`.
inline std::string WithoutChecksum(std::string manifest, size_t index) {
    size_t file = 0;
    for (size_t at = manifest.find("<PackagedFile"); at != std::string::npos;
         at = manifest.find("<PackagedFile", at + 1), ++file) {
        if (file != index) {
            continue;
        }
        const size_t begin = manifest.find("<Crc>", at);
        const size_t end = manifest.find("</Crc>", begin);
        if (begin != std::string::npos && end != std::string::npos) {
            manifest.erase(begin, end + 6 - begin);
        }
        break;
    }
    return manifest;
}

inline bool WriteArchive(const std::string& path, const std::vector<ArchiveFile>& files,
                         const std::string& products, const std::string& type) {
    cKJAutoRefCount<cIQVArchiveWriter> writer;
    if (!VXCOM()->GetClassObject(cQVArchiveWriter::kCLSID, cIQVArchiveWriter::kIID, writer.AsPPVoidParam()) ||
        !writer->SetArchivePath(cKJString(path.c_str())) ||
        !writer->SetArchiveType(cKJString(type.c_str())) ||
        (!products.empty() && !writer->AddRequiredProducts(cKJString(products.c_str())))) {
        return false;
    }
    for (const ArchiveFile& file : files) {
        cQVCrc128 checksum = ChecksumOfFile(file.path);
        if (file.wrongChecksum) {
            checksum.SetWord(3, checksum.Word(3) ^ 1);
        }
        if (!writer->AddPackageFile(cKJString(file.type.c_str()), cKJString(file.path.c_str()), checksum,
                                    cKJString(file.description.c_str()))) {
            return false;
        }
    }
    if (!writer->SaveArchive(true)) {
        return false;
    }
    for (size_t index = files.size(); index-- > 0;) {
        if (!files[index].checksum &&
            !EditManifest(path, [index](std::string manifest) { return WithoutChecksum(manifest, index); })) {
            return false;
        }
    }
    return true;
}

// Every entry below a folder by path relative to it: folders by name alone (making and removing an entry
// changes a folder's time), files with their bytes and modification times.
struct TreeEntry {
    bool folder = false;
    std::string bytes;
    int64_t modified = 0;
    bool operator==(const TreeEntry&) const = default;
};
using Tree = std::map<std::string, TreeEntry>;

inline Tree Snapshot(const std::string& root) {
    Tree tree;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        struct stat status {};
        ::lstat(entry.path().c_str(), &status);
        TreeEntry kept;
        kept.folder = entry.is_directory();
        if (!kept.folder) {
            kept.modified = int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
            kept.bytes = ReadBytes(entry.path());
        }
        tree[std::filesystem::relative(entry.path(), root).string()] = std::move(kept);
    }
    return tree;
}

// The names of the entries of a folder that differ between two snapshots (for messages).
inline std::vector<std::string> Changes(const Tree& before, const Tree& after) {
    std::vector<std::string> changed;
    for (const auto& [name, entry] : after) {
        auto found = before.find(name);
        if (found == before.end() || !(found->second == entry)) {
            changed.push_back(name);
        }
    }
    for (const auto& [name, entry] : before) {
        if (after.count(name) == 0) {
            changed.push_back("-" + name);
        }
    }
    return changed;
}

class InstallerArchiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector()), true);
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        nQVSampleGame::tOptions options;
        options.contentRegistries = true;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
    }
    void TearDown() override {
        StopRegistry();
        mInstaller.reset();
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        KJ::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // The content registry as the installer's services start it.
    void StartRegistry() {
        mRegistry = new cQVContentRegistry();
        ASSERT_TRUE(mRegistry->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mRegistry));
    }
    void StopRegistry() {
        if (mRegistry == nullptr) {
            return;
        }
        mFramework.RemoveSystemService(mRegistry);
        mRegistry->Shutdown();
        mRegistry = nullptr;
    }

    RecordingInstaller& Installer() {
        if (mInstaller == nullptr) {
            mInstaller = std::make_unique<RecordingInstaller>();
        }
        return *mInstaller;
    }
    // A fresh installer that takes the archive at `path` as ProcessArchiveWithPath does.
    RecordingInstaller& Open(const std::string& path) {
        mInstaller = std::make_unique<RecordingInstaller>();
        mInstaller->ProcessArchiveWithPath(path.c_str());
        return *mInstaller;
    }

    const std::string& UserData() const { return mHome->Layout().userDataDir; }
    std::string Downloads() const { return UserData() + "Downloads/"; }
    std::string Teleport() const { return UserData() + "Teleport/"; }
    // A scratch folder of the home, outside the user data.
    std::string Scratch(const std::string& name) const { return mHome->Home() + "/scratch/" + name; }

    vx::testing::FakeFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cQVContentRegistry> mRegistry;
    std::unique_ptr<RecordingInstaller> mInstaller;
};

} // namespace vx::installertest
