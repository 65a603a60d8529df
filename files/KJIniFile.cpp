/*
 * Finds sections and entries in a settings file by scanning its text through a file object, and
 * manages when that object is opened and closed. LoadSectionNames records the byte offset of each
 * section's first header. EnterSection looks a name up there and places the file just after the
 * header, from where repeated NextEntry calls walk the entries. The file position is therefore
 * shared state: anything that moves it between these calls breaks the walk. Offsets hold only for
 * the text that was scanned, so Close forgets them.
 */
#include "files/KJIniFile.h"

#include <chrono>
#include <thread>

#include "files/internal/KJIniFileText.h"

namespace {

constexpr uint32_t kLineChunkSize = 40;
// With a pause of at least 250 ms after each failed try, 3 seconds allow at most 12 tries.
constexpr std::chrono::seconds kOpenRetryTime{3};
constexpr std::chrono::milliseconds kOpenRetryPause{250};

} // namespace

cKJIniFile::cKJIniFile() : mFile(NewFile(cKJString())) {}

cKJIniFile::cKJIniFile(const cKJString& path) : mPath(path), mFile(NewFile(path)) {}

cKJIniFile::~cKJIniFile() {
    if (mFile && mFile->IsOpen())
        mFile->Close();
}

cIVXFile* cKJIniFile::NewFile(const cKJString& path) {
    cKJFile* file = new cKJFile(path);
    file->SetBuffering(kReadBufferSize, 0);
    return file;
}

const cKJString& cKJIniFile::GetPath() const {
    return mPath;
}

void cKJIniFile::SetPath(const cKJString& path) {
    if (mSectionsLoaded || mFile->IsOpen())
        Close();
    // The file object learns of the new path only at the next Open.
    mPath = path;
}

cIVXFile* cKJIniFile::GetFile() const {
    return mFile;
}

void cKJIniFile::SetFile(cIVXFile* file) {
    if (file != nullptr && file == mFile)
        return;
    // This must come before mFile is replaced: it closes the old object and drops offsets that
    // mean nothing in another file.
    Close();
    if (file == nullptr) {
        mFile = NewFile(mPath);
        return;
    }
    // The holder takes the new reference before it releases the old object.
    mFile = file;
}

bool cKJIniFile::Close() {
    if (mFile->IsOpen())
        mFile->Close();
    ForgetIndex();
    return true;
}

void cKJIniFile::ForgetIndex() {
    mSectionIndex.clear();
    mSectionNames.clear();
    // The next lookup sees this flag and scans the file again, so it must change together with the
    // two maps.
    mSectionsLoaded = false;
}

void cKJIniFile::Finish() {
    if (!mLeaveFileOpen)
        Close();
}

bool cKJIniFile::SetLeaveFileOpenBetweenOperations(bool leaveOpen) {
    if (leaveOpen == mLeaveFileOpen)
        return true;
    mLeaveFileOpen = leaveOpen;
    if (!leaveOpen)
        Close();
    return true;
}

bool cKJIniFile::Open(bool forWriting) {
    const int32_t wanted = forWriting ? cIVXFile::kAccessReadWrite : cIVXFile::kAccessRead;
    int32_t access = 0;
    int32_t creation = 0;
    int32_t share = 0;
    if (mFile->GetOpenModes(access, creation, share)) {
        // A file open for reading and writing also serves a read request. mOpenedForWriting then
        // records the request, not the wider access the file has.
        if ((access & wanted) == wanted) {
            mOpenedForWriting = forWriting;
            return true;
        }
        // An open file object keeps its modes when asked to open again, so it must be closed first.
        mFile->Close();
    }
    // Without an ini path, an object handed to SetFile keeps the path it came with.
    if (!mPath.empty())
        mFile->SetPath(mPath);
    const auto start = std::chrono::steady_clock::now();
    // Another process may hold the file for a moment; a missing file is not worth waiting for.
    while (std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start) <
           kOpenRetryTime) {
        // Writing creates a missing file and shares it with nobody; reading needs an existing file
        // and admits other readers.
        const bool opened =
            forWriting ? mFile->Open(cIVXFile::kAccessReadWrite, cIVXFile::kOpenAlways, cIVXFile::kShareNone)
                       : mFile->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead);
        if (opened) {
            mOpenedForWriting = forWriting;
            return true;
        }
        if (!mFile->Exists())
            return false;
        std::this_thread::sleep_for(kOpenRetryPause);
    }
    return false;
}

bool cKJIniFile::LoadSectionNames(bool forWriting) {
    ForgetIndex();
    // A file that is already open is used with the access it has, whatever `forWriting` says.
    if (!mFile->IsOpen() && !Open(forWriting))
        return false;
    mFile->SeekToBegin();
    for (;;) {
        // Taken before the line is read, so that the offset points at the header line itself, its
        // leading blanks included.
        const int32_t start = mFile->Position();
        cKJString line;
        if (!GetFileLine(line))
            break;
        nKJIniFileText::StripLeadingBlanks(line);
        cKJString name;
        if (!nKJIniFileText::SectionName(line, name))
            continue;
        // The first header of a name is the one that counts.
        const std::string lowered = nKJIniFileText::Lowered(name);
        // emplace keeps an existing key: with "[Video]" at 0 and "[VIDEO]" at 120, "video" stays
        // at 0 and is spelt "Video".
        mSectionIndex.emplace(lowered, start);
        mSectionNames.emplace(lowered, name);
    }
    mSectionsLoaded = true;
    return true;
}

bool cKJIniFile::GetFileLine(cKJString& line) {
    line.clear();
    bool readAnything = false;
    char chunk[kLineChunkSize];
    for (;;) {
        const int32_t chunkStart = mFile->Position();
        uint32_t count = kLineChunkSize;
        // A last line without a line end whose length is a multiple of 40 ends here, with its text
        // already in `line`.
        if (chunkStart < 0 || !mFile->ReadWithCount(chunk, count) || count == 0)
            return readAnything;
        readAnything = true;
        uint32_t end = 0;
        while (end < count && !nKJIniFileText::IsLineEnd(chunk[end]))
            ++end;
        for (uint32_t index = 0; index < end; ++index)
            line.push_back(chunk[index] == '\0' ? ' ' : chunk[index]);
        // No line end in the chunk: a short chunk means the file is finished, a full one that the
        // line goes on. A line of 50 characters takes one full chunk and ends at index 10 of the
        // second.
        if (end == count) {
            if (count < kLineChunkSize)
                return true;
            continue;
        }
        // The whole run of line-end bytes belongs to this line, so blank lines never come back as lines.
        mFile->SeekToPosition(chunkStart + static_cast<int32_t>(end));
        for (;;) {
            char byte = 0;
            uint32_t one = 1;
            if (!mFile->ReadWithCount(&byte, one) || one == 0)
                return true;
            if (!nKJIniFileText::IsLineEnd(byte)) {
                // The byte just read begins the next line and has to be given back.
                mFile->SeekToRelativePosition(-1);
                return true;
            }
        }
    }
}

cKJIniFile::SectionLookup cKJIniFile::EnterSection(const cKJString& section, bool forWriting) {
    // The file object can be closed from outside through GetFile, so a loaded index alone is not
    // enough.
    if ((!mSectionsLoaded || !mFile->IsOpen()) && !LoadSectionNames(forWriting))
        return SectionLookup::kFailed;
    const auto found = mSectionIndex.find(nKJIniFileText::Lowered(section));
    if (found == mSectionIndex.end())
        return SectionLookup::kMissing;
    const int32_t length = mFile->Length();
    // The file may have become shorter since the scan; an offset outside it is a failure, not a
    // missing section.
    if (found->second >= length || mFile->SeekToPosition(found->second) != found->second)
        return SectionLookup::kFailed;
    cKJString header;
    // The header's text is not needed; reading it moves the position to the first line of the
    // section.
    if (!GetFileLine(header))
        return SectionLookup::kFailed;
    return SectionLookup::kFound;
}

bool cKJIniFile::NextEntry(EntryLine& entry, int32_t& end) {
    for (;;) {
        const int32_t start = mFile->Position();
        cKJString line;
        if (!GetFileLine(line)) {
            end = -1;
            return false;
        }
        nKJIniFileText::StripLeadingBlanks(line);
        if (nKJIniFileText::IsComment(line))
            continue;
        // IsComment has already taken out empty lines, so line[0] exists.
        if (line[0] == '[') {
            end = start;
            return false;
        }
        entry.start = start;
        // Blank lines after the entry fall inside its range: "a = 1" at 50 followed by two "\r\n"
        // gives next = 50 + 5 + 4 = 59.
        entry.next = mFile->Position();
        nKJIniFileText::SplitEntry(line, entry.key, entry.value);
        return true;
    }
}
