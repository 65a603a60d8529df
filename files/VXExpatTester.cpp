/*
 * Stateless towards the events: the handlers ignore their arguments and answer true, so the
 * reference count is the only thing that changes during an object's life. Create hands the object
 * out at count 0, and AddRef and Release then decide when it goes.
 */
#include "files/VXExpatTester.h"

cIVXUnknown* cVXExpatTester::Create() {
    // The cast picks the content handler base as the path to cIVXUnknown.
    return static_cast<cIVXExpatContentHandler*>(new cVXExpatTester());
}

bool cVXExpatTester::QueryInterface(uint32_t iid, void** out) {
    return VXExpatQueryAllHandlers(this, iid, out);
}

uint32_t cVXExpatTester::AddRef() {
    return ++mRefCount;
}

uint32_t cVXExpatTester::Release() {
    // The count is tested before it is lowered, so a Release at count 0 deletes the object instead
    // of wrapping the unsigned count. From 2, one call returns 1 and the next deletes and returns
    // 0.
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXExpatTester::HandleStartElement(const char*, const char**, int32_t, int32_t) {
    return true;
}

bool cVXExpatTester::HandleEndElement(const char*) {
    return true;
}

bool cVXExpatTester::HandleCharData(const char*, int32_t) {
    return true;
}

bool cVXExpatTester::HandleStartCdataSection() {
    return true;
}

bool cVXExpatTester::HandleEndCdataSection() {
    return true;
}

bool cVXExpatTester::HandleStartNamespaceDecl(const char*, const char*) {
    return true;
}

bool cVXExpatTester::HandleEndNamespaceDecl(const char*) {
    return true;
}

bool cVXExpatTester::HandleInternalEntityReference(const char*, const char*) {
    return true;
}

bool cVXExpatTester::HandleNotationDecl(const char*, const char*, const char*, const char*) {
    return true;
}

bool cVXExpatTester::HandleComment(const char*) {
    return true;
}

bool cVXExpatTester::HandleDefault(const char*, int32_t) {
    return true;
}

bool cVXExpatTester::HandleUnparsedEntityDecl(const char*, const char*, const char*, const char*,
                                              const char*) {
    return true;
}

bool cVXExpatTester::HandleExternalEntityReference(const char*, const char*, const char*, const char*) {
    return true;
}

bool cVXExpatTester::HandleProcessingInstruction(const char*, const char*) {
    return true;
}
