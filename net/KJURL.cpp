/*
 * Splits a URL into its parts, joins parts into a URL again and resolves a reference against a
 * base. Parsing is lazy: the getters and setters call EnsureParsed, which parses a copy of
 * mFullURL and keeps the parts in members. The parse steps cut what they recognise out of one
 * shared text, so they have to run in order: scheme, user, server and port, then path. Setters
 * change the parts alone, and mFullURL follows when MakeURLStringFromComponents runs.
 */
#include "net/KJURL.h"

#include <string>

namespace {

constexpr size_t kNone = std::string::npos;
constexpr uint64_t kMaxPort = 65535;

// Plain range checks, so the answer doesn't depend on the locale and a negative char is simply no
// letter.
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The characters a scheme name may hold.
bool IsSchemeText(const std::string& text, size_t length) {
    // A length of 0 passes, so a caller that needs a name has to check for an empty one itself.
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != '+' && c != '.' && c != '-')
            return false;
    }
    return true;
}

// A text shorter than the prefix compares as different, so no length check is needed first.
bool BeginsWith(const std::string& text, const char* prefix, size_t length) {
    return text.compare(0, length, prefix, length) == 0;
}

// The comparison is case-sensitive and relies on ParseScheme having lowered the letters.
// kTypeNotParsed here means an unlisted scheme, for which ParseScheme goes on to its other rules.
cKJURL::URLType TypeOfScheme(const std::string& scheme) {
    struct Entry {
        const char* name;
        cKJURL::URLType type;
    };
    static constexpr Entry kSchemes[] = {
        {"http", cKJURL::kTypeHTTP}, {"https", cKJURL::kTypeHTTPS},   {"file", cKJURL::kTypeFile},
        {"ftp", cKJURL::kTypeFTP},   {"mailto", cKJURL::kTypeMailTo}, {"news", cKJURL::kTypeNews},
        {"nntp", cKJURL::kTypeNews}, {"irc", cKJURL::kTypeIRC},
    };
    for (const Entry& entry : kSchemes) {
        if (scheme == entry.name)
            return entry.type;
    }
    return cKJURL::kTypeNotParsed;
}

} // namespace

cKJURL::cKJURL(const cKJString& url) : mFullURL(url) {}

// A parse that fails leaves mParsed false, so the next access parses the text again.
void cKJURL::EnsureParsed() const {
    if (mParsed)
        return;
    // Parsing uses up its text, hence the copy.
    cKJString text(mFullURL);
    ParseURLConst(text);
}

cKJURL::URLType cKJURL::GetURLType() const {
    EnsureParsed();
    return mType;
}

const cKJString& cKJURL::GetScheme() const {
    EnsureParsed();
    return mScheme;
}

const cKJString& cKJURL::GetUsername() const {
    EnsureParsed();
    return mUsername;
}

const cKJString& cKJURL::GetPassword() const {
    EnsureParsed();
    return mPassword;
}

const cKJString& cKJURL::GetServer() const {
    EnsureParsed();
    return mServer;
}

const cKJString& cKJURL::GetAbsolutePath() const {
    EnsureParsed();
    return mAbsolutePath;
}

const cKJString& cKJURL::GetParameters() const {
    EnsureParsed();
    return mParameters;
}

const cKJString& cKJURL::GetQuery() const {
    EnsureParsed();
    return mQuery;
}

const cKJString& cKJURL::GetFragment() const {
    EnsureParsed();
    return mFragment;
}

bool cKJURL::IsURLRelative() const {
    return GetURLType() == kTypeRelative;
}

bool cKJURL::IsURLRelative(const cKJString& url) {
    return cKJURL(url).IsURLRelative();
}

// Without reparse, parts that were already parsed stay, and the getters go on answering for the
// old text.
void cKJURL::SetFullURL(const cKJString& url, bool reparse) {
    mFullURL = url;
    if (reparse)
        mParsed = false;
}

// Like the other setters, this parses first; a parse put off until later would overwrite the new
// value.
void cKJURL::SetScheme(const cKJString& scheme) {
    EnsureParsed();
    mScheme = scheme;
}

void cKJURL::SetUsername(const cKJString& username) {
    EnsureParsed();
    mUsername = username;
}

void cKJURL::SetPassword(const cKJString& password) {
    EnsureParsed();
    mPassword = password;
}

void cKJURL::SetServer(const cKJString& server) {
    EnsureParsed();
    mServer = server;
}

void cKJURL::SetAbsolutePath(const cKJString& path) {
    EnsureParsed();
    mAbsolutePath = path;
}

// Parameters, query and fragment are held with their leading ";", "?" or "#". The text given must
// bring its own, since joining the parts adds none.
void cKJURL::SetParameters(const cKJString& parameters) {
    EnsureParsed();
    mParameters = parameters;
}

void cKJURL::SetQuery(const cKJString& query) {
    EnsureParsed();
    mQuery = query;
}

void cKJURL::SetFragment(const cKJString& fragment) {
    EnsureParsed();
    mFragment = fragment;
}

// Port 0 stands for no port given and is left out of the joined URL.
void cKJURL::SetPort(uint32_t port) {
    EnsureParsed();
    mPort = port;
}

// Fills the parts from the given text, which comes back empty. mFullURL is not changed.
bool cKJURL::ParseURL(cKJString& text) {
    return ParseURLConst(text);
}

bool cKJURL::ParseURLConst(cKJString& text) const {
    mType = kTypeNotParsed;
    mScheme.clear();
    mUsername.clear();
    mPassword.clear();
    mServer.clear();
    ClearPathComponents();
    mPort = 0;

    ParseScheme(text);
    bool parsed = true;
    switch (mType) {
    case kTypeOtherScheme:
        ParseURLUnknown(text);
        break;
    case kTypeHTTP:
    case kTypeHTTPS:
        ParseUsernameAndPassword(text);
        // The result is held back rather than returned at once, so the path parts are filled even
        // when the port is out of range.
        parsed = ParseServerAndPort(text);
        ParseURLHTTP(text);
        break;
    case kTypeFile:
        parsed = ParseServerAndPort(text);
        ParseURLFILE(text);
        break;
    case kTypeFTP:
        ParseUsernameAndPassword(text);
        parsed = ParseServerAndPort(text);
        ParseURLFTP(text);
        break;
    case kTypeMailTo:
        parsed = ParseURLMailTo(text);
        break;
    case kTypeNews:
        parsed = ParseURLNNTP(text);
        break;
    case kTypeIRC:
        ParseUsernameAndPassword(text);
        parsed = ParseServerAndPort(text);
        ParseURLIRC(text);
        break;
    case kTypeRelative:
        parsed = ParseServerAndPort(text);
        ParseURLRelative(text);
        break;
    case kTypeNotParsed:
        parsed = false;
        break;
    }
    text.clear();
    mParsed = parsed;
    return parsed;
}

void cKJURL::ParseScheme(cKJString& text) const {
    mType = kTypeNotParsed;
    mScheme.clear();
    if (BeginsWith(text, "URL:", 4) || BeginsWith(text, "url:", 4))
        text.erase(0, 4);
    if (BeginsWith(text, "mailto:", 7)) {
        mScheme = "mailto";
        mType = kTypeMailTo;
        text.erase(0, 7);
        return;
    }
    // Only a scheme name counts before "://": a relative reference may carry a whole URL in its query.
    const size_t separator = text.find("://");
    if (separator != kNone && IsSchemeText(text, separator)) {
        mScheme.assign(text, 0, separator);
        for (char& c : mScheme) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        // Takes the name and the colon but leaves "//", by which the next steps recognise that a
        // server follows.
        text.erase(0, separator + 1);
    }
    if (!mScheme.empty()) {
        mType = TypeOfScheme(mScheme);
        if (mType != kTypeNotParsed)
            return;
    }
    mType = kTypeRelative;
    // "tel:123" becomes scheme "tel" with "123" left over. A bare "host:80/x" takes the same
    // route, with "host" as its scheme. The letters keep their case here.
    const size_t colon = text.find(':');
    if (colon != kNone && colon >= 1 && IsSchemeText(text, colon)) {
        mType = kTypeOtherScheme;
        mScheme.assign(text, 0, colon);
        text.erase(0, colon + 1);
    }
}

void cKJURL::ParseUsernameAndPassword(cKJString& text) const {
    mUsername.clear();
    mPassword.clear();
    if (!BeginsWith(text, "//", 2))
        return;
    // The user part belongs to the authority: an "@" in the path, query or fragment is no separator.
    const size_t at = text.find('@', 2);
    // Without a delimiter the right side is npos, which no position exceeds, so the "@" then
    // counts.
    if (at == kNone || at > text.find_first_of("/?#", 2))
        return;
    const size_t colon = text.find(':', 2);
    if (colon != kNone && colon < at) {
        mUsername.assign(text, 2, colon - 2);
        mPassword.assign(text, colon + 1, at - colon - 1);
    } else {
        mUsername.assign(text, 2, at - 2);
    }
    // Removes the user part with its "@": in "//bob@host" the "@" is at 5, so 4 characters go and
    // "//host" remains.
    text.erase(2, at - 1);
}

// A text without a leading "//" names no server, which is no error. False is returned just for a
// port above 65535; the server is set by then, but mPort stays 0.
bool cKJURL::ParseServerAndPort(cKJString& text) const {
    mServer.clear();
    mPort = 0;
    if (!BeginsWith(text, "//", 2))
        return true;
    text.erase(0, 2);
    // A file URL keeps its server empty. "///C:/dir" is now "/C:/dir", and ParseURLFILE drops the
    // slash before the drive.
    if (mType == kTypeFile)
        return true;

    size_t colon = text.find(':');
    const size_t slash = text.find('/');
    // A colon behind the first slash belongs to the path, as in "host/a:b".
    if (colon != kNone && slash != kNone && colon > slash)
        colon = kNone;
    if (colon != kNone) {
        size_t digitsEnd = colon + 1;
        uint64_t port = 0;
        while (digitsEnd < text.size() && IsDigit(text[digitsEnd])) {
            // Saturates, so that a long run of digits can't wrap into a valid port.
            if (port <= kMaxPort)
                port = port * 10 + static_cast<uint64_t>(text[digitsEnd] - '0');
            ++digitsEnd;
        }
        mServer.assign(text, 0, colon);
        text.erase(0, digitsEnd);
        if (port > kMaxPort)
            return false;
        mPort = static_cast<uint32_t>(port);
        return true;
    }
    if (slash != kNone) {
        mServer.assign(text, 0, slash);
        text.erase(0, slash);
        return true;
    }
    // No slash follows the server, yet a query still may: "host?q=1" gives server "host" and
    // leaves "?q=1".
    if (mType == kTypeHTTP || mType == kTypeHTTPS) {
        // Only the server text goes; the delimiter stays for the path rules.
        for (const char delimiter : {';', '?', '#'}) {
            const size_t position = text.find(delimiter);
            if (position != kNone) {
                mServer.assign(text, 0, position);
                text.erase(0, position);
            }
            if (!mServer.empty())
                break;
        }
    }
    // Nothing has ended the server name, so the whole rest is the server.
    if (mServer.empty()) {
        mServer = text;
        text.clear();
    }
    return true;
}

void cKJURL::ClearPathComponents() const {
    mAbsolutePath.clear();
    mParameters.clear();
    mQuery.clear();
    mFragment.clear();
}

void cKJURL::ParseURLHTTP(cKJString& text) const {
    ClearPathComponents();
    if (text.empty()) {
        // A relative reference keeps its empty path, by which ChangeURL knows to take over the
        // path of the base.
        if (mType != kTypeRelative)
            mAbsolutePath = "/";
        return;
    }
    // Absent delimiters are at npos, after every position.
    const size_t semicolon = text.find(';');
    size_t question = text.find('?');
    size_t hash = text.find('#');
    // A semicolon counts only ahead of the query and fragment: "/a?x;y" has no parameters, and its
    // query is "?x;y".
    if (semicolon != kNone && semicolon < question && semicolon < hash) {
        const size_t end = question != kNone ? question : (hash != kNone ? hash : text.size());
        mAbsolutePath.assign(text, 0, semicolon);
        mParameters.assign(text, semicolon, end - semicolon);
        text.erase(0, end);
        // The erase has shifted the text, so the earlier positions no longer hold.
        question = text.find('?');
        hash = text.find('#');
    }
    if (question != kNone && question < hash) {
        const size_t end = hash != kNone ? hash : text.size();
        // The path is still open only if the parameters step hasn't set it; after that step the
        // text begins at the "?" and there is nothing to add.
        if (mAbsolutePath.empty())
            mAbsolutePath.assign(text, 0, question);
        mQuery.assign(text, question, end - question);
        text.erase(0, end);
        hash = text.find('#');
    }
    if (hash != kNone) {
        if (mAbsolutePath.empty())
            mAbsolutePath.assign(text, 0, hash);
        mFragment.assign(text, hash, kNone);
        text.clear();
    }
    if (mAbsolutePath.empty())
        mAbsolutePath = text;
    text.clear();
}

void cKJURL::ParseURLFILE(cKJString& text) const {
    // "/C:/dir" names a drive.
    if (text.size() >= 3 && text[0] == '/' && IsAsciiLetter(text[1]) && text[2] == ':')
        text.erase(0, 1);
    ClearPathComponents();
    mAbsolutePath = text;
    text.clear();
}

// Only ";" divides here, so "?" and "#" remain part of the file name. "/f;type=i" gives path "/f"
// and parameters ";type=i".
void cKJURL::ParseURLFTP(cKJString& text) const {
    ClearPathComponents();
    if (text.empty()) {
        mAbsolutePath = "/";
        return;
    }
    const size_t semicolon = text.find(';');
    if (semicolon != kNone) {
        mAbsolutePath.assign(text, 0, semicolon);
        mParameters.assign(text, semicolon, kNone);
    } else {
        mAbsolutePath = text;
    }
    text.clear();
}

// The address is kept whole in the path part. An empty one, as in "mailto:", makes the parse fail.
bool cKJURL::ParseURLMailTo(cKJString& text) const {
    ClearPathComponents();
    mAbsolutePath = text;
    text.clear();
    return !mAbsolutePath.empty();
}

bool cKJURL::ParseURLNNTP(cKJString& text) const {
    return ParseURLMailTo(text);
}

void cKJURL::ParseURLIRC(cKJString& text) const {
    ParseURLHTTP(text);
}

void cKJURL::ParseURLUnknown(cKJString& text) const {
    ClearPathComponents();
    mAbsolutePath = text;
    text.clear();
}

void cKJURL::ParseURLRelative(cKJString& text) const {
    ParseURLHTTP(text);
}

bool cKJURL::MakeURLStringFromComponents() {
    EnsureParsed();
    cKJString url;
    // The extra 16 covers the punctuation, which is at most 6 characters, and the port, at most 10
    // digits in 32 bits.
    url.reserve(mScheme.size() + mUsername.size() + mPassword.size() + mServer.size() + mAbsolutePath.size() +
                mParameters.size() + mQuery.size() + mFragment.size() + 16);
    url += mScheme;
    url += ':';
    if (mType != kTypeMailTo)
        url += "//";
    // A password without a user is still written, as ":pw@", so that parsing the result finds it
    // again.
    if (!mUsername.empty() || !mPassword.empty()) {
        url += mUsername;
        if (!mPassword.empty()) {
            url += ':';
            url += mPassword;
        }
        url += '@';
    }
    url += mServer;
    if (mPort != 0) {
        url += ':';
        url += std::to_string(mPort);
    }
    url += mAbsolutePath;
    url += mParameters;
    url += mQuery;
    url += mFragment;
    mFullURL = std::move(url);
    return true;
}

bool cKJURL::ChangeURL(const cKJString& url, const cKJString* base) {
    mParsed = false;
    mType = kTypeNotParsed;
    mPort = 0;
    mFullURL.clear();
    if (!base || base->empty()) {
        mFullURL = url;
        cKJString text(url);
        return ParseURL(text);
    }
    if (url.empty()) {
        mFullURL = *base;
        return true;
    }
    cKJURL relative(url);
    cKJURL absolute(*base);
    relative.EnsureParsed();
    if (!relative.mScheme.empty()) {
        mFullURL = url;
        return true;
    }
    absolute.EnsureParsed();
    // Parts of a failed parse can't be merged, so the reference is stored as given and the caller
    // is told.
    if (!relative.mParsed || !absolute.mParsed) {
        mFullURL = url;
        return false;
    }
    relative.mScheme = absolute.mScheme;
    // The server, its user and its port go together: a reference that names another server must not
    // carry the base's credentials or port there.
    if (relative.mServer.empty()) {
        relative.mServer = absolute.mServer;
        relative.mUsername = absolute.mUsername;
        relative.mPassword = absolute.mPassword;
        if (relative.mPort == 0)
            relative.mPort = absolute.mPort;
    }
    cKJString& path = relative.mAbsolutePath;
    if (!path.empty() && path[0] != '/') {
        const size_t slash = absolute.mAbsolutePath.rfind('/');
        cKJString merged(absolute.mAbsolutePath, 0, slash == kNone ? cIVXString::kToEnd : slash + 1);
        merged += path;
        CanonicalizePath(merged);
        path = std::move(merged);
    } else if (path.empty()) {
        path = absolute.mAbsolutePath;
        if (relative.mParameters.empty()) {
            relative.mParameters = absolute.mParameters;
            if (relative.mQuery.empty()) {
                relative.mQuery = absolute.mQuery;
                if (relative.mFragment.empty())
                    relative.mFragment = absolute.mFragment;
            }
        }
    }
    // Both sides were found parsed above, so this joins the merged parts and doesn't parse over
    // them.
    relative.MakeURLStringFromComponents();
    *this = relative;
    // The resolved text is derived again on next use, with the type of its own scheme.
    mParsed = false;
    return true;
}

// Shortens the path as text, without asking the file system: "/a/./b/../c" becomes "/a/b/../c" and
// then "/a/c". Single dots go first, so that the later steps see real segments in front of each
// "..".
bool cKJURL::CanonicalizePath(cKJString& path) {
    // "./" steps; one that ends a "../" stays.
    size_t position = 0;
    while ((position = path.find("./", position)) != kNone) {
        if (position == 0 || path[position - 1] != '.')
            path.erase(position, 2);
        else
            ++position;
    }
    // A final ".".
    if (path == ".")
        path.clear();
    else if (path.size() >= 2 && path.compare(path.size() - 2, 2, "/.") == 0)
        path.pop_back();
    // "segment/../" steps; a leading "/../" loses its "/..".
    if (path.size() >= 4) {
        // Searches from the start again because one removal can expose the next: "/a/b/../../c"
        // becomes "/a/../c", then "/c".
        while ((position = path.find("/../")) != kNone) {
            if (position == 0) {
                path.erase(0, 3);
                continue;
            }
            const size_t before = path.rfind('/', position - 1);
            const size_t segmentStart = before == kNone ? 0 : before + 1;
            // Cuts the segment and the "/../" behind it but keeps the slash in front, so the path
            // stays joined.
            path.erase(segmentStart, position + 4 - segmentStart);
        }
    }
    // A final "segment/..".
    if (path.size() >= 4) {
        // "/a/b/.." becomes "/a/", with its closing slash kept to mark a directory. "a/.." has no
        // slash before the segment and becomes empty.
        const size_t last = path.rfind('/');
        if (last != kNone && last > 0 && path.compare(last + 1, kNone, "..") == 0) {
            const size_t before = path.rfind('/', last - 1);
            if (before == kNone)
                path.clear();
            else
                path.erase(before + 1);
        }
    }
    return true;
}
