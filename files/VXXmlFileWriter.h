#pragma once

#include <cstdint>

#include "files/KJFile.h"
#include "files/VXXmlWriter.h"
#include "framework/KJAutoRefCount.h"

// The output side of an XML writer that writes into a file.
class cIVXXmlFileWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C7EA02C;

    // Writes from now on into `file` (open for writing; null for none), holding a reference to it, and
    // switches indentation on or off. The writer neither opens, flushes nor closes the file.
    virtual void SetOutputFile(cIVXFile* file, bool indent) = 0;

protected:
    ~cIVXXmlFileWriter() = default;
};

// An XML writer whose output goes to a cIVXFile at its current position. Made with indentation on and no
// file; without a file every writing operation fails.
class cVXXmlFileWriter : public cVXXmlWriter, public cIVXXmlFileWriter {
public:
    static constexpr uint32_t kCLSID = 0x0C7E8D17;

    cVXXmlFileWriter() = default;
    ~cVXXmlFileWriter() override;

    // Answers 1 and cIVXXmlWriter::kIID with the writer, cIVXXmlFileWriter::kIID with the file side.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // The file's Write; false without a file.
    bool WriteText(const char* text, uint32_t count) override;
    void SetOutputFile(cIVXFile* file, bool indent) override;

private:
    cKJAutoRefCount<cIVXFile> mFile;
};

// A new file writer (count 0) as cIVXUnknown, for the module's director.
cIVXUnknown* CreateVXXmlFileWriter();
