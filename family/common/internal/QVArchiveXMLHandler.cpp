/*
 * Turns the parser's events into the archive's lists by means of a stack of open elements. A start
 * pushes a context with the element's token and attributes, character data goes to the innermost
 * context, and an end acts on that context, by its token and its parent's, before popping it. The
 * values of a packaged file gather in mCurrent until that element itself ends. A bad number does
 * not stop the parse; it raises a flag to be asked for afterwards.
 */
#include "family/common/internal/QVArchiveXMLHandler.h"

#include <cstring>

#include "family/common/QVArchiveFormat.h"

using namespace nQVArchive;

// The lists and the archive type are held by reference, so the caller's objects must outlive the
// handler. The lists are added to without being cleared first; the language is copied.
cQVArchiveXMLHandler::cQVArchiveXMLHandler(std::vector<cQVArchiveReaderPackageEntry>& packageFiles,
                                           std::vector<cKJString>& requiredPackages,
                                           std::vector<cKJString>& requiredProducts, cKJString& archiveType,
                                           const cKJString& language)
    : mLanguage(language), mPackageFiles(packageFiles), mRequiredPackages(requiredPackages),
      mRequiredProducts(requiredProducts), mArchiveType(archiveType) {}

bool cQVArchiveXMLHandler::QueryInterface(uint32_t iid, void** out) {
    return VXExpatQueryAllHandlers(this, iid, out);
}

uint32_t cQVArchiveXMLHandler::AddRef() {
    return ++mRefCount;
}

// The count starts at 0, and a release at 0 or 1 deletes the object, which must therefore come
// from new.
uint32_t cQVArchiveXMLHandler::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

uint32_t cQVArchiveXMLHandler::TokenOf(const char* name) {
    static const std::map<std::string, uint32_t> sTokens = {
        {kKivos2PackageElement, kTokenKivos2Package},
        {kRequiredPacksElement, kTokenRequiredPacks},
        {kContentPackElement, kTokenContentPack},
        {kGameVersionElement, kTokenGameVersion},
        {kPackagedFileElement, kTokenPackagedFile},
        {kNameElement, kTokenName},
        {kLengthElement, kTokenLength},
        {kTypeElement, kTokenType},
        {kCrcElement, kTokenCrc},
        {kOffsetElement, kTokenOffset},
        {kAssetIdElement, kTokenAssetId},
        {kDescriptionElement, kTokenDescription},
        {kLocaleTextElement, kTokenLocaleText},
        {kLanguageAttribute, kTokenLanguage},
    };
    auto found = sTokens.find(name != nullptr ? name : "");
    return found != sTokens.end() ? found->second : kTokenOther;
}

bool cQVArchiveXMLHandler::ReadNumber(const cKJString& text, uint32_t& value) {
    uint64_t number = 0;
    // At most ten digits keep the 64-bit sum from overflowing; 2147483648 passes here and is
    // refused by the limit below. On failure the value keeps what it held.
    bool plain = !text.empty() && text.size() <= 10;
    for (size_t i = 0; plain && i < text.size(); ++i) {
        plain = text[i] >= '0' && text[i] <= '9';
        number = number * 10 + uint64_t(text[i] - '0');
    }
    if (!plain || number > kMaxArchiveLength) {
        mBadNumber = true;
        return false;
    }
    value = uint32_t(number);
    return true;
}

bool cQVArchiveXMLHandler::HandleStartElement(const char* name, const char** attributes, int32_t, int32_t) {
    ParseContext context;
    context.token = TokenOf(name);
    // Names and values alternate up to a null name; a null array counts as no attributes.
    for (const char** attribute = attributes;
         attribute != nullptr && attribute[0] != nullptr && attribute[1] != nullptr; attribute += 2) {
        context.attributes[cKJString(attribute[0])] = cKJString(attribute[1]);
    }
    mContexts.push_back(std::move(context));
    return true;
}

bool cQVArchiveXMLHandler::HandleCharData(const char* text, int32_t length) {
    if (mContexts.empty() || length <= 0) {
        return true;
    }
    ParseContext& top = mContexts.back();
    // Containers and unknown elements keep no text, so the white space between their children is
    // not stored.
    if (top.token != kTokenKivos2Package && top.token != kTokenRequiredPacks &&
        top.token != kTokenPackagedFile && top.token != kTokenOther) {
        top.text.Append(text, uint32_t(length));
    }
    return true;
}

bool cQVArchiveXMLHandler::HandleEndElement(const char*) {
    if (mContexts.empty()) {
        return true;
    }
    // This refers into the stack, so the pop has to stay behind its last use.
    ParseContext& top = mContexts.back();
    const uint32_t parent =
        mContexts.size() >= 2 ? mContexts[mContexts.size() - 2].token : uint32_t(kTokenOther);
    // The same element names may occur elsewhere in the manifest; only direct children of a
    // packaged file may fill mCurrent.
    const bool inFile = parent == kTokenPackagedFile;
    switch (top.token) {
    case kTokenKivos2Package: {
        auto type = top.attributes.find(cKJString(kTypeAttribute));
        if (type != top.attributes.end()) {
            mArchiveType = type->second;
        }
        break;
    }
    case kTokenContentPack:
        if (parent == kTokenRequiredPacks) {
            mRequiredPackages.push_back(top.text);
        }
        break;
    case kTokenGameVersion: {
        cKJString rest(top.text);
        // The loop takes only what stands before a comma. With a comma appended, "1,2" yields both
        // 1 and 2; empty items are kept.
        rest.append(kGameVersionSeparator);
        for (size_t comma = rest.find(','); comma != std::string::npos; comma = rest.find(',')) {
            mRequiredProducts.emplace_back(rest.substr(0, comma));
            rest.erase(0, comma + 1);
        }
        break;
    }
    case kTokenPackagedFile:
        mPackageFiles.push_back(mCurrent);
        // A fresh entry keeps values of this file from showing up in the next one that lacks them.
        mCurrent = cQVArchiveReaderPackageEntry();
        break;
    case kTokenName:
        if (inFile) {
            mCurrent.name = top.text;
        }
        break;
    case kTokenType:
        if (inFile) {
            mCurrent.type = top.text;
        }
        break;
    case kTokenLength:
        if (inFile) {
            ReadNumber(top.text, mCurrent.length);
        }
        break;
    case kTokenOffset:
        if (inFile) {
            ReadNumber(top.text, mCurrent.offset);
        }
        break;
    case kTokenCrc:
        if (inFile) {
            ParseCrc128(top.text, mCurrent.checksum);
            mCurrent.hasChecksum = true;
        }
        break;
    case kTokenDescription:
        // The first description that is not empty stays, so this cannot replace a locale text that
        // was taken earlier.
        if (inFile && mCurrent.description.empty()) {
            mCurrent.description = top.text;
        }
        break;
    case kTokenLocaleText: {
        auto language = top.attributes.find(cKJString(kLanguageAttribute));
        // A text in the wanted language replaces the plain description, whichever of the two came
        // first.
        if (inFile && !mLanguage.empty() && language != top.attributes.end() &&
            language->second == mLanguage) {
            mCurrent.description = top.text;
        }
        break;
    }
    default:
        break;
    }
    mContexts.pop_back();
    return true;
}
