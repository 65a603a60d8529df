/*
 * Writes one entry into an ini file, touching only the bytes around it. WriteEntry finds the
 * place: a file not there yet, a missing section, an existing key, or a section without the key.
 * It then hands ApplyEdit a byte range to cut and the text to put there. ApplyEdit edits mFile
 * directly when there is no path, and otherwise saves a whole new file through SaveContents. The
 * section index holds header offsets, so an edit ahead of other sections marks it as not loaded.
 */
#include "files/KJIniFile.h"

#include "files/internal/KJIniFileText.h"

namespace {

constexpr char kLineEnd[] = "\r\n";

} // namespace

// The number is stored as decimal text, so -5 becomes the two characters -5.
bool cKJIniFile::WriteNumber(const cKJString& section, const cKJString& key, int32_t number) {
    if (section.empty() || key.empty())
        return false;
    cKJString value;
    value.Sprintf("%d", number);
    return WriteEntry(section, key, value);
}

// Null bytes are accepted only with a count of zero.
bool cKJIniFile::WriteBinaryEntry(const cKJString& section, const cKJString& key, const void* bytes,
                                  uint32_t count) {
    if (section.empty() || key.empty() || (bytes == nullptr && count != 0))
        return false;
    return WriteEntry(section, key, cKJString(nKJIniFileText::HexText(bytes, count)));
}

bool cKJIniFile::WriteEntry(const cKJString& section, const cKJString& key, const cKJString& value) {
    if (section.empty() || key.empty())
        return false;
    if (!mPath.empty())
        mFile->SetPath(mPath);
    const std::string entryLine = nKJIniFileText::EntryLine(key, value);

    // With a path but no file there is nothing to search, so the new file is just the header line
    // and the entry, with no blank line before them.
    if (!mPath.empty() && !cKJFile::FileExists(mPath)) {
        Close();
        const bool saved = SaveContents(nKJIniFileText::HeaderLine(section) + entryLine);
        Finish();
        return saved;
    }

    // EnterSection comes after this load because earlier writes may have marked the index as not
    // loaded.
    if (!mSectionsLoaded && !LoadSectionNames(kForWriting))
        return false;
    if (!Open(kForWriting))
        return false;

    const SectionLookup lookup = EnterSection(section, kForWriting);
    if (lookup == SectionLookup::kFailed) {
        Finish();
        return false;
    }
    if (lookup == SectionLookup::kMissing) {
        const int32_t length = mFile->Length();
        bool endsWithLineEnd = false;
        if (length < 0 || !ReadEndsWithLineEnd(length, endsWithLineEnd)) {
            Finish();
            return false;
        }
        // One empty line goes between the last text and the new section.
        std::string text = endsWithLineEnd ? kLineEnd : std::string(kLineEnd) + kLineEnd;
        // The header's own offset, past the line ends put before it. At length 100, a file ending
        // in a line end gets 2 bytes and the header starts at 102; without one it gets 4 bytes and
        // the header starts at 104.
        const int32_t headerStart = length + static_cast<int32_t>(text.size());
        text += nKJIniFileText::HeaderLine(section) + entryLine;
        const bool saved = ApplyEdit(length, length, text);
        // The new section lies behind all the old text, so known offsets stay right and an index
        // that is still loaded only needs this one added.
        if (saved && mSectionsLoaded) {
            const std::string lowered = nKJIniFileText::Lowered(section);
            mSectionIndex.emplace(lowered, headerStart);
            mSectionNames.emplace(lowered, section);
        }
        Finish();
        return saved;
    }

    // Keys are matched without case. The first match is replaced and the search stops, so a later
    // duplicate stays; the new line takes the caller's spelling of the key.
    const std::string wanted = nKJIniFileText::Lowered(key);
    EntryLine entry;
    int32_t end = 0;
    bool saved = false;
    while (NextEntry(entry, end)) {
        if (nKJIniFileText::Lowered(entry.key) != wanted)
            continue;
        // The old line goes with its whole line-end run, so the blank lines after it go too.
        saved = ApplyEdit(entry.start, entry.next, entryLine);
        // The new line may differ in length from the old one, which shifts every later header. The
        // next write loads the index again.
        mSectionsLoaded = false;
        Finish();
        return saved;
    }
    // Here the section stops before the end of the file. Equal cut positions remove nothing, so
    // this is a pure insertion.
    if (end >= 0) {
        saved = ApplyEdit(end, end, entryLine);
        mSectionsLoaded = false;
        Finish();
        return saved;
    }
    // The section ends the file. A last line without a line end gets one, so the entry does not join it.
    const int32_t length = mFile->Length();
    bool endsWithLineEnd = false;
    if (length >= 0 && ReadEndsWithLineEnd(length, endsWithLineEnd))
        saved = ApplyEdit(length, length, endsWithLineEnd ? entryLine : kLineEnd + entryLine);
    Finish();
    return saved;
}

bool cKJIniFile::ReadEndsWithLineEnd(int32_t length, bool& endsWithLineEnd) {
    if (length == 0) {
        endsWithLineEnd = false;
        return true;
    }
    // Only the last byte is needed to tell whether new text would join the last line.
    char last = 0;
    if (mFile->SeekToPosition(length - 1) != length - 1 || !mFile->Read(&last, 1))
        return false;
    endsWithLineEnd = nKJIniFileText::IsLineEnd(last);
    return true;
}

bool cKJIniFile::ApplyEdit(int32_t cutStart, int32_t cutEnd, const std::string& text) {
    if (mPath.empty())
        return EditInPlace(cutStart, cutEnd, text);
    return SaveReplacing(cutStart, cutEnd, text);
}

bool cKJIniFile::EditInPlace(int32_t cutStart, int32_t cutEnd, const std::string& text) {
    const int32_t length = mFile->Length();
    // The tail must be in memory before the write, which may run over its old place.
    std::string tail;
    if (length < cutEnd || !ReadRange(cutEnd, length, tail))
        return false;
    const std::string replacement = text + tail;
    if (mFile->SeekToPosition(cutStart) != cutStart ||
        !mFile->Write(replacement.data(), static_cast<uint32_t>(replacement.size())))
        return false;
    // With length 100, a cut of 40 to 50 and 4 bytes of text, the tail is 50 bytes, 54 are written
    // at 40 and the new length is 94. Without SetLength the last 6 old bytes would remain.
    const int32_t newLength = cutStart + static_cast<int32_t>(replacement.size());
    if (newLength != length && !mFile->SetLength(newLength))
        return false;
    return mFile->Flush();
}

bool cKJIniFile::SaveReplacing(int32_t cutStart, int32_t cutEnd, const std::string& text) {
    const int32_t length = mFile->Length();
    // Both parts are read first because SaveContents closes mFile.
    std::string head;
    std::string tail;
    if (length < cutEnd || !ReadRange(0, cutStart, head) || !ReadRange(cutEnd, length, tail))
        return false;
    return SaveContents(head + text + tail);
}

bool cKJIniFile::ReadRange(int32_t from, int32_t to, std::string& bytes) {
    if (from < 0 || to < from)
        return false;
    std::string read(static_cast<size_t>(to - from), '\0');
    // An empty range succeeds without touching the file, as happens for the tail when text is
    // added at the end. On failure the caller's bytes keep their old value.
    if (read.empty()) {
        bytes.clear();
        return true;
    }
    if (mFile->SeekToPosition(from) != from || !mFile->Read(read.data(), static_cast<uint32_t>(read.size())))
        return false;
    bytes = std::move(read);
    return true;
}
