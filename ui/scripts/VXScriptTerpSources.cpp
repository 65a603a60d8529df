#include <memory>

#include "files/KJFile.h"
#include "framework/KJSysServPtr.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "ui/scripts/VXScriptTerp.h"

bool cVXScriptTerp::ExecuteScriptString(const cIVXString& script) {
    // The string's own bytes, which always end in a NUL.
    return ExecuteScript(script.Data());
}

bool cVXScriptTerp::ExecuteScriptFile(const cIVXString& path) {
    cKJFile file(path);
    if (!file.Exists()) {
        Refuse(eError::kFileMissingOrEmpty);
        return false;
    }
    if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
        Refuse(eError::kFileUnreadable);
        return false;
    }
    const int32_t length = file.Length();
    if (length <= 0) {
        Refuse(length == 0 ? eError::kFileMissingOrEmpty : eError::kFileUnreadable);
        return false;
    }
    // Scripts come with packages; a text this large is no script, and is not read at all.
    if (uint32_t(length) > kMaxScriptBytes) {
        Refuse(eError::kScriptTooLarge);
        return false;
    }
    std::unique_ptr<char[]> buffer(new char[size_t(length) + 1]);
    if (!file.Read(buffer.get(), uint32_t(length))) {
        Refuse(eError::kFileUnreadable);
        return false;
    }
    file.Close();
    buffer[size_t(length)] = 0;
    return ExecuteScript(buffer.get());
}

bool cVXScriptTerp::ExecuteScriptResource(const cVXPersistResourceKey& key) {
    cKJSysServPtr<cIVXPersistResourceManager, cIVXPersistResourceManager::kIID,
                  cVXPersistResourceManager::kServiceID>
        manager;
    if (manager == nullptr) {
        Refuse(eError::kNoResourceManager);
        return false;
    }
    cIVXPersistDBRecord* record = nullptr;
    if (!manager->OpenDBRecord(key, &record, false) || record == nullptr) {
        Refuse(eError::kRecordNotFound);
        return false;
    }
    bool result = false;
    {
        cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
        if (!record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam())) {
            Refuse(eError::kNoSerialRecord);
        } else if (const uint32_t size = serial->GetSize(); size > kMaxScriptBytes) {
            Refuse(eError::kScriptTooLarge);
        } else {
            cKJString text;
            text.resize(size);
            // A record that cannot be read whole is not run: its text would be cut or made up.
            if (size != 0 && !serial->GetFieldVoid(text.data(), size)) {
                Refuse(eError::kRecordUnreadable);
            } else {
                result = ExecuteScriptString(text);
            }
        }
    }
    manager->CloseDBRecord(key, record);
    return result;
}

void cVXScriptTerp::Refuse(eError code) {
    mLastError = tError{code, 0, 0, 0};
}

const char* cVXScriptTerp::DescribeError(eError code) {
    switch (code) {
    case eError::kNone:
        return "no error";
    case eError::kRunInProgress:
        return "a script is already running on this interpreter";
    case eError::kUnexpectedToken:
        return "unexpected token";
    case eError::kTooManyProperties:
        return "a tag holds too many properties";
    case eError::kOutOfMemory:
        return "out of memory";
    case eError::kFileMissingOrEmpty:
        return "the script file is missing or empty";
    case eError::kFileUnreadable:
        return "the script file cannot be read";
    case eError::kScriptTooLarge:
        return "the script is too large";
    case eError::kNoResourceManager:
        return "there is no resource manager";
    case eError::kRecordNotFound:
        return "the script record cannot be opened";
    case eError::kNoSerialRecord:
        return "the script record cannot be read as a serial record";
    case eError::kRecordUnreadable:
        return "the script record cannot be read";
    }
    return "unknown error";
}
