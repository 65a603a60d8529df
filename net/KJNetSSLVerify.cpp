/*
 * Decides whether a peer's certificate is accepted and supplies DH parameters. OpenSSL calls
 * verification_filter_callback during the handshake for the chain; NetSSLVerifyConnection is for
 * afterwards, when the peer's certificate is known, and adds the host name. The DH sets are cached
 * in two file-level pointers that tmp_dh_callback fills and ResetTemporaryDHForTesting frees.
 */
#include <cstring>

#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include "net/KJNetSSLFunctions.h"
#include "system/KJStd.h"

// The legacy DH calls are what the callback's contract is written in.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

DH* sDH512 = nullptr;
DH* sDH1024 = nullptr;

// Returns a set the caller owns, or null if the file cannot be opened or holds no DH parameters.
DH* ReadDH(const char* file) {
    BIO* bio = BIO_new_file(file, "r");
    if (!bio)
        return nullptr;
    DH* parameters = PEM_read_bio_DHparams(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    return parameters;
}

} // namespace

int verification_filter_callback(int preliminary, X509_STORE_CTX* store) {
    if (preliminary)
        return preliminary;
    X509* certificate = X509_STORE_CTX_get_current_cert(store);
    const int depth = X509_STORE_CTX_get_error_depth(store);
    const int error = X509_STORE_CTX_get_error(store);
    char issuer[256] = {};
    char subject[256] = {};
    // Some errors come without a current certificate; both names are then logged as empty strings.
    if (certificate) {
        X509_NAME_oneline(X509_get_issuer_name(certificate), issuer, sizeof issuer);
        X509_NAME_oneline(X509_get_subject_name(certificate), subject, sizeof subject);
    }
    cKJStd(8, "KJNetSSLManager", __LINE__)
        .LogSprintf("KJNetSSL", 2, "SSL: Error with certificate at depth: %i.\n", depth);
    cKJStd(8, "KJNetSSLManager", __LINE__).LogSprintf("KJNetSSL", 2, "  Issuer  = %s.\n", issuer);
    cKJStd(8, "KJNetSSLManager", __LINE__).LogSprintf("KJNetSSL", 2, "  Subject = %s.\n", subject);
    cKJStd(8, "KJNetSSLManager", __LINE__)
        .LogSprintf("KJNetSSL", 2, "  Error %d: %s.\n", error, X509_verify_cert_error_string(error));
    return 0;
}

// Both files are tried whatever the length asked for. A length of 2048, for example, gets the 1024
// set.
DH* tmp_dh_callback(SSL*, int, int keyLength) {
    if (!sDH512)
        sDH512 = ReadDH("dh512.pem");
    if (!sDH1024)
        sDH1024 = ReadDH("dh1024.pem");
    return keyLength == 512 ? sDH512 : sDH1024;
}

// Pointers handed out by tmp_dh_callback are invalid after this. DH_free accepts null.
void ResetTemporaryDHForTesting() {
    DH_free(sDH512);
    DH_free(sDH1024);
    sDH512 = nullptr;
    sDH1024 = nullptr;
}

long NetSSLVerifyConnection(SSL* connection, const char* expectedName) {
    X509* certificate = SSL_get1_peer_certificate(connection);
    // The missing certificate needs its own test, because SSL_get_verify_result reports success
    // when the peer sent none.
    if (!certificate || !expectedName) {
        X509_free(certificate);
        return X509_V_ERR_APPLICATION_VERIFICATION;
    }
    // DNS names compare without letter case and the common name counts only when there is no DNS
    // name, so a certificate for other hosts never passes on its common name.
    const int matched = X509_check_host(certificate, expectedName, std::strlen(expectedName),
                                        X509_CHECK_FLAG_NO_WILDCARDS, nullptr);
    X509_free(certificate);
    // X509_check_host returns 1 for a match, 0 for none and a negative value for an error, so only
    // 1 may pass.
    if (matched != 1)
        return X509_V_ERR_APPLICATION_VERIFICATION;
    return SSL_get_verify_result(connection);
}
