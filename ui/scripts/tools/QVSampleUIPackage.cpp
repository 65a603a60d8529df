#include "ui/scripts/tools/QVSampleUIPackage.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "text/KJString.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIAssetTeleporterBox.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace nQVSampleGame {
namespace {

using nUIScripts::cUIScriptBuilder;
using nUIScripts::cUIScriptWorkshop;

// Builds the row's windows and writes them; the text must build the same tree again, written the same.
bool GenerateScript(cUIScriptWorkshop& workshop, const tUIPackageScript& row, std::string& text) {
    std::string written;
    {
        cUIScriptBuilder builder(workshop.Main());
        const bool built =
            row.build(builder) && !builder.Failed() && nUIScripts::WriteScriptTree(builder.Roots(), written);
        builder.Clear();
        if (!built) {
            return false;
        }
    }
    cVXUIScriptService* service = workshop.Service();
    service->SetLegacyParent(workshop.Main());
    cKJAutoRefCount<cIVXScriptableControlSet> set;
    *set.AsPPTypeParam() = service->ExecuteScriptString(cKJString(written));
    std::string again;
    const bool same =
        set != nullptr && nUIScripts::WriteScriptTree(nUIScripts::TreeOfSet(set), again) && again == written;
    // Releasing the set removes and shuts down the windows the run made.
    set = nullptr;
    if (!same) {
        return false;
    }
    // The workshop has no graphic system to turn native colours into RGB, so every button's caption
    // colours are written black. A disabled button's caption is greyed in the text, so that the user sees
    // which buttons would act.
    const std::string black = "colorfontdisabled=(0,0,0)";
    const std::string grey = "colorfontdisabled=(128,134,150)";
    for (size_t at = written.find(black); at != std::string::npos;
         at = written.find(black, at + grey.size())) {
        written.replace(at, black.size(), grey);
    }
    text = std::move(written);
    return true;
}

} // namespace

namespace nUIScripts {

bool GenerateScripts(std::span<const tUIPackageScript> rows, std::vector<std::string>& texts) {
    cUIScriptWorkshop workshop;
    if (!workshop.Start()) {
        return false;
    }
    std::vector<std::string> generated;
    for (const tUIPackageScript& row : rows) {
        std::string text;
        if (!GenerateScript(workshop, row, text)) {
            std::fprintf(
                stderr,
                "the UI script 0x%08X of group 0x%08X was not built or does not read back to its tree\n",
                row.instance, row.group);
            return false;
        }
        generated.push_back(std::move(text));
    }
    texts = std::move(generated);
    return true;
}

bool WriteScriptPackage(const std::string& file, std::span<const tUIPackageScript> rows,
                        std::span<const tUIPackagePicture> pictures) {
    std::vector<std::string> texts;
    if (!GenerateScripts(rows, texts)) {
        return false;
    }
    const std::filesystem::path path = file;
    // Written beside its place and renamed over it, so that a failed write leaves no partial package.
    const std::filesystem::path partial = path.string() + ".partial";
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::filesystem::remove(partial, error);
    bool written = true;
    {
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        written =
            package->Init() && package->SetPath(cKJString(partial.c_str())) && package->Open(true, true);
        for (size_t index = 0; written && index < rows.size(); ++index) {
            const cVXPersistResourceKey key(kUIScriptType, rows[index].group, rows[index].instance, 0);
            written = package->WriteRecord(key, texts[index].data(), uint32_t(texts[index].size()));
        }
        for (const tUIPackagePicture& picture : pictures) {
            const std::string bytes = UIPackagePictureFile(picture);
            written = written && package->WriteRecord(cVXPersistResourceKey(kUIPictureType, picture.group,
                                                                            picture.instance, 0),
                                                      bytes.data(), uint32_t(bytes.size()));
        }
        written = written && package->Flush();
        package->Close();
    }
    if (written) {
        std::filesystem::rename(partial, path, error);
        written = !error;
    }
    if (!written) {
        std::filesystem::remove(partial, error);
    }
    return written;
}

} // namespace nUIScripts

bool GenerateUIScripts(std::vector<std::string>& texts) {
    return nUIScripts::GenerateScripts(UIPackageScripts(), texts);
}

bool WriteUIPackage(const tLayout& layout) {
    return nUIScripts::WriteScriptPackage(layout.resDir + kUIPackageFile, UIPackageScripts(),
                                          UIPackagePictures());
}

} // namespace nQVSampleGame
