#pragma once

#include "files/KJAtomicFile.h"
#include "files/KJFile.h"
#include "files/VXXmlFileWriter.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

// Saves an XML document in place of a file without ever leaving a half-written one: the writer writes into
// a new temporary file in the target's folder, and Commit puts that file on disk and renames it over the
// target (through cKJAtomicFile). A save that is abandoned (no Commit, or a failed one) removes the temporary
// file and leaves the target as it was. A write into the file that fails is remembered: a document with a
// gap is never committed, even when the caller went on writing after the failure.
//
// Paths are DOS-style program paths, as cKJFile takes them. One thread at a time.
class cVXXmlFileSave {
public:
    explicit cVXXmlFileSave(const cIVXString& targetPath);
    cVXXmlFileSave(const cVXXmlFileSave&) = delete;
    cVXXmlFileSave& operator=(const cVXXmlFileSave&) = delete;
    ~cVXXmlFileSave();

    // Creates the temporary file and makes it the writer's output (with the given indentation). The save
    // keeps a reference to the writer until it ends. False when no temporary file can be created, or when
    // the save has begun already.
    bool Begin(cIVXXmlFileWriter* writer, bool indent);
    // Takes the file from the writer (which is left without a file, indentation on), writes the file out,
    // puts it on disk, closes it and renames it over the target. False when any of that fails or any write
    // since Begin failed (the temporary file is then removed), or nothing was begun.
    bool Commit();

    // The temporary file's path while the save is open; empty otherwise.
    const cKJString& TemporaryPath() const { return mSave.TemporaryPath(); }

private:
    class cRecordingFile;

    void Abandon();

    cKJAtomicFile mSave;
    cKJAutoRefCount<cRecordingFile> mFile;
    cKJAutoRefCount<cIVXXmlFileWriter> mWriter;
};
