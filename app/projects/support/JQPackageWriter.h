#pragma once

#include <cstdint>
#include <string>

#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"

// A new package that a project kind writes into a shared folder (the saved-characters folder), where the
// game and the running program take every ".package" file for content. The package is made under a
// temporary name that no data scan takes for a package and gets its final name only when it is complete,
// so a failed or interrupted packaging never leaves a half-written package behind. Main thread.
namespace nPendra {

// The persistence system's CreateGameDataSegment for the package file "<folder><name>" (".package"
// appended when `appendExtension` is set), handing the package out only when its file can be written.
// CreateGameDataSegment also answers a package whose file could not be made (its folder is missing, is a
// plain file or may not be written), and what is saved into that one is lost. False, with `out` left
// empty, for such a package; one without a file is unregistered again.
bool CreateWritablePackage(cIQVPersistSystem& persist, int32_t location, const char* folder, const char* name,
                           bool appendExtension, cKJAutoRefCount<cIQVPersistDBSegment>& out);

class cJQPackageWriter {
public:
    cJQPackageWriter() = default;
    // Discards a package that was begun and not committed.
    ~cJQPackageWriter();
    cJQPackageWriter(const cJQPackageWriter&) = delete;
    cJQPackageWriter& operator=(const cJQPackageWriter&) = delete;

    // Makes the package "<folder><name>.package.part" through the persistence system, empty and
    // registered for writing; the final file will be "<folder><name>.package". `name` must be one bare
    // file-name component. False when a package is already begun or it cannot be made.
    bool Begin(const std::string& folder, const std::string& name);
    // Begin in the saved-characters folder (made when missing) under "<number>_<name>", the number in
    // lower-case hexadecimal: the name under which a project kind's packages go to the game. False when
    // the folder is not registered or Begin fails.
    bool BeginInSavedCharacters(uint32_t number, const std::string& name);
    // The package being written; borrowed, null when none is begun.
    cIQVPersistDBSegment* Package() const { return mPackage; }
    // Flushes the package, shuts it down and unregisters it, renames its file to the final name (never
    // over an existing file) and registers the package again under that name. The cached resources of its
    // keys are dropped, so that they are read again from the final file. `out` receives the final package.
    // On failure the package is discarded and false returned.
    bool Commit(cKJAutoRefCount<cIQVPersistDBSegment>& out);
    // Drops every resource of the package from the caches, shuts it down, unregisters it and deletes its
    // file. Nothing when no package is begun.
    void Discard();
    // The file name of the final package, "<name>.package".
    const std::string& FinalFileName() const { return mFinalFile; }

    static constexpr const char* kTemporarySuffix = ".package.part";

private:
    void Close(cIQVPersistSystem* persist, bool dropCaches);

    cKJAutoRefCount<cIQVPersistDBSegment> mPackage;
    std::string mFolder;
    std::string mFinalFile;
    std::string mTemporaryFile;
};

} // namespace nPendra
