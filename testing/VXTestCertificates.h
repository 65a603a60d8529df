#pragma once

// A certificate authority and server certificates made at test time with the openssl command in a
// temporary folder: the TLS tests' roots and their peers' identities. Header-only; needs the openssl
// program (Debian's openssl package).

#include <cstdlib>
#include <fstream>
#include <string>

#include "testing/VXTempHome.h"

namespace vx::testing {

class TestCertificates {
public:
    // The certificates, each a "<name>.pem" with its key "<name>.key" in the folder.
    static constexpr const char* kAuthority = "ca";        // the test CA (the roots)
    static constexpr const char* kServer = "server";       // DNS localhost and alias.localhost, CN localhost
    static constexpr const char* kOtherCase = "othercase"; // DNS LOCALHOST, no common name
    static constexpr const char* kOtherHost = "otherhost"; // DNS other.example, CN localhost
    static constexpr const char* kNoName = "noname";       // neither DNS name nor common name
    static constexpr const char* kExpired = "expired";     // localhost, valid only in 2020
    static constexpr const char* kSelfSigned = "selfsigned";      // localhost, signed by itself
    static constexpr const char* kUnknownAuthority = "unknownca"; // localhost, signed by another CA
    static constexpr const char* kClient = "client";              // DNS client.test, CN client.test
    static constexpr const char* kClientName = "client.test";

    // Makes everything; Ready() tells whether every command succeeded (Failure() says which failed).
    TestCertificates() { mReady = Make(); }

    bool Ready() const { return mReady; }
    const std::string& Failure() const { return mFailure; }
    const std::string& Folder() const { return mDir.Path(); }
    std::string Certificate(const std::string& name) const { return mDir / (name + ".pem"); }
    std::string Key(const std::string& name) const { return mDir / (name + ".key"); }

    // Runs a command in the folder; true when it exits with 0.
    bool Run(const std::string& command) {
        const std::string line = "cd '" + mDir.Path() + "' && " + command + " > command.log 2>&1";
        if (std::system(line.c_str()) == 0)
            return true;
        mFailure = command;
        return false;
    }

private:
    void Write(const std::string& name, const std::string& text) const { std::ofstream(mDir / name) << text; }

    static std::string NewKey(const std::string& name) {
        return "openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:prime256v1 -out " + name + ".key";
    }
    bool Request(const std::string& name, const std::string& subject) {
        return Run(NewKey(name)) &&
               Run("openssl req -new -key " + name + ".key -subj '" + subject + "' -out " + name + ".csr");
    }
    // Signs a request with a CA and the extensions of `extensions` (the file's default section).
    bool Sign(const std::string& name, const std::string& authority, const std::string& extensions) {
        Write(name + ".ext", extensions);
        return Run("openssl x509 -req -in " + name + ".csr -CA " + authority + ".pem -CAkey " + authority +
                   ".key -CAcreateserial -days 30 -sha256 -extfile " + name + ".ext -out " + name + ".pem");
    }
    bool Authority(const std::string& name, const std::string& subject) {
        return Run(NewKey(name)) && Run("openssl req -x509 -new -key " + name + ".key -subj '" + subject +
                                        "' -days 30 -sha256 -addext basicConstraints=critical,CA:TRUE"
                                        " -addext keyUsage=critical,keyCertSign,cRLSign -out " +
                                        name + ".pem");
    }

    bool Make() {
        const std::string serverUse = "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                      "extendedKeyUsage=serverAuth,clientAuth\n";
        if (!Authority(kAuthority, "/CN=Test Authority") || !Authority("otherca", "/CN=Unknown Authority"))
            return false;
        if (!Request(kServer, "/CN=localhost") ||
            !Sign(kServer, kAuthority, serverUse + "subjectAltName=DNS:localhost,DNS:alias.localhost\n"))
            return false;
        if (!Request(kOtherCase, "/O=Other Case") ||
            !Sign(kOtherCase, kAuthority, serverUse + "subjectAltName=DNS:LOCALHOST\n"))
            return false;
        if (!Request(kOtherHost, "/CN=localhost") ||
            !Sign(kOtherHost, kAuthority, serverUse + "subjectAltName=DNS:other.example\n"))
            return false;
        if (!Request(kNoName, "/O=No Name") || !Sign(kNoName, kAuthority, serverUse))
            return false;
        if (!Request(kUnknownAuthority, "/CN=localhost") ||
            !Sign(kUnknownAuthority, "otherca", serverUse + "subjectAltName=DNS:localhost\n"))
            return false;
        if (!Request(kClient, "/CN=client.test") ||
            !Sign(kClient, kAuthority, serverUse + "subjectAltName=DNS:client.test\n"))
            return false;
        if (!Run(NewKey(kSelfSigned)) ||
            !Run(std::string("openssl req -x509 -new -key ") + kSelfSigned +
                 ".key -subj '/CN=localhost' -days 30 -addext subjectAltName=DNS:localhost -out " +
                 kSelfSigned + ".pem"))
            return false;
        // The expired one through "openssl ca", which takes a start and an end date in the past.
        Write("ca.cnf", "[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\n"
                        "certificate = ca.pem\nprivate_key = ca.key\nserial = serial\ndefault_md = sha256\n"
                        "policy = any\nunique_subject = no\n[any]\ncommonName = supplied\n"
                        "[leaf]\nbasicConstraints=CA:FALSE\nsubjectAltName=DNS:localhost\n");
        Write("index.txt", "");
        Write("serial", "1000\n");
        return Request(kExpired, "/CN=localhost") &&
               Run(std::string("openssl ca -batch -config ca.cnf -extensions leaf -startdate 20200101000000Z "
                               "-enddate 20200201000000Z -in ") +
                   kExpired + ".csr -out " + kExpired + ".pem");
    }

    TempDir mDir;
    bool mReady = false;
    std::string mFailure;
};

} // namespace vx::testing
