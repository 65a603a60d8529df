/*
 * Ties the class IDs of the image library's factory, reader and writer to the functions that make
 * them, and hands out the one director holding those ties.
 */
#include "imagelib/VXPixovCOMDirector.h"

#include <new>

#include "imagelib/VXPixov.h"

cPVCOMDirector::cPVCOMDirector() {
    AddCls(cVXPixovFactory::kCLSID, CreatePixovFactory);
    AddCls(cVXPixovReader::kCLSID, CreatePixovReader);
    AddCls(cVXPixovWriter::kCLSID, CreatePixovWriter);
}

uint32_t cPVCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cIVXUnknown* cPVCOMDirector::CreatePixovFactory() {
    // The factory has two interface bases, so the cast settles which one stands for the object.
    return static_cast<cIVXPixovFactory*>(new (std::nothrow) cVXPixovFactory());
}

cIVXUnknown* cPVCOMDirector::CreatePixovReader() {
    return static_cast<cIVXPixovReader*>(new (std::nothrow) cVXPixovReader());
}

cIVXUnknown* cPVCOMDirector::CreatePixovWriter() {
    return static_cast<cIVXPixovWriter*>(new (std::nothrow) cVXPixovWriter());
}

cKJCOMDllDirector* GetPixovCOMDllDirector() {
    static cPVCOMDirector* const sDirector = new cPVCOMDirector();
    return sDirector;
}
