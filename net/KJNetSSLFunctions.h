#pragma once

// The OpenSSL callbacks and the host-name check of the TLS layer. Only the TLS sources and tests that
// link OpenSSL include this header.

#include <openssl/dh.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

// The verification callback: a failed certificate is logged (four lines, group "KJNetSSL", level 2)
// and fails the handshake; a passed one passes.
int verification_filter_callback(int preliminary, X509_STORE_CTX* store);
// "dh512.pem" for a key length of 512, "dh1024.pem" for every other, read from the current folder
// once each; a set whose file is missing stays null and is read again next time. Borrowed.
DH* tmp_dh_callback(SSL* connection, int isExport, int keyLength);
// The peer's certificate against the expected host name (X509_check_host without wildcards: DNS
// names without letter case, the common name only when the certificate has no DNS name); 50 for a
// mismatch, no certificate or no name; otherwise the chain's verification result (0 = accepted).
long NetSSLVerifyConnection(SSL* connection, const char* expectedName);
// Forgets the two DH sets read so far.
void ResetTemporaryDHForTesting();
