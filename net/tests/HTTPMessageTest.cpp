/*
 * Checks how an HTTP message turns header text into a list of name and value pairs, reads the
 * status and the version from the first of them, finds and removes fields, encodes Base64, moves
 * its body into a temporary file and counts its references. The pure text tests work on messages
 * on the stack. The tests that release the last reference create theirs with new, since that
 * release destroys the message. Tests of files run on a fixture that redirects the temporary
 * folder first, so they can tell exactly what was created and what was left behind.
 */
#include "net/HTTPMessage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <latch>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <openssl/evp.h>

#include "testing/VXTempHome.h"
#include "testing/VXTestFiles.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Copying into standard strings lets one comparison cover order, number and bytes of the fields.
// The conversion has to carry the length: one case below expects a value with a NUL in its middle.
Fields FieldsOf(const HTTPMessage& message) {
    Fields fields;
    for (const HTTPMessage::HeaderField& field : message.mHeaderFields)
        fields.emplace_back(field.first, field.second);
    return fields;
}

// A message that reports its destruction.
class CountedMessage : public HTTPMessage {
public:
    // Keeps a reference to the counter, so the counter has to outlive the message.
    explicit CountedMessage(std::atomic<int>& destroyed) : mDestroyed(destroyed) {}
    // Also counted when the message deletes itself in Release: the override compiles only because
    // the base destructor is virtual.
    ~CountedMessage() override { ++mDestroyed; }

private:
    std::atomic<int>& mDestroyed;
};

// Allocates exactly the size announced by EncodedBase64Size and then compares it with the size
// written, so each caller also checks that prediction. For 58 bytes both must be 81.
std::string Encode(const std::string& bytes) {
    std::string output(HTTPMessage::EncodedBase64Size(bytes.size()), '\0');
    size_t written = 0;
    EXPECT_TRUE(HTTPMessage::EncodeBase64(bytes.data(), bytes.size(), output.data(), written));
    EXPECT_EQ(written, output.size());
    output.resize(written);
    return output;
}

// Turns backslashes into slashes, "\a\b" into "/a/b". On a POSIX host a backslash is an ordinary
// character of a name, so the filesystem library would see no folders in the unconverted path.
std::string HostPath(const cKJString& path) {
    std::string host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    return host;
}

// Points the program's temporary folder at a fresh folder for the test's lifetime.
class MessageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("VX_TEMP_DIR");
        // Remembered apart from the text, so that a variable that was set but empty is told from
        // one that was not set at all.
        mHadPrevious = previous != nullptr;
        if (previous)
            mPrevious = previous;
        // The old value was copied before this call because setenv may invalidate the pointer that
        // getenv returned. The last argument makes it overwrite an existing value.
        setenv("VX_TEMP_DIR", mTemp.Path().c_str(), 1);
    }
    // Runs before the members are destroyed, so the variable stops naming the folder while mTemp
    // is still alive.
    void TearDown() override {
        if (mHadPrevious)
            setenv("VX_TEMP_DIR", mPrevious.c_str(), 1);
        else
            unsetenv("VX_TEMP_DIR");
    }

    std::vector<std::string> TempNames() const { return vx::testing::FolderNames(mTemp.Path()); }

    vx::testing::TempDir mTemp;
    bool mHadPrevious = false;
    std::string mPrevious;
};

} // namespace

TEST(HTTPMessage, ParseHeaderSplitsAReplyIntoFields) {
    HTTPMessage message;
    const cKJString header(
        "HTTP/1.1 404 Not Found\r\nContent-length: 12\r\nX-A: a:b\r\nX-Fold: one\r\n two\r\n\r\n");
    // The result is the number of fields the message holds afterwards, not the number just added:
    // 4 here, and 5 after the single line parsed at the end.
    EXPECT_EQ(message.ParseHeader(header), 4u);
    // A line without a colon becomes a name with an empty value, the first colon alone divides
    // "a:b" from its name, and the folded line loses its leading blank, so "one" and " two" join
    // to "onetwo".
    const Fields expected = {
        {"HTTP/1.1 404 Not Found", ""}, {"Content-length", "12"}, {"X-A", "a:b"}, {"X-Fold", "onetwo"}};
    EXPECT_EQ(FieldsOf(message), expected);
    EXPECT_EQ(message.GetMessageStatusCode(), 404);
    // Starting at -1 shows that the call really wrote both numbers.
    int32_t major = -1;
    int32_t minor = -1;
    EXPECT_TRUE(message.GetHTTPVersionOfMessage(major, minor));
    EXPECT_EQ(major, 1);
    EXPECT_EQ(minor, 1);
    cKJString length;
    EXPECT_TRUE(message.GetMessageHeaderEntryCopy(HTTPMessage::kFieldContentLength, &length));
    EXPECT_EQ(length, "12");

    // A second text appends to the fields.
    EXPECT_EQ(message.ParseHeader(cKJString("Via: x\n")), 5u);
    EXPECT_EQ(message.mHeaderFields.back().first, "Via");
}

TEST(HTTPMessage, ParseHeaderFollowsTheLineRules) {
    struct Case {
        const char* name;
        std::string text;
        Fields fields;
    };
    // The end of the text matters: "A:" followed by a line end counts as an empty field, while
    // "B:" as the very last characters is dropped, as is a last "D" without a colon. A last line
    // with both name and value counts even without a line end. The NUL case passes its length of
    // 8, since a plain literal would end at the NUL.
    const Case kCases[] = {
        {"leading colons of a value are dropped", "B: ::x\r\n", {{"B", "x"}}},
        {"a field may be empty", "A:\r\nB: b\r\n", {{"A", ""}, {"B", "b"}}},
        {"a last line without name and value is dropped", "A: a\r\nD", {{"A", "a"}}},
        {"a last line with name and value counts", "A: a\r\nLast: value", {{"A", "a"}, {"Last", "value"}}},
        {"a last empty field is dropped", "A: a\nB:", {{"A", "a"}}},
        {"continuations join without separator", "F: a\r\n\tb\r\n   c\r\nG: g", {{"F", "abc"}, {"G", "g"}}},
        {"runs of line ends count once", "A: a\n\n\r\rB:\t b \r\n", {{"A", "a"}, {"B", "b "}}},
        {"names and values keep blanks at their ends", "N : v  \r\n", {{"N ", "v  "}}},
        {"a line without a colon is a name",
         "GET / HTTP/1.1\r\nHost: h\r\n",
         {{"GET / HTTP/1.1", ""}, {"Host", "h"}}},
        {"leading blanks continue nothing", "  x: y\r\nA: a\r\n", {{"A", "a"}}},
        {"nul bytes are kept", std::string("A: a\0b\r\n", 8), {{"A", std::string("a\0b", 3)}}},
        {"empty text", "", {}},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        HTTPMessage message;
        // Passes pointer and length, so neither the NUL case nor the empty text depends on a
        // terminator.
        EXPECT_EQ(message.ParseHeader(test.text.data(), test.text.size()), test.fields.size());
        EXPECT_EQ(FieldsOf(message), test.fields);
    }
}

TEST(HTTPMessage, StatusAndVersionComeFromTheFirstLine) {
    struct Case {
        std::string line;
        int32_t status;
        int32_t major;
        int32_t minor;
    };
    // "HTTP/1.1 200 " takes 13 characters, so these reasons make lines of exactly 383 and 384
    // characters. The first still yields status 200; the second yields 0, though its version is
    // still read.
    const std::string reason383(383 - 13, 'r');
    const std::string reason384(384 - 13, 'r');
    // The versions expected match the digits at offsets 5 and 7: "HTTP/2 3" has 2 and 3 there and
    // gives 2.3 despite the blank between them, while "HTTP/11" ends before offset 7 and gives
    // 0.0. A character that is no digit counts as 0, as in "HTTP/x.y".
    const Case kCases[] = {
        {"HTTP/1.1 404 Not Found", 404, 1, 1},
        {"HTTP/1.0 200", 200, 1, 0},
        {"HTTP/1.1 " + std::string("200 ") + reason383, 200, 1, 1},
        {"HTTP/1.1 " + std::string("200 ") + reason384, 0, 1, 1},
        {"HTTP/1.1", 0, 1, 1},
        {"HTTP/2 3", 3, 2, 3},
        {"HTTP/11", 0, 0, 0},
        {"HTTP/1. 200", 200, 1, 0},
        {"HTTP/x.y 302xyz", 302, 0, 0},
        {"ICY 200 OK", 200, 0, 0},
        // Longer digit runs are no status: they would overflow a conversion.
        {"HTTP/1.1 2000 OK", 0, 1, 1},
        {"HTTP/1.1 99999999999999999999999 OK", 0, 1, 1},
        {"HTTP/1.1 abc", 0, 1, 1},
        {"HTTP/1.1 +204", 204, 1, 1},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.line);
        HTTPMessage message;
        // Adds the line directly instead of parsing it, so the two readers see it exactly as
        // written in the table.
        message.mHeaderFields.emplace_back(test.line, "");
        EXPECT_EQ(message.GetMessageStatusCode(), test.status);
        int32_t major = -1;
        int32_t minor = -1;
        EXPECT_TRUE(message.GetHTTPVersionOfMessage(major, minor));
        EXPECT_EQ(major, test.major);
        EXPECT_EQ(minor, test.minor);
    }

    HTTPMessage empty;
    EXPECT_EQ(empty.GetMessageStatusCode(), 0);
    int32_t major = -1;
    int32_t minor = -1;
    empty.GetHTTPVersionOfMessage(major, minor);
    EXPECT_EQ(major, 0);
    EXPECT_EQ(minor, 0);
    // The version is computed once.
    empty.mHeaderFields.emplace_back("HTTP/1.1 200 OK", "");
    // The first field now says 1.1 and the answer is still 0, because the earlier question on the
    // empty message settled it. Ask for the version only after the header is in place.
    empty.GetHTTPVersionOfMessage(major, minor);
    EXPECT_EQ(major, 0);
}

TEST(HTTPMessage, FindsAndRemovesFieldsByNameAndIndex) {
    HTTPMessage message;
    message.ParseHeader(
        cKJString("HTTP/1.1 200 OK\r\nSet-Cookie: a=1\r\ncontent-LENGTH: 7\r\nset-cookie: b=2\r\n\r\n"));
    cKJString value;
    // The last argument counts among the fields of the same name from 0, ignoring case: index 1
    // skips "Set-Cookie: a=1" and finds "set-cookie: b=2".
    EXPECT_TRUE(message.GetMessageHeaderEntryCopy(HTTPMessage::kFieldSetCookie, &value, 1));
    EXPECT_EQ(value, "b=2");
    EXPECT_TRUE(message.GetMessageHeaderEntryCopy("SET-COOKIE", &value, 0));
    EXPECT_EQ(value, "a=1");
    // A null output asks merely whether the field exists.
    EXPECT_TRUE(message.GetMessageHeaderEntryCopy("Content-Length", nullptr));
    EXPECT_TRUE(message.GetMessageHeaderEntryCopy(38, &value));
    EXPECT_EQ(value, "7");

    // The two kinds of failure differ: a name or index that is not found empties the output, while
    // a number that names no field leaves it untouched. The preset "kept" tells them apart.
    value = "kept";
    EXPECT_FALSE(message.GetMessageHeaderEntryCopy("Set-Cookie", &value, 2));
    EXPECT_EQ(value, "");
    value = "kept";
    EXPECT_FALSE(message.GetMessageHeaderEntryCopy("X-Missing", &value));
    EXPECT_EQ(value, "");
    value = "kept";
    EXPECT_FALSE(message.GetMessageHeaderEntryCopy(55, &value));
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(message.GetMessageHeaderEntryCopy(0, &value));
    EXPECT_EQ(value, "kept");

    // Two cookies are present, so index 2 is just past the last. A failed removal must leave all
    // four fields in place.
    EXPECT_FALSE(message.RemoveHeaderEntry(HTTPMessage::kFieldSetCookie, 2));
    EXPECT_FALSE(message.RemoveHeaderEntry(55, 0));
    EXPECT_EQ(message.mHeaderFields.size(), 4u);
    EXPECT_TRUE(message.RemoveHeaderEntry(HTTPMessage::kFieldSetCookie, 0));
    const Fields expected = {{"HTTP/1.1 200 OK", ""}, {"content-LENGTH", "7"}, {"set-cookie", "b=2"}};
    EXPECT_EQ(FieldsOf(message), expected);
}

TEST(HTTPMessage, FieldIdsNameTheStandardFields) {
    const std::pair<int32_t, const char*> kNames[] = {{1, "Cache-Control"},
                                                      {5, "Transfer-Encoding"},
                                                      {19, "If-Unmodified-Since"},
                                                      {26, "Location"},
                                                      {33, "WWW-Authenticate"},
                                                      {38, "Content-Length"},
                                                      {40, "Content-MD5"},
                                                      {43, "ETag"},
                                                      {50, "URI"},
                                                      {53, "Set-Cookie2"},
                                                      {54, "Cookie"}};
    for (const auto& [id, name] : kNames)
        EXPECT_STREQ(HTTPMessage::MessageHeaderFieldToFieldString(id), name) << id;
    // 1 and 54 above are the ends of the valid range, so 0 and 55 are its nearest neighbours
    // outside.
    for (int32_t id : {0, -1, 55, 1000})
        EXPECT_EQ(HTTPMessage::MessageHeaderFieldToFieldString(id), nullptr) << id;
}

TEST(HTTPMessage, EncodeBase64BreaksLinesAfterWholeGroups) {
    // 57 bytes are 19 groups of three and give 76 characters. The line break follows at once, even
    // with nothing after it, hence 77; one more byte adds a padded group of four and makes 81.
    const std::string line57(57, 'x');
    const std::string encoded57 = Encode(line57);
    ASSERT_EQ(encoded57.size(), 77u);
    EXPECT_EQ(encoded57.find('\n'), 76u);

    const std::string encoded58 = Encode(std::string(58, 'x'));
    ASSERT_EQ(encoded58.size(), 81u);
    EXPECT_EQ(encoded58.find('\n'), 76u);
    EXPECT_EQ(encoded58.substr(77), "eA==");

    EXPECT_EQ(Encode(std::string(1, '\0')), "AA==");
    EXPECT_EQ(Encode(""), "");
    EXPECT_EQ(Encode("Ma"), "TWE=");
    // The bits of these three bytes regroup into the values 62, 63, 62 and 63, the two digits of
    // the alphabet that are not letters or numbers.
    EXPECT_EQ(Encode("\xFB\xFF\xBF"), "+/+/");
}

TEST(HTTPMessage, EncodeBase64MatchesOpenSSL) {
    // The fixed seed gives the same bytes in each run, so a failure can be repeated.
    std::mt19937 random(57);
    for (size_t count = 0; count <= 1000; ++count) {
        SCOPED_TRACE(count);
        std::string bytes(count, '\0');
        for (char& byte : bytes)
            byte = static_cast<char>(random());
        const std::string encoded = Encode(bytes);
        // Four characters for each group begun and one line break for each full 57 bytes: 115
        // bytes give 4 * 39 + 2 = 158.
        EXPECT_EQ(encoded.size(), 4 * ((count + 2) / 3) + count / 57);

        // One more than the text needs, for the NUL that EVP_EncodeBlock appends and leaves out of
        // its result. Its output has no line breaks, so they are removed from ours before the
        // comparison.
        std::string expected(4 * ((count + 2) / 3) + 1, '\0');
        const int length =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(expected.data()),
                            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(count));
        expected.resize(static_cast<size_t>(length));
        std::string joined = encoded;
        joined.erase(std::remove(joined.begin(), joined.end(), '\n'), joined.end());
        EXPECT_EQ(joined, expected);
        // Every line but the last holds 76 characters.
        for (size_t position = 76; position < encoded.size(); position += 77)
            EXPECT_EQ(encoded[position], '\n');
    }
}

TEST_F(MessageFileTest, MakeUniqueFilePathStepsBackToAFreeSecond) {
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    // Generous room after now, for a slow machine.
    for (int64_t second = now - 5; second <= now + 120; ++second)
        vx::testing::WriteFileText(mTemp / (std::to_string(second) + ".x"), "taken");
    // The folder is handed over with its closing slash, as in the other calls here.
    const cKJString folder(mTemp.Path() + "/");
    cKJString path;
    ASSERT_TRUE(MakeUniqueFilePath(folder, cKJString(".x"), path));
    const std::string name = std::filesystem::path(HostPath(path)).filename().string();
    const int64_t second = std::stoll(name.substr(0, name.size() - 2));
    // The search starts at the current second, inside the taken range, and goes down, so nothing
    // from now - 5 upwards can be the answer.
    EXPECT_LE(second, now - 6);
    EXPECT_EQ(name, std::to_string(second) + ".x");
    // The file already exists, empty, when the call returns: this is what reserves the name.
    EXPECT_TRUE(std::filesystem::exists(HostPath(path)));
    EXPECT_EQ(std::filesystem::file_size(HostPath(path)), 0u);
}

TEST_F(MessageFileTest, MakeUniqueFilePathGivesUpAfter8192Names) {
    cKJString path("old");
    // In a folder that does not exist no name can be created, so the search fails and the old path
    // is cleared.
    EXPECT_FALSE(MakeUniqueFilePath(cKJString(mTemp / "missing/"), cKJString(".x"), path));
    EXPECT_EQ(path, "");

    // Every name from a while after now back to 8,191 seconds before it is taken: nothing is left to try,
    // and the 8,193rd name back is not tried.
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    for (int64_t second = now - 8191; second <= now + 120; ++second)
        vx::testing::WriteFileText(mTemp / (std::to_string(second) + ".x"), "");
    // Counted before and after, to show that the failed search leaves no file behind.
    const size_t before = TempNames().size();
    path = "old";
    EXPECT_FALSE(MakeUniqueFilePath(cKJString(mTemp.Path() + "/"), cKJString(".x"), path));
    EXPECT_EQ(path, "");
    EXPECT_EQ(TempNames().size(), before);
}

TEST_F(MessageFileTest, ConvertMessageToFileMovesTheBodyIntoATemporaryFile) {
    std::atomic<int> destroyed{0};
    auto* message = new CountedMessage(destroyed);
    // A new message starts with a count of 0; this takes the test's own reference.
    message->AddRef();
    message->mURL = "http://h/x/file.package?v=1";
    const std::string body("body\0bytes", 10);
    message->mBody = body;
    ASSERT_TRUE(message->ConvertMessageToFile());
    EXPECT_TRUE(message->mBodyInFile);
    const std::string file = HostPath(message->mBody);
    EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(mTemp.Path()));
    const std::string name = std::filesystem::path(file).filename().string();
    // The extension comes from the URL's path, with "?v=1" cut off. The size check demands at
    // least one character before the eight of ".package", and the next check demands digits there.
    EXPECT_TRUE(name.size() > 8 && name.substr(name.size() - 8) == ".package") << name;
    EXPECT_TRUE(std::all_of(name.begin(), name.end() - 8, [](char c) { return c >= '0' && c <= '9'; }))
        << name;
    EXPECT_EQ(vx::testing::ReadFileText(file), body);
    // Once in a file, it stays there.
    EXPECT_TRUE(message->ConvertMessageToFile());
    EXPECT_EQ(HostPath(message->mBody), file);

    // A release that leaves a reference must not touch the file; the one that reaches 0 removes
    // both message and file.
    message->AddRef();
    EXPECT_EQ(message->Release(), 1u);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(message->Release(), 0u);
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(TempNames().empty());
}

TEST_F(MessageFileTest, ConvertMessageToFileTakesOnlyPlainExtensions) {
    struct Case {
        const char* url;
        const char* extension;
    };
    // Sixteen letters are still taken and seventeen are not. A dot in a folder name is no
    // extension, and a percent sign, backslash or hyphen leads to ".tmp", so text from the URL
    // cannot steer the file out of the folder.
    const Case kCases[] = {
        {"http://h/x/file.package", ".package"},
        {"http://h/a.b/c", ".tmp"},
        {"http://h/x/f.abcdefghijklmnop", ".abcdefghijklmnop"},
        {"http://h/x/f.abcdefghijklmnopq", ".tmp"},
        {"http://h/x/f.a%2F..%2Fb", ".tmp"},
        {"http://h/x/f.a\\..\\b", ".tmp"},
        {"http://h/x/f.", ".tmp"},
        {"http://h/x/f.p-q", ".tmp"},
        {"", ".tmp"},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.url);
        HTTPMessage message;
        message.mURL = test.url;
        message.mBody = "b";
        ASSERT_TRUE(message.ConvertMessageToFile());
        const std::filesystem::path file(HostPath(message.mBody));
        EXPECT_EQ(file.parent_path(), std::filesystem::path(mTemp.Path()));
        EXPECT_EQ(file.extension().string(), test.extension);
        EXPECT_TRUE(message.DeleteMessageFile());
        // Deleting the file does not reset the flag, so the message still counts as one whose body
        // is in a file.
        EXPECT_TRUE(message.mBodyInFile);
        // The file is gone, so the destructor's attempt fails quietly.
        EXPECT_FALSE(message.DeleteMessageFile());
    }
}

TEST_F(MessageFileTest, ConvertAndDeleteRefuseWithoutABody) {
    HTTPMessage message;
    message.mURL = "http://h/x.bin";
    EXPECT_FALSE(message.ConvertMessageToFile());
    EXPECT_FALSE(message.mBodyInFile);
    message.mBody = "in memory";
    // While mBodyInFile is false, mBody is the content itself and must not be taken for the path
    // of a file to delete.
    EXPECT_FALSE(message.DeleteMessageFile());
    EXPECT_TRUE(TempNames().empty());
}

TEST(HTTPMessageThreaded, ReferencesFromTwoThreadsBalance) {
    std::atomic<int> destroyed{0};
    auto* message = new CountedMessage(destroyed);
    // The test's own reference keeps the count above 0 while the threads run, however their steps
    // mix.
    EXPECT_EQ(message->AddRef(), 1u);
    constexpr int kReferences = 100000;
    std::latch start(2);
    auto work = [&] {
        // Both threads wait here for each other, so their loops overlap instead of running one
        // after the other.
        start.arrive_and_wait();
        for (int i = 0; i < kReferences; ++i)
            message->AddRef();
        for (int i = 0; i < kReferences; ++i)
            message->Release();
    };
    std::thread first(work);
    std::thread second(work);
    first.join();
    second.join();
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(message->mRefCount, 1u);

    // The last release may come from either thread.
    message->AddRef();
    std::thread last([&] { message->Release(); });
    last.join();
    EXPECT_EQ(destroyed.load(), 0);
    // The count went to 2 and the other thread brought it back to 1, so this release is the one
    // that destroys the message.
    EXPECT_EQ(message->Release(), 0u);
    EXPECT_EQ(destroyed.load(), 1);
}
