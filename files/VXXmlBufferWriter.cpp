/*
 * Collects an XML writer's output in one string: WriteText appends to mBuffer, and the three
 * getters read that same string without copying it.
 */
#include "files/VXXmlBufferWriter.h"

bool cVXXmlBufferWriter::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXXmlBufferWriter::kIID) {
        *out = static_cast<cIVXXmlBufferWriter*>(this);
        AddRef();
        return true;
    }
    return cVXXmlWriter::QueryInterface(iid, out);
}

uint32_t cVXXmlBufferWriter::AddRef() {
    // Both bases declare AddRef and Release; sending them to cVXXmlWriter gives the two interfaces
    // one shared count.
    return cVXXmlWriter::AddRef();
}

uint32_t cVXXmlBufferWriter::Release() {
    return cVXXmlWriter::Release();
}

bool cVXXmlBufferWriter::WriteText(const char* text, uint32_t count) {
    mBuffer.Append(text, count);
    return true;
}

const cIVXString& cVXXmlBufferWriter::GetBufferText() {
    return mBuffer;
}

const char* cVXXmlBufferWriter::GetBuffer() {
    return mBuffer.ToChar();
}

uint32_t cVXXmlBufferWriter::GetBufferLength() {
    return mBuffer.Strlen();
}

cIVXUnknown* CreateVXXmlBufferWriter() {
    // cIVXUnknown is reachable through both bases, so the cast is needed to choose one.
    return static_cast<cIVXXmlWriter*>(new cVXXmlBufferWriter());
}
