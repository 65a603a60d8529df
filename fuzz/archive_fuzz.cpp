// Character archives from outside: the manifest parse, every query, and extraction of each packaged file
// (with its checksum check) into a scratch folder, both one by one and all at once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

#include "family/common/QVArchiveReader.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/VXCOM.h"

namespace {

struct tScratch {
    std::string folder;
    std::string archive;
    std::string out;
};

const tScratch& Scratch() {
    // The lambda runs once, on the first call; later inputs reuse the same folder and the same
    // initialised COM object.
    static const tScratch sScratch = [] {
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array, not a pointer to a literal.
        char pattern[] = "/tmp/archive_fuzz.XXXXXX";
        tScratch scratch;
        scratch.folder = ::mkdtemp(pattern);
        scratch.archive = scratch.folder + "/input.Kivos2Pack";
        scratch.out = scratch.folder + "/out/";
        ::mkdir(scratch.out.c_str(), 0700);
        nQVSampleGame::AddComponentDirectors();
        // Static, so that it outlives the lambda that sets it up.
        static cVXCOM sCOM;
        sCOM.RealInit();
        return scratch;
    }();
    return sScratch;
}

// The folder must end in a slash, because names are appended to it directly. unlink does not
// remove directories, so subfolders stay; a folder that cannot be opened is skipped silently.
void EmptyFolder(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink((folder + name).c_str());
            }
        }
        ::closedir(dir);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const tScratch& scratch = Scratch();
    FILE* file = std::fopen(scratch.archive.c_str(), "wb");
    if (file == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, file);
    // Closing flushes the buffered bytes, so the reader finds the whole input under the path.
    std::fclose(file);
    {
        cQVArchiveReader* reader = new cQVArchiveReader();
        reader->AddRef();
        reader->SetArchivePath(cKJString(scratch.archive));
        reader->SetLanguage(cKJString("German"));
        uint32_t count = 0;
        if (reader->GetPackageFileCount(count)) {
            cKJString name;
            cKJString type;
            cKJString description;
            uint32_t length = 0;
            bool hasChecksum = false;
            cQVCrc128 checksum;
            // The count comes from the input, so the loop is capped: a count of 40 handles indices
            // 0 to 15 and then skips ExpandArchive.
            for (uint32_t i = 0; i < count && i < 16; ++i) {
                reader->GetPackageFileInfo(i, name, length, type, description, hasChecksum, checksum);
                // ExpandArchive takes no folder argument, so the types are pointed at the scratch
                // folder beforehand.
                reader->RegisterDirectoryForType(type, cKJString(scratch.out));
                reader->ExtractPackage(i, cKJString(scratch.out));
            }
            uint32_t others = 0;
            reader->GetRequiredPackageCount(others);
            reader->GetRequiredProductCount(others);
            EmptyFolder(scratch.out);
            // Above 16 the loop has not registered the types of the remaining files, so expanding
            // everything is left out.
            if (count <= 16) {
                reader->ExpandArchive();
            }
        }
        reader->Release();
    }
    EmptyFolder(scratch.out);
    return 0;
}
