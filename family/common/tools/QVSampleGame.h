#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
//   <documents>/VE Rovev/The Kivos 2 Morphery Preview/   the preview edition's user data
//   (WritePreviewEdition)
namespace nQVSampleGame {

struct tLayout {
    std::string installDir;
    std::string gameDataDir;
    std::string besideDownloadsDir;
    std::string documentsDir;
    std::string userDataDir;
    std::string previewUserDataDir;
    // "Res/" and its locale folder.
    std::string resDir;
    std::string localeDir;
};

struct tOptions {
    // Puts a "Version.sig" into "Sys/" (signed game data).
    bool signedData = false;
    // Writes both "ContentRegistry" files (WriteContentRegistries) and "Res/Kivos3D/Preload.package"
    // (WritePreloadPackage). Off by default: the data scan then sees the installation as before.
    bool contentRegistries = false;
    bool preloadPackage = false;
    // Writes the object-file packages (WriteObjectFilePackages). Off by default, as above.
    bool objectFiles = false;
    // Writes the catalog entries (WriteCatalogEntries); looseMaterials writes the model-material entries
    // as loose ".matle" files instead of "materials.package". Off by default, as above.
    bool catalogEntries = false;
    bool looseMaterials = false;
    // Writes the web exchange's texts (WriteWebTexts). Off by default, as above.
    bool webTexts = false;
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
// folder in "UI/", "Text/Game.string.package" (STR# 147, 300, 301, 302), a damaged package in "Objects/",
// a folder link in "Objects/" that leads back to it and "Config/Graphics Rules.sgr" (GraphicsRulesScript).
bool WriteResourceFolders(const tLayout& layout);
// The sample game's graphics rules: vendor blocks for ATI (0x1002), NVIDIA (0x10DE) and Intel (0x8086),
// the options "Shadows" and "TextureQuality" (settings 0 to 2) chosen by "textureMemory",
// "maxPixelProgramVersionMajor", "maxVertexProgramVersionHWMajor" and "fixedFunctionHWTnL", the lowest
// settings and "unknownCard" for a card it does not know, "oldDriver" for a driver before 6.14.10.5000, and
// "configParserErrorCode" 0.
const char* GraphicsRulesScript();
// "Res/Locale/English/": the locale twins of "Catalog/Bins/", "Catalog/Skins/", "Kivos3D/" and "Sound/".
bool WriteLocaleFolders(const tLayout& layout);
// "QV2Downloads/" beside the game data, with a package.
bool WriteBesideDownloads(const tLayout& layout);
// The user-data folder: "Downloads/" (a package and an archive of it), "Thumbnails/", "Neighborhoods/",
// "Config/". The archive needs the XML components (AddComponentDirectors).
bool WriteUserData(const tLayout& layout);

// The game's "Res/ContentRegistry" (product 1, version 1.0.0: the checksum and file name of every package
// directly in the scanned folders of "Res/") and the user's "ContentRegistry" (product 0, version 0.0.0:
// "Downloads/Custom.package"). Written record by record from the file format, not by the registry.
bool WriteContentRegistries(const tLayout& layout);

// One entry of a "ContentRegistry" segment map.
struct tRegistryEntry {
    uint32_t words[4];
    std::string name;
};
// A "ContentRegistry" file with its two records, fields in the stored order.
bool WriteContentRegistryFile(const std::string& path, uint32_t major, int16_t minor, int16_t build,
                              const std::vector<tRegistryEntry>& entries);

// Records for the speculative loader, in group kPreloadGroup: three compressed leaf records (texture
// image data 0x1C4A276C instance 1, mesh data 0xAC4F8687 instance 2, mip levels 0xED534136 instance 3,
// each kLeafSize bytes of (i * 7 + instance) & 0xFF), a kSampleType record (instance 0x100) that begins
// with a reference table of version 1 naming kSampleType instances 0x101, 0x102 and 0x103, and those
// three records (each the 4 bytes of its instance).
constexpr uint32_t kPreloadGroup = 0x7F00AB01;
constexpr uint32_t kLeafSize = 20000;
bool WritePreloadPackage(const std::string& path);

// Object files: "Res/Objects/ObjectFiles.package" (group of "ObjectFiles") with named OBJD records, a
// CTSS catalog set, an older CATS record, STR# sets in the -3, -1 and oldest forms and resource-key lists
// in each of their three forms; and the writable user package "Downloads/UserObjects.package".
bool WriteObjectFilePackages(const tLayout& layout);
// Model-material entries in "Res/Catalog/Materials/" and "Patterns.package" in the user data with one
// pattern entry of each kind (the terrain paint in the binary form).
bool WriteCatalogEntries(const tLayout& layout, bool looseMaterials);
constexpr const char* kObjectFilePackage = "Objects/ObjectFiles.package";
constexpr const char* kUserObjectPackage = "Downloads/UserObjects.package";
// Ids in the object-file package.
constexpr uint16_t kLampId = 0x81;            // OBJD "Lamp"; CTSS set
constexpr uint16_t kLamp1Id = 0x82;           // OBJD "Lamp1"; CATS record
constexpr uint16_t kChairId = 0x83;           // OBJD "Chair"
constexpr uint16_t kMultilingualSet = 0x100;  // STR# in the -3 form
constexpr uint16_t kStringsOnlySet = 0x101;   // STR# in the -1 form
constexpr uint16_t kOldestSet = 0x102;        // STR# in the oldest form
constexpr uint32_t kKeyListType = 0xAC506764; // instances 1 (current), 2 (version 1), 3 (no marker)

// "Res/Text/WebText.package": the web exchange's texts as string sets (STR#), whose strings the game's
// string factory serves as single-string resources: set kWebTextSet in kWebTextGroup (the text of every
// last error the web service names and the labels 37 and 38), and in kLoginTextGroup the login texts
// (set kWebTextSet string 37, set 0xA7 string 9) and the transfer dialog's titles and messages (set 0xA7
// strings 5 to 8 and 10, set 0xA9 string 32, set 22 string 13).
constexpr const char* kWebTextPackage = "Text/WebText.package";
constexpr uint32_t kWebTextGroup = 0x7F2128D7;
constexpr uint32_t kLoginTextGroup = 0x7FA7DC7C;
constexpr uint16_t kWebTextSet = 0xAC;
bool WriteWebTexts(const tLayout& layout);

// Everything above, in that order.
bool Generate(const tLayout& layout, const tOptions& options);

// The character data (the skin catalog packages), described in family/charcore/tools/QVSampleCharacterData.h
// and defined in vx_family_charcore_tools, which a caller links. Not part of Generate.
bool WriteCharacterData(const tLayout& layout);
// The character content the projects start from (family/charcore/tools/QVSampleProjectContent.h), in the
// same library; written after WriteCharacterData, whose packages it adds to. Not part of Generate.
bool WriteProjectContent(const tLayout& layout);
// What the item pickers list (family/charcore/tools/QVSamplePickerContent.h), in the same library; written
// after WriteProjectContent and the built-in skin tones of WriteEditorContent, whose items it lists. With
// `extraItems` N, N more items of each kind the pickers page through. Not part of Generate.
bool WritePickerContent(const tLayout& layout, uint32_t extraItems = 0);
// What the character editor's panels list (family/charcore/tools/QVSampleEditorContent.h), in the same
// library; written after WriteProjectContent. With `builtInOnly` only the built-in skin tones with their
// skins and the four swatches, without the bins and the user-made items. Not part of Generate.
bool WriteEditorContent(const tLayout& layout, bool builtInOnly = false);
// The user data of the preview edition (family/charcore/tools/QVSampleCharacterData.h): two projects in
// "Projects/" and a saved character in "SavedKivos/", the two folders the preview utility merges into the
// game's user data. In the same library; needs the component object. Not part of Generate.
bool WritePreviewEdition(const tLayout& layout);
// The application's data (defined in app/core/tools, vx_app_core_tools): "Res/UserData/" with the seven
// template folders of the user data and the group-cache file, and "Sys/VNResources.ini" with its three
// sections and one database segment, "Res/Locale/<language>/VNSample.package", written beside it. Not part
// of Generate.
bool WriteApplicationData(const tLayout& layout);

// The UI package "Res/Text/eMKR.package" (defined in ui/scripts/tools, vx_ui_scripts_tools, which names
// its scripts in ui/scripts/tools/QVSampleUIPackage.h): every script of its table, built by direct calls
// on the window classes in a window system of its own and written with the script writer; a script whose
// text does not read back to the same tree is refused, and then nothing is written. Needs the component
// object. Not part of Generate.
bool WriteUIPackage(const tLayout& layout);
// Chains the directors whose classes WriteUIPackage builds (the window library, the script layers) under
// the module director unless it knows them already. WriteUIPackage does it itself; a program that destroys
// its component object at exit calls it before making that object, so that the directors outlive it.
void AddUIPackageDirectors();

// Adds the directors whose classes the generator and the archive code create (XML writer, XML parser, the
// common library) to the module director, once per process.
void AddComponentDirectors();

// Writes a package of records whose contents are made from their keys.
bool WriteSamplePackage(const std::string& path, uint32_t type, uint32_t group, const uint32_t* instances,
                        uint32_t count);

} // namespace nQVSampleGame
