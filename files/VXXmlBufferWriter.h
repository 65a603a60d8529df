#pragma once

#include <cstdint>

#include "files/VXXmlWriter.h"
#include "text/KJString.h"

// The text written so far by an XML writer that collects its output in memory.
class cIVXXmlBufferWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xED50B6AC;

    // The collected text itself (no copy, no reference); valid while the writer lives.
    virtual const cIVXString& GetBufferText() = 0;
    // Its bytes, NUL-terminated; valid until the next write.
    virtual const char* GetBuffer() = 0;
    // Its length in bytes.
    virtual uint32_t GetBufferLength() = 0;

protected:
    ~cIVXXmlBufferWriter() = default;
};

// An XML writer whose output is appended to a string. Made with indentation on and an empty buffer.
class cVXXmlBufferWriter : public cVXXmlWriter, public cIVXXmlBufferWriter {
public:
    static constexpr uint32_t kCLSID = 0xED50B6AC;

    cVXXmlBufferWriter() = default;
    ~cVXXmlBufferWriter() override = default;

    // Answers 1 and cIVXXmlWriter::kIID with the writer, cIVXXmlBufferWriter::kIID with the buffer side.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Appends the bytes to the buffer; true.
    bool WriteText(const char* text, uint32_t count) override;

    const cIVXString& GetBufferText() override;
    const char* GetBuffer() override;
    uint32_t GetBufferLength() override;

private:
    cKJString mBuffer;
};

// A new buffer writer (count 0) as cIVXUnknown, for the module's director.
cIVXUnknown* CreateVXXmlBufferWriter();
