#pragma once

// What the fixtures that draw the sample's scenes share: the outfit class and the command parser's file
// parser chained into the class registry as the program's directors chain them, and the scene-graph
// service started as the program runs it, with a material script of the test's.

#include <gtest/gtest.h>

#include <string>

#include "cmdparser/VXCommandParserFileParser.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "scenegraph/core/VXSGSpatialUpdate.h"
#include "scenegraph/geometry/VXSGPartitioningSupport.h"
#include "scenegraph/module/VXSGSystemService.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace nJQSceneGraphTest {

// The outfit class the fragments copy outfits into and the cache's mannequins are made of, as the
// character module's director registers it.
class cOutfitClassDirector : public cKJCOMDllDirector {
public:
    cOutfitClassDirector() {
        AddCls(nQVMKRCore::cQVKivoOutfitData::kCLSID, nQVMKRCore::VXCOM_nQVMKRCore_CreatecQVKivoOutfitData);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F3A; }
};

// The command parser's file parser, which the scene-graph service makes for its material scripts.
class cFileParserDirector : public cKJCOMDllDirector {
public:
    cFileParserDirector() {
        AddCls(VXCOM_nVXCommandParser_cFileParserCLSID(), VXCOM_nVXCommandParser_CreatecFileParser);
    }
    uint32_t GetDirectorID() override { return 0x7E5C0F3C; }
};

// Each director joins the class registry once in the process.
inline void ChainOutfitClass() {
    static const bool sChained = [] {
        static cOutfitClassDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}
inline void ChainFileParser() {
    static const bool sChained = [] {
        static cFileParserDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        return true;
    }();
    (void)sChained;
}

// The scene-graph service as the program runs it (display list, render groups, material manager and
// parser), added to the framework, with the material script at `materialScript` parsed. Global transforms
// and bounds follow the nodes through the geometry library's partitioning support, which the scene-graph
// module installs in the program.
template <class tFramework>
void StartSceneGraph(tFramework& framework, cKJAutoRefCount<nVXSceneGraph::cSceneGraphSystem>& system,
                     const std::string& materialScript) {
    ChainFileParser();
    nVXSceneGraph::InstallPartitioningSupport();
    system = new nVXSceneGraph::cSceneGraphSystem();
    ASSERT_TRUE(framework.AddSystemService(system));
    ASSERT_TRUE(system->Init());
    ASSERT_NE(system->DisplayList(), nullptr);
    nVXCommandParser::cIFileParser* scripts = system->MaterialFileParser();
    ASSERT_NE(scripts, nullptr);
    nKJSceneGraph::nManagerCache::gMaterialManager.store(system->MaterialManager());
    nKJSceneGraph::nManagerCache::gMaterialParser.store(system->MaterialParser());
    scripts->AddInputFilePath(materialScript.c_str(), nVXCommandParser::cIFileParser::kMustSucceed);
    ASSERT_TRUE(scripts->ParseFiles()) << system->MaterialParser()->LastErrorString();
}

// Takes the service down again; the managers looked up through it go with it.
template <class tFramework>
void StopSceneGraph(tFramework& framework, cKJAutoRefCount<nVXSceneGraph::cSceneGraphSystem>& system) {
    if (system == nullptr) {
        return;
    }
    system->Shutdown();
    framework.RemoveSystemService(system);
    system = nullptr;
    nVXSceneGraph::SetSpatialUpdate(nullptr);
    nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
    nKJSceneGraph::nManagerCache::gMaterialParser.store(nullptr);
    nKJSceneGraph::nManagerCache::gRenderGroupManager.store(nullptr);
}

} // namespace nJQSceneGraphTest
