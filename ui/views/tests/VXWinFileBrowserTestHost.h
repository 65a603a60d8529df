#pragma once

// The file browser's tests: browsers made by class id on the controls' test host, owned by a window that
// keeps their notifications, over a real folder tree in a temporary folder:
//   Alpha/ (inside.txt, deep/), beta/, .hidden/ (in.txt), locked/ (mode 000), link-to-alpha -> Alpha,
//   "a file.txt", B.TXT, c.dat, .dot.txt, dangling -> a missing target, "Ünïcode ñame.txt".

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace vx::filebrowsertest {

using Browser = cIVXWinFileBrowser;

// The browser's parent and notification target: keeps each browser notification with what its record
// held during the call.
class Owner : public vx::controlstest::RecordingWin {
public:
    struct Heard {
        uint32_t type;
        uintptr_t id;
        uint32_t selectionType;
        std::string name;
        std::string path;
    };
    explicit Owner(cIVXWinMgr* manager) : RecordingWin(manager, 0x203040) {}
    bool DoMessage(cVXMessage& message) override {
        const uint32_t type = message.mType;
        if (type >= Browser::kMsgSelectionChanged && type <= Browser::kMsgPathUpdated) {
            Heard item{type, message.mData1, 0, {}, {}};
            EXPECT_EQ(message.mData3, 0u);
            if (type == Browser::kMsgPathUpdated) {
                item.path = reinterpret_cast<const cIVXString*>(message.mData2)->ToChar();
            } else {
                const auto* selection = reinterpret_cast<const Browser::Selection*>(message.mData2);
                item.selectionType = selection->type;
                item.name = selection->name->ToChar();
                item.path = selection->path->ToChar();
            }
            heard.push_back(item);
            return true;
        }
        return RecordingWin::DoMessage(message);
    }
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (const Heard& item : heard) {
            types.push_back(item.type);
        }
        return types;
    }
    std::vector<Heard> heard;
};

class FileBrowserTest : public vx::gridtest::GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        MakeTree();
        owner = Own(new Owner(manager));
        owner->SetArea(0, 0, 640, 480);
        ASSERT_TRUE(background->ChildAdd(owner));
    }
    void TearDown() override {
        GridTest::TearDown();
        if (!mRoot.empty()) {
            ::chmod((mRoot + "/locked").c_str(), 0755);
            std::error_code ignored;
            std::filesystem::remove_all(mRoot, ignored);
        }
    }
    // A browser made by class id showing `folder` (the tree when empty), added to the owner at (x, y),
    // painted once; the notifications of its start are kept.
    cVXWinFileBrowser* Make(const std::string& folder = {}, int32_t x = 10, int32_t y = 10,
                            const std::function<void(Browser*)>& before = {}) {
        cKJAutoRefCount<Browser> made;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXWinFileBrowser::kCLSID, Browser::kIID, made.AsPPVoidParam()));
        if (made == nullptr) {
            return nullptr;
        }
        OwnWin(made->AsIVXWin());
        EXPECT_TRUE(made->SetDefaultDirectoryLocation(cKJString(folder.empty() ? tree : folder)));
        if (before) {
            before(made);
        }
        made->AsIVXWin()->VXWinMoveTo(x, y);
        EXPECT_TRUE(owner->ChildAdd(made->AsIVXWin()));
        program->Program().Frame();
        return static_cast<cVXWinFileBrowser*>(made.operator->());
    }
    // The entry names in row order.
    static std::vector<std::string> Names(const cVXWinFileBrowser* browser) {
        std::vector<std::string> names;
        for (const cVXWinFileBrowser::FileListEntry& entry : browser->FileList()) {
            names.push_back(entry.name);
        }
        return names;
    }
    static std::string Current(Browser* browser) {
        cKJString current;
        browser->GetCurrentDirectoryLocation(current);
        return current;
    }
    static cIVXWinGrid* List(Browser* browser) {
        return dynamic_cast<cIVXWinGrid*>(browser->GetChildControl(Browser::kFileListID));
    }
    static int32_t Row(const cVXWinFileBrowser* browser, const std::string& name) {
        const auto& entries = browser->FileList();
        for (size_t row = 0; row < entries.size(); ++row) {
            if (entries[row].name == name) {
                return int32_t(row);
            }
        }
        return -1;
    }
    // The DOS-style text of a path inside the tree.
    std::string Dos(const std::string& relative) const { return tree + relative; }
    const std::string& PosixRoot() const { return mRoot; }
    bool OnDisk(const std::string& relative) const { return std::filesystem::exists(mRoot + "/" + relative); }

    Owner* owner = nullptr;
    // The tree's DOS-style path with its trailing backslash.
    std::string tree;

private:
    void MakeTree() {
        char pattern[] = "/tmp/vxfb-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        mRoot = pattern;
        // Other users reach the tree: the locked folder alone keeps them out.
        ::chmod(mRoot.c_str(), 0755);
        for (const char* folder : {"Alpha", "Alpha/deep", "beta", ".hidden", "locked"}) {
            std::filesystem::create_directory(mRoot + "/" + folder);
        }
        for (const char* file : {"Alpha/inside.txt", ".hidden/in.txt", "a file.txt", "B.TXT", "c.dat",
                                 ".dot.txt", "Ünïcode ñame.txt"}) {
            std::ofstream(mRoot + "/" + file) << "x";
        }
        std::filesystem::create_directory_symlink("Alpha", mRoot + "/link-to-alpha");
        std::filesystem::create_symlink("missing-target", mRoot + "/dangling");
        ::chmod((mRoot + "/locked").c_str(), 0);
        tree = mRoot + "/";
        std::replace(tree.begin(), tree.end(), '/', '\\');
    }
    std::string mRoot;
};

} // namespace vx::filebrowsertest
