#pragma once

#include <cstdint>

#include "files/VXExpatHandlers.h"
#include "text/KJString.h"
#include "text/VXPropertySetSerializer.h"

class cIVXExpatXmlParser;

// The XML form: a root element "cVXPropertySetString" (text keys) or "cVXPropertySetUint32" (number keys)
// holding one element per entry, named by the value's TypeString, with the attributes "key" and "type"
// ("0x%08x" of the type id) and the value as text; a string set holds one "Element" child per member.
//
// Writing builds the whole document in memory through the XML buffer writer (made through VXCOM) and puts
// it into the stream with one write. Reading takes in the whole input, then parses it in one piece with
// the XML parser (made through VXCOM); entries the reader cannot use are skipped, and the answer is whether
// the input was well-formed XML. An element the reader refuses is passed over with everything inside it,
// so the entries after it are still read. Numbers are read from trimmed text; text values and string-set
// members are taken exactly as the parser delivers them.
//
// The parser is made on the first Read and kept, so that later reads reuse it (reset for each document).
//
// Made with count 0; Release destroys it when it finds the count at 1 or below. One Read at a time.
template <typename Traits>
class cVXPropertySetSerializerXmlT : public cIVXPropertySetSerializerT<Traits>,
                                     public cIVXExpatContentHandler {
public:
    using tKey = typename Traits::tKey;

    cVXPropertySetSerializerXmlT() = default;
    cVXPropertySetSerializerXmlT(const cVXPropertySetSerializerXmlT&) = delete;
    cVXPropertySetSerializerXmlT& operator=(const cVXPropertySetSerializerXmlT&) = delete;
    // Releases the kept parser.
    ~cVXPropertySetSerializerXmlT() override;

    // Answers 1 and cIVXPropertySetSerializerT::kIID with the serializer, cIVXExpatContentHandler::kIID with
    // the handler.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // False without a parser, for an empty input, a failed record read or input that is not well-formed.
    bool Read(cIVXIStream& stream, cIVXPropertySetT<Traits>& set) override;
    // False without a buffer writer, for a value of an unknown kind, for two text keys that would read
    // back as one key (nothing reaches the stream then; the reason is logged) and when the stream refuses
    // the document. A key reads back as the document can carry it: U+FFFD for each byte the writer
    // replaces, a blank for each tab and line break, letter case folded as the set folds it.
    bool Write(cIVXOStream& stream, cIVXPropertySetT<Traits>& set, bool binary) override;

    // The reader, called by the parser during Read.
    bool HandleStartElement(const char* name, const char** attributes, int32_t stringCount,
                            int32_t specifiedCount) override;
    bool HandleEndElement(const char* name) override;
    bool HandleCharData(const char* text, int32_t length) override;
    // These do nothing and answer false.
    bool HandleStartCdataSection() override;
    bool HandleEndCdataSection() override;
    bool HandleStartNamespaceDecl(const char* prefix, const char* uri) override;
    bool HandleEndNamespaceDecl(const char* prefix) override;
    bool HandleNotationDecl(const char* name, const char* base, const char* systemId,
                            const char* publicId) override;
    bool HandleInternalEntityReference(const char* name, const char* text) override;

    // Text keys: the key's bytes; number keys: "0x%08x". True.
    static bool KeyToString(const tKey& key, cKJString& text);
    // Text keys: the text as it stands; number keys: its hexadecimal number. True.
    static bool StringToKey(const cKJString& text, tKey& key);
    // The root element name of the key kind.
    static void GetPropertySetTypeString(cKJString& name, const tKey& key);

private:
    enum : int32_t { kOutside = 0, kInRoot = 1, kInEntry = 2, kInMember = 3 };

    bool CollectInput(cIVXIStream& stream, cKJString& input);
    bool StartEntry(const char** attributes);
    bool StoreEntryValue();
    // Refuses the element just started: it and its content are passed over.
    bool Skip();

    // The count of the serializer part; the handler part answers with the same one.
    uint32_t mRefCount = 0;
    int32_t mState = kOutside;
    // Open elements inside one that the reader refused; they and their text are passed over.
    uint32_t mSkipDepth = 0;
    cKJString mKeyText;
    cKJString mText;
    uint32_t mValueType = 0;
    AnyStringSet* mCurrentStringSet = nullptr;
    cIVXPropertySetT<Traits>* mTarget = nullptr;
    // One reference, taken on the first Read.
    cIVXExpatXmlParser* mParser = nullptr;
};

extern template class cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>;
extern template class cVXPropertySetSerializerXmlT<tVXPropertyKeyUint32Traits>;
