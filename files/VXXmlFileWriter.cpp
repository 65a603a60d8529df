#include "files/VXXmlFileWriter.h"

#include "files/KJFile.h"

cVXXmlFileWriter::~cVXXmlFileWriter() = default;

bool cVXXmlFileWriter::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXXmlFileWriter::kIID) {
        *out = static_cast<cIVXXmlFileWriter*>(this);
        AddRef();
        return true;
    }
    return cVXXmlWriter::QueryInterface(iid, out);
}

uint32_t cVXXmlFileWriter::AddRef() {
    return cVXXmlWriter::AddRef();
}

uint32_t cVXXmlFileWriter::Release() {
    return cVXXmlWriter::Release();
}

bool cVXXmlFileWriter::WriteText(const char* text, uint32_t count) {
    return mFile != nullptr && mFile->Write(text, count);
}

void cVXXmlFileWriter::SetOutputFile(cIVXFile* file, bool indent) {
    mFile = file;
    SetIndent(indent);
}

cIVXUnknown* CreateVXXmlFileWriter() {
    return static_cast<cIVXXmlWriter*>(new cVXXmlFileWriter());
}
