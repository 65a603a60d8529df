/*
 * Checks a store of typed values that keeps each domain in one XML file in the user's
 * configuration folder. Tests that touch the disk first create a TempHome, because the file's path
 * comes from the environment. The usual path is Set, Save, then Load into a second store of the
 * same domain, so that values come from the file and not from memory. Failure tests look at the
 * returned bool, FailureText and the bytes on disk together. Whether a save wrote anything is told
 * from the inode number, as a write puts a new file in place by rename.
 */
#include "host/VXPreferences.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include "host/internal/VXPreferencesFormat.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTempHome.h"

namespace fs = std::filesystem;
using vx::host::Preferences;
using vx::host::PreferenceValue;

namespace {

// Tests can share this name because those that save each have a temporary home of their own.
constexpr const char* kDomain = "org.example.prefs-test";

// Read in binary, so the bytes compare exactly. A file that can't be opened reads as empty text.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const std::string& path, const std::string& text) {
    // The temporary stream is closed at the end of this statement, so the text is in the file when
    // the helper returns. The folder must already exist.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

std::string FileOf(const std::string& domain) {
    std::string path;
    // EXPECT and not ASSERT, since a fatal assertion can't be used in a function that returns a
    // value.
    EXPECT_TRUE(Preferences::FilePath(domain, path));
    return path;
}

// A value nested `depth` containers deep, counting the store's own dictionary as the first.
PreferenceValue Nested(size_t depth) {
    PreferenceValue value = PreferenceValue::MakeInteger(7);
    // Counting starts at 1 because the store's own dictionary is the first level: Nested(1) is the
    // bare integer, and Nested(3) wraps it in two dictionaries.
    for (size_t level = 1; level < depth; ++level) {
        PreferenceValue::Dictionary holder;
        holder.emplace("k", std::move(value));
        value = PreferenceValue::MakeDictionary(std::move(holder));
    }
    return value;
}

size_t FilesIn(const std::string& folder) {
    size_t count = 0;
    // Entries are counted without going into subfolders; the tests use this to notice a temporary
    // file left behind.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

} // namespace

TEST(VXPreferences, EveryTypeSurvivesSaveAndLoad) {
    vx::testing::TempHome home;
    PreferenceValue::Dictionary table;
    table.emplace("Flag", PreferenceValue::MakeBoolean(false));
    table.emplace("List",
                  PreferenceValue::MakeArray({PreferenceValue::MakeString(""), PreferenceValue::MakeData({}),
                                              PreferenceValue::MakeArray({})}));
    // The entries are picked for what XML tends to lose or forbid: carriage returns that a parser
    // would turn into line feeds, outer white space, control characters, bytes that aren't UTF-8,
    // and \"]]>\". Texts holding a zero byte are given an explicit length, as they would otherwise
    // end there. Data of one, two and three bytes covers each base64 padding.
    const struct {
        std::string key;
        PreferenceValue value;
    } kValues[] = {
        {"CommandClickIsRightClick", PreferenceValue::MakeBoolean(true)},
        {"Lowest", PreferenceValue::MakeInteger(INT32_MIN)},
        {"Highest", PreferenceValue::MakeInteger(INT32_MAX)},
        {"Markup", PreferenceValue::MakeString("a & b <c> ]]> \"q\" 'r'")},
        {"Lines", PreferenceValue::MakeString(" \r\n\tlead and trail \r")},
        {"Unicode", PreferenceValue::MakeString("K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80")},
        {"Control", PreferenceValue::MakeString(std::string("nul\0and\x01\x1f", 10))},
        {"NotUtf8", PreferenceValue::MakeString("\xC3\x28\xFF\xEF\xBF\xBE")},
        {std::string("key\x02<&>", 6), PreferenceValue::MakeInteger(1)},
        {"", PreferenceValue::MakeString("empty key")},
        {"Bytes1", PreferenceValue::MakeData({0xFF})},
        {"Bytes2", PreferenceValue::MakeData({0x00, 0x80})},
        {"Bytes3", PreferenceValue::MakeData({1, 2, 3})},
        {"Table", PreferenceValue::MakeDictionary(table)},
    };
    Preferences saved(kDomain);
    for (const auto& entry : kValues)
        saved.Set(entry.key, entry.value);
    ASSERT_TRUE(saved.Save()) << saved.FailureText();
    EXPECT_EQ(FileOf(kDomain), home.Path() + "/.config/" + kDomain + ".xml");

    // A separate store, so everything found below was read from the file.
    Preferences loaded(kDomain);
    ASSERT_TRUE(loaded.Load()) << loaded.FailureText();
    EXPECT_TRUE(loaded.FailureText().empty());
    // Comparing the whole maps also catches surplus keys; the loop after it then names the entry
    // that differs.
    EXPECT_EQ(loaded.Values(), saved.Values());
    for (const auto& entry : kValues) {
        SCOPED_TRACE(entry.key);
        const PreferenceValue* found = loaded.Find(entry.key);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(*found, entry.value);
    }
}

TEST(VXPreferences, MissingFileIsAnEmptyStore) {
    vx::testing::TempHome home;
    Preferences preferences(kDomain);
    // Set before Load to show that loading replaces the contents and doesn't merge: the value must
    // be gone although there was no file to read.
    preferences.Set("Stale", PreferenceValue::MakeBoolean(true));
    EXPECT_TRUE(preferences.Load());
    EXPECT_TRUE(preferences.Values().empty());
    // Loading alone must not create the file.
    EXPECT_FALSE(fs::exists(FileOf(kDomain)));
}

// Works in memory alone, so it needs no temporary home.
TEST(VXPreferences, SetReplacesAndRemoveDeletes) {
    Preferences preferences(kDomain);
    preferences.Set("A", PreferenceValue::MakeInteger(1));
    preferences.Set("A", PreferenceValue::MakeString("two"));
    ASSERT_NE(preferences.Find("A"), nullptr);
    EXPECT_EQ(*preferences.Find("A")->AsString(), "two");
    // An accessor for another type returns null, so after the replacement nothing of the integer
    // is left.
    EXPECT_EQ(preferences.Find("A")->AsInteger(), nullptr);
    // Keys are case-sensitive: only \"A\" was set.
    EXPECT_EQ(preferences.Find("a"), nullptr);
    EXPECT_TRUE(preferences.Remove("A"));
    // The result says whether there was a value to remove.
    EXPECT_FALSE(preferences.Remove("A"));
    EXPECT_EQ(preferences.Find("A"), nullptr);
}

TEST(VXPreferences, FolderFallsBackToHomeConfig) {
    vx::testing::TempHome home;
    // An empty or relative setting counts as unset, and the folder under the home directory is
    // used in its place.
    for (const char* config : {"", "relative/config"}) {
        SCOPED_TRACE(config);
        setenv("XDG_CONFIG_HOME", config, 1);
        EXPECT_EQ(FileOf(kDomain), home.Path() + "/.config/" + kDomain + ".xml");
    }
    unsetenv("XDG_CONFIG_HOME");
    // With the folder gone, Save has to create it before it can write.
    fs::remove_all(home.Path() + "/.config");
    Preferences preferences(kDomain);
    ASSERT_TRUE(preferences.Save()) << preferences.FailureText();
    EXPECT_TRUE(fs::is_regular_file(home.Path() + "/.config/" + kDomain + ".xml"));
}

TEST(VXPreferences, DomainMustBeOnePathComponent) {
    vx::testing::TempHome home;
    // The domain becomes a file name, so separators, control characters and the two dot names are
    // refused, while dots within a longer name are fine. The length limit is tested on both sides:
    // exactly kMaxDomainLength passes, one more fails. The embedded zero byte needs the explicit
    // length of 3 to reach the check at all.
    const struct Case {
        const char* name;
        std::string domain;
        bool valid;
    } kCases[] = {
        {"reverse name", "com.example.Morphery", true},
        {"spaces and dots", "My Tool...", true},
        {"longest", std::string(Preferences::kMaxDomainLength, 'a'), true},
        {"empty", "", false},
        {"dot", ".", false},
        {"dot dot", "..", false},
        {"parent path", "../escape", false},
        {"slash", "a/b", false},
        {"backslash", "a\\b", false},
        {"line feed", "a\nb", false},
        {"delete", "a\x7F", false},
        {"nul", std::string("a\0b", 3), false},
        {"too long", std::string(Preferences::kMaxDomainLength + 1, 'a'), false},
    };
    const std::string config = home.Path() + "/.config";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Preferences::IsValidDomain(c.domain), c.valid);
        // FilePath must write its output only on success; for a refused domain this text has to
        // survive.
        std::string path = "untouched";
        EXPECT_EQ(Preferences::FilePath(c.domain, path), c.valid);
        // Constructing a store with a refused domain is allowed; the error appears when it is
        // saved or loaded.
        Preferences preferences(c.domain);
        preferences.Set("Key", PreferenceValue::MakeInteger(1));
        EXPECT_EQ(preferences.Save(), c.valid);
        if (c.valid) {
            EXPECT_EQ(path, config + "/" + c.domain + ".xml");
            EXPECT_TRUE(fs::is_regular_file(path));
            // Removed so that the count below is zero after every case, valid or not.
            fs::remove(path);
        } else {
            EXPECT_EQ(path, "untouched");
            EXPECT_FALSE(preferences.Load());
            EXPECT_FALSE(preferences.FailureText().empty());
        }
        EXPECT_EQ(FilesIn(config), 0u);
    }
}

TEST(VXPreferences, MalformedFilesFailClearlyAndLeaveAnEmptyStore) {
    vx::testing::TempHome home;
    const std::string head = "<?xml version=\"1.0\"?>\n<preferences version=\"1\">\n";
    const std::string tail = "</preferences>\n";
    std::string tooDeep;
    // One dictionary more than allowed. The outermost stands alone; each further one is a value
    // inside its parent and so needs a key before it.
    for (size_t level = 0; level < Preferences::kMaxDepth + 1; ++level)
        tooDeep += level == 0 ? "<dict>" : "<key>k</key><dict>";
    for (size_t level = 0; level < Preferences::kMaxDepth + 1; ++level)
        tooDeep += "</dict>";
    // Each reason is a piece of the expected failure text, so a file refused for a different fault
    // fails its case. The number 2147483648 is one above the largest 32-bit integer, and the
    // entity case must be stopped at its document type, before anything is expanded.
    const struct Case {
        const char* name;
        std::string text;
        const char* reason;
    } kCases[] = {
        {"empty file", "", "no element found"},
        {"not xml", "CommandClickIsRightClick=1\n", "not well-formed"},
        {"truncated", head + "<dict><key>A</key><integer>1</inte", "line 3"},
        {"other root", "<plist><dict/></plist>", "not a preferences document"},
        {"no dictionary", head + tail, "holds no <dict>"},
        {"two dictionaries", head + "<dict/><dict/>" + tail, "one <dict>"},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE p [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;\">]>"
         "<preferences><dict><key>A</key><string>&b;</string></dict></preferences>",
         "document type"},
        {"value without key", head + "<dict><string>x</string></dict>" + tail, "where a <key> belongs"},
        {"key without value", head + "<dict><key>A</key></dict>" + tail, "has no value"},
        {"duplicate key", head + "<dict><key>A</key><true/><key>A</key><false/></dict>" + tail, "twice"},
        {"integer too large", head + "<dict><key>A</key><integer>2147483648</integer></dict>" + tail,
         "not a 32-bit integer"},
        {"integer text", head + "<dict><key>A</key><integer>12abc</integer></dict>" + tail,
         "not a 32-bit integer"},
        {"empty integer", head + "<dict><key>A</key><integer/></dict>" + tail, "not a 32-bit integer"},
        {"bad base64", head + "<dict><key>A</key><data>AB*D</data></dict>" + tail, "base64"},
        {"bad base64 string", head + "<dict><key>A</key><string encoding=\"base64\">A</string></dict>" + tail,
         "base64"},
        {"unknown element", head + "<dict><key>A</key><real>1.5</real></dict>" + tail, "unknown element"},
        {"unknown attribute", head + "<dict><key>A</key><integer base=\"16\">1</integer></dict>" + tail,
         "unexpected attribute"},
        {"other version", "<preferences version=\"2\"><dict/></preferences>", "unexpected attribute"},
        {"text in dictionary", head + "<dict>stray<key>A</key><true/></dict>" + tail, "text outside"},
        {"element in string", head + "<dict><key>A</key><string><b/></string></dict>" + tail,
         "inside a text element"},
        {"text in boolean", head + "<dict><key>A</key><true>yes</true></dict>" + tail, "text outside"},
        {"too deep", head + tooDeep + tail, "deeper than"},
        {"bad encoding", head + "<dict><key>\xFF</key><true/></dict>" + tail, "not well-formed"},
    };
    const std::string path = FileOf(kDomain);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.text);
        Preferences preferences(kDomain);
        // A failed load must clear the store as well, so a caller can't take old values for loaded
        // ones.
        preferences.Set("Stale", PreferenceValue::MakeBoolean(true));
        EXPECT_FALSE(preferences.Load());
        EXPECT_TRUE(preferences.Values().empty());
        // The message has to name the file as well as the reason.
        EXPECT_NE(preferences.FailureText().find(path), std::string::npos) << preferences.FailureText();
        EXPECT_NE(preferences.FailureText().find(c.reason), std::string::npos) << preferences.FailureText();
        EXPECT_EQ(ReadFile(path), c.text) << "a refused file is left alone";
    }
}

TEST(VXPreferences, HandWrittenFileWithWhiteSpaceAndComments) {
    vx::testing::TempHome home;
    // The file declares a Latin-1 encoding, in which the accented letter is the single byte E9; it
    // also has no version attribute, which is accepted.
    WriteFile(FileOf(kDomain), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- edited -->\n"
                               "<preferences>\n <dict>\n  <key>Name</key> <string>Caf\xE9</string>\n"
                               "  <key>N</key> <integer> -42 </integer>\n"
                               "  <key>D</key> <data>\n AAEC\n Aw==\n </data>\n </dict>\n</preferences>\n");
    Preferences preferences(kDomain);
    ASSERT_TRUE(preferences.Load()) << preferences.FailureText();
    ASSERT_EQ(preferences.Values().size(), 3u);
    // The single byte E9 has become C3 A9: loaded strings are UTF-8 whatever encoding the file
    // used.
    EXPECT_EQ(*preferences.Find("Name")->AsString(), "Caf\xC3\xA9");
    // White space around the number is dropped, unlike the trailing letters in the malformed
    // cases.
    EXPECT_EQ(*preferences.Find("N")->AsInteger(), -42);
    // Line breaks inside the data are skipped: AAEC gives 0, 1, 2 and Aw== gives 3.
    EXPECT_EQ(*preferences.Find("D")->AsData(), (PreferenceValue::Data{0, 1, 2, 3}));
}

TEST(VXPreferences, NestingLimitHoldsForSaveAndLoad) {
    vx::testing::TempHome home;
    Preferences deepest(kDomain);
    // Exactly at the limit, and both Save and Load must accept it; if they counted levels
    // differently, a store could write a file that it then refuses.
    deepest.Set("k", Nested(Preferences::kMaxDepth));
    ASSERT_TRUE(deepest.Save()) << deepest.FailureText();
    const std::string before = ReadFile(FileOf(kDomain));
    Preferences loaded(kDomain);
    ASSERT_TRUE(loaded.Load()) << loaded.FailureText();
    EXPECT_EQ(loaded.Values(), deepest.Values());

    Preferences tooDeep(kDomain);
    tooDeep.Set("k", Nested(Preferences::kMaxDepth + 1));
    EXPECT_FALSE(tooDeep.Save());
    EXPECT_NE(tooDeep.FailureText().find("deeper than"), std::string::npos);
    // The save that was refused must leave the earlier file as it was.
    EXPECT_EQ(ReadFile(FileOf(kDomain)), before);
}

TEST(VXPreferences, SaveReplacesTheFileByRename) {
    vx::testing::TempHome home;
    Preferences preferences(kDomain);
    preferences.Set("Version", PreferenceValue::MakeInteger(1));
    ASSERT_TRUE(preferences.Save());
    const std::string path = FileOf(kDomain);
    const std::string first = ReadFile(path);
    // A reader that opened the old file keeps seeing all of it: the new file is a different one.
    std::ifstream reader(path, std::ios::binary);
    // Much longer than the first version, so writing into the old file would show in what the open
    // reader sees.
    preferences.Set("Version", PreferenceValue::MakeString(std::string(100000, 'x')));
    ASSERT_TRUE(preferences.Save());
    std::stringstream seen;
    seen << reader.rdbuf();
    EXPECT_EQ(seen.str(), first);
    EXPECT_NE(ReadFile(path), first);
    EXPECT_EQ(FilesIn(home.Path() + "/.config"), 1u) << "no temporary file is left behind";
}

TEST(VXPreferences, SaveChangesWritesOnlyWhenTheFileWouldChangeAndSaveAlways) {
    struct Case {
        const char* name;
        // What happens between the first save and the second, to the store or to its file.
        std::function<void(Preferences&, const std::string& path)> between;
        // True where SaveChanges has to write: the store's contents changed, or the file no longer
        // holds them.
        bool written;
    };
    const Case kCases[] = {
        {"nothing", [](Preferences&, const std::string&) {}, false},
        {"the same value set again",
         [](Preferences& store, const std::string&) { store.Set("Count", PreferenceValue::MakeInteger(3)); },
         false},
        {"the store loaded again", [](Preferences& store, const std::string&) { ASSERT_TRUE(store.Load()); },
         false},
        {"a value changed",
         [](Preferences& store, const std::string&) { store.Set("Count", PreferenceValue::MakeInteger(4)); },
         true},
        {"a value removed", [](Preferences& store, const std::string&) { store.Remove("Name"); }, true},
        {"the file removed", [](Preferences&, const std::string& path) { fs::remove(path); }, true},
        {"the file saved by another store",
         [](Preferences&, const std::string&) {
             // The other store never loaded the file, so its save replaces everything with its
             // single value, and the first store has to notice and write its own again.
             Preferences other(kDomain);
             other.Set("Other", PreferenceValue::MakeBoolean(true));
             ASSERT_TRUE(other.Save());
         },
         true},
        {"the file rewritten in place by hand",
         [](Preferences&, const std::string& path) {
             // Both words have four letters and the file is opened without truncating, so inode
             // number and size stay the same; neither of them can reveal this edit.
             std::string text = ReadFile(path);
             text.replace(text.find("Kivo"), 4, "Vivo");
             std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) << text;
         },
         true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Made anew for each case, so no case sees another's file.
        vx::testing::TempHome home;
        Preferences store(kDomain);
        store.Set("Count", PreferenceValue::MakeInteger(3));
        store.Set("Name", PreferenceValue::MakeString("Kivo"));
        ASSERT_TRUE(store.Save());
        const std::string path = FileOf(kDomain);
        // The word struct is required, because the function stat hides the type of the same name.
        struct stat before {};
        ASSERT_EQ(stat(path.c_str(), &before), 0);
        // Held open, the first file keeps its inode number from going to a new file.
        std::ifstream holder(path);
        // Runs after the file's first state was recorded and is the only thing that differs
        // between the cases.
        c.between(store, path);
        ASSERT_TRUE(store.SaveChanges()) << store.FailureText();
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        // Every write puts a new file in place by rename.
        EXPECT_EQ(after.st_ino != before.st_ino, c.written);
        // Holds for every case: whether or not SaveChanges wrote, the file must end up equal to
        // the store.
        Preferences reloaded(kDomain);
        ASSERT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.Values(), store.Values()) << "the file holds the store";
        EXPECT_EQ(FilesIn(home.Path() + "/.config"), 1u);

        // Save writes whatever the file holds.
        std::ifstream secondHolder(path);
        ASSERT_TRUE(store.Save());
        struct stat saved {};
        ASSERT_EQ(stat(path.c_str(), &saved), 0);
        // A new inode even though SaveChanges just left the file up to date: Save doesn't compare
        // first.
        EXPECT_NE(saved.st_ino, after.st_ino);
    }
}

TEST(VXPreferences, FailedWriteKeepsTheOldFile) {
    vx::testing::TempHome home;
    Preferences preferences(kDomain);
    preferences.Set("Small", PreferenceValue::MakeInteger(1));
    ASSERT_TRUE(preferences.Save());
    const std::string path = FileOf(kDomain);
    const std::string before = ReadFile(path);
    // The child can write no file beyond 4 KiB, so its save fails part-way through the new file.
    const int status = vx::testing::RunInChild([] {
        // By default this signal ends the process. Ignored, it lets the write fail with an error
        // that Save can report.
        signal(SIGXFSZ, SIG_IGN);
        // Set in the child alone, so the test program itself can still write larger files.
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 10;
        Preferences child(kDomain);
        if (!child.Load())
            return 11;
        // Base64 turns 100000 bytes into more than 133000 characters, far beyond the 4096 allowed.
        child.Set("Large", PreferenceValue::MakeData(PreferenceValue::Data(100000, 0x5A)));
        if (child.Save())
            return 12;
        // Each step has its own exit code, from 10 to 13, so a failing status tells how far the
        // child got.
        return child.FailureText().find("File too large") != std::string::npos ? 0 : 13;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(FilesIn(home.Path() + "/.config"), 1u) << "the partial temporary file is removed";
}

TEST(VXPreferences, RefusedFileIsMovedAsideBeforeTheFirstSave) {
    vx::testing::TempHome home;
    const std::string path = FileOf(kDomain);
    const std::string garbage = "<preferences><dict><key>Lost";
    WriteFile(path, garbage);
    Preferences preferences(kDomain);
    // The store has to remember this refusal, since the next Save must move the file aside and not
    // replace it.
    EXPECT_FALSE(preferences.Load());
    preferences.Set("Fresh", PreferenceValue::MakeBoolean(true));
    ASSERT_TRUE(preferences.Save()) << preferences.FailureText();
    EXPECT_EQ(ReadFile(path + ".corrupt"), garbage);
    Preferences reloaded(kDomain);
    ASSERT_TRUE(reloaded.Load());
    EXPECT_EQ(reloaded.Values(), preferences.Values());

    // Only the refused file is kept: later saves simply replace the file.
    preferences.Set("Fresh", PreferenceValue::MakeBoolean(false));
    // The file replaced here is a good one, so it must not be set aside over the garbage kept
    // earlier.
    ASSERT_TRUE(preferences.Save());
    EXPECT_EQ(ReadFile(path + ".corrupt"), garbage);
}

// A file damaged again after an earlier copy was set aside: each damaged copy keeps a name of its own (the
// earlier one may hold the user's settings), and standard error says where each went.
TEST(VXPreferences, EachRefusedFileIsKeptUnderANameOfItsOwn) {
    vx::testing::TempHome home;
    const std::string path = FileOf(kDomain);
    // The second copy is an empty file, which is refused like the others and keeps a name of its
    // own.
    const std::string copies[] = {"<preferences><dict><key>First", "", "<dict><key>Third</key>"};
    const std::string names[] = {path + ".corrupt", path + ".corrupt-2", path + ".corrupt-3"};
    // Every turn uses a new store, so a free name must be found from the files on disk, not from
    // anything remembered.
    for (size_t i = 0; i < std::size(copies); ++i) {
        SCOPED_TRACE(names[i]);
        WriteFile(path, copies[i]);
        Preferences preferences(kDomain);
        EXPECT_FALSE(preferences.Load());
        preferences.Set("Fresh", PreferenceValue::MakeInteger(static_cast<int32_t>(i)));
        // Captured around Save alone and released before the assertions, so their own messages
        // still reach the console.
        testing::internal::CaptureStderr();
        const bool saved = preferences.Save();
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(saved) << preferences.FailureText();
        // The quotes are part of the search: without them \".corrupt\" would also be found inside
        // \".corrupt-2\".
        EXPECT_NE(said.find("\"" + names[i] + "\""), std::string::npos) << said;
        EXPECT_NE(said.find(path + ":"), std::string::npos) << "why it was refused: " << said;
        // All copies so far are read again, to show that setting one aside didn't overwrite an
        // earlier one.
        for (size_t earlier = 0; earlier <= i; ++earlier)
            EXPECT_EQ(ReadFile(names[earlier]), copies[earlier]) << names[earlier];
        // The next name must still be free: after the first turn that is \".corrupt-2\", so each
        // refusal makes just one copy.
        EXPECT_FALSE(fs::exists(path + ".corrupt-" + std::to_string(i + 2)));
        Preferences reloaded(kDomain);
        ASSERT_TRUE(reloaded.Load());
        EXPECT_EQ(reloaded.Values(), preferences.Values());
    }
}

TEST(VXPreferences, Base64MatchesTheStandardAlphabet) {
    using vx::host::internal::DecodeBase64;
    using vx::host::internal::EncodeBase64;
    // Lengths zero to six go through each remainder by three, and so through each padding. The
    // last case reaches the two symbols of the alphabet: FB FF splits into the six-bit groups 62,
    // 63 and 60, written as + / 8, and one = fills the group of four.
    const struct Case {
        std::string bytes;
        std::string text;
    } kCases[] = {{"", ""},
                  {"f", "Zg=="},
                  {"fo", "Zm8="},
                  {"foo", "Zm9v"},
                  {"foob", "Zm9vYg=="},
                  {"fooba", "Zm9vYmE="},
                  {"foobar", "Zm9vYmFy"},
                  {"\xFB\xFF", "+/8="}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(EncodeBase64(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.text);
        std::vector<uint8_t> decoded;
        ASSERT_TRUE(DecodeBase64(c.text, decoded));
        EXPECT_EQ(std::string(decoded.begin(), decoded.end()), c.bytes);
    }
    // Refused are missing or short padding, padding at the front or in the middle, text after the
    // padding, and a character outside the alphabet.
    for (const char* bad : {"Zg", "Zg=", "Z===", "=Zg=", "Zg==Zg==", "Zm9v!", "Zm=v"}) {
        SCOPED_TRACE(bad);
        // Starts with a value of its own, because a failed decode must leave the output as it was.
        std::vector<uint8_t> decoded{9};
        EXPECT_FALSE(DecodeBase64(bad, decoded));
        EXPECT_EQ(decoded, std::vector<uint8_t>{9});
    }
}
