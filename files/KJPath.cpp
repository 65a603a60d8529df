/*
 * Keeps a path in two forms, a whole text in mPath and four separate pieces, and converts between
 * them with Splitpath and Join. SetPath and FullPath resolve a text into the buffer and split it.
 * The other setters change pieces only, so the buffer is out of date until GetPath or Path
 * rebuilds it. An edit made through Path goes the other way and counts only after SplitPath. Const
 * getters repair pieces in place, so even reading can change the object.
 */
#include "files/KJPath.h"

#include "files/KJPathFunctions.h"
#include "files/internal/KJPathChars.h"

using namespace nKJPathChars;

namespace {

bool IsASCIILetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// "c" and "cab" both become "c:", and "7x" becomes "C:". An empty drive stays empty, so paths
// without one do not gain one.
void RepairDrive(cKJString& drive) {
    if (drive.empty())
        return;
    drive.resize(2);
    if (!IsASCIILetter(drive[0]))
        drive[0] = 'C';
    drive[1] = ':';
}

// "docs" becomes "\docs\", while a lone separator satisfies both checks and stays single. Forward
// slashes already there are kept.
void RepairDirectory(cKJString& directory) {
    if (directory.empty())
        return;
    if (!IsSeparator(directory.front()))
        directory.insert(directory.begin(), kBackslash);
    if (!IsSeparator(directory.back()))
        directory.push_back(kBackslash);
}

// "txt" becomes ".txt". An empty extension stays empty, so a name without one gets no trailing
// dot.
void RepairExtension(cKJString& extension) {
    if (!extension.empty() && extension.front() != '.')
        extension.insert(extension.begin(), '.');
}

} // namespace

cKJPath::cKJPath(const cIVXString& path) {
    SetPath(path);
}

cKJPath::cKJPath(const char* path) {
    SetPath(path);
}

void cKJPath::ResolveIntoBuffer(const cIVXString& path) {
    // Resolving into a separate text keeps mPath whole when it fails, and lets the argument be
    // mPath itself.
    cKJString resolved;
    if (ResolvePath(resolved, path))
        mPath = resolved;
}

bool cKJPath::SetPath(const cIVXString& path) {
    ResolveIntoBuffer(path);
    // After a failed resolve this splits the old buffer again, so pieces changed since the buffer
    // was last rebuilt go back to its text.
    Splitpath(mPath, &mDrive, &mDirectory, &mFileName, &mExtension);
    return true;
}

bool cKJPath::SetPath(const char* path) {
    return SetPath(cKJString(path));
}

const cKJString& cKJPath::GetDrive() const {
    RepairDrive(mDrive);
    return mDrive;
}

const cKJString& cKJPath::GetDirectory() const {
    RepairDirectory(mDirectory);
    return mDirectory;
}

const cKJString& cKJPath::GetFileName() const {
    return mFileName;
}

const cKJString& cKJPath::GetExtension() const {
    RepairExtension(mExtension);
    return mExtension;
}

// Joins through the getters, so each piece is repaired first: directory "a", name "b" and
// extension "txt" give "\a\b.txt".
cKJString cKJPath::Join(uint32_t selection) const {
    cKJString text;
    if (selection & kSelectDrive)
        text += GetDrive();
    if (selection & kSelectDirectory)
        text += GetDirectory();
    if (selection & kSelectFileName)
        text += GetFileName();
    if (selection & kSelectExtension)
        text += GetExtension();
    return text;
}

cKJString cKJPath::GetPath() const {
    mPath = Join(kSelectAll);
    return mPath;
}

// The partial joins leave the buffer alone: a buffer holding half a path would lose the other half at
// the next SplitPath.
cKJString cKJPath::GetDriveAndDirectory() const {
    return Join(kSelectDrive | kSelectDirectory);
}

cKJString cKJPath::GetFileNameAndExtension() const {
    return Join(kSelectFileName | kSelectExtension);
}

bool cKJPath::SetDriveAndDirectory(const cIVXString& text, bool) {
    // The comparison minds case, so a change of case alone is still applied. The null outputs
    // leave name and extension as they are.
    if (!GetDriveAndDirectory().IsEqual(text, cIVXString::kCaseSensitive))
        Splitpath(text, &mDrive, &mDirectory, nullptr, nullptr);
    return true;
}

bool cKJPath::SetFileName(const cIVXString& name, bool split) {
    if (mFileName.IsEqual(name, cIVXString::kCaseSensitive))
        return true;
    if (split)
        Splitpath(name, nullptr, nullptr, &mFileName, nullptr);
    else
        mFileName.Copy(name);
    return true;
}

bool cKJPath::SetFileNameAndExtension(const cIVXString& text, bool) {
    if (!GetFileNameAndExtension().IsEqual(text, cIVXString::kCaseSensitive))
        Splitpath(text, nullptr, nullptr, &mFileName, &mExtension);
    return true;
}

bool cKJPath::SetExtension(const cIVXString& extension, bool split) {
    // The comparison uses the repaired form. With ".txt" stored, "txt" counts as different; taken
    // as given, it is copied and then repaired to ".txt" again.
    if (GetExtension().IsEqual(extension, cIVXString::kCaseSensitive))
        return true;
    if (split)
        Splitpath(extension, nullptr, nullptr, nullptr, &mExtension);
    else
        mExtension.Copy(extension);
    RepairExtension(mExtension);
    return true;
}

bool cKJPath::IsFullFilePath() const {
    // The name is tested first, so the buffer is rebuilt by GetPath only when there is a name.
    return !mFileName.empty() && IsFullPath(GetPath());
}

bool cKJPath::IsFullDirectoryPath() const {
    return !mDirectory.empty() && mFileName.empty() && mExtension.empty() && IsFullPath(GetPath());
}

// Rebuilding overwrites the buffer, so an edit made through an earlier reference is lost if this
// or GetPath runs before SplitPath.
cKJString& cKJPath::Path() {
    mPath = Join(kSelectAll);
    return mPath;
}

// A drive the caller has cleared comes back on the next call if the buffer still holds one. What
// the caller writes through the reference is repaired only at the next read.
cKJString& cKJPath::Drive() {
    if (mDrive.empty() && !mPath.empty())
        Splitpath(mPath, &mDrive, nullptr, nullptr, nullptr);
    RepairDrive(mDrive);
    return mDrive;
}

cKJString& cKJPath::Directory() {
    if (mDirectory.empty() && !mPath.empty())
        Splitpath(mPath, nullptr, &mDirectory, nullptr, nullptr);
    RepairDirectory(mDirectory);
    return mDirectory;
}

cKJString& cKJPath::FileName() {
    if (mFileName.empty() && !mPath.empty())
        Splitpath(mPath, nullptr, nullptr, &mFileName, nullptr);
    return mFileName;
}

void cKJPath::SplitPath() {
    // An empty buffer leaves the pieces as they are, unlike SetPath, which splits it regardless.
    if (!mPath.empty())
        Splitpath(mPath, &mDrive, &mDirectory, &mFileName, &mExtension);
}

void cKJPath::FullPath(const cIVXString& path) {
    ResolveIntoBuffer(path);
    SplitPath();
}
