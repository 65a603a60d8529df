#include "files/VXXmlWriter.h"

#include <algorithm>
#include <cstring>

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
    default:
        return nullptr;
    }
}

} // namespace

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
    if (!CloseOpenPart() || !WriteIndentation() || !WriteString("<") || !WriteString(name)) {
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
    return WriteString("</") && WriteString(name) && WriteString(">");
}

bool cVXXmlWriter::BeginProcessingInstruction(const char* target) {
    if (!CloseOpenPart() || !WriteString("<?") || !WriteString(target)) {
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
    return WriteString(" ") && WriteString(name) && WriteString("=\"") && WriteFilteredText(value, true) &&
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
    for (; *position != '\0'; ++position) {
        const char* replacement = nullptr;
        if (IsForbiddenControl(static_cast<unsigned char>(*position))) {
            replacement = kReplacementCharacter;
        } else if (escape) {
            replacement = EntityFor(*position);
        }
        if (replacement == nullptr) {
            continue;
        }
        if (!WriteRun(run, position) || !WriteString(replacement)) {
            return false;
        }
        run = position + 1;
    }
    return WriteRun(run, position);
}

bool cVXXmlWriter::WriteCdataText(const char* text) {
    if (text == nullptr) {
        return true;
    }
    const char* run = text;
    const char* position = text;
    for (; *position != '\0'; ++position) {
        const char byte = *position;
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
        } else if (IsForbiddenControl(static_cast<unsigned char>(byte))) {
            if (!WriteRun(run, position) || !WriteString(kReplacementCharacter)) {
                return false;
            }
            run = position + 1;
            mCdataBrackets = 0;
        } else {
            mCdataBrackets = 0;
        }
    }
    return WriteRun(run, position);
}

bool cVXXmlWriter::WriteCommentText(const char* text) {
    if (text == nullptr) {
        return true;
    }
    const char* run = text;
    const char* position = text;
    for (; *position != '\0'; ++position) {
        const char byte = *position;
        const bool repeatedHyphen = byte == '-' && position != text && position[-1] == '-';
        const bool forbidden = IsForbiddenControl(static_cast<unsigned char>(byte));
        if (!repeatedHyphen && !forbidden) {
            continue;
        }
        if (!WriteRun(run, position) || (forbidden && !WriteString(kReplacementCharacter))) {
            return false;
        }
        run = position + 1;
    }
    return WriteRun(run, position);
}
