/*
 * Loads scripts, cuts them into lines and runs the lines as commands. A pattern becomes a sorted
 * list of paths; each path is resolved, loaded and cut up, and a line then passes comment removal,
 * meta commands, variable substitution and argument splitting before its command executes.
 * Commands can start further parsing, so open files and line buffers are kept on stacks that guard
 * objects unwind on errors. An error picks up its command text on the way out and its file and
 * line once, while mParseAborted marks errors that are neither ignored nor collected.
 */
#include "cmdparser/VXCommandParserBaseParser.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include "cmdparser/VXCommandParserError.h"
#include "files/KJDirectory.h"
#include "files/KJPathFunctions.h"
#include "framework/VXExceptionBase.h"
#include "shell/KRNPathCase.h"
#include "system/KJStd.h"

// Reading scripts: files, patterns, texts, lines and comments.

namespace nVXCommandParser {

namespace {

// True when the folder entry is a link (to a folder): descending into it could repeat a folder for ever.
bool IsLink(const std::string& path) {
    std::string host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    // lstat on a path ending in '/' follows the link and reports the folder behind it, so the link
    // would go unnoticed. The size test leaves a lone "/" alone.
    while (host.size() > 1 && host.back() == '/') {
        host.pop_back();
    }
    struct stat info {};
    // The spelling as given is tried first, the case-resolved one only when that fails. If neither
    // exists, the answer is false and the caller treats the entry as an ordinary folder.
    if (lstat(host.c_str(), &info) != 0 && lstat(KRN::ResolvePathCase(host).c_str(), &info) != 0) {
        return false;
    }
    return S_ISLNK(info.st_mode);
}

// The files matching the filter in the folder and, below it, in every subfolder that is not a link.
void ListFilesBelow(const std::string& folder, const cKJString& filter, std::vector<std::string>& paths) {
    std::string base = folder;
    // An empty folder stays empty: a separator added to it would turn a relative path into one
    // from the root.
    if (!base.empty() && base.back() != '/' && base.back() != '\\') {
        base += '\\';
    }
    cKJDirectory directory{cKJString(base), false};
    directory.SetNewDirectoryEntryFilter(filter, false);
    ilist<cKJString> files;
    directory.ReadDirectoryFileEntriesIntoStringList(files);
    for (const cKJString& name : files) {
        paths.push_back(base + name);
    }
    // The pattern is meant for file names, so it is replaced before the subfolders are read; the
    // recursion passes the original pattern on to every level.
    directory.SetNewDirectoryEntryFilter(cKJString(), false);
    ilist<cKJString> folders;
    directory.ReadDirectoryDirectoryEntriesIntoStringList(folders, 0);
    for (const cKJString& name : folders) {
        const std::string child = base + name;
        if (!IsLink(child)) {
            ListFilesBelow(child, filter, paths);
        }
    }
}

// Pushes an entry on a stack for its lifetime and pops it on every way out.
template <typename tEntry> class cStackEntry {
public:
    cStackEntry(std::vector<tEntry>& stack, tEntry entry) : mStack(stack) {
        mStack.push_back(std::move(entry));
    }
    ~cStackEntry() { mStack.pop_back(); }
    // A copy would pop the same stack a second time. The guard holds only a reference, so the
    // stack must outlive it, and guards on one stack must end in reverse order of creation.
    cStackEntry(const cStackEntry&) = delete;
    cStackEntry& operator=(const cStackEntry&) = delete;

private:
    std::vector<tEntry>& mStack;
};

// The device and inode of the file a program path names, links followed; false when it names none.
bool FileIdentity(const char* path, std::pair<uint64_t, uint64_t>& identity) {
    std::string host = path;
    std::replace(host.begin(), host.end(), '\\', '/');
    struct stat info {};
    if (stat(host.c_str(), &info) != 0 && stat(KRN::ResolvePathCase(host).c_str(), &info) != 0) {
        return false;
    }
    // Both numbers are needed, because an inode number is unique only within its device.
    identity = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

} // namespace

// Takes a line buffer from the free list for one ParseCommand call and gives it back on every way out.
class cBaseParser::cLineBufferLease {
public:
    // The buffer moves to mLineBuffersInUse, whose size therefore is the current nesting depth of
    // commands. A nested command gets a buffer of its own and cannot overwrite the line that its
    // caller is still executing.
    explicit cLineBufferLease(cBaseParser& parser) : mParser(parser) {
        std::unique_ptr<cLineBuffer> buffer;
        if (parser.mFreeLineBuffers.empty()) {
            buffer = std::make_unique<cLineBuffer>();
        } else {
            buffer = std::move(parser.mFreeLineBuffers.back());
            parser.mFreeLineBuffers.pop_back();
        }
        // A reused buffer still holds its previous line, and ExtractLine appends to what it is
        // given.
        buffer->mLine.Resize(0);
        // The raw pointer stays valid when the vectors grow or shift, since they move only the
        // unique_ptr and not the buffer.
        mBuffer = buffer.get();
        parser.mLineBuffersInUse.push_back(std::move(buffer));
    }
    ~cLineBufferLease() {
        auto& inUse = mParser.mLineBuffersInUse;
        // The search starts at the end because the innermost lease is normally the first to
        // finish. Finding the buffer by pointer keeps the result right for another order too.
        for (size_t i = inUse.size(); i-- > 0;) {
            if (inUse[i].get() == mBuffer) {
                mParser.mFreeLineBuffers.push_back(std::move(inUse[i]));
                inUse.erase(inUse.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
    }
    cLineBufferLease(const cLineBufferLease&) = delete;
    cLineBufferLease& operator=(const cLineBufferLease&) = delete;

    cLineBuffer& Buffer() { return *mBuffer; }

private:
    cBaseParser& mParser;
    cLineBuffer* mBuffer;
};

// Purely a check of the text: the disk is not consulted, and both slashes count as separators. It
// throws when the name is refused and otherwise changes nothing.
void cBaseParser::CheckIncludedName(const char* name) {
    // A name written in a script stays inside the folder of that script: no full path, no drive or scheme,
    // and no ".." that climbs above the folder.
    bool refused = name[0] == '/' || name[0] == '\\';
    const char* colon = std::strchr(name, ':');
    if (colon != nullptr) {
        refused = true;
    }
    // Depth is counted below the script's folder and must not drop under zero at any point.
    // "a/../b" goes 1, 0, 1 and passes; "a/../../b" goes 1, 0, -1 and is refused, even though it
    // names a folder again afterwards.
    int depth = 0;
    const char* part = name;
    while (!refused) {
        const char* end = part;
        while (*end != '\0' && *end != '/' && *end != '\\') {
            ++end;
        }
        size_t length = static_cast<size_t>(end - part);
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            // Empty parts, as in "a//b", and "." leave the depth unchanged; counting them would
            // let a later ".." climb out unnoticed.
            refused = --depth < 0;
        } else if (length != 0 && !(length == 1 && part[0] == '.')) {
            ++depth;
        }
        if (*end == '\0') {
            break;
        }
        part = end + 1;
    }
    if (refused) {
        throw cError("Path outside the folder of the including script: %s", name);
    }
}

// Compares names character by character with '/' and '\\' taken as equal. Case does count here;
// two spellings of one file on disk are caught by the identity test in ParseFile.
bool cBaseParser::IsBeingParsed(const char* path) const {
    const auto same = [](char a, char b) {
        return a == b || ((a == '/' || a == '\\') && (b == '/' || b == '\\'));
    };
    const size_t length = std::strlen(path);
    for (const std::string& name : mParseStack) {
        if (name.size() == length && std::equal(name.begin(), name.end(), path, same)) {
            return true;
        }
    }
    return false;
}

// The flag must be set before the throw: ParseFileRaw and ParseFiles read it while the error
// passes through and then let it go on, even when mIgnoreErrors is set. It is cleared when a new
// outermost parse starts.
void cBaseParser::AbortParse(const std::string& message) {
    mParseAborted = true;
    throw cError::FromText(message);
}

// Resolves, checks and loads one file, then hands its text to ParseFileRaw. With kResolveRelative
// the name is taken relative to mFilePath, the file being parsed at the moment, and must pass
// CheckIncludedName first.
void cBaseParser::ParseFile(const char* path, uint32_t flags) {
    cKJString resolved(path);
    if ((flags & kResolveRelative) != 0) {
        CheckIncludedName(path);
        mSource->ResolvePath(path, mFilePath.c_str(), resolved);
    }
    if (!mSource->PathSupported(resolved.c_str())) {
        mLastError = cError("Path type not supported: %s", path).Message();
        throw cError::FromText(mLastError);
    }
    // Including it again would repeat the same includes without end. A file is known by its name and,
    // where it is one on disk, by its identity, which also catches a loop through a link.
    std::pair<uint64_t, uint64_t> identity;
    // A path that names no file on disk has no identity, and then only the name comparison can
    // find a loop.
    const bool identified = FileIdentity(resolved.c_str(), identity);
    if (IsBeingParsed(resolved.c_str()) ||
        (identified &&
         std::find(mFileIdentities.begin(), mFileIdentities.end(), identity) != mFileIdentities.end())) {
        AbortParse(cError("Include loop: '%s' is already being parsed", resolved.c_str()).Message());
    }
    ivector<char> text;
    // An empty result is treated like a missing file, so the size() - 1 below cannot wrap around.
    // With kMissingIsNoError both cases return silently.
    if (!mSource->LoadResource(resolved.c_str(), text) || text.empty()) {
        if ((flags & kMissingIsNoError) == 0) {
            throw cError("File not found");
        }
        return;
    }
    // The identity is pushed only once the file has loaded, and it is popped when this call ends,
    // so including the same file twice in a row is allowed; only nesting it in itself is refused.
    std::optional<cStackEntry<std::pair<uint64_t, uint64_t>>> onStack;
    if (identified) {
        onStack.emplace(mFileIdentities, identity);
    }
    // The last byte of the loaded text is left out of the length.
    ParseFileRaw(text.data(), static_cast<uint32_t>(text.size() - 1), resolved.c_str());
}

// Parses every file that matches the pattern. A failing file does not stop the others: the
// messages are collected and thrown as one error at the end. A pattern without matches is no
// error.
void cBaseParser::ParseFiles(const char* pattern, uint32_t flags) {
    // ParseFile can fail before ParseFileRaw clears the flag, for example with "File not found". A
    // flag left from an earlier run would then make that ordinary failure end the whole run.
    if (mParseStack.empty()) {
        mParseAborted = false;
    }
    cKJString resolved(pattern);
    if ((flags & kResolveRelative) != 0) {
        CheckIncludedName(pattern);
        mSource->ResolvePath(pattern, mFilePath.c_str(), resolved);
    }
    cKJString folder;
    cKJString name;
    cKJString extension;
    Splitpath(resolved, nullptr, &folder, &name, &extension);
    cKJString filter = name;
    filter.Append(extension);
    ilist<cKJString> listed;
    cKJDirectory directory(folder, false);
    directory.SetNewDirectoryEntryFilter(filter, false);
    std::vector<std::string> paths;
    if ((flags & kSubfolders) != 0) {
        ListFilesBelow(folder, filter, paths);
    } else {
        directory.ReadDirectoryFileEntriesIntoStringList(listed);
        std::string base = folder;
        if (!base.empty() && base.back() != '/' && base.back() != '\\') {
            base += '\\';
        }
        for (const cKJString& entry : listed) {
            paths.push_back(base + entry);
        }
    }
    // The host lists a folder in no particular order; sorted, a run is the same on every machine.
    std::sort(paths.begin(), paths.end());
    std::string collected;
    // The first failure writes the heading, so an empty string means that no file failed. Each
    // failure then adds its path on one line and its message, indented by a tab, on the next.
    auto collect = [&collected](const std::string& path, const char* text) {
        if (collected.empty()) {
            collected = "Errors parsing files!\n";
        }
        collected += "\n" + path;
        collected += text != nullptr ? std::string("\n\t") + text : std::string("\n\tUnknown exception");
    };
    for (const std::string& path : paths) {
        try {
            // The paths were already built from the resolved folder; resolving them again would
            // apply the including script's folder twice and run the check for relative names on
            // them.
            ParseFile(path.c_str(), flags & ~kResolveRelative);
        } catch (const cIVXExceptionBase& error) {
            if (mParseAborted) {
                throw;
            }
            collect(path, error.What());
        } catch (...) {
            if (mParseAborted) {
                throw;
            }
            collect(path, nullptr);
        }
    }
    if (!collected.empty()) {
        throw cError::FromText(collected);
    }
}

// Runs a text held in memory, with name serving for messages and as the base for relative
// includes; null counts as an empty name. The caller's text is not modified.
void cBaseParser::ParseFileRaw(char* text, uint32_t length, const char* name) {
    const std::string savedPath = mFilePath;
    mFilePath = name != nullptr ? name : "";
    // Only the outermost text clears the flag. A nested one must leave it alone, or an abort could
    // be lost on its way out.
    if (mParseStack.empty()) {
        mParseAborted = false;
    }
    const cStackEntry<std::string> onStack(mParseStack, mFilePath);
    // The depths at entry are the reference for the checks at the end, so a text may be run inside
    // a block that its caller has open but must close whatever it opens itself.
    const size_t blockDepth = mBlockStack.size();
    const size_t metaDepth = mMetaStack.size();
    // Only `length` bytes are read; the lines are cut in a copy, so the text needs no terminating zero.
    std::vector<char> lines(text, text + length);
    lines.push_back('\0');
    char* cursor = lines.data();
    char* const end = lines.data() + length;
    int32_t lineNumber = 0;
    for (;;) {
        char* line = cursor;
        while (cursor < end && *cursor != '\r' && *cursor != '\n') {
            ++cursor;
        }
        // The piece after the final line break is still run as a line, so "a\n" gives "a" and then
        // an empty line, and an empty text gives one empty line.
        bool last = cursor >= end;
        if (!last) {
            char terminator = *cursor;
            *cursor++ = '\0';
            // Two different break characters in a row are one line end, two equal ones are two.
            // "\r\n" therefore counts once, while "\n\n" keeps its empty line and the line numbers
            // stay right.
            if (cursor < end && (*cursor == '\r' || *cursor == '\n') && *cursor != terminator) {
                ++cursor;
            }
        }
        // The local counter is the one that counts, because a nested file overwrites mLineNumber
        // while its own lines run.
        mLineNumber = ++lineNumber;
        try {
            ParseCommand(line);
        } catch (const cIVXExceptionBase&) {
            // Only the innermost file adds its location and writes the log entry. Once
            // mErrorReported is set, the enclosing files pass the message on without a second
            // prefix.
            if (!mErrorReported) {
                mLastError = cError("%s(%d): error: ", mFilePath.c_str(), lineNumber).Message() + mLastError;
                mLastError.resize(std::min<size_t>(mLastError.size(), cError::kMaxMessageLength));
                cKJStd(cKJStd::kLogMessageType, __FILE__, __LINE__)
                    .LogSprintf("CommandParser", 2, "\n%s\n", mLastError.c_str());
            }
            if (!mIgnoreErrors || mParseAborted) {
                mErrorReported = true;
                throw cError::FromText(mLastError);
            }
        }
        if (last) {
            break;
        }
    }
    if (mBlockStack.size() != blockDepth) {
        throw cError("Unbalanced block command in '%s': too many or two few 'end's.\n", mFilePath.c_str());
    }
    if (mMetaStack.size() != metaDepth) {
        throw cError("Unbalanced meta command in '%s': look for missing close tag (e.g. endif/enddef)\n",
                     mFilePath.c_str());
    }
    mFilePath = savedPath;
}

// Runs one line through all stages. A line can end early without error: when nothing is left after
// comments, when a meta command takes it, or when it splits into no arguments.
void cBaseParser::ParseCommand(const char* line) {
    mConditionalLevel = -1;
    // A macro's own lines lost their comments when recorded, and their substituted arguments may hold "#";
    // lines of a file included by a macro are read as in any other file.
    const bool macroLine = mNextLineIsMacroLine;
    // The flag is cleared before anything runs, so it applies to this line only and not to lines
    // that the command itself starts.
    mNextLineIsMacroLine = false;
    try {
        // Checked before the lease is taken. It stops endless recursion, such as a macro calling
        // itself, with a message before the program's stack runs out.
        if (static_cast<int32_t>(mLineBuffersInUse.size()) >= kMaxNestingDepth) {
            AbortParse(
                cError("Commands nested too deeply (more than %d levels)", int(kMaxNestingDepth)).Message());
        }
        cLineBufferLease lease(*this);
        cLineBuffer& buffer = lease.Buffer();
        if (macroLine) {
            buffer.mLine.FromChar(line);
        } else {
            ExtractLine(line, buffer.mLine);
        }
        if (buffer.mLine.Strlen() == 0) {
            return;
        }
        // An open meta command sees the line before substitution, so a line it takes may contain
        // variables that do not exist. MetaParse returning false means that the line is used up.
        // mConditionalStack must not be empty whenever mMetaStack has an entry.
        if (!mMetaStack.empty() && !mMetaStack.back()->MetaParse(&buffer.mLine, mConditionalStack.back().mActive)) {
            return;
        }
        SubstituteVariables(&buffer.mLine, true);
        buffer.mArguments.SplitIntoArguments(buffer.mLine.c_str(), true, mCaseSensitive);
        if (buffer.mArguments.NumArguments() == 0) {
            return;
        }
        cICommand* command = CommandLookup(buffer.mArguments[0],
                                           static_cast<uint32_t>(buffer.mArguments.ArgumentStringLength(0)));
        if (command == nullptr) {
            throw cError("Unknown command");
        }
        // The reference is held until Execute and the switch check are done with the command.
        cKJAutoRefCount<cICommand> held(command);
        mConditionalLevel = static_cast<int32_t>(mConditionalStack.size()) + command->GetConditionalLevelAdjustment();
        command->Execute(&buffer.mArguments);
        if (command->HandlesAllArguments()) {
            buffer.mArguments.CheckForUnhandledSwitches();
        }
    } catch (const cError& error) {
        ThrowInCommand(error.Message(), line, false);
    } catch (const cIVXExceptionBase& error) {
        ThrowInCommand(error.What(), line, true);
    }
}

// Common end of a failed command: adds the command text to the message, stores it in mLastError,
// where ParseFileRaw picks it up, and throws. Commands nested in each other add one "in command"
// line each, which is why the length is capped.
void cBaseParser::ThrowInCommand(const std::string& message, const char* line, bool unknownType) {
    OnErrorClearParserTempState();
    mLastError = message + (unknownType ? " (unknown exception type)" : "") + "\n      in command '" + line + "'";
    mLastError.resize(std::min<size_t>(mLastError.size(), cError::kMaxMessageLength));
    throw cError::FromText(mLastError);
}

// Runs a command whose line was prepared beforehand, under the same nesting limit, conditional
// level and error wrapping as ParseCommand. The line text is requested only after a failure, so
// context must still be valid after work has thrown.
void cBaseParser::RunPreparedCommand(cICommand* command, tPreparedWork work, tPreparedLine lineText, void* context) {
    mConditionalLevel = -1;
    mNextLineIsMacroLine = false;
    try {
        if (static_cast<int32_t>(mLineBuffersInUse.size()) >= kMaxNestingDepth) {
            AbortParse(
                cError("Commands nested too deeply (more than %d levels)", int(kMaxNestingDepth)).Message());
        }
        // The lease counts towards the nesting limit as the line's own buffer would.
        cLineBufferLease lease(*this);
        cKJAutoRefCount<cICommand> held(command);
        mConditionalLevel = static_cast<int32_t>(mConditionalStack.size()) + command->GetConditionalLevelAdjustment();
        work(context);
    } catch (const cError& error) {
        ThrowInCommand(error.Message(), lineText(context).c_str(), false);
    } catch (const cIVXExceptionBase& error) {
        ThrowInCommand(error.What(), lineText(context).c_str(), true);
    }
}

// Appends the text outside comments to out and returns whether out holds anything. '#' starts a
// comment to the end of the line, and "#<" and "#>" enclose block comments that can nest and span
// lines through mBlockCommentDepth. "a #< b #> c" gives "a ", then " c".
bool cBaseParser::ExtractLine(const char* text, cIVXString& out) {
    const char* start = text;
    const char* end = text + std::strlen(text);
    // Trimming happens only when the line starts outside a block comment, and before comments are
    // cut, so a space in front of a trailing comment stays in the result.
    if (mBlockCommentDepth == 0) {
        while (start < end && IsWhiteSpace(*start)) {
            ++start;
        }
        while (end > start && IsWhiteSpace(end[-1])) {
            --end;
        }
    }
    // lineStart marks the beginning of text not yet copied, search the place where the scan goes
    // on. They differ inside a block comment, where nothing is copied.
    const char* lineStart = start;
    const char* search = start;
    for (;;) {
        // Outside block comments a double-quoted run is one argument of the line, and a '#' inside it is text:
        // the argument splitter pairs the quotes the same way, left to right, and a run is never open across
        // lines. Only lines that would otherwise be cut inside their quotes (and fail) read differently.
        const char* hash = search;
        while (hash < end && *hash != '#') {
            if (*hash == '"' && mBlockCommentDepth == 0) {
                const char* close =
                    static_cast<const char*>(std::memchr(hash + 1, '"', static_cast<size_t>(end - hash - 1)));
                if (close == nullptr) {
                    hash = end;
                    break;
                }
                hash = close;
            }
            ++hash;
        }
        if (hash == end) {
            break;
        }
        if (hash + 1 == end) {
            end = hash;
            break;
        }
        if (hash[1] == '<') {
            if (mBlockCommentDepth == 0 && hash > lineStart) {
                out.Append(lineStart, static_cast<uint32_t>(hash - lineStart));
            }
            ++mBlockCommentDepth;
            // The scan goes on at the '<'. With the depth now above zero, quotes no longer hide a
            // '#', so a "#>" is found even after an unpaired quote in the comment.
            search = hash + 1;
        } else if (hash[1] == '>') {
            if (mBlockCommentDepth == 0) {
                throw cError("'#>' without matching '#<'");
            }
            if (--mBlockCommentDepth == 0) {
                // Only closing the outermost comment starts new text, just behind the "#>".
                // Closing an inner one, as the first "#>" in "#< #< #> #>", merely continues the
                // search.
                lineStart = hash + 2;
                search = hash + 2;
            } else {
                search = hash + 1;
            }
        } else {
            end = hash;
            break;
        }
    }
    if (mBlockCommentDepth == 0 && end > lineStart) {
        out.Append(lineStart, static_cast<uint32_t>(end - lineStart));
    }
    return out.Strlen() != 0;
}

} // namespace nVXCommandParser
