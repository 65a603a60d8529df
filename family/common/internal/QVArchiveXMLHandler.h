/*
 * Declares the handler that an Expat parser drives to read an archive manifest into objects owned
 * by the caller. One object serves all the parser's handler interfaces, yet only element starts,
 * element ends and character data change what it has read; the other events are accepted and
 * ignored. After the parse the results are in the objects given to the constructor, and
 * HasBadNumber tells whether a length or offset was refused.
 */
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "files/VXExpatHandlers.h"
#include "text/KJString.h"

// The manifest's reader: collects each element's text and fills the reader's lists when the element ends.
// Text split by the parser or by CDATA boundaries (a "]]>" written as two sections) is joined.
class cQVArchiveXMLHandler : public cIVXExpatContentHandler,
                             public cIVXExpatCommentHandler,
                             public cIVXExpatDefaultHandler,
                             public cIVXExpatDtdHandler,
                             public cIVXExpatExternalEntityReferenceHandler,
                             public cIVXExpatProcessingInstructionHandler {
public:
    // TokenOf maps element names to these. kTokenOther covers unknown names and also stands for
    // the parent of the root element.
    enum : uint32_t {
        kTokenKivos2Package = 0,
        kTokenRequiredPacks = 1,
        kTokenContentPack = 2,
        kTokenGameVersion = 3,
        kTokenPackagedFile = 4,
        kTokenName = 5,
        kTokenLength = 6,
        kTokenType = 7,
        kTokenCrc = 8,
        kTokenOffset = 9,
        kTokenAssetId = 10,
        kTokenDescription = 11,
        kTokenOther = 12,
        kTokenLocaleText = 13,
        kTokenLanguage = 14,
    };

    // One open element, kept from its start to its end. The text may arrive in pieces, so it is
    // complete only when the element ends.
    struct ParseContext {
        uint32_t token = kTokenOther;
        cKJString text;
        std::map<cKJString, cKJString> attributes;
    };

    cQVArchiveXMLHandler(std::vector<cQVArchiveReaderPackageEntry>& packageFiles,
                         std::vector<cKJString>& requiredPackages, std::vector<cKJString>& requiredProducts,
                         cKJString& archiveType, const cKJString& language);
    virtual ~cQVArchiveXMLHandler() = default;

    // Every handler interface and 1 (the content handler).
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Whether a "Length" or "Offset" held something other than plain digits of a value up to 2^31 - 1.
    bool HasBadNumber() const { return mBadNumber; }

    bool HandleStartElement(const char* name, const char** attributes, int32_t stringCount,
                            int32_t specifiedCount) override;
    bool HandleEndElement(const char* name) override;
    bool HandleCharData(const char* text, int32_t length) override;
    // The section marks need no action: the text between them still arrives through HandleCharData
    // and joins the same context.
    bool HandleStartCdataSection() override { return true; }
    bool HandleEndCdataSection() override { return true; }
    bool HandleStartNamespaceDecl(const char*, const char*) override { return true; }
    bool HandleEndNamespaceDecl(const char*) override { return true; }
    bool HandleInternalEntityReference(const char*, const char*) override { return true; }
    bool HandleNotationDecl(const char*, const char*, const char*, const char*) override { return true; }
    bool HandleComment(const char*) override { return true; }
    bool HandleDefault(const char*, int32_t) override { return true; }
    bool HandleUnparsedEntityDecl(const char*, const char*, const char*, const char*, const char*) override {
        return true;
    }
    bool HandleExternalEntityReference(const char*, const char*, const char*, const char*) override {
        return true;
    }
    bool HandleProcessingInstruction(const char*, const char*) override { return true; }

private:
    static uint32_t TokenOf(const char* name);
    // Plain decimal digits of a value up to 2^31 - 1.
    bool ReadNumber(const cKJString& text, uint32_t& value);

    // A new object has no owner yet; the first AddRef brings this to 1.
    uint32_t mRefCount = 0;
    // The innermost open element is last; empty outside the root element.
    std::vector<ParseContext> mContexts;
    // The packaged file being read, copied into the list and reset when its element ends.
    cQVArchiveReaderPackageEntry mCurrent;
    // When empty, no locale text is taken and the plain description stands.
    cKJString mLanguage;
    // Never reset, so one bad number marks the whole manifest.
    bool mBadNumber = false;
    // This and the next three belong to the caller and are filled while the parse runs, so a parse
    // that fails midway may leave them partly filled.
    std::vector<cQVArchiveReaderPackageEntry>& mPackageFiles;
    std::vector<cKJString>& mRequiredPackages;
    std::vector<cKJString>& mRequiredProducts;
    cKJString& mArchiveType;
};
