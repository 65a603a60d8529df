#pragma once

#include <cstdint>

#include "framework/KJUnknownImplT.h"
#include "framework/VXUnknown.h"

// A streaming writer of well-formed, indented XML text in UTF-8.
//
// Callers open elements, add attributes to the start tag just opened, write text, CDATA sections, comments
// and processing instructions, and close elements in order. Every operation returns false as soon as the
// output refuses bytes; the output is then incomplete. Names and targets are written as given (but for the
// replacements below) and must be valid XML names. Text arguments are NUL-terminated UTF-8; a null text
// counts as empty.
//
// Text never breaks the document: attribute values and character data are escaped, a "]]>" inside CDATA
// text is split across two sections, runs of hyphens in comments become one hyphen, and the control
// characters that XML does not allow (every byte below 0x20 except tab, line feed and carriage return) are
// written as U+FFFD. The writer never writes bytes that are not valid UTF-8: in names, text, CDATA and
// comments, each byte that begins no valid UTF-8 sequence (a stray continuation byte, an overlong form, a
// surrogate, a cut sequence) becomes one U+FFFD, and so do the non-characters U+FFFE and U+FFFF.
class cIVXXmlWriter : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C0F3D0D;

    // `<?xml version="1.0" encoding="UTF-8"?>`, without a line break.
    virtual bool WriteXmlHeader() = 0;
    // Starts an element on a new line, indented to its depth; its start tag stays open for attributes.
    virtual bool BeginElement(const char* name) = 0;
    // An element without content becomes an empty-element tag. An end tag follows text directly and goes on
    // a new, indented line after child elements. False while a processing instruction is open.
    virtual bool EndElement(const char* name) = 0;
    virtual bool BeginProcessingInstruction(const char* target) = 0;
    // False when no processing instruction is open.
    virtual bool EndProcessingInstruction() = 0;
    // Adds name="value" to the open start tag or processing instruction; false when neither is open.
    virtual bool AppendAttribute(const char* name, const char* value) = 0;
    virtual bool WriteCharData(const char* text) = 0;
    // Consecutive calls add to one CDATA section, which the next other operation closes.
    virtual bool WriteCDATA(const char* text) = 0;
    virtual bool WriteComment(const char* text) = 0;

protected:
    ~cIVXXmlWriter() = default;
};

// Whether the writer puts `text` into a document byte for byte (escapes aside), so that a reader gets it
// back as it was: false when some byte would be written as U+FFFD. A null text counts as empty.
bool VXXmlWritesTextIntact(const char* text);

// The writer's logic; a subclass puts the bytes somewhere through WriteText. One thread at a time.
class cVXXmlWriter : public cKJUnknownImplT<cIVXXmlWriter> {
public:
    cVXXmlWriter() = default;
    ~cVXXmlWriter() override = default;

    // Answers 1 and cIVXXmlWriter::kIID. Release destroys the object when the count drops to 0.
    bool QueryInterface(uint32_t iid, void** out) override;

    bool WriteXmlHeader() override;
    bool BeginElement(const char* name) override;
    bool EndElement(const char* name) override;
    bool BeginProcessingInstruction(const char* target) override;
    bool EndProcessingInstruction() override;
    bool AppendAttribute(const char* name, const char* value) override;
    bool WriteCharData(const char* text) override;
    bool WriteCDATA(const char* text) override;
    bool WriteComment(const char* text) override;

    // Puts `count` bytes out as they are; false when they could not all be written.
    virtual bool WriteText(const char* text, uint32_t count) = 0;

protected:
    void SetIndent(bool indent) { mIndent = indent; }

private:
    enum class State : int32_t { kNothingOpen = 0, kStartTagOpen = 1, kInstructionOpen = 2, kCdataOpen = 3 };

    bool WriteString(const char* text);
    // Writes the bytes from `begin` up to `end`; nothing for an empty run.
    bool WriteRun(const char* begin, const char* end);
    bool CloseOpenPart();
    bool WriteIndentation();
    // Writes text with the control characters and byte sequences XML forbids replaced and, when `escape` is
    // set, with the markup characters written as entities.
    bool WriteFilteredText(const char* text, bool escape);
    bool WriteCdataText(const char* text);
    bool WriteCommentText(const char* text);

    bool mIndent = true;
    bool mHasContent = false;
    State mState = State::kNothingOpen;
    int32_t mDepth = 0;
    int32_t mIndentWidth = 2;
    // How many "]" (at most 2) end the text of the open CDATA section.
    int32_t mCdataBrackets = 0;
};
