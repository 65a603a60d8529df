/*
 * Checks the script source that reads "packed:/" paths from records of the resource manager
 * instead of from files. A path is turned into a key by dropping the prefix and the extension, the
 * record is found under that key, and its bytes are returned with a zero byte added. The fixture
 * writes a small package, registers it for the length of each test and removes it afterwards. The
 * last test joins the steps by letting the command parser run a script that includes another one.
 */
#include "app/core/application/JQPackedResourceParserSource.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/KJString.h"

// The packed-resource script source on the program's resource manager, with a package of its own.
namespace {

using nPendra::cPackedResourceParserSource;

// Takes the name as it is stored, without prefix or extension, and is used both to write the
// records and to check the keys made from paths.
cVXPersistResourceKey ScriptKey(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, cPackedResourceParserSource::kScriptType, nullptr);
    return key;
}

class JQPackedResourceParserSource : public JQAppFWProgram {
protected:
    void SetUp() override {
        JQAppFWProgram::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NE(KJ::RM(), nullptr);
        mPath = program->Layout().gameDataDir + "Scripts.package";
        // Each test starts from a new file, so records of an earlier run cannot answer a lookup.
        std::filesystem::remove(mPath);
        mPackage = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mPackage->Init() && mPackage->SetPath(cKJString(mPath.c_str())) &&
                    mPackage->Open(true, true));
        // The names carry no extension because the source drops it: "second.txt", included from
        // scripts/main, has to arrive at the record scripts/second.
        const struct {
            const char* name;
            std::string bytes;
        } records[] = {
            {"ten/bytes", "0123456789"},
            {"d.x/name", "dotted folder"},
            {"empty", ""},
            {"scripts/main", "set first 5\ninclude second.txt\nset third 3\n"},
            {"scripts/second", "set second 7\n"},
        };
        for (const auto& record : records) {
            ASSERT_TRUE(mPackage->WriteRecord(ScriptKey(record.name), record.bytes.data(),
                                              uint32_t(record.bytes.size())));
        }
        // Opened for writing above; here it is closed and opened again for reading only before the
        // resource manager gets it.
        ASSERT_TRUE(mPackage->Close() && mPackage->Open(true, false));
        ASSERT_TRUE(KJ::RM()->RegisterDBSegment(mPackage));
        mSource = new cPackedResourceParserSource();
    }
    void TearDown() override {
        // The package is null when SetUp stopped early. Otherwise it is unregistered before it is
        // closed, so that the manager never holds a closed segment, and the file is deleted last.
        if (mPackage != nullptr) {
            KJ::RM()->UnregisterDBSegment(mPackage);
            mPackage->Close();
            mPackage->Shutdown();
        }
        std::filesystem::remove(mPath);
    }

    std::string mPath;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mPackage;
    cKJAutoRefCount<cPackedResourceParserSource> mSource;
};

// The prefix has to stand at the very start with its slash and in lower case. The bare prefix
// counts as supported although no name follows it.
TEST_F(JQPackedResourceParserSource, SupportsOnlyThePrefixInExactCase) {
    const struct {
        const char* path;
        bool supported;
    } cases[] = {
        {"packed:/a", true}, {"packed:/", true},  {"Packed:/a", false},  {"PACKED:/a", false},
        {"packed:a", false}, {"packed/a", false}, {"/packed:/a", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(mSource->PathSupported(c.path), c.supported);
    }
    EXPECT_FALSE(mSource->PathSupported(nullptr));
}

// Only the last dot after the last slash starts an extension: "a.b.c" becomes "a.b", while the dot
// in "d.x/name" belongs to the folder and stays.
TEST_F(JQPackedResourceParserSource, KeysDropThePrefixAndOnlyAnExtensionOfTheLastName) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"packed:/dir/name.ext", "dir/name"}, {"packed:/d.x/name", "d.x/name"},
        {"packed:/d.x/name.txt", "d.x/name"}, {"packed:/a.b.c", "a.b"},
        {"packed:/plain", "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        cVXPersistResourceKey key;
        ASSERT_TRUE(cPackedResourceParserSource::KeyFromPath(c.path, key));
        EXPECT_EQ(key, ScriptKey(c.name));
        EXPECT_EQ(key.type, cPackedResourceParserSource::kScriptType);
    }
    cVXPersistResourceKey key;
    EXPECT_FALSE(cPackedResourceParserSource::KeyFromPath("Packed:/dir/name.ext", key));
}

TEST_F(JQPackedResourceParserSource, LoadsARecordWithOneZeroByteAdded) {
    ivector<char> bytes;
    ASSERT_TRUE(mSource->LoadResource("packed:/ten/bytes.txt", bytes));
    // Ten bytes of the record and the added zero make 11, so the buffer can be read as a C string.
    ASSERT_EQ(bytes.size(), 11u);
    EXPECT_EQ(std::string(bytes.data(), 10), "0123456789");
    EXPECT_EQ(bytes[10], '\0');
    ASSERT_TRUE(mSource->LoadResource("packed:/d.x/name", bytes));
    EXPECT_STREQ(bytes.data(), "dotted folder");
    ASSERT_TRUE(mSource->LoadResource("packed:/empty.txt", bytes));
    // An empty record is a success and gives just the zero byte, which sets it apart from a
    // missing record.
    EXPECT_EQ(bytes.size(), 1u);

    // A missing record or another source's path leaves the buffer as it was.
    bytes.assign(3, 'x');
    EXPECT_FALSE(mSource->LoadResource("packed:/missing.txt", bytes));
    EXPECT_FALSE(mSource->LoadResource("/ten/bytes.txt", bytes));
    EXPECT_EQ(std::string(bytes.data(), bytes.size()), "xxx");

    EXPECT_TRUE(mSource->Exists("packed:/ten/bytes.txt"));
    EXPECT_FALSE(mSource->Exists("packed:/missing.txt"));
    EXPECT_FALSE(mSource->Exists("Packed:/ten/bytes.txt"));
    cKJString path("unchanged");
    // A record has no file of its own to name, so the call fails and leaves the string alone.
    EXPECT_FALSE(mSource->FilePath("packed:/ten/bytes.txt", path));
    EXPECT_STREQ(path.ToChar(), "unchanged");
}

TEST_F(JQPackedResourceParserSource, RefusesARecordAboveTheLargestSize) {
    const std::string path = program->Layout().gameDataDir + "Large.package";
    std::filesystem::remove(path);
    cKJAutoRefCount<cVXDBSegmentPackedFile> large(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(large->Init() && large->SetPath(cKJString(path.c_str())) && large->Open(true, true));
    // One byte above the limit. The record "large" takes all of it and must be refused, while
    // "largest" is written one byte shorter and lies exactly on the limit.
    const std::vector<char> bytes(cPackedResourceParserSource::kLargestRecord + 1, 'x');
    ASSERT_TRUE(large->WriteRecord(ScriptKey("large"), bytes.data(), uint32_t(bytes.size())));
    ASSERT_TRUE(large->WriteRecord(ScriptKey("largest"), bytes.data(), uint32_t(bytes.size() - 1)));
    ASSERT_TRUE(large->Close() && large->Open(true, false));
    ASSERT_TRUE(KJ::RM()->RegisterDBSegment(large));
    ivector<char> loaded;
    loaded.assign(3, 'y');
    EXPECT_FALSE(mSource->LoadResource("packed:/large.txt", loaded));
    EXPECT_EQ(loaded.size(), 3u);
    EXPECT_TRUE(mSource->LoadResource("packed:/largest.txt", loaded));
    // The limit applies to the record, not to the buffer: the loaded size is kLargestRecord plus
    // the added zero byte.
    EXPECT_EQ(loaded.size(), cPackedResourceParserSource::kLargestRecord + 1);
    // The same order as in TearDown, since this second package is not known to the fixture.
    KJ::RM()->UnregisterDBSegment(large);
    large->Close();
    large->Shutdown();
    std::filesystem::remove(path);
}

// The name replaces whatever follows the last slash of the current path. "packed:/scripts/a.txt"
// keeps "packed:/scripts/" and gains "b.txt"; "a.txt" has no slash, so the name is left as it is.
TEST_F(JQPackedResourceParserSource, ResolvesANameAgainstTheFolderOfTheCurrentPath) {
    const struct {
        const char* name;
        const char* current;
        const char* resolved;
    } cases[] = {
        {"b.txt", "packed:/scripts/a.txt", "packed:/scripts/b.txt"},
        {"b.txt", "a.txt", "b.txt"},
        {"b.txt", "packed:/a.txt", "packed:/b.txt"},
        {"sub/b.txt", "packed:/d.x/a", "packed:/d.x/sub/b.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.resolved);
        cKJString resolved;
        mSource->ResolvePath(c.name, c.current, resolved);
        EXPECT_STREQ(resolved.ToChar(), c.resolved);
    }
}

TEST_F(JQPackedResourceParserSource, ACommandScriptInAPackageRunsThroughTheParser) {
    cKJAutoRefCount<nVXCommandParser::cBaseParser> parser(new nVXCommandParser::cBaseParser());
    ASSERT_TRUE(parser->Init(false));
    parser->SetSource(mSource);
    // A parser error is caught here so that its own text appears in the test's failure message.
    try {
        parser->ParseFile("packed:/scripts/main.txt", 0);
    } catch (const nVXCommandParser::cError& error) {
        FAIL() << error.What();
    }
    // Each variable proves one step: first is set before the include, second inside the included
    // script, and third after the return to main. The null checks come first because the string
    // comparison needs a value.
    ASSERT_NE(parser->Variable("first"), nullptr);
    EXPECT_STREQ(parser->Variable("first"), "5");
    ASSERT_NE(parser->Variable("second"), nullptr);
    EXPECT_STREQ(parser->Variable("second"), "7");
    ASSERT_NE(parser->Variable("third"), nullptr);
    EXPECT_STREQ(parser->Variable("third"), "3");
    // The parser lets go of the source before it shuts down; the fixture keeps its own reference.
    parser->SetSource(nullptr);
    parser->Shutdown();
}

} // namespace
