// The downloads watch of the running application on the sample game: a package dropped into "Downloads/"
// and reported by the folder-change notice is loaded once into both catalogs and announced once; a file
// that stays unwritable is skipped for good.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "framework/KJUnknown.h"
#include "framework/VXMessageServer.h"
#include "resdb/VXPersistDBSegment.h"
#include "resdb/VXPersistResourceManager.h"

namespace {

// Drops packages into the downloads folder of the running program, hands the application a
// folder-change message and checks the outcome in three places: the resource manager's segments,
// the two catalogs and the number of catalog-changed messages. The message is delivered by a
// direct call, so loading and any waiting are over when Notify returns and the checks can follow
// at once. The program is shared by the whole test process and remembers the files it has seen, so
// each test uses its own file name and resource ids. The counter has to exist before the notice is
// sent.
constexpr uint32_t kDownloadsDir = 0x2C900C4C;
constexpr uint32_t kFolderChanged = 0x6AE76406;
constexpr uint32_t kCatalogChanged = 0x0D6C65FB;

using tSkinCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                                   nQVMKRCore::cQVSkinCatalog::kServiceID>;
using tBinCatalog = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                  nQVMKRCore::cQVBinCatalog::kServiceID>;

// Counts the catalog-changed messages of the first-generation server.
class ChangeCounter : public cKJUnknown, public cIVXMessageTarget {
public:
    ChangeCounter() {
        // The counter lives on the test's stack. This reference of its own keeps the count above
        // zero through balanced AddRef and Release calls, so a Release never tries to delete it.
        // It is taken before the server first sees the object.
        cKJUnknown::AddRef();
        KJ::MS()->AddNotification(this, kCatalogChanged);
    }
    // The server must forget the target before the stack object goes away.
    ~ChangeCounter() override { KJ::MS()->RemoveNotification(this, kCatalogChanged); }
    // Both bases declare these three methods; forwarding them to cKJUnknown gives the object a
    // single reference count.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        count += message.mType == kCatalogChanged ? 1 : 0;
        return false;
    }
    int count = 0;
};

// The resource manager's segments over the file.
std::vector<cIVXPersistDBSegment*> SegmentsOver(const std::string& path) {
    // Collects every match instead of stopping at the first, so that a file loaded twice shows up
    // as two entries.
    std::vector<cIVXPersistDBSegment*> found;
    cIQVPersistSystem* persist = QV::PersistSystem();
    // With no persist system or no manager the loop does not run and the list stays empty.
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    for (uint32_t i = 0; manager != nullptr && i < manager->GetSegmentCount(); ++i) {
        cIVXPersistDBSegment* segment = manager->GetSegmentByIndex(i);
        cKJString segmentPath;
        // Segments that report no path are passed over. Comparing as filesystem paths makes "a//b"
        // equal to "a/b", which a plain string comparison would not.
        if (segment != nullptr && segment->GetPath(segmentPath) &&
            std::filesystem::path(segmentPath.ToChar()) == std::filesystem::path(path)) {
            found.push_back(segment);
        }
    }
    return found;
}

// Makes a file unwritable for the object's life: read-only, and immutable too when the test runs with
// rights that write a read-only file (the ext4 attribute, which binds those rights as well).
class Unwritable {
public:
    explicit Unwritable(std::string path) : mPath(std::move(path)) {
        ::chmod(mPath.c_str(), 0444);
        // Root passes this check whatever the mode bits say, so a file that is still writable here
        // needs the immutable attribute as well.
        if (::access(mPath.c_str(), W_OK) == 0) {
            mImmutable = SetImmutable(true);
        }
    }
    ~Unwritable() { End(); }
    // May be called early by a test and again by the destructor; the cleared flag makes the second
    // call repeat only the chmod.
    void End() {
        if (mImmutable) {
            // The attribute has to go first, because the mode of an immutable file cannot be
            // changed, nor can the file be deleted.
            SetImmutable(false);
            mImmutable = false;
        }
        ::chmod(mPath.c_str(), 0644);
    }

private:
    bool SetImmutable(bool on) {
        // Opening for reading is enough to change the attribute, and the file is read-only by now
        // anyway.
        const int fd = ::open(mPath.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            return false;
        }
        int flags = 0;
        // The current flags are read first so that only the immutable bit changes; if reading
        // fails, nothing is written and the result is false.
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }
    std::string mPath;
    bool mImmutable = false;
};

// Calls the application's handler directly instead of posting the message, and returns the
// handler's answer, which the tests expect to be false.
bool Notify(nPendra::cJQAppFW& app) {
    cKJAutoRefCount<cKJMessage2Standard> message(new cKJMessage2Standard());
    message->SetType(kFolderChanged);
    return app.DoMessage(static_cast<cIVXMessage2*>(message));
}

using JQAppFWDownloads = JQAppFWProgram;

TEST_F(JQAppFWDownloads, ANewPackageIsLoadedOnceIntoBothCatalogsAndAnnouncedOnce) {
    nPendra::cJQAppFW& app = program->App();
    cKJString folder;
    ASSERT_TRUE(QV::Dir(kDownloadsDir, &folder, true, false));
    // The folder string is joined without a separator, so it has to end with one.
    const std::string package = std::string(folder.ToChar()) + "Dropped.package";
    const uint32_t instances[] = {1, 2};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(package, 0x7F00AB02, 0x7F00AB03, instances, 2));
    // Neither a sub-folder's package nor a file of another kind counts.
    std::filesystem::create_directories(std::string(folder.ToChar()) + "Inner");
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(std::string(folder.ToChar()) + "Inner/Deep.package",
                                                  0x7F00AB02, 0x7F00AB03, instances, 1));
    // The decoys reuse the ids of the real package, so only the path tells them apart in the
    // checks below.
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(std::string(folder.ToChar()) + "Other.pkg", 0x7F00AB02,
                                                  0x7F00AB03, instances, 1));
    const tSkinCatalog skins;
    const tBinCatalog bins;
    ASSERT_TRUE(skins && bins);

    ChangeCounter changes;
    EXPECT_FALSE(Notify(app));
    const std::vector<cIVXPersistDBSegment*> segments = SegmentsOver(package);
    ASSERT_EQ(segments.size(), 1u) << "the package was not loaded once";
    EXPECT_TRUE(skins->IsSegmentInCatalog(segments[0]));
    EXPECT_TRUE(bins->IsSegmentInCatalog(segments[0]));
    // One message for the whole notice, although the package holds two instances and went into two
    // catalogs.
    EXPECT_EQ(changes.count, 1);
    EXPECT_FALSE(std::filesystem::exists(package + ".package")) << "a second, empty package was made";
    EXPECT_TRUE(SegmentsOver(std::string(folder.ToChar()) + "Inner/Deep.package").empty());
    EXPECT_TRUE(SegmentsOver(std::string(folder.ToChar()) + "Other.pkg").empty());

    // The same notice again: nothing new.
    EXPECT_FALSE(Notify(app));
    EXPECT_EQ(SegmentsOver(package).size(), 1u);
    // The counter has been running since before the first notice, so 1 means that the second one
    // announced nothing.
    EXPECT_EQ(changes.count, 1);
}

TEST_F(JQAppFWDownloads, AFileThatStaysUnwritableIsSkippedForGood) {
    nPendra::cJQAppFW& app = program->App();
    cKJString folder;
    ASSERT_TRUE(QV::Dir(kDownloadsDir, &folder, true, false));
    const std::string package = std::string(folder.ToChar()) + "StillCopying.package";
    const uint32_t instances[] = {3};
    ASSERT_TRUE(nQVSampleGame::WriteSamplePackage(package, 0x7F00AB02, 0x7F00AB04, instances, 1));
    // Created only after the package is written, since the write would fail on a protected file.
    Unwritable unwritable(package);
    ASSERT_NE(::access(package.c_str(), W_OK), 0) << "the file could not be made unwritable";

    ChangeCounter changes;
    // A steady clock, so that a change of the system time cannot distort the measured wait.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(Notify(app));
    const auto waited = std::chrono::steady_clock::now() - start;
    // The handler itself blocks while it waits for the file: at least one second, but it gives up
    // before five.
    EXPECT_GE(waited, std::chrono::milliseconds(1000)) << "it did not wait for the file";
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    EXPECT_TRUE(SegmentsOver(package).empty());
    EXPECT_EQ(changes.count, 0);

    // Writable now, but known: never retried.
    unwritable.End();
    ASSERT_EQ(::access(package.c_str(), W_OK), 0);
    EXPECT_FALSE(Notify(app));
    // The file could be opened for writing now, so an empty result shows that the earlier failure
    // was remembered.
    EXPECT_TRUE(SegmentsOver(package).empty());
    EXPECT_EQ(changes.count, 0);
}

} // namespace
