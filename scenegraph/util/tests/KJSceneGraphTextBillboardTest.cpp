#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGShape.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/materials/VXSGTexture.h"
#include "scenegraph/materials/VXSGTextureManager.h"
#include "scenegraph/geometry/tests/VXSGShapeTestSupport.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "scenegraph/util/KJSceneGraphTextOutput.h"
#include "scenegraph/util/tests/KJSceneGraphTestFonts.h"
#include "testing/VXChildProcess.h"
#include "testing/VXGraphicsStandIns.h"

namespace {

using nKJSceneGraph::AddTextOutputBillboard;
using nKJSceneGraph::RemoveTextOutputBillboard;
using nVXGraphic4::cColorARGB;
using nVXGraphic4::cColorARGBPacked;
using nVXSceneGraph::cICompositionTreeNode;
using nVXSceneGraph::cTransformNode;

const char* const kMonoPath = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";

// The material manager of the tests: it knows material names, holds every definition registered (as the
// real manager does, so the definitions' dependent textures stay) and keeps their parameters by name.
class cRecordingMaterialManager : public nVXSGShapeTest::cNamedMaterialManager {
public:
    uint32_t RegisterMaterialDefinition(nVXSceneGraph::cIMaterialDefinition* definition, uint32_t flags) override {
        definitions.emplace_back(definition);
        std::map<std::string, std::string>& parameters = registered[definition->MaterialName()];
        for (const char* name : {"width", "height", "textureName", "enableAlphaBlend", "backgroundColor"}) {
            const char* value = definition->ParameterValue(name);
            parameters[name] = value != nullptr ? value : "(none)";
        }
        parameters["definition"] = definition->Definition();
        parameters["flags"] = std::to_string(flags);
        return HandleForMaterial(definition->MaterialName());
    }
    std::map<std::string, std::map<std::string, std::string>> registered;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>> definitions;
};

class cClassesDirector : public cKJCOMDllDirector {
public:
    cClassesDirector() {
        for (auto table : {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
                           nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : table) {
                AddCls(entry.clsid, entry.create);
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D14; }
};

// The scene-graph service the billboards find their managers through: the process's string pool, the
// recording material manager and the real texture manager.
class cBillboardSystem : public cKJSystemService, public nVXSceneGraph::cISceneGraphSystem {
public:
    cBillboardSystem() : cKJSystemService(kServiceID, 200000) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out != nullptr && iid == cISceneGraphSystem::kIID) {
            *out = static_cast<cISceneGraphSystem*>(this);
            AddRef();
            return true;
        }
        return cKJSystemService::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cKJSystemService::AddRef(); }
    uint32_t Release() override { return cKJSystemService::Release(); }
    tSceneSequence Scenes() override { std::abort(); }
    nVXSceneGraph::cISceneGraphFactory* SceneGraphFactory() override { return nullptr; }
    nVXSceneGraph::cIMaterialManager* MaterialManager() override { return &materials; }
    nVXSceneGraph::cITextureManager* TextureManager() override { return nVXSceneGraph::cTextureManager::Instance(); }
    nVXSceneGraph::cIRenderGroupManager* RenderGroupManager() override { return nullptr; }
    nVXSceneGraph::cIStringPool* StringPool() override { return nVXSceneGraph::cStringPool::Instance(); }
    nVXSceneGraph::cIDisplayList* DisplayList() override { return nullptr; }
    nVXCommandParser::cIFileParser* MaterialFileParser() override { return nullptr; }
    nVXSceneGraph::cIMaterialParser* MaterialParser() override { return nullptr; }
    nVXSceneGraph::cILODLevelsStore* LODLevelsStore() override { return nullptr; }

    cRecordingMaterialManager materials;
};

// Runs the body in a child process of its own with the font "DebugFont", the event service, the classes,
// and the scene-graph service: the scene utilities keep the first managers they find for the process.
void InBillboardWorld(const std::function<void(cBillboardSystem&)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            nKJSceneGraphTest::FontService fonts({kMonoPath});
            fonts.fonts->AddSubstitution(cKJString("DejaVu Sans Mono"), cKJString("DebugFont"));
            static cClassesDirector sDirector;
            KJGetCOMDllDirector()->AddDirector(&sDirector);
            EXPECT_TRUE(fonts.framework.COM().RealInit());
            cKJAutoRefCount<cIVXSystemService> events(new nVXEvent::cEventSystemService());
            EXPECT_TRUE(fonts.framework.AddSystemService(events));
            cKJAutoRefCount<cBillboardSystem> system(new cBillboardSystem());
            EXPECT_TRUE(fonts.framework.AddSystemService(system));
            nVXSceneGraph::cStringPool::Instance()->Init();
            nVXSceneGraph::cTextureManager::Instance()->Init();
            body(*system);
            nVXSceneGraph::cTextureManager::Instance()->Shutdown();
            fonts.framework.COM().RealShutdown();
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "a check in the child process failed (its output is above)";
}

std::vector<cICompositionTreeNode*> Children(cICompositionTreeNode* parent) {
    std::vector<cICompositionTreeNode*> children;
    for (cICompositionTreeNode* child = parent->FirstChild(); child != nullptr; child = child->NextSibling()) {
        children.push_back(child);
    }
    return children;
}

// The text strategy of the billboard's texture, painted onto a 64 × 64 surface.
std::vector<uint8_t> PaintedTexture(cICompositionTreeNode* parent, const char* name) {
    nVXSceneGraph::cITextureManager* manager = nVXSceneGraph::cTextureManager::Instance();
    const cKJString textureName = nKJSceneGraph::TextOutputTextureName(parent, name);
    EXPECT_TRUE(manager->HasRegisteredTextureByName(textureName.Data())) << textureName.Data();
    nVXSceneGraph::cITexture* texture = manager->TextureFromHandle(manager->HandleForTexture(textureName.Data()));
    cKJAutoRefCount<nVXSceneGraph::cIProceduralTexture> procedural;
    if (texture == nullptr ||
        !texture->QueryInterface(nVXSceneGraph::cIProceduralTexture::kIID, procedural.AsPPVoidParam())) {
        ADD_FAILURE() << "no procedural texture";
        return {};
    }
    vx::testing::StandInLockableSurface surface(nVXGraphic4::cPixelFormatsManagerDX::Instance().FromID(21), 64, 64);
    procedural->UpdateStrategy()->UpdateTopMipSurface(&surface, 0, false);
    return surface.memory;
}

const cColorARGB kOpaqueBlack{1.0f, 0.0f, 0.0f, 0.0f};

// Material names are kept with their letters in lower case.
std::string Folded(const cKJString& name) {
    std::string folded = name.Data();
    for (char& c : folded) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

TEST(TextOutputBillboard, HangsOneTaggedQuadPerNameUnderTheParent) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(0.0f, 0.0f, 3.0f), "anims", 512, 128, kOpaqueBlack, 12);
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(1.0f, 1.0f, 1.0f), "anims", 64, 64, kOpaqueBlack, 12);
        const std::vector<cICompositionTreeNode*> children = Children(parent);
        ASSERT_EQ(children.size(), 1u) << "one billboard per name and parent";
        EXPECT_STREQ(nKJSceneGraph::Tag(children[0]), "@@TextOutput_anims");
        EXPECT_EQ(children[0]->Transform().Translation()[2], 3.0f);

        cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> node;
        ASSERT_TRUE(children[0]->QueryInterface(nVXSceneGraph::cIShapeRefNode::kIID, node.AsPPVoidParam()));
        ASSERT_EQ(node->NumShapes(), 1u);
        const nVXSceneGraph::cIShape* shape = node->Shapes().Current();
        const cKJString material = nKJSceneGraph::TextOutputTextureName(parent, "anims");
        EXPECT_STREQ(shape->BoundMaterialName("layer"), material.Data());
        ASSERT_NE(shape->GeometryRepresentationForLOD(0), nullptr) << "the quad at level 0";

        ASSERT_EQ(system.materials.registered.size(), 1u);
        const std::map<std::string, std::string> expected = {
            {"definition", "BillboardTextOutputMaterial"},
            {"width", "512"},
            {"height", "128"},
            {"textureName", material.Data()},
            {"enableAlphaBlend", "false"},
            {"backgroundColor", "(1,0,0,0)"},
            {"flags", "2"}};
        EXPECT_EQ(system.materials.registered[Folded(material)], expected);
        ASSERT_EQ(system.materials.definitions.size(), 1u);
        EXPECT_EQ(system.materials.definitions[0]->NumDependentTextures(), 1u) << "the texture, added after";
    });
}

TEST(TextOutputBillboard, TranslucentBackgroundsAreBlended) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "half", 64, 32, cColorARGB{0.5f, 0.25f, 1.0f, 0.0f},
                               12);
        const std::string material = Folded(nKJSceneGraph::TextOutputTextureName(parent, "half"));
        EXPECT_EQ(system.materials.registered[material]["enableAlphaBlend"], "true");
        EXPECT_EQ(system.materials.registered[material]["backgroundColor"], "(0.5,0.25,1,0)");
    });
}

TEST(TextOutputBillboard, LinesSurviveRemovingAndAddingTheBillboardAgain) {
    InBillboardWorld([](cBillboardSystem& system) {
        cKJAutoRefCount<cTransformNode> parent(new cTransformNode());
        cKJAutoRefCount<cTransformNode> other(new cTransformNode());
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "anims", 64, 64, kOpaqueBlack, 12);
        const std::vector<uint8_t> empty = PaintedTexture(parent, "anims");
        EXPECT_EQ(empty, std::vector<uint8_t>(64 * 64 * 4, 0));

        nKJSceneGraph::TextOutputMaterialAddTextLine(parent, "anims", cColorARGBPacked{255, 255, 0, 255}, "Walk");
        nKJSceneGraph::TextOutputMaterialAddTextLine(other, "anims", cColorARGBPacked{255, 255, 0, 255}, "Run");
        const std::vector<uint8_t> written = PaintedTexture(parent, "anims");
        EXPECT_NE(written, empty);

        RemoveTextOutputBillboard(parent, "anims");
        EXPECT_TRUE(Children(parent).empty());
        RemoveTextOutputBillboard(parent, "anims");
        AddTextOutputBillboard(parent, nVXNumerics::cVector3f(), "anims", 64, 64, kOpaqueBlack, 12);
        EXPECT_EQ(Children(parent).size(), 1u);
        EXPECT_EQ(PaintedTexture(parent, "anims"), written) << "the texture and its lines were kept";
        EXPECT_EQ(system.materials.registered.size(), 1u);

        nKJSceneGraph::TextOutputMaterialClearTextLines(parent, "anims");
        EXPECT_EQ(PaintedTexture(parent, "anims"), empty);
        EXPECT_FALSE(nVXSceneGraph::cTextureManager::Instance()->HasRegisteredTextureByName(
            nKJSceneGraph::TextOutputTextureName(other, "anims").Data()))
            << "lines for a billboard that is not there are ignored";
    });
}

} // namespace
