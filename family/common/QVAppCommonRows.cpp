/*
 * Registers the application's directory ids, each with a parent id and a path, from two constant
 * tables and a few folders worked out at run time. directory_accessor_setup drives it all: the
 * root folders go in first, then the rows of kGameDataRows, then the log folder, and last the long
 * kCommonRows table. The order matters because a row names its parent by id, and a parent that is
 * itself a table row stands ahead of the rows under it. The root paths come from the object's
 * member strings, and the log folder may come from the command line.
 */
#include "family/common/QVAppCommon.h"

#include "files/KJPathFunctions.h"
#include "framework/VXFrameWork.h"
#include "system/KJCmdLine.h"

namespace {

// The tables fill this struct by position, so swapping the two id fields would still compile and
// would silently turn every parent link round.
struct tRow {
    // An id alone does not identify a row. 0xECEB24ED, for example, stands for "Movies/" twice,
    // once as a locale row and once as a general row under another parent; six ids in kCommonRows
    // are paired in this way.
    uint32_t id;
    // The links form chains: "Fences/" names 0xEC8F9A06 "Patterns/", which names 0x2BD051F9
    // "Catalog/", which names 0xEC432753 "Res/", which in turn names 0x4BCFCE5E.
    uint32_t parentId;
    // Relative to the parent, and not limited to one component: "Lights/Lighting.txt" and
    // "UI/Fonts/" each have two.
    const char* path;
    bool localeSpecific;
};

// The rows marked kLocaleRow are exactly those whose parent is 0x6CD89F8D, so a row added under
// that parent should carry the same mark.
constexpr bool kLocaleRow = true;
constexpr bool kGeneralRow = false;

// The common rows after the roots, the game-data folders and the log folder, in registration order.
constexpr tRow kCommonRows[] = {
    {0xADE2E3BA, 0x2BCFCE83, "Config/", kGeneralRow},
    {0x4C4324C5, 0x2BCFCE83, "Neighborhoods/", kGeneralRow},
    {0x8D470E6B, 0x2BCFCE83, "Collections/", kGeneralRow},
    {0x8CE431EE, 0x2BCFCE83, "Storytelling/", kGeneralRow},
    {0x0BE3CA74, 0x2BCFCE83, "Thumbnails/", kGeneralRow},
    {0x8C5AEDD5, 0x2BCFCE83, "LotCatalog/", kGeneralRow},
    {0xAC4D4399, 0x2BCFCE83, "Export/", kGeneralRow},
    {0x2C900C4C, 0x2BCFCE83, "Downloads/", kGeneralRow},
    {0xAD58CE39, 0x2BCFCE83, "SavedKivos/", kGeneralRow},
    {0xECE41771, 0x2BCFCE83, "Teleport/", kGeneralRow},
    {0x4DF92C03, 0x2BCFCE83, "PackObject/", kGeneralRow},
    {0xCCE43221, 0x2BCFCE83, "Movies/", kGeneralRow},
    {0xECEB26F2, 0x2BCFCE83, "Music/", kGeneralRow},
    {0x6D9B87BC, 0x2BCFCE83, "QX4Terrains/", kGeneralRow},
    {0xCD93CB0D, 0x2BCFCE83, "Groups.cache", kGeneralRow},
    {0x4DD17C4C, 0x2BCFCE83, "Cameras/", kGeneralRow},
    {0xCE02AEB0, 0x2BCFCE83, "HTTPCache/", kGeneralRow},
    {0xEDB70C55, 0xEC432753, "ContentRegistry", kGeneralRow},
    {0xEDB70568, 0x2BCFCE83, "ContentRegistry", kGeneralRow},
    {0x6CED4870, 0x2CED4743, "Characters/", kGeneralRow},
    {0x6CED477C, 0x2CED4743, "Lots/", kGeneralRow},
    {0xEC4F2A83, 0x6CD89F8D, "UI/Fonts/", kLocaleRow},
    {0xECEB24ED, 0x6CD89F8D, "Movies/", kLocaleRow},
    {0xCC4368F3, 0x6CD89F8D, "Kivos3D/", kLocaleRow},
    {0x8C4F2DBA, 0x6CD89F8D, "Bins/", kLocaleRow},
    {0xCBE2F142, 0x6CD89F8D, "Skins/", kLocaleRow},
    {0xECEB24ED, 0xEC432753, "Movies/", kGeneralRow},
    {0x6CA89B67, 0x4BCFCE5E, "KivoScript/", kGeneralRow},
    {0xEC9F78AA, 0xEC432753, "Effects/", kGeneralRow},
    {0xCC9F7591, 0xEC432753, "Config/", kGeneralRow},
    {0xAC4F3639, 0xEC432753, "LotTemplates/", kGeneralRow},
    {0x8BE74D63, 0xEC432753, "OrletHelp/", kGeneralRow},
    {0xCC4368F3, 0xEC432753, "Kivos3D/", kGeneralRow},
    {0xCC9F6E91, 0xEC432753, "Text/", kGeneralRow},
    {0x2BD051F9, 0xEC432753, "Catalog/", kGeneralRow},
    {0xCDEFBD7D, 0xEC432753, "Lights/", kGeneralRow},
    {0x2BD0234D, 0xEC432753, "Objects/", kGeneralRow},
    {0xCCD9E001, 0xEC432753, "Tutorial/", kGeneralRow},
    {0xCCBE1C05, 0xEC432753, "Sound/", kGeneralRow},
    {0xCCBE1C05, 0x6CD89F8D, "Sound/", kLocaleRow},
    {0xCCA89CBE, 0x4BCFCE5E, "Metrics/", kGeneralRow},
    {0x6CBE1CA3, 0xEC432753, "UI/", kGeneralRow},
    {0x4DD1E035, 0xEC432753, "Wants/", kGeneralRow},
    {0xCDD17ED5, 0xEC432753, "Materials/", kGeneralRow},
    {0x2C891701, 0xEC432753, "GlobalLots/", kGeneralRow},
    {0x0CAD1A88, 0x8D470E6B, "Icons/", kGeneralRow},
    {0x8BD04049, 0xCC9F7591, "globalStartup.cheat", kGeneralRow},
    {0x4C9F74FE, 0xCC9F7591, "Graphics Rules.sgr", kGeneralRow},
    {0xCC9F7985, 0xCC9F7591, "QV2Config.txt", kGeneralRow},
    {0x2BE2F3A3, 0xCC4368F3, "MKRFace/", kGeneralRow},
    {0xCBE2F348, 0xCC4368F3, "Kivos/", kGeneralRow},
    {0x8C4F2DBA, 0x2BD051F9, "Bins/", kGeneralRow},
    {0xEC8F9A06, 0x2BD051F9, "Patterns/", kGeneralRow},
    {0x8CC63107, 0x2BD051F9, "Scripts/", kGeneralRow},
    {0x6C69AC4A, 0x2BD051F9, "Materials/", kGeneralRow},
    {0xCBE2F142, 0x2BD051F9, "Skins/", kGeneralRow},
    {0x8DED6280, 0xCBE2F142, "FaceInfo.package", kGeneralRow},
    {0x0DEFBDBB, 0xCDEFBD7D, "Objects/", kGeneralRow},
    {0x4D9263EA, 0xEC8F9A06, "Fences/", kGeneralRow},
    {0xED926481, 0xEC8F9A06, "Floors/", kGeneralRow},
    {0xED926475, 0xEC8F9A06, "Roofs/", kGeneralRow},
    {0xCD926464, 0xEC8F9A06, "Walls/", kGeneralRow},
    {0x2BD02363, 0x2BD0234D, "Global/", kGeneralRow},
    {0x0CD9E045, 0xCCD9E001, "EpisodeDefinitions.txt", kGeneralRow},
    {0xEC4F2A83, 0x6CBE1CA3, "Fonts/", kGeneralRow},
    {0xCBE74F30, 0x6CBE1CA3, "Cursors/", kGeneralRow},
    {0x0D7EB18B, 0x4DD1E035, "Definitions/", kGeneralRow},
    {0x0D7EBAF1, 0x4DD1E035, "Trees/", kGeneralRow},
    {0x2BD047C9, 0x2BCFCE83, "breakPoints.orlet", kGeneralRow},
    {0x4BE75253, 0xEC43275C, "Default.ini", kGeneralRow},
    {0xAC4F294E, 0xEC43275C, "GraphicsOptionsDialog.ini", kGeneralRow},
    {0x4C4F2AEB, 0xEC43275C, "NeighborhoodTerrain.ini", kGeneralRow},
    {0x4C9FAA54, 0xEC43275C, "Neighborhood.ini", kGeneralRow},
    {0x0C4F28BA, 0xEC43275C, "Terrain.ini", kGeneralRow},
    {0x0BE7523C, 0xEC43275C, "ReleaseResource.ini", kGeneralRow},
    {0x0C96C95A, 0xEC43275C, "QVWebService.ini", kGeneralRow},
    {0xCC9A696D, 0xCC9F7591, "objectImposters.txt", kGeneralRow},
    {0x6BD04212, 0x8CC63107, "floorPatterns.txt", kGeneralRow},
    {0xCBD77A21, 0x8CC63107, "roofpatterns.txt", kGeneralRow},
    {0xEBD04231, 0x8CC63107, "roofs.txt", kGeneralRow},
    {0xABD04234, 0x8CC63107, "fireplaces.txt", kGeneralRow},
    {0x4BD0420E, 0x8CC63107, "terrainSculptBrushes.txt", kGeneralRow},
    {0x8C7194F2, 0x8CC63107, "userToolProxies.txt", kGeneralRow},
    {0x6C657966, 0x8CC63107, "neighborhoodObjects.txt", kGeneralRow},
    {0xEBD04239, 0x8CC63107, "fences.txt", kGeneralRow},
    {0x2BD0423C, 0x8CC63107, "walls.txt", kGeneralRow},
    {0x6BD0423B, 0x8CC63107, "wallPatterns.txt", kGeneralRow},
    {0x2BD04237, 0x8CC63107, "modularStairs.txt", kGeneralRow},
    {0xABD04238, 0x8CC63107, "deckFoundations.txt", kGeneralRow},
    {0xEBD0423E, 0x8CC63107, "terrainPaints.txt", kGeneralRow},
    {0xCBD04239, 0x8CC63107, "fenceArches.txt", kGeneralRow},
    {0xAC9F786B, 0xEC9F78AA, "config.pfx", kGeneralRow},
    {0x6C59EAE5, 0x0BE3CA74, "DesignModeThumbnails.package", kGeneralRow},
    {0x0C7E9981, 0x0BE3CA74, "MKRThumbnails.package", kGeneralRow},
    {0xCC2A2628, 0x0BE3CA74, "ObjectThumbnails.package", kGeneralRow},
    {0x0C30CF23, 0x0BE3CA74, "BuildModeThumbnails.package", kGeneralRow},
    {0x4D5340E0, 0x0BE3CA74, "CANHObjectsThumbnails.package", kGeneralRow},
    {0x6C9F7A1F, 0xEC432753, "Lights/Lighting.txt", kGeneralRow},
    {0x4C9F79FD, 0xEC432753, "Lights/LightRig.txt", kGeneralRow},
    {0xAC9F7A5A, 0xCC9F7591, "LODConfig.txt", kGeneralRow},
    {0x0C9F79C6, 0xCDD17ED5, "config.matShad", kGeneralRow},
    {0x8C9F7A34, 0x4DD17C4C, "cameras.txt", kGeneralRow},
    {0x4BD040BC, 0xADE2E3BA, "userStartup.cheat", kGeneralRow},
};

constexpr tRow kGameDataRows[] = {
    {0xEC43275C, 0x4BCFCE5E, "Sys/", kGeneralRow},
    {0x2CE990AA, 0x4BCFCE5E, "Control/", kGeneralRow},
    {0x8BD02253, 0x4BCFCE5E, "GameData/", kGeneralRow},
    {0xEC432753, 0x4BCFCE5E, "Res/", kGeneralRow},
};

// The folder "QV2Downloads" beside the game-data folder: its last component replaced.
cKJString FolderBesideGameData(const cKJString& gameDataDir) {
    cKJString folder(gameDataDir);
    // A trailing separator has to go first, or the whole path would count as the directory part
    // and the new folder would land inside the game-data folder. "/opt/game/Data/" becomes
    // "/opt/game/Data", its directory part is "/opt/game/", and the result is
    // "/opt/game/QV2Downloads/". The empty test keeps back() from being called on an empty string.
    if (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) {
        folder.pop_back();
    }
    cKJString drive;
    cKJString directory;
    Splitpath(folder, &drive, &directory, nullptr, nullptr);
    cKJString beside(drive);
    beside.Append(directory);
    // The count is the length of the literal without its terminator, so it has to change together
    // with the text.
    beside.Append("QV2Downloads", 12);
    beside.Append("/", 1);
    return beside;
}

} // namespace

void cQVAppCommonImpl::directory_accessor_setup() {
    using namespace nQVDirectoryIds;
    // The member folders are read only after this call, so it has to stay first.
    directory_accessor_set_base_dirs();
    // A root passes 0 as its parent because its path stands on its own.
    RegisterDir(kAppDir, 0, mAppDir.ToChar(), kGeneralRow);
    RegisterDir(kGameDataDir, 0, mGameDataDir.ToChar(), kGeneralRow);
    RegisterDir(kViewerDataDir, 0, mViewerDataDir.ToChar(), kGeneralRow);
    RegisterDir(kAppDataDir, 0, mAppDataDir.ToChar(), kGeneralRow);
    // The folder string is a temporary that lives until the end of this statement, so the pointer
    // from ToChar is valid only during the call.
    RegisterDir(kDownloadsBesideGameData, 0, FolderBesideGameData(mGameDataDir).ToChar(), kGeneralRow);
    for (const tRow& row : kGameDataRows) {
        RegisterDir(row.id, row.parentId, row.path, row.localeSpecific);
    }
    cKJString logDir;
    cIVXFrameWork* framework = KJGetFramework();
    // Without a framework or a command line the setup does not fail; it falls through to the
    // default log folder.
    cKJCmdLine* commandLine = framework != nullptr ? framework->CommandLine() : nullptr;
    // Exactly one branch runs, so this method registers kLogs once. A folder given by the switch
    // stands alone with parent 0, while the default hangs under kUserDataRoot.
    if (commandLine != nullptr && commandLine->IsSwitchPresent("logDir", logDir, false)) {
        RegisterDir(kLogs, 0, NormalizeFolder(logDir).ToChar(), kGeneralRow);
    } else {
        RegisterDir(kLogs, kUserDataRoot, "Logs/", kGeneralRow);
    }
    // These rows hang under ids registered above or earlier in this same table: "Icons/" needs
    // 0x8D470E6B "Collections/" to be there. Put a new row below its parent's row.
    for (const tRow& row : kCommonRows) {
        RegisterDir(row.id, row.parentId, row.path, row.localeSpecific);
    }
}
