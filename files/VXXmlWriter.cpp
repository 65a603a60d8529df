#include "files/VXXmlWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "host/VXUtf8.h"

namespace {

constexpr int32_t kIndentPiece = 64;
// A line feed and the spaces of one indentation piece.
constexpr char kIndentText[] = "\n"
                               "                                                                ";
static_assert(sizeof(kIndentText) == 1 + kIndentPiece + 1);

// UTF-8 of U+FFFD, written in place of a control character that XML 1.0 allows nowhere, not even as a
// character reference.
constexpr const char* kReplacementCharacter = "\xEF\xBF\xBD";

bool IsForbiddenControl(unsigned char byte) {
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

// How many bytes at `text` XML cannot take as they are and are replaced by one U+FFFD: a forbidden
// control byte or a byte that begins no valid UTF-8 sequence (1), the non-characters U+FFFE and U+FFFF
// (3). 0 for an allowed character, whose length goes to `length`. A document is UTF-8, so nothing else
// may reach it: one bad byte would make the whole file unreadable.
uint32_t ForbiddenBytesAt(const char* text, uint32_t& length) {
    const auto lead = static_cast<unsigned char>(text[0]);
    length = 1;
    if (lead < 0x80) {
        return IsForbiddenControl(lead) ? 1 : 0;
    }
    uint32_t codePoint = 0;
    // The terminator ends every sequence, so this never reads past the end of the text.
    const size_t sequence = vx::host::DecodeUtf8(text, SIZE_MAX, codePoint);
    if (sequence == 0) {
        return 1;
    }
    length = static_cast<uint32_t>(sequence);
    return codePoint == 0xFFFE || codePoint == 0xFFFF ? length : 0;
}

const char* EntityFor(char byte) {
    switch (byte) {
    case '"':
        return "&quot;";
    case '&':
        return "&amp;";
    case '\'':
        return "&apos;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        // A reader turns a bare carriage return into a line feed; the reference keeps it.
        return "&#13;";
    default:
        return nullptr;
    }
}

} // namespace

bool VXXmlWritesTextIntact(const char* text) {
    if (text == nullptr) {
        return true;
    }
    while (*text != '\0') {
        uint32_t length = 1;
        if (ForbiddenBytesAt(text, length) != 0) {
            return false;
        }
        text += length;
    }
    return true;
}

bool cVXXmlWriter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || iid != cIVXXmlWriter::kIID) {
        return cKJUnknownImplT::QueryInterface(iid, out);
    }
    *out = static_cast<cIVXXmlWriter*>(this);
    AddRef();
    return true;
}

bool cVXXmlWriter::WriteXmlHeader() {
    return BeginProcessingInstruction("xml") && AppendAttribute("version", "1.0") &&
           AppendAttribute("encoding", "UTF-8") && EndProcessingInstruction();
}

bool cVXXmlWriter::BeginElement(const char* name) {
    if (!CloseOpenPart() || !WriteIndentation() || !WriteString("<") || !WriteFilteredText(name, false)) {
        return false;
    }
    mState = State::kStartTagOpen;
    mHasContent = true;
    ++mDepth;
    return true;
}

bool cVXXmlWriter::EndElement(const char* name) {
    --mDepth;
    switch (mState) {
    case State::kInstructionOpen:
        return false;
    case State::kStartTagOpen:
        mState = State::kNothingOpen;
        mHasContent = false;
        return WriteString("/>");
    case State::kCdataOpen:
        if (!CloseOpenPart()) {
            return false;
        }
        break;
    case State::kNothingOpen:
        break;
    }
    // Without content directly before it (a child element or an instruction ended last), the end tag goes
    // on a line of its own.
    if (!mHasContent && !WriteIndentation()) {
        return false;
    }
    mHasContent = false;
    return WriteString("</") && WriteFilteredText(name, false) && WriteString(">");
}

bool cVXXmlWriter::BeginProcessingInstruction(const char* target) {
    if (!CloseOpenPart() || !WriteString("<?") || !WriteFilteredText(target, false)) {
        return false;
    }
    mHasContent = false;
    mState = State::kInstructionOpen;
    return true;
}

bool cVXXmlWriter::EndProcessingInstruction() {
    mHasContent = false;
    if (mState != State::kInstructionOpen) {
        mState = State::kNothingOpen;
        return false;
    }
    mState = State::kNothingOpen;
    return WriteString("?>");
}

bool cVXXmlWriter::AppendAttribute(const char* name, const char* value) {
    if (mState != State::kStartTagOpen && mState != State::kInstructionOpen) {
        return false;
    }
    return WriteString(" ") && WriteFilteredText(name, false) && WriteString("=\"") && WriteFilteredText(value, true) &&
           WriteString("\"");
}

bool cVXXmlWriter::WriteCharData(const char* text) {
    return CloseOpenPart() && WriteFilteredText(text, true);
}

bool cVXXmlWriter::WriteCDATA(const char* text) {
    if (mState != State::kCdataOpen) {
        if (!CloseOpenPart() || !WriteString("<![CDATA[")) {
            return false;
        }
        mState = State::kCdataOpen;
        mCdataBrackets = 0;
    }
    return WriteCdataText(text);
}

bool cVXXmlWriter::WriteComment(const char* text) {
    return CloseOpenPart() && WriteString("<!-- ") && WriteCommentText(text) && WriteString(" -->");
}

bool cVXXmlWriter::WriteString(const char* text) {
    if (text == nullptr || *text == '\0') {
        return true;
    }
    return WriteText(text, static_cast<uint32_t>(std::strlen(text)));
}

bool cVXXmlWriter::WriteRun(const char* begin, const char* end) {
    return begin == end || WriteText(begin, static_cast<uint32_t>(end - begin));
}

bool cVXXmlWriter::CloseOpenPart() {
    const State open = mState;
    mState = State::kNothingOpen;
    switch (open) {
    case State::kStartTagOpen:
        return WriteString(">");
    case State::kInstructionOpen:
        return WriteString("?>");
    case State::kCdataOpen:
        return WriteString("]]>");
    case State::kNothingOpen:
        break;
    }
    return true;
}

bool cVXXmlWriter::WriteIndentation() {
    if (!mIndent) {
        return true;
    }
    int32_t spaces = std::max(mDepth, 0) * mIndentWidth;
    int32_t piece = std::min(spaces, kIndentPiece);
    if (!WriteText(kIndentText, static_cast<uint32_t>(1 + piece))) {
        return false;
    }
    for (spaces -= piece; spaces > 0; spaces -= piece) {
        piece = std::min(spaces, kIndentPiece);
        if (!WriteText(kIndentText + 1, static_cast<uint32_t>(piece))) {
            return false;
        }
    }
    return true;
}

bool cVXXmlWriter::WriteFilteredText(const char* text, bool escape) {
    if (text == nullptr) {
        return true;
    }
    // Runs of ordinary bytes go out in one piece.
    const char* run = text;
    const char* position = text;
    while (*position != '\0') {
        uint32_t length = 1;
        const uint32_t forbidden = ForbiddenBytesAt(position, length);
        const char* replacement = nullptr;
        if (forbidden != 0) {
            replacement = kReplacementCharacter;
            length = forbidden;
        } else if (escape) {
            replacement = EntityFor(*position);
        }
        if (replacement != nullptr && (!WriteRun(run, position) || !WriteString(replacement))) {
            return false;
        }
        position += length;
        if (replacement != nullptr) {
            run = position;
        }
    }
    return WriteRun(run, position);
}

bool cVXXmlWriter::WriteCdataText(const char* text) {
    if (text == nullptr) {
        return true;
    }
    const char* run = text;
    const char* position = text;
    while (*position != '\0') {
        const char byte = *position;
        uint32_t length = 1;
        const uint32_t forbidden = ForbiddenBytesAt(position, length);
        if (byte == '>' && mCdataBrackets >= 2) {
            // "]]>" would end the section: end it after the brackets (which may have come with an earlier
            // call) and let the '>' open the next one.
            if (!WriteRun(run, position) || !WriteString("]]><![CDATA[")) {
                return false;
            }
            run = position;
            mCdataBrackets = 0;
        } else if (byte == ']') {
            mCdataBrackets = std::min(mCdataBrackets + 1, 2);
        } else if (forbidden != 0) {
            if (!WriteRun(run, position) || !WriteString(kReplacementCharacter)) {
                return false;
            }
            length = forbidden;
            run = position + length;
            mCdataBrackets = 0;
        } else {
            mCdataBrackets = 0;
        }
        position += length;
    }
    return WriteRun(run, position);
}

bool cVXXmlWriter::WriteCommentText(const char* text) {
    if (text == nullptr) {
        return true;
    }
    const char* run = text;
    const char* position = text;
    while (*position != '\0') {
        const char byte = *position;
        uint32_t length = 1;
        const uint32_t forbidden = ForbiddenBytesAt(position, length);
        const bool repeatedHyphen = byte == '-' && position != text && position[-1] == '-';
        if (!repeatedHyphen && forbidden == 0) {
            position += length;
            continue;
        }
        if (!WriteRun(run, position) || (forbidden != 0 && !WriteString(kReplacementCharacter))) {
            return false;
        }
        position += forbidden != 0 ? forbidden : 1;
        run = position;
    }
    return WriteRun(run, position);
}
