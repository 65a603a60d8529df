/*
 * Pairs each class id with its Create function and hands out the one director that holds them.
 */
#include "files/VXExpatCOMDirector.h"

#include "files/VXExpatTester.h"
#include "files/VXExpatXmlParser.h"
#include "framework/KJSysServPtr.h"

namespace {

constexpr uint32_t kTestServiceID = 0x8BF5E368;
constexpr uint32_t kTestServiceIID = 0x8BF5E36D;

} // namespace

cVXExpatCOMDirector::cVXExpatCOMDirector() {
    AddCls(cVXExpatXmlParser::kCLSID, cVXExpatXmlParser::Create);
    AddCls(cVXExpatTester::kCLSID, cVXExpatTester::Create);
}

uint32_t cVXExpatCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cVXExpatCOMDirector* GetVXExpatCOMDirector() {
    // Built on first use, so callers running during static initialisation also find it ready.
    static cVXExpatCOMDirector sDirector;
    return &sDirector;
}

void RunVXMiscTests() {
    cKJSysServPtr<cIVXUnknown, kTestServiceIID, kTestServiceID> testService;
}
