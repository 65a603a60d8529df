#pragma once

#include <cstdint>
#include <string>

// A sample installation of the game, built from the project's own code (no game data is used): the
// game's entries in the emulated registry, the game-data folder with packages in every folder the data
// scan visits, the folder beside it for downloaded content, and the user-data folder in the documents
// folder. Each area has its own function, so that later parts of the system add theirs.
//
// Layout (host paths, each folder ending in "/"):
//   <install>/                     application folder ("Path" in the registry)
//   <install>/QVData/              game-data folder: "Sys/", "Res/" ...
//   <install>/QV2Downloads/        beside the game data
//   <documents>/VE Rovev/The Kivos 2/   user data: "Downloads/", "Thumbnails/", "Neighborhoods/", "Config/"
namespace nQVSampleGame {

struct tLayout {
    std::string installDir;
    std::string gameDataDir;
    std::string besideDownloadsDir;
    std::string documentsDir;
    std::string userDataDir;
    // "Res/" and its locale folder.
    std::string resDir;
    std::string localeDir;
};

struct tOptions {
    // Puts a "Version.sig" into "Sys/" (signed game data).
    bool signedData = false;
};

// Registry key and value texts, as the programs read them.
constexpr const char* kAppPathsKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kivos2.exe";
constexpr const char* kGameRegistryKey = "Software\\VE Rovev\\The Kivos 2";
constexpr const char* kDisplayName = "The Kivos 2";
constexpr const char* kRegion = "1";
constexpr uint32_t kLanguageEnglish = 1;

// Resource types of the sample packages.
constexpr uint32_t kStringTableType = 0x53545223; // STR#
constexpr uint32_t kSampleType = 0x53414D50;      // SAMP

// The layout for an installation folder and a documents folder (host paths, with or without a final "/").
tLayout MakeLayout(const std::string& installDir, const std::string& documentsDir);

// Each writes its area and gives false when something could not be written.
// HKLM "...\App Paths\Kivos2.exe" ("Game Registry", "Path", the default value, "Installed" = 1) and the
// game's key ("DisplayName", "Region", sub-key "1.0" with "Language" = 1), through the installed registry.
bool WriteRegistry(const tLayout& layout);
// "Sys/" with its ini files; with `signedData` a "Version.sig" too.
bool WriteSystemFolder(const tLayout& layout, const tOptions& options);
// "Res/": a package in each scanned folder, a fixed-kind "Objects/" folder in "Materials/", a ".files"
// folder in "UI/", "Text/Game.string.package" (STR# 147, 300, 301, 302), a damaged package in "Objects/"
// and a folder link in "Objects/" that leads back to it.
bool WriteResourceFolders(const tLayout& layout);
// "Res/Locale/English/": the locale twins of "Catalog/Bins/", "Catalog/Skins/", "Kivos3D/" and "Sound/".
bool WriteLocaleFolders(const tLayout& layout);
// "QV2Downloads/" beside the game data, with a package.
bool WriteBesideDownloads(const tLayout& layout);
// The user-data folder: "Downloads/" (a package and an archive of it), "Thumbnails/", "Neighborhoods/",
// "Config/". The archive needs the XML components (AddComponentDirectors).
bool WriteUserData(const tLayout& layout);

// Everything above, in that order.
bool Generate(const tLayout& layout, const tOptions& options);

// Adds the directors whose classes the generator and the archive code create (XML writer, XML parser, the
// common library) to the module director, once per process.
void AddComponentDirectors();

// Writes a package of records whose contents are made from their keys.
bool WriteSamplePackage(const std::string& path, uint32_t type, uint32_t group, const uint32_t* instances,
                        uint32_t count);

} // namespace nQVSampleGame
