#pragma once

#include <cstdint>

// The iDisk calls of the upload to the user's online disk. On this host the disk is a WebDAV server: the
// member account names its https base URL, the member name and the password, read once from the registry
// key HKEY_CURRENT_USER "Software\DotMac\Kiv2" (values "Server", "MemberName", "Password"). iDisk paths are
// absolute paths below the server's root ("/Public/My Kivos"); each component is percent-encoded on the
// wire. Accounts and transactions are opaque pointers; null accounts make the iDisk calls fail without a
// request, and the transaction calls pass a null transaction on (queries answer 0). Requests carry Basic
// authorization and go only to https servers, so that the password never travels in clear; it is never
// logged. The calls other than the upload wait for their answer. Main thread.

// The application id the account is stored under.
constexpr const char* kDMApplicationID = "Kiv2";

// The account, or null when "Server" or "MemberName" is missing.
void* DM_GetMemberAccount();
void DM_ReleaseMemberAccount(void* account);
// True exactly when a PROPFIND of the server's root ("Depth: 0") answers 207; false for a server that is
// not https.
bool DM_ValidateCredentials(void* account);
// There is no sign-up service on this host: one log line.
void DM_SignUpNewMember();
// MKCOL: true when the folder was made (201) or is there already (405).
bool DM_CreateDirectoryAtPath(void* account, const char* path);
// Starts a PUT of the local file and returns at once: the transaction, or null when it could not start
// (no account, no readable file, no https server).
void* DM_UploadLocalFile(void* account, const char* localPath, const char* path);
// DELETE: true on 200 or 204.
bool DM_RemoveFile(void* account, const char* path);
// Waits for an aborted transfer to end, then frees the transaction.
void DM_ReleaseTransaction(void* transaction);
// Stops the transfer; the transaction counts as finished, not succeeded.
void DM_AbortTransaction(void* transaction);
// True once the transfer has ended in any way.
bool DM_TransactionIsFinished(void* transaction);
// True once the transfer has ended with the server's 201 or 204: a refused or broken transfer is no upload.
bool DM_TransactionSucceeded(void* transaction);
// The local file's size.
int64_t DM_TransactionContentLength(void* transaction);
// The body bytes written so far.
int64_t DM_TransactionBytesTransferred(void* transaction);
