/*
 * Compares how cKJURL splits a URL with how uriparser splits it, over 2000 generated URLs. Both
 * results are brought to one form, a Split without delimiters, because uriparser leaves them out
 * while the cKJURL getters may return them at the front of the path, query and fragment. A fixed
 * seed makes a failing run repeatable, and the trace names the URL.
 */
#include "net/KJURL.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include <uriparser/Uri.h>

namespace {

// The components of one URL, delimiters aside: no "?" before the query, no "#" before the fragment and no
// leading "/" on the path.
struct Split {
    std::string scheme, host, port, path, query, fragment;
};

std::string RangeText(const UriTextRangeA& range) {
    // A null start marks a component the URL does not have; it becomes the same empty string as a
    // component that is present but empty.
    if (!range.first)
        return std::string();
    return std::string(range.first, range.afterLast);
}

bool SplitWithUriparser(const std::string& text, Split& split) {
    UriUriA uri;
    const char* errorPosition = nullptr;
    if (uriParseSingleUriA(&uri, text.c_str(), &errorPosition) != URI_SUCCESS)
        return false;
    split.scheme = RangeText(uri.scheme);
    split.host = RangeText(uri.hostText);
    split.port = RangeText(uri.portText);
    // Segments come without slashes, so they are joined again: for /a//b the segments a, empty and
    // b give a//b.
    split.path.clear();
    for (const UriPathSegmentA* segment = uri.pathHead; segment; segment = segment->next) {
        if (segment != uri.pathHead)
            split.path += '/';
        split.path += RangeText(segment->text);
    }
    split.query = RangeText(uri.query);
    split.fragment = RangeText(uri.fragment);
    uriFreeUriMembersA(&uri);
    return true;
}

std::string WithoutLeading(const cKJString& text, char delimiter) {
    // Only one delimiter goes, so a path of //a keeps its second slash.
    if (!text.empty() && text[0] == delimiter)
        return text.substr(1);
    return text;
}

Split SplitWithKJURL(const std::string& text) {
    const cKJURL url(text);
    Split split;
    split.scheme = url.GetScheme();
    split.host = url.GetServer();
    // Port 0 stands for no port here, which is unambiguous because the generator starts at 1.
    split.port = url.GetPort() == 0 ? std::string() : std::to_string(url.GetPort());
    split.path = WithoutLeading(url.GetAbsolutePath(), '/');
    split.query = WithoutLeading(url.GetQuery(), '?');
    split.fragment = WithoutLeading(url.GetFragment(), '#');
    return split;
}

// Plain http and https URLs: host, optional port, path segments, optional query and fragment. Queries and
// fragments may hold "@", which must not be taken for the end of a user name.
class PlainURLGenerator {
public:
    explicit PlainURLGenerator(uint32_t seed) : mRandom(seed) {}

    std::string Next() {
        std::string url = Pick(2) ? "https://" : "http://";
        url += Word("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-", 1, 20);
        if (Pick(2))
            url += ":" + std::to_string(1 + Pick(65535));
        const uint32_t segments = Pick(5);
        // Segments may be empty, so double slashes and a trailing slash occur too.
        for (uint32_t i = 0; i < segments; ++i)
            url += "/" + Word(kSegmentCharacters, 0, 12);
        if (Pick(2))
            url += "?" + Word(kQueryCharacters, 0, 24);
        if (Pick(3) == 0)
            url += "#" + Word(kQueryCharacters, 0, 12);
        return url;
    }

private:
    static constexpr const char* kSegmentCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-";
    static constexpr const char* kQueryCharacters =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-=&@";

    // Gives 0 to bound - 1, so bound must be at least 1. The standard does not fix the
    // distribution's algorithm, so another library may draw other URLs from the same seed.
    uint32_t Pick(uint32_t bound) { return std::uniform_int_distribution<uint32_t>(0, bound - 1)(mRandom); }

    std::string Word(const std::string& characters, uint32_t minimum, uint32_t maximum) {
        const uint32_t length = minimum + Pick(maximum - minimum + 1);
        std::string word;
        for (uint32_t i = 0; i < length; ++i)
            word += characters[Pick(static_cast<uint32_t>(characters.size()))];
        return word;
    }

    std::mt19937 mRandom;
};

} // namespace

TEST(KJURLOracle, PlainURLsSplitAsUriparserSplitsThem) {
    PlainURLGenerator generator(20261229);
    for (int i = 0; i < 2000; ++i) {
        const std::string url = generator.Next();
        SCOPED_TRACE(url);
        Split expected;
        // Fatal, because the comparisons below mean nothing without a filled Split.
        ASSERT_TRUE(SplitWithUriparser(url, expected));
        const Split actual = SplitWithKJURL(url);
        EXPECT_EQ(actual.scheme, expected.scheme);
        EXPECT_EQ(actual.host, expected.host);
        EXPECT_EQ(actual.port, expected.port);
        EXPECT_EQ(actual.path, expected.path);
        EXPECT_EQ(actual.query, expected.query);
        EXPECT_EQ(actual.fragment, expected.fragment);
    }
}
