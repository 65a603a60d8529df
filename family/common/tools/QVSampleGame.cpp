/*
 * Builds a sample game installation on disk and in the registry, where the writers stop at the
 * first failure and return false. The paths Generate uses come from the tLayout that MakeLayout
 * derives from two root folders. Packages are written through cVXDBSegmentPackedFile in one fixed
 * sequence: Init, SetPath, Open, WriteRecord, Close, Shutdown. The user archive and the content
 * registries open finished packages again to take their checksums, so those packages must hold
 * their final contents by then. For that reason Generate runs the basic areas first and the
 * optional parts last.
 */
#include "family/common/tools/QVSampleGame.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

#include "family/common/QVArchiveWriter.h"
#include "family/common/QVCommonCOMDirector.h"
#include "family/common/QVContentChecksum.h"
#include "files/KJHash.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "shell/Win32Registry.h"

namespace nQVSampleGame {

namespace {

// The layout joins paths by plain concatenation, so each folder has to end in exactly one added
// "/": "/a" becomes "/a/", "/a/" stays as it is, and an empty path becomes "/".
std::string Folder(std::string path) {
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path;
}

// Makes the folder and its parents.
bool MakeFolders(const std::string& path) {
    // The search starts at index 1 so that the leading "/" of an absolute path does not yield an
    // empty first part. For "/a/b/" the loop makes "/a" and "/a/b".
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        // An existing folder counts as success, which lets the generator run again over an earlier
        // installation. errno is read only after mkdir has failed, since a successful call need
        // not reset it.
        if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
            return false;
        }
    }
    // Makes the last part of a path without a final "/". With one, the loop has already made the
    // folder and this call ends in EEXIST.
    return ::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST;
}

bool WriteText(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // The result is kept instead of returned at once, because the file must be closed after a
    // short write too.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first in the condition so that it runs whatever fwrite gave. It also flushes
    // buffered data, so a write error that shows up only then still makes the result false.
    return std::fclose(file) == 0 && written;
}

bool SetString(HKEY key, const char* name, const std::string& value) {
    // A REG_SZ value is stored with its terminating null, hence size() + 1: the region "1" takes 2
    // bytes. A null name sets the default value of the key.
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          DWORD(value.size() + 1)) == 0;
}

bool SetNumber(HKEY key, const char* name, uint32_t value) {
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4) == 0;
}

// Opens the key if it exists and creates it otherwise; the disposition that tells the two apart is
// not used. On success the caller owns the handle and closes it with RegCloseKey.
bool CreateKey(const std::string& path, HKEY& key) {
    DWORD disposition = 0;
    return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_ALL_ACCESS, nullptr, &key, &disposition) == 0;
}

// The group the persistence layer gives a package: the CRC-24 of its name up to the first ".", letters
// folded, with the top byte 0x7F.
uint32_t GroupOf(const std::string& name) {
    // Without a "." find gives npos and substr keeps the whole name, so "Game" and
    // "Game.string.package" give the same group.
    const std::string stem = name.substr(0, name.find('.'));
    return 0x7F000000 | nKJHash::CRC24(stem.c_str(), true);
}

// The folder must end in "/", as the package name is appended directly. Each such package holds
// three kSampleType records, instances 1 to 3, in the group computed from its own file name.
bool WriteFolderPackage(const std::string& folder, const std::string& name) {
    const uint32_t instances[] = {1, 2, 3};
    return MakeFolders(folder) && WriteSamplePackage(folder + name, kSampleType, GroupOf(name), instances, 3);
}

} // namespace

// Only composes strings and touches no disk. The assignments depend on each other: installDir
// feeds gameDataDir, which feeds resDir, which feeds localeDir, so their order matters.
tLayout MakeLayout(const std::string& installDir, const std::string& documentsDir) {
    tLayout layout;
    layout.installDir = Folder(installDir);
    layout.gameDataDir = layout.installDir + "QVData/";
    layout.besideDownloadsDir = layout.installDir + "QV2Downloads/";
    layout.documentsDir = Folder(documentsDir);
    layout.userDataDir = layout.documentsDir + "VE Rovev/The Kivos 2/";
    layout.previewUserDataDir = layout.documentsDir + "VE Rovev/The Kivos 2 Morphery Preview/";
    layout.resDir = layout.gameDataDir + "Res/";
    layout.localeDir = layout.resDir + "Locale/English/";
    return layout;
}

bool WriteSamplePackage(const std::string& path, uint32_t type, uint32_t group, const uint32_t* instances,
                        uint32_t count) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    // The && chain skips the later calls once one fails, and the loop below then writes nothing. A
    // count of 0 gives a package without records.
    bool written = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true);
    for (uint32_t i = 0; written && i < count; ++i) {
        char text[96];
        // snprintf returns the length without the terminator, so the record holds the text alone.
        // The prefix takes 14 characters and the three 8-digit numbers with two spaces take 26, so
        // each record is 40 bytes and fits the buffer.
        const int length =
            std::snprintf(text, sizeof text, "sample record %08x %08x %08x", type, group, instances[i]);
        written =
            package->WriteRecord(cVXPersistResourceKey(type, group, instances[i]), text, uint32_t(length));
    }
    // Close stands on the left so that it also runs after a failed write; the other order would
    // skip it. A failed Close turns the result false as well.
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

bool WriteRegistry(const tLayout& layout) {
    HKEY appPaths = nullptr;
    HKEY game = nullptr;
    HKEY version = nullptr;
    // Each key is closed before the next one is created, and the chain ends at the first failure,
    // leaving the values set before it in place. The null name in the third SetString sets the
    // default value of the App Paths key to the program's full path.
    return CreateKey(kAppPathsKey, appPaths) && SetString(appPaths, "Game Registry", kGameRegistryKey) &&
           SetString(appPaths, "Path", layout.installDir) &&
           SetString(appPaths, nullptr, layout.installDir + "Kivos2.exe") &&
           SetNumber(appPaths, "Installed", 1) && RegCloseKey(appPaths) == 0 &&
           CreateKey(kGameRegistryKey, game) && SetString(game, "DisplayName", kDisplayName) &&
           SetString(game, "Region", kRegion) && RegCloseKey(game) == 0 &&
           CreateKey(std::string(kGameRegistryKey) + "\\1.0", version) &&
           SetNumber(version, "Language", kLanguageEnglish) && RegCloseKey(version) == 0;
}

bool WriteSystemFolder(const tLayout& layout, const tOptions& options) {
    const std::string sys = layout.gameDataDir + "Sys/";
    // The folder has to exist before WriteText, which creates files but no folders. Without
    // signedData the last term is true and no signature file is written.
    return MakeFolders(sys) && WriteText(sys + "Default.ini", "[ResourceFactories]\n[DBSegments]\n") &&
           WriteText(sys + "ReleaseResource.ini", "[ResourceFactories]\n") &&
           (!options.signedData || WriteText(sys + "Version.sig", "signed sample data\n"));
}

bool WriteResourceFolders(const tLayout& layout) {
    const std::string& res = layout.resDir;
    // One package per folder of the data scan's classes.
    const char* const folders[] = {"Objects/",      "Catalog/",    "Catalog/Bins/", "Catalog/Skins/",
                                   "LotTemplates/", "GlobalLots/", "Materials/",    "Kivos3D/",
                                   "Text/",         "UI/",         "Sound/"};
    for (const char* folder : folders) {
        std::string name(folder);
        // The final "/" goes first, or it would become a trailing "_" in the name. "Catalog/Bins/"
        // thus gives "Catalog_Bins.package", written inside Res/Catalog/Bins/.
        name.pop_back();
        for (char& c : name) {
            c = c == '/' ? '_' : c;
        }
        if (!WriteFolderPackage(res + folder, name + ".package")) {
            return false;
        }
    }
    const uint32_t strings[] = {147, 300, 301, 302};
    const std::string materialsObjects = res + "Materials/Objects/";
    const std::string uiFiles = res + "UI/Panels.files/";
    // An earlier link is removed because symlink fails when the name already exists. The result of
    // unlink is ignored, since on a first run there is nothing to remove.
    std::string loop = res + "Objects/Loop";
    ::unlink(loop.c_str());
    // Relies on the loop above having made "Text/", "Objects/" and "UI/", as neither
    // WriteSamplePackage nor WriteText makes folders. The damaged package starts with the letters
    // DBPF but continues as plain text. The link target "../Objects" is resolved from the folder
    // that holds the link, so it leads back to Res/Objects/ even if the whole tree is moved.
    return WriteSamplePackage(res + "Text/Game.string.package", kStringTableType, GroupOf("Game"), strings,
                              4) &&
           MakeFolders(materialsObjects) && WriteText(materialsObjects + "sample.5sc", "sample scene") &&
           WriteText(materialsObjects + "sample.6tx", "sample texture") && MakeFolders(uiFiles) &&
           WriteText(uiFiles + "00000001.SAMP", "sample ui record") &&
           WriteText(res + "Objects/Damaged.package", "DBPF this package is damaged") &&
           MakeFolders(res + "Config/") && WriteText(res + "Config/Graphics Rules.sgr", GraphicsRulesScript()) &&
           ::symlink("../Objects", loop.c_str()) == 0;
}

bool WriteLocaleFolders(const tLayout& layout) {
    const char* const folders[] = {"Bins/", "Skins/", "Kivos3D/", "Sound/"};
    for (const char* folder : folders) {
        // The prefix keeps these file names, and the stems their groups are computed from, apart
        // from those in "Res/": "Skins/" gives "Locale_Skins.package". The folders are one level
        // deep, so no inner "/" needs replacing.
        std::string name = std::string("Locale_") + folder;
        name.pop_back();
        if (!WriteFolderPackage(layout.localeDir + folder, name + ".package")) {
            return false;
        }
    }
    return true;
}

bool WriteBesideDownloads(const tLayout& layout) {
    return WriteFolderPackage(layout.besideDownloadsDir, "Downloaded.package");
}

bool WriteUserData(const tLayout& layout) {
    const std::string downloads = layout.userDataDir + "Downloads/";
    // Custom.package must be complete before the code below opens it for its checksum. The other
    // folders stay empty here.
    if (!WriteFolderPackage(downloads, "Custom.package") ||
        !MakeFolders(layout.userDataDir + "Thumbnails/") ||
        !MakeFolders(layout.userDataDir + "Neighborhoods/") || !MakeFolders(layout.userDataDir + "Config/")) {
        return false;
    }
    // The archive carries the package beside it, with its checksum.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    cQVCrc128 checksum;
    // The checksum is computed from the package as stored on disk. If a step fails, computed stays
    // false and the archive below is not attempted.
    const bool computed = package->Init() && package->SetPath(cKJString(downloads + "Custom.package")) &&
                          package->Open(true, false) &&
                          nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), checksum);
    package->Shutdown();
    cKJAutoRefCount<cIQVArchiveWriter> writer;
    // The writer is created by class id through the component object, so that object must exist
    // and know the common library's director. The path, type, required products and package are
    // set before SaveArchive, which comes last.
    return computed && VXCOM() != nullptr &&
           VXCOM()->GetClassObject(cQVArchiveWriter::kCLSID, cIQVArchiveWriter::kIID,
                                   writer.AsPPVoidParam()) &&
           writer->SetArchivePath(cKJString(downloads + "Custom")) &&
           writer->SetArchiveType(cKJString("kivo")) && writer->AddRequiredProducts(cKJString("1.0.0")) &&
           writer->AddPackageFile(cKJString("kivo"), cKJString(downloads + "Custom.package"), checksum,
                                  cKJString("A sample character")) &&
           writer->SaveArchive(true);
}

bool Generate(const tLayout& layout, const tOptions& options) {
    // The order carries dependencies. WriteContentRegistries reads packages made by
    // WriteResourceFolders and WriteUserData, the preload package needs the "Kivos3D/" folder, and
    // the catalog entries put a package into the user-data folder. Each optional term is true
    // without any work when its option is off.
    return WriteRegistry(layout) && WriteSystemFolder(layout, options) && WriteResourceFolders(layout) &&
           WriteLocaleFolders(layout) && WriteBesideDownloads(layout) && WriteUserData(layout) &&
           (!options.contentRegistries || WriteContentRegistries(layout)) &&
           (!options.preloadPackage || WritePreloadPackage(layout.resDir + "Kivos3D/Preload.package")) &&
           (!options.objectFiles || WriteObjectFilePackages(layout)) &&
           (!options.catalogEntries || WriteCatalogEntries(layout, options.looseMaterials)) &&
           (!options.webTexts || WriteWebTexts(layout));
}

namespace {

// Appends the lowest byte first, whatever the byte order of the host: 0x7F00AB01 becomes 01 AB 00
// 7F.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

void PutU16(std::vector<uint8_t>& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

// The four words are filled even on failure, then from whatever the checksum object holds, so a
// caller may use them only when the result is true.
bool ChecksumOf(const std::string& path, uint32_t words[4]) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    cQVCrc128 checksum;
    const bool computed = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, false) &&
                          nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), checksum);
    package->Shutdown();
    for (uint32_t i = 0; i < 4; ++i) {
        words[i] = checksum.Word(i);
    }
    return computed;
}

} // namespace

bool WriteContentRegistryFile(const std::string& path, uint32_t major, int16_t minor, int16_t build,
                              const std::vector<tRegistryEntry>& entries) {
    std::vector<uint8_t> info;
    // The first record is 12 bytes: two 32-bit and two 16-bit fields. The casts to uint16_t keep
    // the bit pattern of a negative number, so -1 is stored as FF FF.
    PutU32(info, 1);
    PutU32(info, major);
    PutU16(info, uint16_t(minor));
    PutU16(info, uint16_t(build));
    std::vector<uint8_t> map;
    PutU32(map, 1);
    PutU32(map, uint32_t(entries.size()));
    for (const tRegistryEntry& entry : entries) {
        for (uint32_t word : entry.words) {
            PutU32(map, word);
        }
        // The name goes in with its length and no terminator. An entry takes 16 bytes of checksum,
        // 4 of length and the name, so a map with only "Custom.package" (14 characters) is 8 + 34
        // = 42 bytes.
        PutU32(map, uint32_t(entry.name.size()));
        map.insert(map.end(), entry.name.begin(), entry.name.end());
    }
    ::unlink(path.c_str());
    // The old file is already unlinked here, so records of an earlier run cannot remain beside the
    // new ones.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    // The two records share type and instance and differ only in the group: 1 for the version
    // fields, 2 for the map.
    bool written = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true) &&
                   package->WriteRecord(cVXPersistResourceKey(0xCDB467B8, 1, 1), info.data(), uint32_t(info.size())) &&
                   package->WriteRecord(cVXPersistResourceKey(0xCDB467B8, 2, 1), map.data(), uint32_t(map.size()));
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

bool WriteContentRegistries(const tLayout& layout) {
    // A fixed list, not a folder scan: a package added elsewhere gets into the registry only if it
    // is named here. Each one must exist, as a single failed checksum ends the function before
    // either registry is written.
    const char* const packages[] = {"Objects/Objects.package", "Catalog/Catalog.package",
                                    "Materials/Materials.package", "Kivos3D/Kivos3D.package",
                                    "Text/Text.package", "Text/Game.string.package", "UI/UI.package",
                                    "Sound/Sound.package"};
    std::vector<tRegistryEntry> game;
    for (const char* package : packages) {
        tRegistryEntry entry{};
        if (!ChecksumOf(layout.resDir + package, entry.words)) {
            return false;
        }
        // Keeps what follows the first "/", so "Text/Game.string.package" is entered as
        // "Game.string.package". This works because every listed path has just one folder.
        entry.name = std::string(package).substr(std::string(package).find('/') + 1);
        game.push_back(entry);
    }
    tRegistryEntry custom{};
    custom.name = "Custom.package";
    return ChecksumOf(layout.userDataDir + "Downloads/Custom.package", custom.words) &&
           WriteContentRegistryFile(layout.resDir + "ContentRegistry", 1, 0, 0, game) &&
           WriteContentRegistryFile(layout.userDataDir + "ContentRegistry", 0, 0, 0, {custom});
}

bool WritePreloadPackage(const std::string& path) {
    ::unlink(path.c_str());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true);
    // The position in this array also fixes the instance: type i is written as instance i + 1.
    // Compression is requested for these types before their records are written.
    const uint32_t leafTypes[] = {0x1C4A276C, 0xAC4F8687, 0xED534136};
    for (uint32_t type : leafTypes) {
        // Answers false whatever it did.
        package->EnableCompressionByType(type, true);
    }
    for (uint32_t i = 0; written && i < 3; ++i) {
        const cVXPersistResourceKey key(leafTypes[i], kPreloadGroup, i + 1);
        std::vector<uint8_t> bytes(kLeafSize);
        for (uint32_t k = 0; k < kLeafSize; ++k) {
            // The pattern can be recomputed from the key and repeats every 256 bytes, which leaves
            // much to compress. For the first record byte 0 is 1, and byte 37 is 259 + 1 = 260,
            // cut to 4.
            bytes[k] = uint8_t((k * 7 + i + 1) & 0xFF);
        }
        written = package->WriteRecord(key, bytes.data(), kLeafSize);
    }
    // The reference table: 0xFFFF0001 (version 1), the count, then per reference an unused word, the
    // instance, the second instance and the type.
    std::vector<uint8_t> table;
    PutU32(table, 0xFFFF0001);
    PutU32(table, 3);
    for (uint32_t instance = 0x101; instance <= 0x103; ++instance) {
        PutU32(table, 0);
        PutU32(table, instance);
        PutU32(table, 0);
        PutU32(table, kSampleType);
    }
    // The record's own instance follows the table, just as the records below hold theirs. That
    // makes 8 + 3 * 16 + 4 = 60 bytes, so the record is longer than its reference table.
    PutU32(table, 0x100);
    written = written &&
              package->WriteRecord(cVXPersistResourceKey(kSampleType, kPreloadGroup, 0x100), table.data(),
                                   uint32_t(table.size()));
    for (uint32_t instance = 0x101; written && instance <= 0x103; ++instance) {
        std::vector<uint8_t> bytes;
        PutU32(bytes, instance);
        written = package->WriteRecord(cVXPersistResourceKey(kSampleType, kPreloadGroup, instance), bytes.data(),
                                       4);
    }
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

void AddComponentDirectors() {
    // The initializer of a local static runs once, even with several threads calling, so repeated
    // calls do not add the directors again.
    static const bool sAdded = [] {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVCommonCOMDirector());
        return true;
    }();
    (void)sAdded;
}

} // namespace nQVSampleGame
