#include "files/internal/VXExpatEvents.h"

#include <expat.h>

#include <string>
#include <type_traits>

#include "framework/KJAutoRefCount.h"

static_assert(std::is_same_v<XML_Char, char>, "expat must pass UTF-8 text");

// Every callback holds its own reference to the handler while it runs, so a handler that replaces itself
// during the call (and so drops the wrapper's reference) stays alive until it returns.

namespace {

void XMLCALL OnStartElement(void* userData, const XML_Char* name, const XML_Char** attributes) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler == nullptr) {
        return;
    }
    int32_t stringCount = 0;
    while (attributes[stringCount] != nullptr) {
        ++stringCount;
    }
    const int32_t specifiedCount = XML_GetSpecifiedAttributeCount(cVXExpatEvents::Parser(userData));
    handler->HandleStartElement(name, attributes, stringCount, specifiedCount);
}

void XMLCALL OnEndElement(void* userData, const XML_Char* name) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        handler->HandleEndElement(name);
    }
}

void XMLCALL OnCharData(void* userData, const XML_Char* text, int length) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        handler->HandleCharData(text, length);
    }
}

void XMLCALL OnComment(void* userData, const XML_Char* text) {
    cKJAutoRefCount<cIVXExpatCommentHandler> handler = cVXExpatEvents::Handlers(userData).comment;
    if (handler != nullptr) {
        handler->HandleComment(text);
    }
}

void XMLCALL OnStartCdataSection(void* userData) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        handler->HandleStartCdataSection();
    }
}

void XMLCALL OnEndCdataSection(void* userData) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        handler->HandleEndCdataSection();
    }
}

void XMLCALL OnDefault(void* userData, const XML_Char* text, int length) {
    cKJAutoRefCount<cIVXExpatDefaultHandler> handler = cVXExpatEvents::Handlers(userData).defaultText;
    if (handler != nullptr) {
        handler->HandleDefault(text, length);
    }
}

void XMLCALL OnNotationDecl(void* userData, const XML_Char* name, const XML_Char* base,
                            const XML_Char* systemId, const XML_Char* publicId) {
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        handler->HandleNotationDecl(name, base, systemId, publicId);
    }
}

void XMLCALL OnUnparsedEntityDecl(void* userData, const XML_Char* name, const XML_Char* base,
                                  const XML_Char* systemId, const XML_Char* publicId,
                                  const XML_Char* notationName) {
    cKJAutoRefCount<cIVXExpatDtdHandler> handler = cVXExpatEvents::Handlers(userData).dtd;
    if (handler != nullptr) {
        handler->HandleUnparsedEntityDecl(name, base, systemId, publicId, notationName);
    }
}

void XMLCALL OnEntityDecl(void* userData, const XML_Char* name, int isParameterEntity, const XML_Char* value,
                          int valueLength, const XML_Char* /*base*/, const XML_Char* /*systemId*/,
                          const XML_Char* /*publicId*/, const XML_Char* /*notationName*/) {
    // Only internal general entities have a replacement text; external and unparsed ones have none.
    if (value == nullptr || isParameterEntity) {
        return;
    }
    cKJAutoRefCount<cIVXExpatContentHandler> handler = cVXExpatEvents::Handlers(userData).content;
    if (handler != nullptr) {
        // expat's replacement text is not NUL-terminated.
        const std::string text(value, static_cast<size_t>(valueLength));
        handler->HandleInternalEntityReference(name, text.c_str());
    }
}

int XMLCALL OnExternalEntityRef(XML_Parser parser, const XML_Char* context, const XML_Char* /*base*/,
                                const XML_Char* /*systemId*/, const XML_Char* /*publicId*/) {
    // External entities are never read: accepting the reference with an entity parser that is given no
    // data lets the document go on without the entity. Nothing keeps that parser, so it goes at once.
    XML_Parser entityParser = XML_ExternalEntityParserCreate(parser, context, "UTF-8");
    if (entityParser == nullptr) {
        return XML_STATUS_ERROR;
    }
    XML_ParserFree(entityParser);
    return XML_STATUS_OK;
}

void XMLCALL OnProcessingInstruction(void* userData, const XML_Char* target, const XML_Char* data) {
    cKJAutoRefCount<cIVXExpatProcessingInstructionHandler> handler =
        cVXExpatEvents::Handlers(userData).processingInstruction;
    if (handler != nullptr) {
        handler->HandleProcessingInstruction(target, data);
    }
}

} // namespace

bool cVXExpatEvents::Install(cVXExpatXmlParser* wrapper, XML_ParserStruct* parser, bool parameterEntities) {
    XML_SetUserData(parser, wrapper);
    XML_SetElementHandler(parser, OnStartElement, OnEndElement);
    XML_SetCharacterDataHandler(parser, OnCharData);
    XML_SetCommentHandler(parser, OnComment);
    XML_SetCdataSectionHandler(parser, OnStartCdataSection, OnEndCdataSection);
    // The expanding variant, so that a default handler does not stop internal entities from being expanded.
    XML_SetDefaultHandlerExpand(parser, OnDefault);
    XML_SetNotationDeclHandler(parser, OnNotationDecl);
    XML_SetUnparsedEntityDeclHandler(parser, OnUnparsedEntityDecl);
    if (parameterEntities && XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_ALWAYS) == 0) {
        return false;
    }
    XML_SetEntityDeclHandler(parser, OnEntityDecl);
    XML_SetExternalEntityRefHandler(parser, OnExternalEntityRef);
    XML_SetProcessingInstructionHandler(parser, OnProcessingInstruction);
    return true;
}
