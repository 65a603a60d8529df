#pragma once

#include <cstdint>
#include <vector>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserFileParser.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXMessage2.h"
#include "scenegraph/core/VXSGLODLevelsStore.h"

namespace nVXSceneGraph {

// The table of the level-of-detail configuration script: (size, level) pairs from its "LOD level size"
// lines, sorted by size after each parse. Every parse starts from an empty table.
class cLODLevelsTable : public nVXCommandParser::cBaseParser {
public:
    static constexpr uint32_t kCLSID = 0x8C6828AA;
    // Levels above this are stored as this.
    static constexpr int32_t kMaxLevel = 30;

    struct cSizeLODPair {
        int32_t size = 0;
        int32_t lod = 0;
        bool operator==(const cSizeLODPair&) const = default;
    };

    // The base's Init, then the "LOD" command; true.
    bool Init(bool caseSensitive) override;
    bool Shutdown() override;
    void ClearParserState() override;

    void Append(int32_t size, int32_t lod) { mPairs.push_back({size, lod}); }
    void Sort();
    const std::vector<cSizeLODPair>& Pairs() const { return mPairs; }

private:
    std::vector<cSizeLODPair> mPairs;
};

// The level-of-detail store (class kCLSID): the mirrors of the properties "useLODs" and "lodOverride" and
// the table read from the configuration script. A change of "useLODs" makes every shape of every scene
// choose its level geometry again. Created with a count of 0; the last Release destroys it. Main thread.
class cLODLevelsStore : public cILODLevelsStore, public cIVXMessageTarget2 {
public:
    static constexpr uint32_t kCLSID = 0x2C674B2C;
    static constexpr uint32_t kUseLODsMessage = 0xCC6887AB;
    static constexpr uint32_t kLODOverrideMessage = 0x8C7DF62A;
    // The flags of the configuration script's input path.
    static constexpr uint16_t kConfigPathFlags = 5;

    cLODLevelsStore() = default;
    cLODLevelsStore(const cLODLevelsStore&) = delete;
    cLODLevelsStore& operator=(const cLODLevelsStore&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    bool Init() override;
    bool Shutdown() override;
    void SetConfigPath(const cKJString& path) override;
    void OncePerFrameUpdate() override;
    void RefreshAllShapesLODs() override;
    // 0 for an empty table (settled here).
    int32_t LOD(float width, float height) const override;
    bool AreLODsEnabled() const override;
    int32_t LODOverrideLevel() const override { return mLODOverrideLevel; }
    bool DoMessage(cIVXMessage2* message) override;

    // The table and the file parser, null before Init and after Shutdown.
    cLODLevelsTable* Table() const { return mLevelsTable; }
    nVXCommandParser::cIFileParser* FileParser() const { return mFileParser; }
    // How many times RefreshAllShapesLODs ran.
    uint32_t Refreshes() const { return mRefreshes; }

private:
    virtual ~cLODLevelsStore() = default;
    void ParseAndSort();

    uint32_t mRefCount = 0;
    bool mLODsEnabled = true;
    int32_t mLODOverrideLevel = -1;
    cKJAutoRefCount<nVXCommandParser::cIFileParser> mFileParser;
    cKJAutoRefCount<cLODLevelsTable> mLevelsTable;
    uint32_t mRefreshes = 0;
};

} // namespace nVXSceneGraph

cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLODLevelsStore();
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecLODLevelsTable();
