/*
 * Writes a small sample data tree for the editor: template files, a registration file, two
 * packages and the parts that other writers add. WriteApplicationData runs the steps as one &&
 * chain, so the first failure stops the rest and leaves the files already written in place. The
 * registration text and the package calls take ids and names from the same constants, which keeps
 * the registered segment matched to the package on disk.
 */
#include "app/core/tools/QVSampleApplicationData.h"
#include "app/core/tools/QVSampleUIData.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/core/tools/QVSampleMaterialScript.h"
#include "app/core/tools/QVSamplePreviewStage.h"
#include "app/core/tools/QVSampleThumbnailScene.h"
#include "family/common/tools/QVSampleGame.h"
#include "resdb/VXDBSegmentPackedFile.h"

namespace nQVSampleGame {
namespace {

using namespace nApplicationData;

// Creates the parent folders, then replaces the file. The folder error is not examined, because
// fopen fails when the folder is missing. Buffered bytes may reach the disk only at fclose, so its
// result counts too, and it is called first so that a short write still closes the file.
bool WriteFile(const std::filesystem::path& path, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

// Each template folder holds a file named after it, and "Config/" a second one, so that a copy that misses
// files shows.
bool WriteTemplates(const std::string& userData) {
    bool written = true;
    for (const char* folder : kTemplateFolders) {
        // Drops the trailing slash, so "Cameras/" gives "Cameras" and the file becomes
        // "Cameras/Cameras.txt".
        const std::string name(folder, std::string(folder).size() - 1);
        written = written && WriteFile(userData + folder + name + ".txt", "template of " + name + "\n");
    }
    return written && WriteFile(userData + "Config/Options.ini", "[Options]\nSample=1\n") &&
           WriteFile(userData + "Neighborhoods/N001/Neighborhood.txt", "neighbourhood N001\n") &&
           WriteFile(userData + kGroupCacheFile, "group cache template\n");
}

std::string RegistrationFile() {
    char text[512];
    // A doubled percent sign prints one, so the path reads
    // %DataDirectory%Res/Locale/%Language%/VNSample.package, with its placeholders left for the
    // reader of the file. The last entry becomes 7F5A3101=53414d50:txt, the group in upper-case
    // hex and the type in lower case.
    std::snprintf(text, sizeof text,
                  "[ResourceFactories]\n"
                  "0x%08X=0x%08X\n"
                  "0x%08X=0x%08X\n"
                  "[DBSegments]\n"
                  "BEGIN_GROUP=Sample\n"
                  "0x%08X=%08X;%%DataDirectory%%Res/Locale/%%Language%%/%s\n"
                  "END_GROUP=Sample\n"
                  "[DBSegmentDirectoryFiles]\n"
                  "%08X=%08x:txt\n",
                  kFactoryType, kFactoryClass, kImageFactoryType, kImageFactoryClass, kSegmentID,
                  cVXDBSegmentPackedFile::kCLSID, kPackageName, kRecordGroup, kRecordType);
    return text;
}

} // namespace

bool WriteApplicationData(const tLayout& layout) {
    const uint32_t instances[] = {kRecordInstance};
    std::error_code error;
    std::filesystem::create_directories(layout.localeDir, error);
    std::filesystem::create_directories(std::filesystem::path(layout.resDir + kUIDataFile).parent_path(),
                                        error);
    // The locale package gets one record, while the UI package is passed no instances and a count
    // of 0, which makes it empty.
    return !error && WriteTemplates(layout.resDir + "UserData/") &&
           WriteFile(layout.gameDataDir + "Sys/VNResources.ini", RegistrationFile()) &&
           WriteSamplePackage(layout.localeDir + kPackageName, kRecordType, kRecordGroup, instances, 1) &&
           WriteSamplePackage(layout.resDir + kUIDataFile, kRecordType, kRecordGroup, nullptr, 0) &&
           WriteFile(layout.resDir + kGameDataCheckFile, "game data\n") && WriteThumbnailCameras(layout) &&
           WritePreviewStage(layout) && WriteUIData(layout) && WriteApplicationConfig(layout) &&
           WriteMaterialScript(layout);
}

} // namespace nQVSampleGame
