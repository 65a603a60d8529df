#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

// A settings file of sections ("[name]") and entries ("key = value"), read and edited where it lies.
//
// Grammar: a run of carriage returns and line feeds ends a line, so blank lines are never seen; a NUL
// byte reads as a space; leading spaces and tabs are ignored; an empty line or one that begins with
// ';' is a comment. A line that begins with '[' and has its first ']' at index 2 or later opens the
// section named by the text between them; any other '[' line opens none but still ends the section
// before it. Other lines are entries: the key is the text before the first '=' less trailing blanks
// (empty when there is no '='), the value the text after it less blanks at both ends. Section names and
// keys compare without ASCII case; the first section of a name and the first entry of a key win.
// Written lines are "[section]" and "key = value", each ending with "\r\n"; every other byte of the file
// is kept as it was.
//
// Names must be non-empty to be written. Every operation that touches the file "finishes" by closing it
// unless the leave-file-open flag is set (the default); reads leave the file open for reading, writes
// for reading and writing. Opening retries for up to 3 seconds while the file exists but can't be
// opened. Failures are a false (or 0) result; nothing is reported.
//
// Saving: when the ini path is set, an edit writes the whole new text into a temporary file in the
// file's folder, flushes it to disk, gives it the old file's permissions and renames it over the old
// file, so a failed save leaves the old file as it was. The file object is closed afterwards (its handle
// would still show the replaced file) and reopened by the next operation. A file object handed to
// SetFile with no ini path set is edited in place instead: the text after the change is moved.
//
// One thread uses an ini object at a time; it has no lock.
class cKJIniFile {
public:
    // Receives a section name or an entry's key, and the entry's value (empty for sections).
    using EnumCallback = void (*)(const cKJString& name, const cKJString& value, void* context);

    static constexpr bool kForWriting = true;
    static constexpr bool kForReading = false;
    static constexpr uint32_t kReadBufferSize = 4096;

    // A new cKJFile (without a path for the first form) buffered for reading only.
    cKJIniFile();
    explicit cKJIniFile(const cKJString& path);
    cKJIniFile(const cKJIniFile&) = delete;
    cKJIniFile& operator=(const cKJIniFile&) = delete;
    // Closes the file object when it is open and releases it.
    virtual ~cKJIniFile();

    virtual const cKJString& GetPath() const;
    // Closes first when the section index is loaded or the file object is open, so that no later
    // operation reads the old file through a handle still open on it.
    virtual void SetPath(const cKJString& path);
    // Borrowed; the ini object keeps its reference.
    virtual cIVXFile* GetFile() const;
    // Closes and takes a reference to `file` (the current object changes nothing). A null file makes a
    // new cKJFile with the ini path.
    virtual void SetFile(cIVXFile* file);
    // Closes the file object when open and forgets the section index. Always true.
    virtual bool Close();

    // False when the section or the key is missing or the file can't be read; `value` is then untouched.
    virtual bool ReadEntry(const cKJString& section, const cKJString& key, cKJString& value);
    // The entry read as a decimal number: optional sign and leading digits (other text may follow).
    // False when there are no digits or the number does not fit 32 bits.
    virtual bool ReadNumber(const cKJString& section, const cKJString& key, int32_t& number);
    // The entry read as pairs of hexadecimal digits into a new buffer of (value length / 2) bytes; returns
    // that count. A missing entry gives 0 with `buffer` untouched; a character that is not hexadecimal, or
    // an odd number of digits, gives 0 with `buffer` emptied.
    virtual uint32_t ReadBinaryEntry(const cKJString& section, const cKJString& key,
                                     std::unique_ptr<uint8_t[]>& buffer);
    // At most 2 x `size` digits of the entry converted into `buffer`; returns the bytes written. 0, with
    // `buffer` untouched, when the entry is missing, a digit is not hexadecimal or their number is odd.
    virtual uint32_t ReadBinaryEntry(const cKJString& section, const cKJString& key, void* buffer,
                                     uint32_t size);

    // Replaces the section's first entry of that key (the blank lines after it go), or adds the entry at
    // the end of the section (directly before the next section's header), or adds the section with the
    // entry at the end of the file after an empty line. A new file holds the header and the entry alone.
    // An entry added after a last line that has no line end gets a line of its own. False for an empty
    // section or key, or when the file can't be read, opened for writing or saved.
    virtual bool WriteEntry(const cKJString& section, const cKJString& key, const cKJString& value);
    // The number in decimal through WriteEntry.
    virtual bool WriteNumber(const cKJString& section, const cKJString& key, int32_t number);
    // The bytes as pairs of upper-case hexadecimal digits through WriteEntry.
    virtual bool WriteBinaryEntry(const cKJString& section, const cKJString& key, const void* bytes,
                                  uint32_t count);

    // Calls back for each entry of the section whose key and value are both non-empty, in file order,
    // with the key spelt as in the file. The callback runs after the file has been read; it may use
    // this object. False when the section is missing or the file can't be read.
    virtual bool EnumEntries(const cKJString& section, EnumCallback callback, void* context);
    // Calls back for each section in the byte order of the lower-cased names, spelt as in the file.
    virtual bool EnumSections(EnumCallback callback, void* context);
    virtual bool SectionExists(const cKJString& name);
    // Turning the flag off closes the file. Always true.
    virtual bool SetLeaveFileOpenBetweenOperations(bool leaveOpen);
    // Opens the file when it is not open and rebuilds the section index from its headers. False when the
    // file can't be opened. The file stays open.
    virtual bool LoadSectionNames(bool forWriting);
    // The next line at the file's position, without its line end, NUL bytes read as spaces; the position
    // moves past the whole run of line-end bytes. False at the end of the file.
    virtual bool GetFileLine(cKJString& line);
    // Opens the file object for reading and writing (created when missing) or for reading (it must
    // exist). True at once when it is already open with the access asked for; open for reading alone
    // when writing is asked for, it is reopened.
    virtual bool Open(bool forWriting);

private:
    enum class SectionLookup { kFound, kMissing, kFailed };

    // One entry line met by NextEntry: where it begins, where the next line begins, its key and value.
    struct EntryLine {
        int32_t start = 0;
        int32_t next = 0;
        cKJString key;
        cKJString value;
    };

    static cIVXFile* NewFile(const cKJString& path);
    // Calls Close unless the leave-file-open flag is set.
    void Finish();
    // Loads the index when it is not loaded (or the file object was closed behind it), finds the section
    // and positions the file after its header line.
    SectionLookup EnterSection(const cKJString& section, bool forWriting);
    // The next entry of the section entered: true with it. False at the section's end, with `end` the
    // start of the '[' line that ends it, or -1 at the end of the file.
    bool NextEntry(EntryLine& entry, int32_t& end);
    // Whether the file's last byte ends a line (false for an empty file); false when it can't be read.
    bool ReadEndsWithLineEnd(int32_t length, bool& endsWithLineEnd);
    // Replaces the bytes [cutStart, cutEnd) with `text`: through a temporary file when the ini path is
    // set (the file object is closed and the index forgotten), else in place.
    bool ApplyEdit(int32_t cutStart, int32_t cutEnd, const std::string& text);
    bool EditInPlace(int32_t cutStart, int32_t cutEnd, const std::string& text);
    bool SaveReplacing(int32_t cutStart, int32_t cutEnd, const std::string& text);
    // Writes `contents` into a new temporary file beside the ini path and renames it over the path.
    bool SaveContents(const std::string& contents);
    // Reads the bytes [from, to) of the file object.
    bool ReadRange(int32_t from, int32_t to, std::string& bytes);
    void ForgetIndex();

    cKJString mPath;
    bool mLeaveFileOpen = true;
    bool mSectionsLoaded = false;
    std::map<std::string, int32_t> mSectionIndex;
    std::map<std::string, cKJString> mSectionNames;
    cKJAutoRefCount<cIVXFile> mFile;
    bool mOpenedForWriting = false;
};
