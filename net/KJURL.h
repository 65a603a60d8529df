#pragma once

#include <cstdint>

#include "text/KJString.h"

// One URL as a string and as its components: scheme, user name, password, server, port, absolute path,
// parameters (with their leading ";"), query (with its "?") and fragment (with its "#"), plus a type
// taken from the scheme.
//
// A plain value, copied with operator=. It is either unparsed (only the full URL means something) or
// parsed (type and components derived from the full URL). The components are derived data: every getter
// but GetPort and GetFullURL parses an unparsed URL first, on a const object too. The full URL is the text
// as set; it changes only through SetFullURL, ChangeURL and MakeURLStringFromComponents.
//
// An object is used by one thread at a time: even a const getter may write the derived components.
class cKJURL {
public:
    enum URLType : int32_t {
        kTypeNotParsed = 0,
        kTypeOtherScheme = 1, // a scheme outside the list, written without "://": the rest is the path
        kTypeHTTP = 2,
        kTypeHTTPS = 3,
        kTypeFile = 4,
        kTypeFTP = 5,
        kTypeMailTo = 6,
        kTypeNews = 7, // "news" and "nntp"
        kTypeIRC = 8,
        kTypeRelative = 9, // no scheme, or a scheme outside the list written with "://"
    };

    // Nothing is parsed until a getter asks.
    explicit cKJURL(const cKJString& url = cKJString());

    URLType GetURLType() const;
    const cKJString& GetScheme() const;
    const cKJString& GetUsername() const;
    const cKJString& GetPassword() const;
    const cKJString& GetServer() const;
    const cKJString& GetAbsolutePath() const;
    const cKJString& GetParameters() const;
    const cKJString& GetQuery() const;
    const cKJString& GetFragment() const;
    // The stored port, 0 when the URL names none. It does not parse: call it after one of the getters above.
    uint32_t GetPort() const { return mPort; }
    // The text as stored, not rebuilt from the components.
    const cKJString& GetFullURL() const { return mFullURL; }

    bool IsURLRelative() const;
    static bool IsURLRelative(const cKJString& url);

    // With `reparse` the components are derived again on next use; without, they stay as they are.
    void SetFullURL(const cKJString& url, bool reparse);

    // Each stores one component; the full URL changes only with MakeURLStringFromComponents. An unparsed
    // URL is parsed first, so that the other components are derived before this one is set and the next
    // getter keeps the value given here.
    void SetScheme(const cKJString& scheme);
    void SetUsername(const cKJString& username);
    void SetPassword(const cKJString& password);
    void SetServer(const cKJString& server);
    void SetAbsolutePath(const cKJString& path);
    void SetParameters(const cKJString& parameters);
    void SetQuery(const cKJString& query);
    void SetFragment(const cKJString& fragment);
    void SetPort(uint32_t port);

    // Derives type and components from `text`, which is consumed (left empty). False when the text has no
    // usable form: an empty mail address or news name, or a port above 65535. The parsed flag becomes the
    // result, so a URL that failed is parsed again on next use.
    bool ParseURL(cKJString& text);
    bool ParseURLConst(cKJString& text) const;

    // Rebuilds the full URL from the components (parsing an unparsed URL first): scheme, ":", "//" (not for
    // mail addresses), user name, ":" and password, "@", server, ":" and port, path, parameters, query and
    // fragment, each only when present. Always true.
    bool MakeURLStringFromComponents();

    // Makes this object `url`, resolved against `base` when `base` is given and `url` has no scheme: the
    // scheme and, when `url` names no server, the server, user, password and port come from the base; a
    // path without a leading "/" replaces the base path's last segment and is cleaned up; an empty path
    // takes the base's path and then its parameters, query and fragment as far as `url` has none. The
    // object is left unparsed. Without a base the result is that of parsing `url`.
    bool ChangeURL(const cKJString& url, const cKJString* base);

    // Removes "./" steps, a final "." and "seg/../" steps from a path (see the source for the exact rules).
    // Always true.
    static bool CanonicalizePath(cKJString& path);

    // The steps of parsing. Each takes the remaining text and removes what it takes.
    void ParseScheme(cKJString& text) const;
    void ParseUsernameAndPassword(cKJString& text) const;
    // False when the port is above 65535.
    bool ParseServerAndPort(cKJString& text) const;
    void ParseURLHTTP(cKJString& text) const;
    void ParseURLFILE(cKJString& text) const;
    void ParseURLFTP(cKJString& text) const;
    bool ParseURLMailTo(cKJString& text) const;
    bool ParseURLNNTP(cKJString& text) const;
    void ParseURLIRC(cKJString& text) const;
    void ParseURLUnknown(cKJString& text) const;
    void ParseURLRelative(cKJString& text) const;

private:
    // Parses a copy of the full URL when the components are not derived yet.
    void EnsureParsed() const;
    // Empties the path, parameters, query and fragment.
    void ClearPathComponents() const;

    mutable bool mParsed = false;
    mutable URLType mType = kTypeNotParsed;
    cKJString mFullURL;
    mutable cKJString mScheme;
    mutable cKJString mUsername;
    mutable cKJString mPassword;
    mutable cKJString mServer;
    mutable cKJString mAbsolutePath;
    mutable cKJString mParameters;
    mutable cKJString mQuery;
    mutable cKJString mFragment;
    mutable uint32_t mPort = 0;
};
