/*
 * Runs the content registry against a sample installation on disk: loading, lookups by checksum,
 * name and resource key, changes to the entries, and saving. Product 0 is the user's own content
 * and product 1 the game; products added later take the next index. The fixture brings up the
 * framework, the application and the resource manager in that order, and each test then creates a
 * registry with Start. Expected checksums come from ChecksumOf or BitwiseCrc, not from the
 * registry. Several tests write or damage registry files byte by byte and start a registry over
 * them to see what it accepts.
 */
#include "family/common/QVContentRegistry.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "family/common/QVCommonCOMDirector.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXFifoGuard.h"
#include "testing/VXTestFiles.h"

namespace {

using tRegister = unsigned __int128;
constexpr tRegister kGenerator = (tRegister(0xA000002800000000ull) << 64) | 1;

// The checksum one bit at a time, from the definition of the generator.
cQVCrc128 BitwiseCrc(const std::vector<uint8_t>& data) {
    // The preset is all ones, so empty data gives sixteen bytes of 0xFF.
    tRegister reg = ~tRegister(0);
    for (uint8_t byte : data) {
        // Each byte enters at the top eight bits of the register, and its bits are then shifted
        // out highest first.
        reg ^= tRegister(byte) << 120;
        for (int bit = 0; bit < 8; ++bit) {
            const bool carry = (reg >> 127) != 0;
            reg <<= 1;
            reg ^= carry ? kGenerator : 0;
        }
    }
    cQVCrc128 crc;
    for (int i = 15; i >= 0; --i) {
        crc.bytes[size_t(i)] = uint8_t(reg);
        reg >>= 8;
    }
    return crc;
}

// Any failure of stat counts as absent, including a missing parent folder.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0;
}

// The checks here are EXPECT because the ASSERT macros return without a value and cannot be used
// in a function that returns one. A failed open is therefore reported, and the package is still
// handed to the caller.
cKJAutoRefCount<cVXDBSegmentPackedFile> OpenPackage(const std::string& path, bool write) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    EXPECT_TRUE(package->Init());
    EXPECT_TRUE(package->SetPath(cKJString(path)));
    EXPECT_TRUE(package->Open(true, write)) << path;
    return package;
}

// Goes to the checksum function directly, so that tests can look up registry entries by a value
// the registry did not supply. The package is opened read-only and shut down again before
// returning.
cQVCrc128 ChecksumOf(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenPackage(path, false);
    cQVCrc128 crc;
    EXPECT_TRUE(nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), crc));
    package->Shutdown();
    return crc;
}

// The buffer is allocated from the stored record size and then cut to the size variable handed to
// ReadRecord, so comparisons see the record's own bytes without padding.
std::vector<uint8_t> RecordBytes(const std::string& path, const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenPackage(path, false);
    std::vector<uint8_t> bytes(package->GetRecordSize(key));
    uint32_t size = uint32_t(bytes.size());
    package->ReadRecord(key, bytes.data(), size);
    bytes.resize(size);
    package->Shutdown();
    return bytes;
}

// Builds a registry file with raw contents, including malformed ones. The second number of the key
// selects the record: 1 is the product information, 2 the segment map. The old file is unlinked
// first so that no earlier records survive. A failed ASSERT leaves this helper but does not stop
// the test that called it.
void WriteRecords(const std::string& path, const std::vector<uint8_t>& info, const std::vector<uint8_t>& map) {
    ::unlink(path.c_str());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenPackage(path, true);
    ASSERT_TRUE(package->WriteRecord(cVXPersistResourceKey(0xCDB467B8, 1, 1), info.data(), uint32_t(info.size())));
    ASSERT_TRUE(package->WriteRecord(cVXPersistResourceKey(0xCDB467B8, 2, 1), map.data(), uint32_t(map.size())));
    ASSERT_TRUE(package->Close());
    package->Shutdown();
}

// Least significant byte first, whatever the byte order of the host: 0x01020304 is appended as 04
// 03 02 01.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

// Appends one segment map entry: four checksum words, the name's length, then the name without a
// terminator. Callers vary the first word to keep the checksums distinct. An entry named
// One.package takes 16 + 4 + 11 = 31 bytes.
void PutEntry(std::vector<uint8_t>& bytes, uint32_t word0, const std::string& name) {
    PutU32(bytes, word0);
    PutU32(bytes, 2);
    PutU32(bytes, 3);
    PutU32(bytes, 4);
    PutU32(bytes, uint32_t(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
}

// Owns everything a registry needs around it. The registry itself is not a member: each test
// starts its own and can therefore prepare or damage the files beforehand.
class QVContentRegistry : public ::testing::Test {
protected:
    // The order matters: the component directors are added before COM starts, the home must exist
    // before the application takes its layout, and the application is set before the resource
    // manager joins as a service. A failed ASSERT here skips the test body, but TearDown still
    // runs.
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        nQVSampleGame::tOptions options;
        options.contentRegistries = true;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mManager = new cVXPersistResourceManager();
        ASSERT_TRUE(mFramework.AddSystemService(mManager));
    }
    // Undoes SetUp from the inside out. Segments are unregistered and shut down while the manager
    // is still a service, and COM goes down last. The service caches are reset because the
    // accessors outlive a single fixture, and one test expects a null registry from them at its
    // start.
    void TearDown() override {
        for (auto& segment : mSegments) {
            mManager->UnregisterDBSegment(segment->AsIVXPersistDBSegment());
            segment->Shutdown();
        }
        mSegments.clear();
        mFramework.RemoveSystemService(mManager);
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // A registry made by class id, as the common director makes it, and started.
    cKJAutoRefCount<cIQVContentRegistry> Start() {
        cKJAutoRefCount<cIQVContentRegistry> registry;
        EXPECT_TRUE(VXCOM()->GetClassObject(0xCDB467B8, 0xCDB467AE, registry.AsPPVoidParam()));
        EXPECT_TRUE(registry->Init());
        return registry;
    }
    // The package stays open and owned by mSegments until TearDown, so the returned pointer is
    // borrowed and callers must not release it. Registering with the manager does not enter the
    // package in the content registry.
    cIVXPersistDBSegment* Register(const std::string& path) {
        mSegments.push_back(OpenPackage(path, false));
        mManager->RegisterDBSegment(mSegments.back()->AsIVXPersistDBSegment());
        return mSegments.back()->AsIVXPersistDBSegment();
    }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    // The file of product 0. It has the same file name as the game's and differs only in its
    // folder.
    std::string UserFile() const { return Layout().userDataDir + "ContentRegistry"; }
    std::string GameFile() const { return Layout().resDir + "ContentRegistry"; }
    std::string Custom() const { return Layout().userDataDir + "Downloads/Custom.package"; }

    vx::testing::FakeFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<cVXPersistResourceManager> mManager;
    std::vector<cKJAutoRefCount<cVXDBSegmentPackedFile>> mSegments;
};

} // namespace

TEST_F(QVContentRegistry, LoadsBothFilesOfTheInstallation) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    // Index 0 is the user's product and index 1 the game's, so index 2 below is the first one out
    // of range, for reading as well as for saving.
    ASSERT_EQ(registry->NumberOfProducts(), 2u);
    cIQVContentRegistry::tProductInfo info;
    ASSERT_TRUE(registry->GetProductInfo(1, info));
    EXPECT_EQ(info.major, 1u);
    EXPECT_EQ(info.minor, 0);
    EXPECT_EQ(info.build, 0);
    EXPECT_FALSE(registry->GetProductInfo(2, info));
    EXPECT_FALSE(registry->SaveRegistryForProduct(2));

    // 99 is not the index of a product here, so the value 1 found afterwards must have been
    // written by the lookup.
    uint16_t product = 99;
    const cQVCrc128 sound = ChecksumOf(Layout().resDir + "Sound/Sound.package");
    EXPECT_TRUE(registry->IsRegisteredSegment(sound));
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs(sound, product));
    EXPECT_EQ(product, 1);
    cKJString name;
    ASSERT_TRUE(registry->GetSegmentNameGivenCRC(sound, name));
    EXPECT_STREQ(name.Data(), "Sound.package");
    // Names are looked up without regard to case.
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs("CUSTOM.package", product));
    EXPECT_EQ(product, 0);
    EXPECT_FALSE(registry->GetProductToWhichSegmentBelongs("", product));
    // The cast picks the overload that takes a name; a bare nullptr would leave the choice to the
    // compiler.
    EXPECT_FALSE(registry->GetProductToWhichSegmentBelongs(static_cast<const char*>(nullptr), product));
    EXPECT_FALSE(registry->IsRegisteredSegment(cQVCrc128(1, 2, 3, 4)));
    EXPECT_FALSE(registry->GetSegmentNameGivenCRC(cQVCrc128(1, 2, 3, 4), name));

    // Found through the resource manager's segment that holds a key.
    Register(Layout().resDir + "UI/UI.package");
    // A second instance of the same file is opened just to list its keys. It is shut down before
    // the lookup, so the key has to be found through the instance registered with the manager.
    cKJAutoRefCount<cVXDBSegmentPackedFile> ui = OpenPackage(Layout().resDir + "UI/UI.package", false);
    cVXPersistResourceKeyList keys;
    ui->GetResourceKeyList(&keys, nullptr);
    ui->Shutdown();
    ASSERT_FALSE(keys.empty());
    product = 99;
    ASSERT_TRUE(registry->GetProductToWhichResourceKeyBelongs(keys.front(), product));
    EXPECT_EQ(product, 1);
    // No registered segment holds this key, so there is no package from which a product could be
    // derived.
    EXPECT_FALSE(registry->GetProductToWhichResourceKeyBelongs(cVXPersistResourceKey(1, 2, 3), product));
    EXPECT_TRUE(registry->Shutdown());
}

// A user's registry file that is a FIFO is read as a damaged file, at once: its open does not wait for a
// writer, and the game's registry still loads.
TEST_F(QVContentRegistry, AFifoAsTheUsersFileDoesNotHoldTheStart) {
    ASSERT_EQ(::unlink(UserFile().c_str()), 0);
    ASSERT_EQ(::mkfifo(UserFile().c_str(), 0600), 0);
    cKJAutoRefCount<cIQVContentRegistry> registry;
    // The registry is assigned inside the callback because the start itself is what must return
    // while nobody has the other end of the FIFO open.
    const auto start = [&] { registry = Start(); };
    EXPECT_TRUE(vx::testing::ReturnsWithoutTheOtherEnd(UserFile(), start)) << "the registry waited in the open";
    cIQVContentRegistry::tProductInfo info;
    ASSERT_TRUE(registry->GetProductInfo(1, info));
    EXPECT_EQ(info.major, 1u);
    EXPECT_TRUE(registry->IsRegisteredSegment(ChecksumOf(Layout().resDir + "Sound/Sound.package")));
}

// The game's registry file missing, not a package or without a version: the game's product keeps its record
// (the count and the file's path stay), but no version was read for it, so it gives none; the user's product
// is there without a file of its own, and a product added with a version gives that version.
TEST_F(QVContentRegistry, AGameProductWhoseFileWasNotReadGivesNoVersion) {
    // Each damage function changes the game's file on disk before the registry starts. They
    // capture the fixture by reference and run one after another over the same installation.
    struct Case {
        const char* what;
        std::function<void()> damage;
    };
    const Case cases[] = {
        {"missing", [&] { ::unlink(GameFile().c_str()); }},
        {"not a package", [&] { vx::testing::WriteFileText(GameFile(), "not a package file"); }},
        {"a folder",
         [&] {
             ::unlink(GameFile().c_str());
             // ASSERT works in this lambda because it returns void. On failure it leaves the
             // lambda, not the test.
             ASSERT_EQ(::mkdir(GameFile().c_str(), 0700), 0);
         }},
        // The version record cut inside its major number.
        {"a cut product record",
         [&] {
             // The version number 1 takes four bytes, and just two of the four bytes of major
             // follow. The segment map is an empty record.
             WriteRecords(GameFile(), {1, 0, 0, 0, 1, 0}, {});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ::rmdir(GameFile().c_str());
        // The rmdir before this clears the folder left by the folder case, which would otherwise
        // be in the way of writing a file at the same path. On a missing path or a plain file it
        // fails without effect.
        c.damage();
        ::unlink(UserFile().c_str());
        cKJAutoRefCount<cIQVContentRegistry> registry = Start();
        ASSERT_EQ(registry->NumberOfProducts(), 2u);
        // Sevens occur in no expected version, so an out value that was written by mistake would
        // show.
        cIQVContentRegistry::tProductInfo info{7, 7, 7};
        EXPECT_FALSE(registry->GetProductInfo(1, info));
        EXPECT_EQ(info.major, 7u) << "the out value is untouched";
        EXPECT_TRUE(registry->GetProductInfo(0, info)) << "the user's own content needs no file";
        EXPECT_EQ(info.major, 0u);
        // The new product gets index 2 even though product 1 has no version, because the unread
        // product still occupies its index.
        ASSERT_TRUE(registry->UpdateRegistryUponAddingNewProduct({1, 1, 20}, cKJString(GameFile().c_str())));
        ASSERT_TRUE(registry->GetProductInfo(2, info));
        EXPECT_EQ(info.major, 1u);
        EXPECT_EQ(info.minor, 1);
        EXPECT_EQ(info.build, 20);
        EXPECT_TRUE(registry->Shutdown());
    }
}

TEST_F(QVContentRegistry, DataChecksumAgreesWithTheBitwiseDefinition) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    std::vector<uint8_t> data(777);
    for (size_t i = 0; i < data.size(); ++i) {
        data[i] = uint8_t(i * 29 + 3);
    }
    // Splits of 0 and 777 leave the first or the second piece empty. The nines in crc must not
    // influence the result: the first call starts from the preset even when its length is 0.
    for (uint32_t split : {0u, 1u, 16u, 400u, 777u}) {
        SCOPED_TRACE(split);
        cQVCrc128 crc(9, 9, 9, 9);
        EXPECT_TRUE(registry->ComputeCRCForData(crc, data.data(), split, false));
        EXPECT_TRUE(registry->ComputeCRCForData(crc, data.data() + split, uint32_t(data.size() - split), true));
        EXPECT_EQ(crc, BitwiseCrc(data));
    }
    // Long runs (folded 16 bytes at a time) and their tails.
    std::vector<uint8_t> lengthy(8195);
    for (size_t i = 0; i < lengthy.size(); ++i) {
        // Takes bits 13 to 20 of the product. This pattern has a period far longer than the
        // buffer, while i * 29 + 3 repeats every 256 bytes and could hide blocks taken in the
        // wrong order.
        lengthy[i] = uint8_t((i * 2654435761u) >> 13);
    }
    // The lengths cover different tails after whole 16-byte blocks: 255 = 15 * 16 + 15, 256 and
    // 4096 leave none, 257 leaves 1, 271 leaves 15 and 8195 = 512 * 16 + 3 leaves 3.
    for (uint32_t length : {255u, 256u, 257u, 271u, 4096u, 8195u}) {
        SCOPED_TRACE(length);
        cQVCrc128 crc;
        registry->ComputeCRCForData(crc, lengthy.data(), length, false);
        EXPECT_EQ(crc, BitwiseCrc(std::vector<uint8_t>(lengthy.begin(), lengthy.begin() + length)));
    }
    // Record order in the file does not change a package's checksum.
    const std::string first = Layout().userDataDir + "first.package";
    const std::string second = Layout().userDataDir + "second.package";
    // Both packages hold the same five instances under the same type and group. The 40 is out of
    // sequence, so neither list is already sorted in either direction.
    const uint32_t forward[] = {1, 2, 3, 40, 5};
    const uint32_t backward[] = {5, 40, 3, 2, 1};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(first, 0x53414D50, 7, forward, 5));
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(second, 0x53414D50, 7, backward, 5));
    cQVCrc128 a;
    cQVCrc128 b;
    cKJAutoRefCount<cVXDBSegmentPackedFile> one = OpenPackage(first, false);
    cKJAutoRefCount<cVXDBSegmentPackedFile> two = OpenPackage(second, false);
    ASSERT_TRUE(registry->ComputeCRCForSegment(one->AsIVXPersistDBSegment(), a));
    ASSERT_TRUE(registry->ComputeCRCForSegment(two->AsIVXPersistDBSegment(), b));
    EXPECT_EQ(a, b);
    EXPECT_FALSE(registry->ComputeCRCForSegment(nullptr, a));
    one->Shutdown();
    two->Shutdown();

    // One record of the single byte 0x00: the table entry of 0xFF over the register shifted by a byte.
    const std::string zero = Layout().userDataDir + "zero.package";
    {
        // The writer is closed and shut down inside this block, before the same path is opened for
        // reading.
        cKJAutoRefCount<cVXDBSegmentPackedFile> package = OpenPackage(zero, true);
        const uint8_t byte = 0;
        ASSERT_TRUE(package->WriteRecord(cVXPersistResourceKey(1, 2, 3), &byte, 1));
        package->Close();
        package->Shutdown();
    }
    cKJAutoRefCount<cVXDBSegmentPackedFile> single = OpenPackage(zero, false);
    ASSERT_TRUE(registry->ComputeCRCForSegment(single->AsIVXPersistDBSegment(), a));
    EXPECT_EQ(a, BitwiseCrc({0x00}));
    single->Shutdown();
}

TEST_F(QVContentRegistry, SavedFileHoldsTheTwoRecordsAndReadsBack) {
    {
        cKJAutoRefCount<cIQVContentRegistry> registry = Start();
        // The entry goes to product 0, next to the sample's own Custom.package, which is why two
        // entries are expected in the saved map.
        ASSERT_TRUE(registry->UpdateOnSegmentAddition(cKJString("Mine.package"), cQVCrc128(0x01020304, 5, 6, 7)));
        ASSERT_TRUE(registry->Save());
        registry->Shutdown();
    }
    // Product information: version 1, major, minor, build; segment map: version 1, the count, entries.
    std::vector<uint8_t> info = RecordBytes(UserFile(), cVXPersistResourceKey(0xCDB467B8, 1, 1));
    // Twelve bytes: version 1 and major 0 with four bytes each, then minor 0 and build 0 with two
    // bytes each.
    EXPECT_EQ(info, (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    std::vector<uint8_t> map = RecordBytes(UserFile(), cVXPersistResourceKey(0xCDB467B8, 2, 1));
    // 8 bytes of header, two checksums of 16 bytes, then a four-byte length before each name: 12
    // characters for Mine.package and 14 for Custom.package, 74 bytes in all.
    ASSERT_EQ(map.size(), 8u + 2 * 16 + 4 + 12 + 4 + 14);
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 8), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
    // The checksum is stored as four words, low byte first, so 0x01020304 appears as 4, 3, 2, 1.
    // The length 12 follows, then the name.
    const std::vector<uint8_t> mine{4, 3, 2, 1, 5, 0, 0, 0, 6, 0, 0, 0, 7, 0, 0, 0, 12, 0, 0, 0,
                                    'M', 'i', 'n', 'e', '.', 'p', 'a', 'c', 'k', 'a', 'g', 'e'};
    // The entry is searched for in the whole map, so the test does not depend on which of the two
    // entries is written first.
    EXPECT_NE(std::search(map.begin(), map.end(), mine.begin(), mine.end()), map.end());

    cKJAutoRefCount<cIQVContentRegistry> again = Start();
    uint16_t product = 9;
    // The lower-case spelling shows that the case-blind lookup also works for names read back from
    // the file.
    ASSERT_TRUE(again->GetProductToWhichSegmentBelongs("mine.package", product));
    EXPECT_EQ(product, 0);
    EXPECT_TRUE(again->IsRegisteredSegment(ChecksumOf(Custom())));
    again->Shutdown();
    // A save that has finished must not leave a file with this suffix beside the registry.
    EXPECT_FALSE(Exists(UserFile() + ".saving"));
}

TEST_F(QVContentRegistry, EdgeCasesOfNamesEntriesAndCustomContent) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    const cQVCrc128 custom = ChecksumOf(Custom());
    const cQVCrc128 other(7, 7, 7, 7);
    // A name already entered keeps its first checksum.
    ASSERT_TRUE(registry->UpdateOnSegmentAddition(cKJString("custom.PACKAGE"), other));
    cKJString name;
    ASSERT_TRUE(registry->GetSegmentNameGivenCRC(other, name));
    EXPECT_STREQ(name.Data(), "custom.PACKAGE");
    EXPECT_TRUE(registry->DeleteUserDataEntry(other));
    EXPECT_TRUE(registry->IsRegisteredSegment(custom));
    uint16_t product = 9;
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs("Custom.package", product));
    EXPECT_EQ(product, 0);

    // A package listed under product 0 is custom content wherever it lies; an unlisted one only inside the
    // user-data folder.
    struct Case {
        std::string path;
        bool custom;
    };
    // The first path is outside the user-data folder but its file name is listed under product 0.
    // The last is listed too, but under product 1, so the listing does not make it custom.
    const Case cases[] = {
        {Layout().installDir + "Elsewhere/Custom.package", true},
        {Layout().userDataDir + "Downloads/Unknown.package", true},
        {Layout().resDir + "Objects/Unknown.package", false},
        {Layout().installDir + "Sound.package", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(registry->IsSegmentPartOfCustomContent(cKJString(c.path)), c.custom) << c.path;
    }

    // Product 1's entries stay; product 0's go; an unknown checksum is refused.
    const cQVCrc128 sound = ChecksumOf(Layout().resDir + "Sound/Sound.package");
    // The call reports success because the checksum is known, yet the entry stays. The return
    // value alone does not say that something was removed.
    EXPECT_TRUE(registry->DeleteUserDataEntry(sound));
    EXPECT_TRUE(registry->IsRegisteredSegment(sound));
    EXPECT_TRUE(registry->DeleteUserDataEntry(custom));
    EXPECT_FALSE(registry->IsRegisteredSegment(custom));
    EXPECT_FALSE(registry->GetProductToWhichSegmentBelongs("Custom.package", product));
    // The same checksum is unknown the second time, so repeating a deletion fails.
    EXPECT_FALSE(registry->DeleteUserDataEntry(custom));
    registry->Shutdown();
}

TEST_F(QVContentRegistry, SegmentAdditionRemovalAndDeletion) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    const std::string mine = Layout().userDataDir + "Downloads/Mine.package";
    const uint32_t instances[] = {11, 12};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(mine, 0x53414D50, 9, instances, 2));
    cIVXPersistDBSegment* segment = Register(mine);
    const cQVCrc128 crc = ChecksumOf(mine);
    // The registry is handed just the segment. That its entry can be found under crc shows it
    // computes the same checksum as ChecksumOf.
    EXPECT_TRUE(registry->UpdateOnSegmentAddition(segment));
    uint16_t product = 9;
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs(crc, product));
    EXPECT_EQ(product, 0);
    // Null needs the cast because this method also has a form that takes a name and a checksum.
    EXPECT_FALSE(registry->UpdateOnSegmentAddition(static_cast<cIVXPersistDBSegment*>(nullptr)));
    EXPECT_TRUE(registry->UpdateOnSegmentRemoval(segment));
    EXPECT_FALSE(registry->IsRegisteredSegment(crc));
    EXPECT_FALSE(registry->UpdateOnSegmentRemoval(nullptr));

    // A game package is never deleted; a user package is unregistered and its file removed.
    cIVXPersistDBSegment* game = Register(Layout().resDir + "Sound/Sound.package");
    // Refusal must leave all three in place: the file, the entry and the segment's registration
    // with the manager, which TearDown undoes later.
    EXPECT_FALSE(registry->DeleteContentSegment(game));
    EXPECT_TRUE(Exists(Layout().resDir + "Sound/Sound.package"));
    EXPECT_TRUE(registry->IsRegisteredSegment(ChecksumOf(Layout().resDir + "Sound/Sound.package")));
    // The removal above took the entry out, so it is entered again to let the deletion show that
    // it drops the entry as well as the file.
    ASSERT_TRUE(registry->UpdateOnSegmentAddition(segment));
    EXPECT_TRUE(registry->DeleteContentSegment(segment));
    EXPECT_FALSE(Exists(mine));
    EXPECT_FALSE(registry->IsRegisteredSegment(crc));
    // The pointer may still be used after the deletion because mSegments holds a reference to the
    // package. TearDown unregisters it a second time.
    EXPECT_FALSE(mManager->TestDBSegment(segment));
    EXPECT_FALSE(registry->DeleteContentSegment(nullptr));
    registry->Shutdown();
}

TEST_F(QVContentRegistry, BuildRegistryListsTheGamePackagesAndKeepsFilesUntilSaved) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    const std::string sound = Layout().resDir + "Sound/Sound.package";
    // BuildRegistry works from the packages registered with the manager. These three are
    // registered and UI.package is not, which is why it is missing from the result although it
    // lies in the game's folder.
    Register(sound);
    Register(Layout().resDir + "Text/Text.package");
    Register(Custom());
    EXPECT_TRUE(registry->BuildRegistry({2, 3, 4}));
    ASSERT_EQ(registry->NumberOfProducts(), 2u);
    cIQVContentRegistry::tProductInfo info;
    ASSERT_TRUE(registry->GetProductInfo(1, info));
    EXPECT_EQ(info.major, 2u);
    EXPECT_EQ(info.minor, 3);
    EXPECT_EQ(info.build, 4);
    uint16_t product = 9;
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs(ChecksumOf(sound), product));
    EXPECT_EQ(product, 1);
    // Registered with the manager, but it lies in the user-data folder, so the rebuild does not
    // count it as part of the game. Its former entry under product 0 is gone as well.
    EXPECT_FALSE(registry->IsRegisteredSegment(ChecksumOf(Custom())));
    EXPECT_FALSE(registry->IsRegisteredSegment(ChecksumOf(Layout().resDir + "UI/UI.package")));
    // The user's file is not deleted: it is replaced when product 0 is saved.
    EXPECT_TRUE(Exists(UserFile()));

    // A further product lists every registered package; its file is written only when saved.
    const std::string extra = Layout().installDir + "Extra/ContentRegistry";
    ASSERT_EQ(::mkdir((Layout().installDir + "Extra").c_str(), 0755), 0);
    vx::testing::WriteFileText(extra, "old");
    // Adding the product changes the registry in memory; the file still reads "old" until product
    // 2 is saved.
    EXPECT_TRUE(registry->UpdateRegistryUponAddingNewProduct({3, 0, 1}, cKJString(extra)));
    EXPECT_EQ(vx::testing::ReadFileText(extra), "old");
    // Unlike BuildRegistry, adding a product also takes in packages from the user-data folder, so
    // Custom.package now belongs to product 2.
    ASSERT_TRUE(registry->GetProductToWhichSegmentBelongs(ChecksumOf(Custom()), product));
    EXPECT_EQ(product, 2);
    EXPECT_TRUE(registry->SaveRegistryForProduct(2));
    EXPECT_NE(vx::testing::ReadFileText(extra), "old");
    registry->Shutdown();

    // A new start sees just what is on disk. Major 2 shows that the rebuilt game product was
    // written by the time the first registry had shut down. The file in the Extra folder is not
    // loaded, so Custom.package is unknown again.
    cKJAutoRefCount<cIQVContentRegistry> again = Start();
    ASSERT_TRUE(again->GetProductInfo(1, info));
    EXPECT_EQ(info.major, 2u);
    EXPECT_TRUE(again->IsRegisteredSegment(ChecksumOf(sound)));
    EXPECT_FALSE(again->IsRegisteredSegment(ChecksumOf(Custom())));
    again->Shutdown();
}

TEST_F(QVContentRegistry, FailedSavesAreReported) {
    cKJAutoRefCount<cIQVContentRegistry> registry = Start();
    // Adding succeeds because the path is not used until the save. The save then fails and must
    // not create the missing folders on its way.
    EXPECT_TRUE(registry->UpdateRegistryUponAddingNewProduct({1, 0, 0}, cKJString(Layout().installDir + "Missing/Folder/ContentRegistry")));
    EXPECT_FALSE(registry->SaveRegistryForProduct(2));
    EXPECT_FALSE(Exists(Layout().installDir + "Missing"));
    registry->Shutdown();
}

TEST_F(QVContentRegistry, DamagedFilesReadAsFarAsValid) {
    // The info and map bytes are stored as they stand. major and names are what must survive the
    // reading: the part before the damage, with names listed in sorted order.
    struct Case {
        const char* what;
        std::vector<uint8_t> info;
        std::vector<uint8_t> map;
        uint32_t major;
        std::vector<std::string> names;
    };
    std::vector<Case> cases;
    {
        // A huge count with two entries, then a cut entry.
        std::vector<uint8_t> map;
        PutU32(map, 1);
        // The count promises far more entries than the record holds, so reading has to be bounded
        // by the bytes present and not by the count.
        PutU32(map, 0xFFFFFFF0);
        PutEntry(map, 10, "One.package");
        PutEntry(map, 11, "Two.package");
        // These two words are 8 of the 16 checksum bytes of a third entry, which is therefore
        // dropped while the two before it are kept.
        PutU32(map, 12);
        PutU32(map, 2);
        cases.push_back({"huge count", {1, 0, 0, 0, 5, 0, 0, 0, 1, 0, 2, 0}, map, 5, {"One.package", "Two.package"}});
    }
    {
        // Names that leave the folder or name a path are skipped; the entries after them are read.
        std::vector<uint8_t> map;
        PutU32(map, 1);
        PutU32(map, 5);
        PutEntry(map, 20, "../Escape.package");
        PutEntry(map, 21, "Sub/Dir.package");
        PutEntry(map, 22, "..");
        PutEntry(map, 23, "");
        PutEntry(map, 24, "Kept.package");
        // The record ends right after major. Major 3 is still taken although minor and build are
        // absent.
        cases.push_back({"bad names", {1, 0, 0, 0, 3, 0, 0, 0}, map, 3, {"Kept.package"}});
    }
    {
        // A name whose length runs past the end, and a product record cut inside its version.
        std::vector<uint8_t> map;
        PutU32(map, 1);
        PutU32(map, 2);
        PutEntry(map, 30, "First.package");
        PutU32(map, 31);
        PutU32(map, 2);
        PutU32(map, 3);
        PutU32(map, 4);
        // The length claims 5000 bytes but a single one follows, so this entry is dropped and
        // First.package remains.
        PutU32(map, 5000);
        map.push_back('x');
        cases.push_back({"short records", {1, 0, 0}, map, 0, {"First.package"}});
    }
    cases.push_back({"empty records", {}, {}, 0, {}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Replaces the user's file, so each case is loaded as product 0 while the game's file
        // stays intact.
        WriteRecords(UserFile(), c.info, c.map);
        cKJAutoRefCount<cIQVContentRegistry> registry = Start();
        cIQVContentRegistry::tProductInfo info;
        ASSERT_TRUE(registry->GetProductInfo(0, info));
        EXPECT_EQ(info.major, c.major);
        // The entries are read from the concrete class. The smart pointer is first converted to
        // the interface pointer, which is then cast down.
        auto* impl = static_cast<cQVContentRegistry*>(static_cast<cIQVContentRegistry*>(registry));
        std::vector<std::string> names;
        for (const auto& [crc, entry] : impl->Products()[0].segments) {
            names.push_back(entry.name.Data());
        }
        // The entries are not kept in name order, so the names are sorted before the comparison.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.names);
        uint16_t product = 0;
        // The entry stored as ../Escape.package must be dropped altogether, not kept under its
        // bare file name.
        EXPECT_FALSE(registry->GetProductToWhichSegmentBelongs("Escape.package", product));
        impl->Shutdown();
    }
}

TEST_F(QVContentRegistry, AKillDuringASaveLeavesTheOldFileOrTheNew) {
    // A child saves product 0 again and again, alternating between two contents; it is killed at
    // moments that vary, and the file must then hold one content or the other, whole.
    for (int round = 0; round < 6; ++round) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child starts from a copy of the fixture made by the fork and shares just the
            // files on disk with the parent. It leaves the loop by being killed or, when a save
            // fails, through _exit, so it never runs the parent's test code.
            cKJAutoRefCount<cIQVContentRegistry> registry = Start();
            for (uint32_t i = 0;; ++i) {
                // In step 0 checksum word 0 is added and 1 deleted, in step 1 the other way round.
                // Each save therefore sees exactly one Flip.package entry. The deletion may fail
                // when its entry does not exist yet, which is why its result is ignored.
                registry->UpdateOnSegmentAddition(cKJString("Flip.package"), cQVCrc128(i % 2, 0, 0, 0));
                registry->DeleteUserDataEntry(cQVCrc128((i + 1) % 2, 0, 0, 0));
                if (!registry->Save()) {
                    ::_exit(3);
                }
            }
        }
        ::usleep(useconds_t(20000 + round * 7000));
        ::kill(child, SIGKILL);
        // The wait before the kill grows from 20 ms in round 0 to 55 ms in round 5, so the signal
        // reaches the child at different stages of its work.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ended through _exit(3) was not signalled, so a failed save in the child
        // also fails the test here.
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        cKJAutoRefCount<cIQVContentRegistry> registry = Start();
        auto* impl = static_cast<cQVContentRegistry*>(static_cast<cIQVContentRegistry*>(registry));
        const auto& segments = impl->Products()[0].segments;
        // The sample's own entry, and at most one of the two flipping ones.
        EXPECT_TRUE(registry->IsRegisteredSegment(ChecksumOf(Custom())));
        // One entry is the state before the child's first completed save; two is the sample's
        // entry plus whichever flipping one was saved last. Three would mean that both flipping
        // entries had reached the file.
        EXPECT_GE(segments.size(), 1u);
        EXPECT_LE(segments.size(), 2u);
        impl->Products();
        // Nothing is written back: the next round starts from what the child left.
        impl->Shutdown();
    }
}

TEST_F(QVContentRegistry, TheCommonDirectorStartsTheRegistryAsAService) {
    // Before the director starts, the accessor has no registry to give.
    EXPECT_EQ(QV::ContentRegistry(), nullptr);
    ASSERT_TRUE(GetQVCommonCOMDirector()->OnStart(VXCOM()));
    cIQVContentRegistry* registry = QV::ContentRegistry();
    ASSERT_NE(registry, nullptr);
    // The test calls Init itself and shuts the registry down again, as the other tests do through
    // Start.
    ASSERT_TRUE(registry->Init());
    EXPECT_EQ(registry->NumberOfProducts(), 2u);
    EXPECT_TRUE(registry->Shutdown());
    cKJAutoRefCount<cIVXSystemService> service;
    ASSERT_TRUE(mFramework.GetSystemService(0x0DC7057A, cIVXSystemService::kIID, service.AsPPVoidParam()));
    EXPECT_EQ(service->GetServicePriority(), -1000000);
    // The fixture removes just the resource manager, so the service added by the director has to
    // be taken out here before COM shuts down.
    mFramework.RemoveSystemService(service);
}
