#pragma once

#include <cstdint>

#include "files/VXExpatHandlers.h"

// A handler of every kind that accepts every event, does nothing with it and returns true; for self-tests
// of the parser.
class cVXExpatTester : public cIVXExpatContentHandler,
                       public cIVXExpatCommentHandler,
                       public cIVXExpatDefaultHandler,
                       public cIVXExpatDtdHandler,
                       public cIVXExpatExternalEntityReferenceHandler,
                       public cIVXExpatProcessingInstructionHandler {
public:
    static constexpr uint32_t kCLSID = 0x8B6B99CA;

    cVXExpatTester() = default;
    cVXExpatTester(const cVXExpatTester&) = delete;
    cVXExpatTester& operator=(const cVXExpatTester&) = delete;
    virtual ~cVXExpatTester() = default;

    // A new tester (count 0) as cIVXUnknown, for the module's director.
    static cIVXUnknown* Create();

    // Answers 1 and the six handler interface ids. Release destroys the object when it finds a count of 1
    // or less.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool HandleStartElement(const char* name, const char** attributes, int32_t stringCount,
                            int32_t specifiedCount) override;
    bool HandleEndElement(const char* name) override;
    bool HandleCharData(const char* text, int32_t length) override;
    bool HandleStartCdataSection() override;
    bool HandleEndCdataSection() override;
    bool HandleStartNamespaceDecl(const char* prefix, const char* uri) override;
    bool HandleEndNamespaceDecl(const char* prefix) override;
    bool HandleInternalEntityReference(const char* name, const char* text) override;
    bool HandleNotationDecl(const char* name, const char* base, const char* systemId,
                            const char* publicId) override;
    bool HandleComment(const char* text) override;
    bool HandleDefault(const char* text, int32_t length) override;
    bool HandleUnparsedEntityDecl(const char* name, const char* base, const char* systemId,
                                  const char* publicId, const char* notationName) override;
    bool HandleExternalEntityReference(const char* context, const char* base, const char* systemId,
                                       const char* publicId) override;
    bool HandleProcessingInstruction(const char* target, const char* data) override;

private:
    uint32_t mRefCount = 0;
};
