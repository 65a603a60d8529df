/*
 * Checks how cKJURL splits a URL string into parts, joins the parts into a string again and
 * resolves a reference against a base. The parsing tests compare the getters with a table row
 * through ExpectComponents, while most resolution tests go through Resolve and compare full
 * strings. In the expected values the delimiter belongs to its part: parameters begin with ";", a
 * query with "?" and a fragment with "#". The table loops name the current input with
 * SCOPED_TRACE, and no test leaves state behind for another.
 */
#include "net/KJURL.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Components {
    int32_t type;
    std::string scheme, username, password, server;
    uint32_t port;
    std::string path, parameters, query, fragment;
};

void ExpectComponents(const cKJURL& url, const Components& expected) {
    EXPECT_EQ(url.GetURLType(), expected.type);
    EXPECT_EQ(url.GetScheme(), expected.scheme);
    EXPECT_EQ(url.GetUsername(), expected.username);
    EXPECT_EQ(url.GetPassword(), expected.password);
    EXPECT_EQ(url.GetServer(), expected.server);
    // GetPort does not parse by itself, so it must stay behind a getter that does, such as
    // GetServer. Read first on a fresh object it would give 0.
    EXPECT_EQ(url.GetPort(), expected.port);
    EXPECT_EQ(url.GetAbsolutePath(), expected.path);
    EXPECT_EQ(url.GetParameters(), expected.parameters);
    EXPECT_EQ(url.GetQuery(), expected.query);
    EXPECT_EQ(url.GetFragment(), expected.fragment);
}

std::string Resolve(const char* reference, const char* base) {
    cKJURL url;
    const cKJString baseText(base);
    // An ASSERT macro would not compile in a function that returns a value. A failed call is
    // therefore only recorded, and the text is still returned for the caller's comparison.
    EXPECT_TRUE(url.ChangeURL(reference, &baseText));
    return url.GetFullURL();
}

} // namespace

TEST(KJURL, ParsesTheComponentsOfEachType) {
    struct Case {
        const char* url;
        Components expected;
        const char* rebuilt; // null: not checked
    };
    const Case kCases[] = {
        {"http://user:pw@host.example:8080/a/b.c;p?q=1#f",
         {2, "http", "user", "pw", "host.example", 8080, "/a/b.c", ";p", "?q=1", "#f"},
         "http://user:pw@host.example:8080/a/b.c;p?q=1#f"},
        {"HTTP://Host/x", {2, "http", "", "", "Host", 0, "/x", "", "", ""}, "http://Host/x"},
        {"url:http://h/p", {2, "http", "", "", "h", 0, "/p", "", "", ""}, nullptr},
        {"URL:https://h:443", {3, "https", "", "", "h", 443, "/", "", "", ""}, "https://h:443/"},
        {"http://h", {2, "http", "", "", "h", 0, "/", "", "", ""}, "http://h/"},
        {"http://user@h/", {2, "http", "user", "", "h", 0, "/", "", "", ""}, "http://user@h/"},
        {"mailto:a@b.c", {6, "mailto", "", "", "", 0, "a@b.c", "", "", ""}, "mailto:a@b.c"},
        {"foo:bar/baz", {1, "foo", "", "", "", 0, "bar/baz", "", "", ""}, nullptr},
        {"abc", {9, "", "", "", "", 0, "abc", "", "", ""}, nullptr},
        {"file:///C:/dir/f.txt", {4, "file", "", "", "", 0, "C:/dir/f.txt", "", "", ""}, nullptr},
        {"file:///usr/share/x", {4, "file", "", "", "", 0, "/usr/share/x", "", "", ""}, nullptr},
        {"ftp://u@h/p;type=i", {5, "ftp", "u", "", "h", 0, "/p", ";type=i", "", ""}, "ftp://u@h/p;type=i"},
        {"ftp://h", {5, "ftp", "", "", "h", 0, "/", "", "", ""}, nullptr},
        {"irc://h:6667/chan", {8, "irc", "", "", "h", 6667, "/chan", "", "", ""}, nullptr},
        {"news://comp.lang", {7, "news", "", "", "", 0, "//comp.lang", "", "", ""}, nullptr},
        // An unknown scheme written with "://" stays in the scheme of a relative URL.
        {"gopher://h:70/x", {9, "gopher", "", "", "h", 70, "/x", "", "", ""}, nullptr},
        {"//h/p?x", {9, "", "", "", "h", 0, "/p", "", "?x", ""}, nullptr},
        {"../a/b?y#z", {9, "", "", "", "", 0, "../a/b", "", "?y", "#z"}, nullptr},
        {"", {9, "", "", "", "", 0, "", "", "", ""}, nullptr},
        // The server ends at ";", "?" or "#" when there is no slash; the delimiter stays for the path.
        {"http://h?x", {2, "http", "", "", "h", 0, "", "", "?x", ""}, nullptr},
        {"http://h;p", {2, "http", "", "", "h", 0, "", ";p", "", ""}, nullptr},
        {"http://h#f", {2, "http", "", "", "h", 0, "", "", "", "#f"}, nullptr},
        // Parameters run to the first "?" after them, fragments take the rest.
        {"http://h/a;p#f?q", {2, "http", "", "", "h", 0, "/a", ";p#f", "?q", ""}, nullptr},
        {"http://h/a#f?q", {2, "http", "", "", "h", 0, "/a", "", "", "#f?q"}, nullptr},
        // A colon after the first slash is no port.
        {"http://h/a:b", {2, "http", "", "", "h", 0, "/a:b", "", "", ""}, nullptr},
        {"http://h:65535/", {2, "http", "", "", "h", 65535, "/", "", "", ""}, nullptr},
        {"http://h:0080x/y", {2, "http", "", "", "h", 80, "x/y", "", "", ""}, nullptr},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.url);
        cKJURL url(test.url);
        ExpectComponents(url, test.expected);
        if (test.rebuilt) {
            EXPECT_TRUE(url.MakeURLStringFromComponents());
            EXPECT_EQ(url.GetFullURL(), test.rebuilt);
        }
    }
}

TEST(KJURL, ParsesLazilyAndOnConstObjects) {
    const cKJURL url("http://h:81/p");
    // The port is stored, not derived: it is known only after a getter has parsed.
    EXPECT_EQ(url.GetPort(), 0u);
    EXPECT_EQ(url.GetServer(), "h");
    EXPECT_EQ(url.GetPort(), 81u);

    cKJURL copy("x");
    // The target already holds "x", so the assignment has to replace old content. The later path
    // "/p" shows that nothing of "x" remains.
    copy = url;
    EXPECT_EQ(copy.GetAbsolutePath(), "/p");
    EXPECT_EQ(copy.GetFullURL(), "http://h:81/p");

    cKJURL changed("http://a/");
    EXPECT_EQ(changed.GetServer(), "a");
    // With false the new text is stored but the parts parsed earlier stay, so the server is still
    // "a". With true the next getter reads the new text.
    changed.SetFullURL("http://b/", false);
    EXPECT_EQ(changed.GetServer(), "a");
    changed.SetFullURL("http://b/", true);
    EXPECT_EQ(changed.GetServer(), "b");

    EXPECT_TRUE(cKJURL::IsURLRelative("/x/y"));
    // The "://" here stands inside the query, so it does not give the URL a scheme.
    EXPECT_TRUE(cKJURL::IsURLRelative("g?x=http://a"));
    EXPECT_FALSE(cKJURL::IsURLRelative("https://h/"));
    // An unknown scheme with a plain colon is enough to make a URL absolute.
    EXPECT_FALSE(cKJURL("foo:bar").IsURLRelative());
}

TEST(KJURL, FailsWhereNothingUsableIsLeft) {
    struct Case {
        const char* url;
        bool parsed;
    };
    // The largest port is 65535. The limit applies to the value and not to the number of digits:
    // many leading zeros before 80 are fine, while twenty nines exceed even 64 bits, so the sum
    // must not be allowed to wrap on the way.
    const Case kCases[] = {
        {"mailto:", false},
        {"http://h:65535/", true},
        // The port must fit: 70000 would otherwise be cut to another port.
        {"http://h:65536/", false},
        {"http://h:70000/x", false},
        {"ftp://h:000000000000000000080/", true},
        {"http://h:99999999999999999999/", false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.url);
        cKJURL url;
        cKJString text(test.url);
        EXPECT_EQ(url.ParseURL(text), test.parsed);
        // ParseURL uses up its argument and leaves it empty on failure as well as on success. A
        // caller that still needs the text must pass a copy.
        EXPECT_TRUE(text.empty());
        if (!test.parsed) {
            EXPECT_EQ(url.GetPort(), 0u);
        }
    }
    cKJURL url;
    // The table shows only that this port is accepted; its value is checked here.
    cKJString text("ftp://h:000000000000000000080/");
    ASSERT_TRUE(url.ParseURL(text));
    EXPECT_EQ(url.GetPort(), 80u);
}

TEST(KJURL, KeepsTheAuthorityApartFromPathAndQuery) {
    // An "@" after the server belongs to the path or query, and "://" after a path is no scheme.
    ExpectComponents(cKJURL("http://h/login?mail=a@b.example"),
                     {2, "http", "", "", "h", 0, "/login", "", "?mail=a@b.example", ""});
    ExpectComponents(cKJURL("http://h?mail=a@b"), {2, "http", "", "", "h", 0, "", "", "?mail=a@b", ""});
    ExpectComponents(cKJURL("http://u:p@h#x@y"), {2, "http", "u", "p", "h", 0, "", "", "", "#x@y"});
    ExpectComponents(cKJURL("/next?to=http://other/x"),
                     {9, "", "", "", "", 0, "/next", "", "?to=http://other/x", ""});
}

TEST(KJURL, SettersKeepTheirValueUntilTheURLIsRebuilt) {
    cKJURL url("http://h/p?q");
    // No getter has run yet, so the path "/p" must still be taken from the old text without
    // overwriting the values set here.
    url.SetServer("other");
    url.SetPort(8080);
    // The "?" is part of the query's value, so an empty query removes the mark too. For the same
    // reason the fragment is set with its "#".
    url.SetQuery("");
    url.SetFragment("#top");
    EXPECT_EQ(url.GetFullURL(), "http://h/p?q");
    EXPECT_EQ(url.GetServer(), "other");
    ASSERT_TRUE(url.MakeURLStringFromComponents());
    EXPECT_EQ(url.GetFullURL(), "http://other:8080/p#top");

    cKJURL built;
    built.SetScheme("https");
    built.SetServer("h");
    built.SetAbsolutePath("/x");
    // A password without a user name is still written, with the colon in front: ":pw@".
    built.SetPassword("pw");
    ASSERT_TRUE(built.MakeURLStringFromComponents());
    EXPECT_EQ(built.GetFullURL(), "https://:pw@h/x");
}

TEST(KJURL, ChangeURLResolvesAgainstTheBase) {
    const char* const kBase = "http://a/b/c/d;p?q";
    struct Case {
        const char* reference;
        const char* resolved;
    };
    // A relative path replaces everything after the base's last slash, including parameters and
    // query. So "../g" is joined to "/b/c/" as "/b/c/../g" and becomes "/b/g". "?y" keeps the path
    // and ";p", and "#s" keeps the query as well. A reference that starts with "/" is taken as
    // written, so its "./" stays.
    const Case kCases[] = {
        {"g", "http://a/b/c/g"},
        {"./g", "http://a/b/c/g"},
        {"../g", "http://a/b/g"},
        {"../../g", "http://a/g"},
        {"?y", "http://a/b/c/d;p?y"},
        {"#s", "http://a/b/c/d;p?q#s"},
        {"g;x", "http://a/b/c/g;x"},
        {"g?y#s", "http://a/b/c/g?y#s"},
        {"/x/./y", "http://a/x/./y"},
        {"", "http://a/b/c/d;p?q"},
        {"https://other/", "https://other/"},
        // A network-path reference keeps the base's path, parameters and query.
        {"//g", "http://g/b/c/d;p?q"},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.reference);
        EXPECT_EQ(Resolve(test.reference, kBase), test.resolved);
    }

    // The result is derived again, with the type of its own scheme.
    cKJURL url;
    const cKJString base(kBase);
    ASSERT_TRUE(url.ChangeURL("../g", &base));
    EXPECT_EQ(url.GetURLType(), cKJURL::kTypeHTTP);
    EXPECT_FALSE(url.IsURLRelative());
    EXPECT_EQ(url.GetAbsolutePath(), "/b/g");

    // Without a base (or with an empty one) the URL is parsed as it is.
    EXPECT_TRUE(url.ChangeURL("http://h/x", nullptr));
    EXPECT_EQ(url.GetFullURL(), "http://h/x");
    EXPECT_EQ(url.GetServer(), "h");
    const cKJString empty;
    // An empty base must not hide a failure: "mailto:" has nothing after the scheme and fails as
    // it does in ParseURL.
    EXPECT_FALSE(url.ChangeURL("mailto:", &empty));
}

TEST(KJURL, ChangeURLTakesTheBaseAuthorityOnlyWhenTheReferenceNamesNone) {
    EXPECT_EQ(Resolve("/x", "http://u:pw@a:8080/b"), "http://u:pw@a:8080/x");
    // Another server gets neither the base's credentials nor its port.
    EXPECT_EQ(Resolve("//g/x", "http://u:pw@a:8080/b"), "http://g/x");
    // The scheme still comes from the base, while the port is the reference's own 81.
    EXPECT_EQ(Resolve("//g:81/x", "https://a:8443/b"), "https://g:81/x");

    cKJURL url;
    const cKJString base("http://a:99999/");
    // The reference is fine by itself; the call fails because port 99999 keeps the base from being
    // parsed.
    EXPECT_FALSE(url.ChangeURL("x", &base));
}

TEST(KJURL, CanonicalizePathRemovesDotSteps) {
    struct Case {
        const char* path;
        const char* cleaned;
    };
    // The path is edited in place, and the call succeeds even when there is nothing to remove.
    // "/a/b/c/../../g" loses "c/..", then "b/..", and ends as "/a/g". A step above the root is
    // dropped when more follows ("/../x" gives "/x") but stays when it is the whole path ("/..").
    // A leading ".." of a relative path has nothing to cancel and stays as well.
    const Case kCases[] = {
        {"././a", "a"},
        {"a/b/../c", "a/c"},
        {"/a/b/..", "/a/"},
        {"/../x", "/x"},
        {".", ""},
        {"/a/.", "/a/"},
        {"a/..", ""},
        {"/a/b/c/../../g", "/a/g"},
        {"../g", "../g"},
        {"/b/c/./g", "/b/c/g"},
        {"/a/../../x", "/x"},
        {"/..", "/.."},
        {"a/b/", "a/b/"},
        {"", ""},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.path);
        cKJString path(test.path);
        EXPECT_TRUE(cKJURL::CanonicalizePath(path));
        EXPECT_EQ(path, test.cleaned);
    }
}
