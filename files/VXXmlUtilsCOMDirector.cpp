#include "files/VXXmlUtilsCOMDirector.h"

#include "files/VXXmlBufferWriter.h"
#include "files/VXXmlFileWriter.h"

cVXXmlUtilsCOMDirector::cVXXmlUtilsCOMDirector() {
    AddCls(cVXXmlFileWriter::kCLSID, CreateVXXmlFileWriter);
    AddCls(cVXXmlBufferWriter::kCLSID, CreateVXXmlBufferWriter);
}

uint32_t cVXXmlUtilsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cVXXmlUtilsCOMDirector* GetVXXmlUtilsCOMDirector() {
    static cVXXmlUtilsCOMDirector sDirector;
    return &sDirector;
}
