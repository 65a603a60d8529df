/*
 * Runs the start-up loading of property files against a sample installation on disk. Each test
 * writes XML property files and plain lists of saved keys, lets the helper find and load them, and
 * reads the result from the global property manager. The order of loading matters: the general
 * files come first, then the listed keys of the user file, then the locale file, and a later value
 * replaces an earlier one of its type. A real log service writing into a capture stream shows
 * whether a file was reported as unusable.
 */
#include "family/config/QVConfigPropertyHelper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cmdparser/tests/VXCommandParserTestSupport.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/config/tests/QVCountingTarget.h"
#include "files/KJOFStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "system/KJCmdLine.h"
#include "system/VXLogService.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTempHome.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"
#include "text/VXPropertySetSerializerXml.h"

// The property files of the start-up: general, user and locale files in a sample installation, the
// saved-key lists, the switches, and broken files beside good ones.
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using tKey = cIVXPropertySetString::tKey;

// One entry of a property file as the test writes it.
struct Entry {
    // A plain pointer without a copy, which suffices because the tests pass string literals.
    const char* key;
    // Shared, because entries are copied out of initializer lists and a uniquely owned value could
    // not be copied.
    std::shared_ptr<cIVXAny> value;
};
// The helper chosen decides the type written to the file: unsigned, text, bool, float or signed.
// That matters because values of the same key but another type do not replace each other.
Entry U(const char* key, uint32_t value) {
    return {key, std::make_shared<AnyUint32>(value)};
}
Entry S(const char* key, const char* value) {
    return {key, std::make_shared<AnyString>(value)};
}
Entry B(const char* key, bool value) {
    return {key, std::make_shared<AnyBoolean>(value)};
}
Entry F(const char* key, float value) {
    return {key, std::make_shared<AnyFloat32>(value)};
}
Entry I(const char* key, int32_t value) {
    return {key, std::make_shared<AnySint32>(value)};
}

using nQVConfigTest::CountingTarget;

// A framework whose command line the test fills.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    // Starts with one argument, the program name, which stays at index 0 when the tests clear the
    // switches.
    cKJCmdLine mCommandLine{"Sample"};
};

// The sample installation with the application's registered directories, a real log service (every record
// as "group|message") and the property manager.
class PropertyFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Both sets of getters cache their services, and each test builds a new framework, so the
        // caches are emptied before anything asks for a service.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        // The folders must be registered before Registered asks for them further down.
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mCapture = new vx::testing::CaptureStream();
        mLog = vx::testing::CapturingLog(mCapture);
        // The log service is added and running before any loading, so a warning about a file
        // reaches the capture stream.
        mFramework.AddSystemService(mLog);
        mLog->SetServiceRunning(true);
        mGlobal = new cVXPropertyManager();
        mFramework.AddSystemService(mGlobal);
        mConfig = Registered(cQVConfigPropertyHelper::kConfigFolderID);
        mUserConfig = Registered(cQVConfigPropertyHelper::kUserConfigFolderID);
        // Built from the layout and not looked up by folder id like the two folders above.
        mLocaleFile = mHome->Layout().localeDir + "Config/globalProps.xml";
    }
    void TearDown() override {
        mFramework.RemoveSystemService(mGlobal);
        // Takes the services down in the reverse order of SetUp; the log is stopped before it is
        // removed.
        mLog->SetServiceRunning(false);
        mFramework.RemoveSystemService(mLog);
        // The framework was given a plain pointer to the application. mApp is declared after
        // mFramework and so destroyed before it, which would leave that pointer dangling.
        mFramework.SetApplication(nullptr);
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    // Returns the registered folder with its closing separator, as callers append file names
    // directly. A failed lookup is recorded but does not stop the test.
    static std::string Registered(uint32_t id) {
        cKJString path;
        EXPECT_TRUE(QV::Dir(id, &path, true, false));
        return path.c_str();
    }

    // Writes the entries through the property-set serializer.
    static void WriteProps(const std::string& path, const std::vector<Entry>& entries) {
        fs::create_directories(fs::path(path).parent_path());
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        for (const Entry& entry : entries) {
            set->SetValue(tKey(entry.key), *entry.value);
        }
        cKJAutoRefCount<cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>> serializer(
            new cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>());
        cKJAutoRefCount<cKJOFStream> stream(new cKJOFStream(cKJString(path), cKJOFStream::kBinaryMode));
        ASSERT_TRUE(serializer->Write(*stream, *set, false)) << path;
    }
    static void WriteText(const std::string& path, const std::string& text) {
        fs::create_directories(fs::path(path).parent_path());
        // Binary mode keeps the bytes as given, so "\r\n" and zero bytes reach the file unchanged
        // on every platform.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    void AddSwitch(const std::string& argument) {
        // Inserting at the current count appends the switch after the existing arguments.
        mFramework.mCommandLine.InsertArgument(cKJString(argument), mFramework.mCommandLine.argc());
    }

    // The three start-up calls, as the application makes them.
    void Load(bool loadUser) {
        cQVConfigPropertyHelper helper(loadUser);
        helper.EstablishFilenames();
        helper.LoadProperties();
        helper.LoadLocaleSpecificProperties();
    }

    bool Has(const char* key) const { return mGlobal->HasValue(tKey(key)); }
    uint32_t Uint(const char* key) const {
        // The start value is one that no test writes. The result of the lookup is ignored, so a
        // missing key shows up as this number in the failed comparison. Text does the same with
        // "<absent>".
        AnyUint32 value(0xDEADBEEF);
        mGlobal->Value(tKey(key), &value);
        return value.Get();
    }
    std::string Text(const char* key) const {
        AnyString value("<absent>");
        mGlobal->Value(tKey(key), &value);
        return value.String().ToChar();
    }

    // Every file under the home with its bytes.
    std::map<std::string, std::string> Snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& item : fs::recursive_directory_iterator(mHome->Home())) {
            if (item.is_regular_file()) {
                std::ifstream file(item.path(), std::ios::binary);
                files[item.path().string()] =
                    std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
            } else if (item.is_directory()) {
                // Folders are recorded with a trailing slash, so an added or removed empty folder
                // shows as a difference too, and a folder cannot be confused with a file of the
                // same name.
                files[item.path().string() + "/"] = "";
            }
        }
        return files;
    }

    // Holds everything logged since the test began or since the capture was last cleared.
    const std::string& Logged() const { return mCapture->mText; }

    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cKJAutoRefCount<vx::testing::CaptureStream> mCapture;
    cKJAutoRefCount<nVXLog::cService> mLog;
    cKJAutoRefCount<cVXPropertyManager> mGlobal;
    std::string mConfig;
    std::string mUserConfig;
    std::string mLocaleFile;
};

TEST_F(PropertyFiles, GeneralValuesArriveAndTheLocaleFileReplacesThoseOfItsType) {
    WriteProps(mConfig + "globalProps.xml", {U("shadowQuality", 2), B("bloom", true), S("name", "general"),
                                             F("gamma", 1.5f), U("kept", 4)});
    // "gamma" is a float in the general file and signed here, so the 7 does not displace 1.5.
    // "name" and "kept" have the same type in both files and are replaced.
    WriteProps(mLocaleFile, {S("name", "locale"), I("gamma", 7), U("propertyRevision", 9),
                             B("localeOnly", true), U("kept", 5)});
    cKJAutoRefCount<CountingTarget> watcher(new CountingTarget());
    // Registered before loading, so the arrival of each value is counted: one for "bloom" and two
    // for "name".
    mGlobal->AddNotification(watcher, 0x1234, tKey("bloom"), nullptr);
    mGlobal->AddNotification(watcher, 0x1235, tKey("name"), nullptr);

    Load(false);

    EXPECT_EQ(Uint("shadowQuality"), 2u);
    EXPECT_EQ(Text("name"), "locale");
    EXPECT_EQ(Uint("kept"), 5u);
    AnyFloat32 gamma;
    EXPECT_TRUE(mGlobal->Value(tKey("gamma"), &gamma)) << "the general file's float stays";
    EXPECT_EQ(gamma.Get(), 1.5f);
    AnyBoolean localeOnly;
    EXPECT_TRUE(mGlobal->Value(tKey("localeOnly"), &localeOnly));
    EXPECT_TRUE(localeOnly.Get());
    EXPECT_FALSE(Has("propertyRevision")) << "the locale file's revision never arrives";
    // "bloom" once from the general file; "name" from both files.
    EXPECT_EQ(watcher->mCount, 3);
    // The watcher belongs to this test, while the manager stays in use until TearDown, so the
    // registrations are taken back here.
    mGlobal->RemoveAllNotifications(watcher);
    EXPECT_EQ(Logged(), "");
}

TEST_F(PropertyFiles, TheUserFileFollowsTheFlagsTheSwitchesAndTheRevisions) {
    struct Case {
        const char* name;
        bool loadUser;
        const char* argument;
        int generalRevision; // -1: none
        int userRevision;    // -1: none
        bool copied;
        bool saveFlag;
        bool loadFlag;
    };
    // The user file is copied if loading is on and the general file either has no revision or has
    // the same one as the user file. With 3 against none, or 4 against 3, nothing is copied, yet
    // both flags stay true: the revision check does not touch them. -cardConfig turns off both
    // flags, -propsNoLoad and -propsNoSave one each, and the case of the switch does not matter.
    const Case cases[] = {
        {"argument false", false, nullptr, 3, 3, false, false, false},
        {"revisions agree", true, nullptr, 3, 3, true, true, true},
        {"revisions differ", true, nullptr, 4, 3, false, true, true},
        {"user file without revision", true, nullptr, 3, -1, false, true, true},
        {"general file without revision", true, nullptr, -1, 5, true, true, true},
        {"cardConfig", true, "-cardConfig:1", 3, 3, false, false, false},
        {"propsNoLoad", true, "-propsNoLoad", 3, 3, false, true, false},
        {"propsNoSave", true, "-PROPSNOSAVE", 3, 3, true, false, true},
    };
    // Comment, blank line and surrounding tabs must all be ignored, leaving the single key
    // shadowQuality. The second list adds to this one, and its line ends with "\r\n".
    WriteText(mConfig + "savedProps.txt", "# the keys a user may keep\n\n  \tshadowQuality \t\n");
    WriteText(mConfig + "userSavedProps.txt", "fromUserList\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mGlobal->ClearAll();
        // All rows share one fixture, so the values and the switch of the previous row are removed
        // first. Argument 0 is the program name and stays.
        while (mFramework.mCommandLine.argc() > 1) {
            mFramework.mCommandLine.EraseArgument(1);
        }
        if (c.argument != nullptr) {
            AddSwitch(c.argument);
        }
        std::vector<Entry> general = {U("shadowQuality", 1)};
        // Written in capitals to show that the list matches without regard to case. "unlisted" is
        // in neither list and must not arrive, even when the file is copied.
        std::vector<Entry> user = {U("SHADOWQUALITY", 5), U("fromUserList", 7), U("unlisted", 9)};
        if (c.generalRevision >= 0) {
            general.push_back(U("propertyRevision", static_cast<uint32_t>(c.generalRevision)));
        }
        if (c.userRevision >= 0) {
            user.push_back(U("propertyRevision", static_cast<uint32_t>(c.userRevision)));
        }
        WriteProps(mConfig + "globalProps.xml", general);
        WriteProps(mUserConfig + "userProps.xml", user);

        cQVConfigPropertyHelper helper(c.loadUser);
        helper.EstablishFilenames();
        helper.LoadProperties();
        EXPECT_EQ(helper.SaveFlag(), c.saveFlag);
        EXPECT_EQ(helper.LoadFlag(), c.loadFlag);
        // 5 comes from the user file and 1 from the general file, so the value tells which of them
        // was used last.
        EXPECT_EQ(Uint("shadowQuality"), c.copied ? 5u : 1u);
        EXPECT_EQ(Has("fromUserList"), c.copied);
        EXPECT_FALSE(Has("unlisted"));
        if (c.generalRevision >= 0) {
            // The revision of the general file stays in the manager. In the row with 4 against 3
            // it is still 4.
            EXPECT_EQ(Uint("propertyRevision"), static_cast<uint32_t>(c.generalRevision));
        }
    }
    EXPECT_EQ(Logged(), "");
}

TEST_F(PropertyFiles, APropertyListReplacesTheGeneralAndUserFiles) {
    const std::string elsewhere = mHome->Home() + "/Elsewhere/c.xml";
    WriteProps(mConfig + "a.xml", {U("k", 1), B("onlyA", true)});
    WriteProps(mConfig + "b.xml", {U("k", 2)});
    WriteProps(elsewhere, {B("onlyC", true)});
    WriteProps(mConfig + "globalProps.xml", {B("general", true)});
    WriteText(mConfig + "savedProps.txt", "user\n");
    WriteProps(mUserConfig + "userProps.xml", {B("user", true)});
    // The list is split at semicolons, and the empty items in the middle and at the end are
    // skipped. Bare names are taken from the configuration folder, while an item with a full path
    // is used as it stands.
    AddSwitch("-propertyList:a.xml;;b.xml;" + elsewhere + ";");

    // Asks for the user file as well, and its key is listed, so only the switch can keep it out.
    Load(true);

    // a.xml sets 1 and b.xml sets 2. The files are loaded in list order, so the later one wins,
    // while "onlyA" from the first stays.
    EXPECT_EQ(Uint("k"), 2u);
    EXPECT_TRUE(Has("onlyA"));
    EXPECT_TRUE(Has("onlyC"));
    EXPECT_FALSE(Has("general"));
    EXPECT_FALSE(Has("user"));
}

TEST_F(PropertyFiles, PathsComeFromTheFirstExistingFoldersOrAreBareNames) {
    {
        cQVConfigPropertyHelper helper(false);
        helper.EstablishFilenames();
        EXPECT_EQ(helper.ConfigFolder(), mConfig);
        EXPECT_EQ(helper.SavedKeysPath(), mConfig + "savedProps.txt");
        EXPECT_EQ(helper.UserSavedKeysPath(), mConfig + "userSavedProps.txt");
        EXPECT_EQ(helper.GeneralPropertiesPath(), mConfig + "globalProps.xml");
        EXPECT_EQ(helper.UserPropertiesPath(), mUserConfig + "userProps.xml");
        EXPECT_EQ(helper.LocalePropertiesPath(), mLocaleFile);
    }
    // With the folder gone, the general file and both key lists fall back to bare names, whereas
    // the locale path becomes empty. The user folder is untouched, so that path stays complete.
    fs::remove_all(mConfig);
    fs::remove_all(mHome->Layout().localeDir);
    // A new helper, so that no path found by the first one can carry over.
    cQVConfigPropertyHelper helper(false);
    helper.EstablishFilenames();
    EXPECT_EQ(helper.ConfigFolder(), "");
    EXPECT_EQ(helper.SavedKeysPath(), "savedProps.txt");
    EXPECT_EQ(helper.UserSavedKeysPath(), "userSavedProps.txt");
    EXPECT_EQ(helper.GeneralPropertiesPath(), "globalProps.xml");
    EXPECT_EQ(helper.UserPropertiesPath(), mUserConfig + "userProps.xml");
    EXPECT_EQ(helper.LocalePropertiesPath(), "");
}

TEST_F(PropertyFiles, BrokenFilesAreNamedAndContributeNothingWhileTheOthersLoad) {
    enum Fault { kTruncated, kGarbage, kEmpty, kFolder, kMissingFolder };
    struct Case {
        const char* name;
        const char* which; // "general", "user", "locale", "savedKeys"
        Fault fault;
        bool general;
        bool user;
        bool locale;
        bool warned;
    };
    // A fault costs only the values of the file it hits. The exception is the list of saved keys:
    // without it no user key is allowed, so the user file contributes nothing either. A missing
    // locale folder is a normal state and gives no warning.
    const Case cases[] = {
        {"truncated general file", "general", kTruncated, false, true, true, true},
        {"garbage general file", "general", kGarbage, false, true, true, true},
        {"empty general file", "general", kEmpty, false, true, true, true},
        {"general file is a folder", "general", kFolder, false, true, true, true},
        {"truncated user file", "user", kTruncated, true, false, true, true},
        {"garbage locale file", "locale", kGarbage, true, true, false, true},
        {"saved-key file is a folder", "savedKeys", kFolder, true, false, true, true},
        {"missing locale folder", "locale", kMissingFolder, true, true, false, false},
    };
    const std::string general = mConfig + "globalProps.xml";
    const std::string user = mUserConfig + "userProps.xml";
    const std::string savedKeys = mConfig + "savedProps.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mGlobal->ClearAll();
        mCapture->mText.clear();
        // Removes whole trees, because a previous row may have put a folder where a file belongs.
        // Every row then starts from four good files.
        fs::remove_all(general);
        fs::remove_all(savedKeys);
        fs::remove_all(mHome->Layout().localeDir);
        // Both revisions are 2, so the revision check lets the user file through and only the
        // fault can keep its value out.
        WriteProps(general, {B("general", true), U("propertyRevision", 2)});
        WriteProps(user, {B("user", true), U("propertyRevision", 2)});
        WriteProps(mLocaleFile, {B("locale", true)});
        WriteText(savedKeys, "user\n");

        const std::string path = std::string(c.which) == "general"  ? general
                                 : std::string(c.which) == "user"   ? user
                                 : std::string(c.which) == "locale" ? mLocaleFile
                                                                    : savedKeys;
        std::ifstream good(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(good)), std::istreambuf_iterator<char>());
        // Closed before the file is overwritten, or removed and replaced by a folder, under the
        // same name.
        good.close();
        switch (c.fault) {
        case kTruncated:
            // Cutting 30 bytes off the end leaves XML that starts well but whose closing tags are
            // damaged or gone.
            WriteText(path, text.substr(0, text.size() - 30));
            break;
        case kGarbage: {
            static const char kGarbageBytes[] = "\x00\xff\xfe<\x01\x80\x9f\x00garbage\xc3";
            // The length is passed because the bytes contain zeros, at which a plain C string
            // would end. The 1 subtracted is the terminating zero that the compiler adds.
            WriteText(path, std::string(kGarbageBytes, sizeof kGarbageBytes - 1));
            break;
        }
        case kEmpty:
            WriteText(path, "");
            break;
        case kFolder:
            // A folder cannot be created while a file of that name exists.
            fs::remove(path);
            fs::create_directories(path);
            break;
        case kMissingFolder:
            fs::remove_all(mHome->Layout().localeDir);
            break;
        }
        // Taken after the damage and before loading, so any difference afterwards would be the
        // work of the helper.
        const auto before = Snapshot();

        Load(true);

        EXPECT_EQ(Has("general"), c.general);
        EXPECT_EQ(Has("user"), c.user);
        EXPECT_EQ(Has("locale"), c.locale);
        if (c.warned) {
            EXPECT_THAT(Logged(), HasSubstr("ConfigurationManager|Settings file " + path + " ignored: "));
            // The first and the last occurrence are at the same place, so the category appears
            // exactly once in the log.
            EXPECT_EQ(Logged().find("ConfigurationManager|"), Logged().rfind("ConfigurationManager|"))
                << "one warning";
        } else {
            EXPECT_EQ(Logged(), "");
        }
        EXPECT_EQ(Snapshot(), before) << "no file is changed";
        // Clears away whatever the fault left, be it file or folder, so that the next row can
        // write there again.
        fs::remove_all(path);
    }
}

TEST_F(PropertyFiles, SavedKeyFilesGiveTrimmedKeysAndSkipOverlongLines) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> keys;
        bool warned;
    };
    // Exactly at the limit, so it must still be accepted. The length counts the line as it stands
    // in the file, before trimming.
    const std::string longest(cQVConfigPropertyHelper::kMaxSavedKeyLine, 'k');
    // The keys are compared in the order of the set, so the expected lists are sorted. Of
    // spellings that differ only in case the first one read is kept. In the last row the line is
    // five characters over the limit and is dropped although trimming would leave just "bogus";
    // its tail must not turn up as a key either.
    const Case cases[] = {
        {"trimmed, comments and empty lines skipped",
         " \t a b \t\n#hidden\n\n\t\nlast",
         {"a b", "last"},
         false},
        {"keys differing in case are one", "Bloom\r\nBLOOM\r\nbloom", {"Bloom"}, false},
        {"a hash inside a line is part of the key", "a#b\n  #c\n", {"a#b"}, false},
        {"the longest line is a key", longest + "\nnext\n", {longest, "next"}, false},
        {"a longer line is skipped whole",
         std::string(cQVConfigPropertyHelper::kMaxSavedKeyLine, ' ') + "bogus\nnext\n",
         {"next"},
         true},
    };
    const std::string path = mConfig + "keys.txt";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mCapture->mText.clear();
        WriteText(path, c.text);
        cQVConfigPropertyHelper helper(true);
        // Begins with a leftover key to show that parsing replaces the contents of the set and
        // does not add to them.
        cQVConfigPropertyHelper::tKeySet keys = {"stale"};
        helper.ParseSavedPropsFile(path.c_str(), keys);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.end()), c.keys);
        EXPECT_EQ(Logged().find("ConfigurationManager|") != std::string::npos, c.warned);
    }
    cQVConfigPropertyHelper helper(true);
    cQVConfigPropertyHelper::tKeySet keys = {"stale"};
    // A file that does not exist also empties the set, so keys from an earlier list cannot stay in
    // force.
    helper.ParseSavedPropsFile((mConfig + "missing.txt").c_str(), keys);
    EXPECT_TRUE(keys.empty());
}

} // namespace
