#pragma once

#include <cstdint>

// What `WriteApplicationData` (declared with the other areas in family/common/tools/QVSampleGame.h) writes,
// for the tests that read it back.
namespace nQVSampleGame::nApplicationData {

// The seven template folders of "Res/UserData/", in the order the editor copies them.
inline constexpr const char* kTemplateFolders[] = {
    "Neighborhoods/", "Collections/", "Storytelling/", "Thumbnails/", "QX4Terrains/", "Cameras/", "Config/"};
inline constexpr const char* kGroupCacheFile = "Groups.cache";

// The one database segment of "Sys/VNResources.ini": its id, the package's name in the locale folder and
// the record it holds.
inline constexpr uint32_t kSegmentID = 0x7F5A3101;
inline constexpr const char* kPackageName = "VNSample.package";
inline constexpr uint32_t kRecordType = 0x53414D50;
inline constexpr uint32_t kRecordGroup = 0x7F5A3101;
inline constexpr uint32_t kRecordInstance = 0x00000001;

// The resource factory the file registers: the binary resources' factory for the record's type.
inline constexpr uint32_t kFactoryType = kRecordType;
inline constexpr uint32_t kFactoryClass = 0x0A63DF8C;
// The image factory of the interface's images (type 0x856DDBAC), which the window-control set-up and the
// scripts' images load through.
inline constexpr uint32_t kImageFactoryType = 0x856DDBAC;
inline constexpr uint32_t kImageFactoryClass = 0xA2FFB5D3;
// The UI data segment the program opens at start ("Res/UI/", an empty package), and the file the shell
// checks for before it starts ("Res/Text/").
inline constexpr const char* kUIDataFile = "UI/VaNTUUI.data";
inline constexpr const char* kGameDataCheckFile = "Text/RTA86630";

// The editor's own configuration folder in "Res/" (the game's is "Config/") and the graphics rules there.
inline constexpr const char* kConfigFolder = "VNConfig/";
inline constexpr const char* kGraphicsRulesFile = "Graphics Rules.sgr";

} // namespace nQVSampleGame::nApplicationData

namespace nQVSampleGame {
struct tLayout;
// Writes the editor's configuration folder: the graphics rules the game's "Res/Config/" has, in
// "Res/VNConfig/". Part of WriteApplicationData.
bool WriteApplicationConfig(const tLayout& layout);
} // namespace nQVSampleGame
