#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// The handler interfaces of the XML parser (cIVXExpatXmlParser). A caller installs one object per kind;
// the parser calls it on the parsing thread, from inside Parse or ParseBuffer.
//
// Every text argument is UTF-8 and valid only during the call. Names, prefixes, targets and ids are
// NUL-terminated and may be null where the document leaves them out (base, system id, public id).
// Character data and default text come with a byte length and are not NUL-terminated. The parser ignores
// the boolean results.

class cIVXExpatContentHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B6B9C9B;

    // `attributes` alternates names and values and ends with a null pointer; `stringCount` counts its
    // strings (twice the number of attributes). The first `specifiedCount` strings are the attributes
    // written in the document; those after them were supplied as defaults by the DTD.
    virtual bool HandleStartElement(const char* name, const char** attributes, int32_t stringCount,
                                    int32_t specifiedCount) = 0;
    virtual bool HandleEndElement(const char* name) = 0;
    // A piece of text; one run of text may arrive in several pieces.
    virtual bool HandleCharData(const char* text, int32_t length) = 0;
    virtual bool HandleStartCdataSection() = 0;
    virtual bool HandleEndCdataSection() = 0;
    // Never called by cVXExpatXmlParser.
    virtual bool HandleStartNamespaceDecl(const char* prefix, const char* uri) = 0;
    virtual bool HandleEndNamespaceDecl(const char* prefix) = 0;
    // The declaration of an internal general entity with its replacement text (NUL-terminated here).
    virtual bool HandleInternalEntityReference(const char* name, const char* text) = 0;
    virtual bool HandleNotationDecl(const char* name, const char* base, const char* systemId,
                                    const char* publicId) = 0;

protected:
    ~cIVXExpatContentHandler() = default;
};

class cIVXExpatCommentHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6B6B9CA9;

    virtual bool HandleComment(const char* text) = 0;

protected:
    ~cIVXExpatCommentHandler() = default;
};

// Receives the document text that no other handler takes (the XML declaration, the markup of a document
// type declaration, white space outside the root element), as written.
class cIVXExpatDefaultHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6B6B9CA6;

    virtual bool HandleDefault(const char* text, int32_t length) = 0;

protected:
    ~cIVXExpatDefaultHandler() = default;
};

// Installing one also switches on the parsing of parameter entities for the next document.
class cIVXExpatDtdHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B6B9CA3;

    virtual bool HandleUnparsedEntityDecl(const char* name, const char* base, const char* systemId,
                                          const char* publicId, const char* notationName) = 0;

protected:
    ~cIVXExpatDtdHandler() = default;
};

// Never called by cVXExpatXmlParser: external entities are never read (see cVXExpatXmlParser).
class cIVXExpatExternalEntityReferenceHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4B6B9C9F;

    virtual bool HandleExternalEntityReference(const char* context, const char* base, const char* systemId,
                                               const char* publicId) = 0;

protected:
    ~cIVXExpatExternalEntityReferenceHandler() = default;
};

class cIVXExpatProcessingInstructionHandler : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6B6B9CAD;

    // `data` is the text after the target, without the leading white space; empty when there is none.
    virtual bool HandleProcessingInstruction(const char* target, const char* data) = 0;

protected:
    ~cIVXExpatProcessingInstructionHandler() = default;
};

// QueryInterface for an object that is a handler of every kind: answers 1 and each handler interface with
// that view of `self`, adding a reference through `self`. False, with `*out` untouched, for other ids.
template <typename AllHandlers> bool VXExpatQueryAllHandlers(AllHandlers* self, uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    switch (iid) {
    case cIVXUnknown::kIID:
    case cIVXExpatContentHandler::kIID:
        *out = static_cast<cIVXExpatContentHandler*>(self);
        break;
    case cIVXExpatCommentHandler::kIID:
        *out = static_cast<cIVXExpatCommentHandler*>(self);
        break;
    case cIVXExpatDefaultHandler::kIID:
        *out = static_cast<cIVXExpatDefaultHandler*>(self);
        break;
    case cIVXExpatDtdHandler::kIID:
        *out = static_cast<cIVXExpatDtdHandler*>(self);
        break;
    case cIVXExpatExternalEntityReferenceHandler::kIID:
        *out = static_cast<cIVXExpatExternalEntityReferenceHandler*>(self);
        break;
    case cIVXExpatProcessingInstructionHandler::kIID:
        *out = static_cast<cIVXExpatProcessingInstructionHandler*>(self);
        break;
    default:
        return false;
    }
    self->AddRef();
    return true;
}
