/*
 * Checks the installer's windows against real archives, UI scripts and fonts: the text they show,
 * the messages their buttons post, and what happens when a script, a label or a service is absent.
 * Archives are written to a temporary folder and handed to the windows through a reader, while
 * scripts are stored in packages where the window finds them by instance. A window is added to the
 * main window, driven with command messages, and the messages it posts are collected by ticking
 * the message server. The font tests add style files in a data folder on top of the same fixture.
 */
#include "installer/InstallerWindows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/tests/QVUIScriptLoadingTestSupport.h"
#include "framework/VXFileSystem.h"
#include "framework/VXMessageServer.h"
#include "text/KJLanguageManagerService.h"
#include "ui/controls/VXWinBtn.h"
#include "installer/InstallerApp.h"
#include "installer/tests/InstallerArchiveTestSupport.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

using namespace nInstallerWindows;
using vx::installertest::ArchiveFile;
using vx::installertest::WriteArchive;
using vx::installertest::WritePackage;

// The archive's files, written into `folder`, each a small package named as given.
struct FileSpec {
    std::string type;
    std::string name;
    std::string description;
};

// Archives made with the landed writer at "<folder>/MyHouse.Kivos2Pack", read by the landed reader.
class ArchiveFolder {
public:
    // Each call works in folders of its own, numbered by mCount: the first uses files0 and a0, the
    // second files1 and a1. The archive can therefore keep the name MyHouse.Kivos2Pack each time,
    // which matters because the expected texts are derived from that name.
    cKJAutoRefCount<cIQVArchiveReader> Reader(const std::string& type, const std::vector<FileSpec>& specs) {
        std::vector<ArchiveFile> files;
        uint32_t seed = 1;
        for (const FileSpec& spec : specs) {
            const std::string path = mDir.Path() + "/files" + std::to_string(mCount) + "/" + spec.name;
            EXPECT_TRUE(WritePackage(path, seed++));
            files.push_back({spec.type, path, spec.description});
        }
        // The count goes up only here, after the file paths have used it, so the files and the
        // archive of one call share a number.
        const std::string archive = mDir.Path() + "/a" + std::to_string(mCount++) + "/MyHouse.Kivos2Pack";
        std::filesystem::create_directories(std::filesystem::path(archive).parent_path());
        EXPECT_TRUE(WriteArchive(archive, files, "", type));
        cKJAutoRefCount<cIQVArchiveReader> reader(new cQVArchiveReader());
        EXPECT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
        return reader;
    }

private:
    vx::testing::TempDir mDir;
    int mCount = 0;
};

// Calls ConfirmationText directly with fixed labels, so it needs the component system but no
// window and no script.
class ConfirmationTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
    }
    void TearDown() override { mFramework.COM().RealShutdown(); }

    std::string Text(const std::string& type, const std::vector<FileSpec>& specs) {
        cKJAutoRefCount<cIQVArchiveReader> reader = mArchives.Reader(type, specs);
        cKJString text;
        ConfirmationText(reader, cKJString("Name:"), cKJString("Description:"), text);
        return text.ToChar();
    }

    vx::testing::FakeFrameWork mFramework;
    ArchiveFolder mArchives;
};

// An entry is the label, two blanks and the value, first for the name and then for the
// description, closed by an empty line. An archive of type lot gives the bare archive file name
// instead. The archive's type is compared without regard to letter case ("LOT"), a file's type
// with regard to it ("Kivo" is shown under its full file name).
TEST_F(ConfirmationTextTest, ListsEveryFileUnderItsDisplayName) {
    struct Case {
        const char* trace;
        std::string type;
        std::vector<FileSpec> files;
        std::string text;
    };
    // For a part the name starts after the first '_' and ends before the first '.' that follows:
    // "a_b_c.d.e" loses "a_", then ".d.e", and leaves "b_c". "MyHair" has no extension and gives
    // an empty name. In the last case '\n' becomes one blank and "\r\t" two, so a description
    // cannot start a line that looks like another entry.
    const std::vector<Case> cases = {
        {"a lot in any letter case is its file name alone",
         "LOT",
         {{"lot", "Lot.package", "a house"}},
         "MyHouse.Kivos2Pack"},
        {"a kivo is named after the archive",
         "kivo",
         {{"kivo", "Body.package", "A sample character"}},
         "Name:  MyHouse\nDescription:  A sample character\n\n"},
        {"the type Kivo is no kivo",
         "kivo",
         {{"Kivo", "Body.package", "x"}},
         "Name:  Body.package\nDescription:  x\n\n"},
        {"parts lose their prefix and extension",
         "part",
         {{"part", "abc_MyHair.package", ""},
          {"part", "MyHair.package", ""},
          {"part", "MyHair", ""},
          {"part", "a_b_c.d.e", ""}},
         "Name:  MyHair\nDescription:  \n\nName:  MyHair\nDescription:  \n\nName:  \nDescription:  \n\n"
         "Name:  b_c\nDescription:  \n\n"},
        {"control characters of a description show as blanks",
         "kivo",
         {{"kivoskin", "Skin.package", "one\nName:  Evil.package\r\tend"}},
         "Name:  Skin.package\nDescription:  one Name:  Evil.package  end\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        EXPECT_EQ(Text(c.type, c.files), c.text);
    }
}

// The same rules without an archive, from the texts alone. A kivo takes the archive's name without
// folder and extension, so "/srv/in/MyHouse.Kivos2Pack" gives "MyHouse" whatever the file is
// called.
TEST(InstallerDisplayName, FollowsTheTypeRules) {
    struct Case {
        const char* type;
        const char* file;
        const char* shown;
    };
    const Case cases[] = {
        {"kivo", "any.package", "MyHouse"},
        {"part", "abc_MyHair.package", "MyHair"},
        {"part", "MyHair.package", "MyHair"},
        {"part", "MyHair", ""},
        {"part", "a_b_c.d.e", "b_c"},
        {"Part", "abc_MyHair.package", "abc_MyHair.package"},
        {"kivoskin", "x_y.package", "x_y.package"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.file);
        cKJString shown;
        DisplayName(cKJString("/srv/in/MyHouse.Kivos2Pack"), cKJString(c.type), cKJString(c.file), shown);
        EXPECT_STREQ(shown.ToChar(), c.shown);
    }
}

// The windows on the real window system with the UI-script service, their scripts in a real package.
class InstallerWindowsTest : public vx::uiloadtest::UIScriptLoadingTest {
protected:
    void SetUp() override {
        UIScriptLoadingTest::SetUp();
        // A failed ASSERT in the base set-up returns from that function only, so the members it
        // should have filled must not be used before this check.
        if (HasFatalFailure()) {
            return;
        }
        nQVSampleGame::AddComponentDirectors();
        mResources->AddText(0, kFileNameLabel, "Name:");
        mResources->AddText(0, kDescriptionLabel, "Description:");
        mResources->AddText(0, kNothingNewText, "Nothing new.");
        mReader = mArchives.Reader("kivo", {{"kivo", "Body.package", "A sample character"}});
    }
    void TearDown() override {
        // The main window is null when the base set-up failed early. Otherwise the windows go
        // first, while the reader and the services they were built with are still there.
        if (main != nullptr) {
            main->ChildDeleteAll();
        }
        mReader = nullptr;
        UIScriptLoadingTest::TearDown();
    }
    void AddScript(uint32_t instance, const std::string& script) {
        // A script added again under the same instance takes the place of the earlier one for
        // windows built afterwards. The tests rely on this to change a window's script midway.
        AddPackage({{Key(kInstallerScriptGroup, instance), script}});
    }
    // The reader's reference count, read by adding one and giving it back.
    uint32_t References(cIQVArchiveReader* reader) {
        // AddRef returns the count with this probe included: a reader held once gives 2 here, and
        // 1 is returned.
        const uint32_t count = reader->AddRef();
        reader->Release();
        return count - 1;
    }
    cIVXWin* Add(cIVXWin* window) {
        // Holds the window during the call, so one that the main window refuses is released on
        // return. One that is accepted stays alive through its parent, and the pointer returned is
        // borrowed until ChildDeleteAll.
        cKJAutoRefCount<cIVXWin> held(window);
        // The area is set before ChildAdd, so that the window has its size by the time it is
        // initialised.
        window->SetArea(main->GetArea());
        return main->ChildAdd(window) ? window : nullptr;
    }
    // The application object's messages posted to the first-generation queue since the last call, in
    // order: delivered by a tick to a recorder.
    std::vector<uint32_t> Posted() {
        // Lives on the stack, so its count starts at 1 and Release only counts and never deletes.
        class Recorder : public cIVXMessageTarget {
        public:
            bool QueryInterface(uint32_t, void**) override { return false; }
            uint32_t AddRef() override { return ++mCount; }
            uint32_t Release() override { return --mCount; }
            bool DoMessage(cVXMessage& message) override {
                types.push_back(message.mType);
                return true;
            }
            std::vector<uint32_t> types;

        private:
            uint32_t mCount = 1;
        } recorder;
        cIVXMessageServer* messages = KJ::MS();
        for (uint32_t type : {cInstallerApp::kInstallMessage, cInstallerApp::kQuitMessage}) {
            messages->AddNotification(&recorder, type);
        }
        // Posted messages wait in the queue until this tick. It delivers everything posted so far,
        // so a test also calls Posted() just to empty the queue before the step it wants to
        // observe.
        messages->OnTick(0);
        for (uint32_t type : {cInstallerApp::kInstallMessage, cInstallerApp::kQuitMessage}) {
            // The recorder ends with this function, so the server must not keep its address.
            messages->RemoveNotification(&recorder, type);
        }
        return recorder.types;
    }

    ArchiveFolder mArchives;
    cKJAutoRefCount<cIQVArchiveReader> mReader;
};

// The one image scroll bar among the window's children, or null.
cIVXWin* OnlyBar(cIVXWin* window) {
    cIVXWin* found = nullptr;
    // The callback's context is typed as a window, so the address of `found` is cast to that type
    // and back. The child arrives as the interface asked for and is turned into its window; if
    // several were reported, the last one would be kept.
    window->EnumChildren(
        cIVXWinScrollbar2::kIID,
        [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
            *reinterpret_cast<cIVXWin**>(context) = static_cast<cIVXWinScrollbar2*>(child)->AsIVXWin();
            return true;
        },
        reinterpret_cast<cIVXWin*>(&found));
    return found;
}

// Builds the window once for each case: a vertical bar from the script, a horizontal one, and
// none. The editor's scroll attribute always matches the orientation in the case.
TEST_F(InstallerWindowsTest, TheConfirmationListsTheArchiveAndAttachesItsScrollBarByOrientation) {
    struct Case {
        const char* bar;
        bool vertical;
    };
    const Case cases[] = {
        {"<children><LEGACY clsid=VXWinScrollbar2 id=1 area=(0,0,10,10) orientation=vertical></children>",
         true},
        {"<children><LEGACY clsid=VXWinScrollbar2 id=1 area=(0,0,10,10) orientation=horizontal></children>",
         false},
        {"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        AddScript(kConfirmScript,
                  std::string("<LEGACY clsid=VXWinTextEdit id=0x300 area=(0,0,120,80) wrapped=no ") +
                      (c.vertical ? "vscrollbar=yes" : "hscrollbar=yes") + ">" + c.bar);
        cIVXWin* window = Add(new cConfirmInstallWin(mReader));
        ASSERT_NE(window, nullptr);
        cKJAutoRefCount<cIVXWinTextEdit> edit;
        ASSERT_TRUE(window->GetChildAsRecursive(kTextID, cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
        EXPECT_STREQ(edit->GetText(), "Name:  MyHouse\nDescription:  A sample character\n\n");
        cIVXWin* editWindow = window->GetChildWindowFromIDRecursive(kTextID);
        // Looked up before the text overflows, so that the check below can tell the script's bar
        // from one the editor might make later.
        cIVXWin* scriptBar = OnlyBar(editWindow);
        // Text that overflows shows a bar: the script's, moved along the editor's edge, when attached.
        const std::string overflow = c.vertical ? std::string(80, '\n') : std::string(300, 'w');
        edit->SetText(overflow.data(), uint32_t(overflow.size()), false);
        if (c.bar[0] != '\0') {
            ASSERT_NE(scriptBar, nullptr);
            EXPECT_EQ(OnlyBar(editWindow), scriptBar) << "the editor made no bar of its own";
            // The script puts the bar at (0,0), so a left or top edge above 0 shows that the
            // editor has moved it to its own right or bottom edge.
            EXPECT_GT(c.vertical ? scriptBar->GetArea().left : scriptBar->GetArea().top, 0);
        } else {
            EXPECT_EQ(scriptBar, nullptr);
        }
        // The next case uses the same script instance and control ids, so this window has to go
        // first.
        main->ChildDeleteAll();
    }
}

TEST_F(InstallerWindowsTest, AMissingLabelShowsTheFallbackAndAScriptWithoutTheListStillWorks) {
    // A factory without any texts, so neither label can be found.
    cKJAutoRefCount<vx::scriptkinds::MemoryResourceFactory> bare(
        new vx::scriptkinds::MemoryResourceFactory());
    mService->SetResourceFactory(bare);
    AddScript(kConfirmScript, "<LEGACY clsid=VXWinTextEdit id=0x300 area=(0,0,120,80)>");
    cIVXWin* window = Add(new cConfirmInstallWin(mReader));
    ASSERT_NE(window, nullptr);
    cKJAutoRefCount<cIVXWinTextEdit> edit;
    ASSERT_TRUE(window->GetChildAsRecursive(kTextID, cIVXWinTextEdit::kIID, edit.AsPPVoidParam()));
    // A label that is not found shows as its hexadecimal number; the values after it stay the
    // same.
    EXPECT_STREQ(edit->GetText(), "0x00090007  MyHouse\n0x00090008  A sample character\n\n");
    main->ChildDeleteAll();
    // The fixture's own factory goes back in before the next window is built and before teardown.
    mService->SetResourceFactory(mResources);

    // Without the list the window is built and its buttons post their messages; other messages are
    // handled too.
    AddScript(kConfirmScript, "<LEGACY clsid=VXWinBtn id=0x100 area=(0,0,40,20)>");
    window = Add(new cConfirmInstallWin(mReader));
    ASSERT_NE(window, nullptr);
    // Empties the queue, so that the comparison below sees only the three commands that follow.
    Posted();
    // Install and cancel each post one message, in that order. The unknown id 0x123 posts nothing,
    // yet the window still reports the command as handled.
    for (uint32_t control : {kInstallButtonID, kCancelButtonID, 0x123u}) {
        cVXMessage command{cIVXWin::kWinMsgCommand, kControlCommand, control, 0};
        EXPECT_TRUE(window->DoMessage(command));
    }
    cVXMessage other{0x7E570001, 0, 0, 0};
    EXPECT_TRUE(window->DoMessage(other));
    EXPECT_EQ(Posted(), (std::vector<uint32_t>{cInstallerApp::kInstallMessage, cInstallerApp::kQuitMessage}));
}

// Runs the window with and without the extra line under the archive's name, then once with no
// script to be found.
TEST_F(InstallerWindowsTest, TheSuccessWindowCaptionsTheArchiveAndLetsTheReaderGo) {
    AddScript(kSuccessScript, "<LEGACY clsid=VXWinText id=0x300 area=(0,0,120,40)>"
                              "<LEGACY clsid=VXWinBtn id=0x100 area=(0,50,40,70)>");
    // Taken before any window exists, so an equal count later means that the window holds no
    // reference any more.
    const uint32_t before = References(mReader);
    struct Case {
        bool nothingNew;
        const char* caption;
    };
    for (const Case& c :
         {Case{false, "MyHouse.Kivos2Pack"}, Case{true, "MyHouse.Kivos2Pack\nNothing new."}}) {
        SCOPED_TRACE(c.caption);
        cIVXWin* window = Add(new cSuccessWin(mReader, c.nothingNew));
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(References(mReader), before) << "the reader is released at the end of Init";
        cKJAutoRefCount<cIVXWinText> text;
        ASSERT_TRUE(window->GetChildAsRecursive(kTextID, cIVXWinText::kIID, text.AsPPVoidParam()));
        EXPECT_STREQ(window->GetChildWindowFromIDRecursive(kTextID)->GetCaption().ToChar(), c.caption);
        // Whatever was posted while the window was built is dropped, which leaves just the close
        // command to account for the quit message.
        Posted();
        cVXMessage close{cIVXWin::kWinMsgCommand, kControlCommand, kCloseButtonID, 0};
        EXPECT_TRUE(window->DoMessage(close));
        EXPECT_EQ(Posted(), std::vector<uint32_t>{cInstallerApp::kQuitMessage});
        main->ChildDeleteAll();
    }

    // A failing Init lets it go as well: no script.
    mPackages->Shutdown();
    // The getters would otherwise go on handing out what they cached before the shutdown.
    KJ::ResetServiceCaches();
    EXPECT_EQ(Add(new cSuccessWin(mReader)), nullptr);
    // The count is back to its start although the window was never added, so the failing path
    // releases the reader too.
    EXPECT_EQ(References(mReader), before);
}

// Starts with one window on display, then takes the script service away and compares how the
// installer's calls treat that window when no new one can be built.
TEST_F(InstallerWindowsTest, WithoutTheScriptServiceNoWindowIsAddedAndWindowSetupKeepsThePreviousChild) {
    AddScript(kFailedInstallationScript, "<LEGACY clsid=VXWinBtn id=0x100 area=(0,0,40,20)>");
    AddScript(kMissingArchiveScript, "<LEGACY clsid=VXWinBtn id=0x100 area=(0,0,40,20)>");
    cInstallerApp installer(kApplicationFileName);
    EXPECT_TRUE(installer.ErrorMessage());
    ASSERT_EQ(main->GetChildCount(), 1u);
    // The window added by ErrorMessage outlives WindowShutdown, so there is still a child for
    // WindowSetup to keep.
    EXPECT_TRUE(installer.WindowShutdown());

    // Removing the service is not enough: a cached pointer would still reach it, so the caches are
    // reset as well, here and after it is put back.
    sProgram->Framework().RemoveSystemService(mService);
    KJ::ResetServiceCaches();
    EXPECT_EQ(Add(new cNoPackageWin(kMissingArchiveScript)), nullptr);
    EXPECT_EQ(Add(new cConfirmInstallWin(mReader)), nullptr);
    EXPECT_FALSE(installer.WindowSetup());
    EXPECT_EQ(main->GetChildCount(), 1u) << "WindowSetup deletes nothing";
    // Fails like WindowSetup, but only after it has deleted the children, so the count drops from
    // 1 to 0.
    EXPECT_FALSE(installer.SuccessMessage());
    EXPECT_EQ(main->GetChildCount(), 0u) << "the others empty the main window first";
    // The base teardown expects the service to be in place again.
    sProgram->Framework().AddSystemService(mService);
    KJ::ResetServiceCaches();
}

// The fonts of the controls from the data folder's style files, with the program's font system, a file
// system whose data directory is a temporary folder and a language manager.
class InstallerFontsTest : public InstallerWindowsTest {
protected:
    void SetUp() override {
        InstallerWindowsTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(KJ::FO(), nullptr);
        // A file system or language manager is added only when the program has none. The member
        // stays null otherwise, which tells TearDown to leave the program's own service alone.
        if (KJ::FS() == nullptr) {
            mFiles = new cVXFileSystem();
            ASSERT_TRUE(sProgram->Framework().AddSystemService(mFiles));
        }
        if (KJ::LM() == nullptr) {
            mLanguages = new cKJLanguageManager();
            ASSERT_TRUE(mLanguages->Init());
            ASSERT_TRUE(sProgram->Framework().AddSystemService(mLanguages));
        }
        KJ::ResetServiceCaches();
        // The font system keeps the file it first found a face in for the rest of the process, so the
        // suite's tests share one data folder that outlives each of them.
        static vx::testing::TempDir suiteData;
        mData = suiteData.Path() + "/PLData/";
        std::filesystem::create_directories(mData);
        // The directory may be null, and a std::string must not be built from a null pointer.
        mPreviousData = KJ::FS()->DataDirectory() != nullptr ? KJ::FS()->DataDirectory() : "";
        ASSERT_TRUE(KJ::FS()->SetDataDirectory(cKJString(mData.c_str())));
        // Kept only to compare pointers after the installer has set its own font; it is not owned.
        mPreviousSystemFont = KJ::WCM()->SystemFont(kSystemFont);
    }
    void TearDown() override {
        // The services are checked for null because SetUp may have returned before it added them.
        // The directory and the language are put back before any service is removed, since a
        // service that was there before the test goes on with these settings.
        if (KJ::FS() != nullptr) {
            KJ::FS()->SetDataDirectory(cKJString(mPreviousData.c_str()));
        }
        if (KJ::LM() != nullptr) {
            KJ::LM()->SetCurrentLanguage(1);
        }
        if (mLanguages != nullptr) {
            sProgram->Framework().RemoveSystemService(mLanguages);
            mLanguages = nullptr;
        }
        if (mFiles != nullptr) {
            sProgram->Framework().RemoveSystemService(mFiles);
            mFiles = nullptr;
        }
        KJ::ResetServiceCaches();
        InstallerWindowsTest::TearDown();
    }
    // `folder` is relative to the data folder and ends in '/'. An entry reads
    // name=face,size,weight,id and ends in "\r\n".
    void WriteStyles(const std::string& folder, const std::string& entries) {
        vx::installertest::WriteBytes(mData + folder + "FontStyle.ini", "[Font Styles]\r\n" + entries);
        // The face named by the entries is placed beside the style file. copy_file makes no
        // folders, so the style file is written first; overwriting is needed because the suite's
        // tests share the data folder and an earlier one may have left a copy.
        std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                   mData + folder + "DejaVuSans-Bold.ttf",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    // An id without a mapping gives an empty text, so a comparison fails plainly instead of
    // reading through null.
    static std::string MappingName(uint32_t id) {
        cIVXString* name = KJ::WCM()->GetFontMapping(id);
        return name != nullptr ? name->ToChar() : "";
    }

    static constexpr uint32_t kSystemFont = 0x68963C4C;
    cKJAutoRefCount<cVXFileSystem> mFiles;
    cKJAutoRefCount<cKJLanguageManager> mLanguages;
    std::string mData;
    std::string mPreviousData;
    cIVXFont* mPreviousSystemFont = nullptr;
};

// Follows one entry from the style file to a control: its id becomes a system font, its name is
// mapped to that id, and a script can then use the name.
TEST_F(InstallerFontsTest, TheStyleFileNamesSystemFontsThatScriptsCanName) {
    WriteStyles("Res/UI/Fonts/", "InstallerTitle=DejaVu Sans,14,bold,0x1A2B0001\r\n");
    cInstallerApp installer(kApplicationFileName);
    // Has to run before the script below, which can use the name InstallerTitle only once it has
    // been registered.
    installer.SetupWinCtrlMgr();
    EXPECT_NE(KJ::WCM()->SystemFont(0x1A2B0001), nullptr);
    EXPECT_EQ(MappingName(0x1A2B0001), "InstallerTitle");
    EXPECT_NE(KJ::WCM()->SystemFont(kSystemFont), nullptr);
    EXPECT_NE(KJ::WCM()->SystemFont(kSystemFont), mPreviousSystemFont)
        << "the installer's system font is set";

    cKJAutoRefCount<cIVXScriptableControlSet> set =
        Run("<LEGACY clsid=VXWinBtn id=0x100 area=(0,0,40,20) font=InstallerTitle>");
    ASSERT_NE(set, nullptr);
    cKJAutoRefCount<cIVXWinBtn> button = As<cIVXWinBtn>(set);
    ASSERT_NE(button, nullptr);
    uint32_t style = 0;
    EXPECT_TRUE(button->GetFontStyle(style));
    EXPECT_EQ(style, 0x1A2B0001u) << "the style's name is a word of the script language";
}

// Both style files exist, each with a name and an id of its own, so a font that is present or
// absent shows which file was read.
TEST_F(InstallerFontsTest, TheCurrentLanguagesStyleFileReplacesTheOther) {
    WriteStyles("Res/UI/Fonts/", "BaseOnly=DejaVu Sans,13,bold,0x1A2B0003\r\n");
    WriteStyles("Res/Locale/German/UI/Fonts/", "GermanTitle=DejaVu Sans,12,bold,0x1A2B0002\r\n");
    // Language 4 leads to the Res/Locale/German folder written above.
    ASSERT_TRUE(KJ::LM()->SetCurrentLanguage(4));
    cInstallerApp installer(kApplicationFileName);
    installer.SetupWinCtrlMgr();
    EXPECT_EQ(MappingName(0x1A2B0002), "GermanTitle");
    EXPECT_EQ(KJ::WCM()->SystemFont(0x1A2B0003), nullptr) << "the locale's file alone gives the styles";
    EXPECT_NE(KJ::WCM()->SystemFont(kSystemFont), mPreviousSystemFont);

    // Without a locale folder the fonts folder's file counts.
    ASSERT_TRUE(KJ::LM()->SetCurrentLanguage(3));
    // The same installer sets the fonts up a second time. No style file is written for language 3,
    // so BaseOnly, absent after the first call, is now registered.
    installer.SetupWinCtrlMgr();
    EXPECT_EQ(MappingName(0x1A2B0003), "BaseOnly");
}

} // namespace
