#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "framework/KJSystemService.h"
#include "scenegraph/core/VXSGCompositionTreeNodeT.h"
#include "scenegraph/core/VXSGSceneGraphSystem.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/tests/VXSGShapeHolder.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphTextureHints.h"

#include "scenegraph/util/KJSceneGraphManagers.h"
#include "testing/VXChildProcess.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTextureHintWorld.h"

using namespace nVXSceneGraph;
using nKJSceneGraph::cStringHandleRef;

namespace {

using cHintSystem = vx::testing::cHintSceneGraphSystem;

// Runs the body in a child process (the scene utilities keep the first managers they find) on a framework
// with the service and the string pool started.
void ExpectInChild(const std::function<void(cHintSystem*)>& body) {
    const int status = vx::testing::RunInChild([&] {
        {
            vx::testing::FakeFrameWork framework;
            cKJAutoRefCount<cHintSystem> system(new cHintSystem());
            framework.AddSystemService(system);
            // A fresh pool hands out handles in the order the test pools its names, and the managers
            // are looked up afresh: the parent's earlier tests may have left others behind.
            cStringPool::Instance()->Shutdown();
            cStringPool::Instance()->Init();
            nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
            body(system);
        }
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

std::vector<std::string> Texts(const std::vector<cStringHandleRef>& names) {
    std::vector<std::string> texts;
    for (const cStringHandleRef& name : names) {
        texts.emplace_back(name.String());
    }
    return texts;
}

cKJAutoRefCount<cShape> ShapeWith(const std::vector<std::pair<const char*, const char*>>& bindings) {
    cKJAutoRefCount<cShape> shape(new cShape());
    for (const auto& [subset, material] : bindings) {
        shape->SetMaterialBinding(material, subset);
    }
    return shape;
}

TEST(KJSceneGraphTextureHints, TheBranchsShapesNameTheirMaterialsTexturesInTreeOrder) {
    ExpectInChild([](cHintSystem* system) {
        system->materials.Define("skin", {"Skin_Face", "Skin_Body"});
        system->materials.Define("hair", {"Hair_Brown"});
        system->materials.Define("plain", {});
        // Subsets pooled in this order keep this order in the shapes' bindings.
        cKJAutoRefCount<cShape> body =
            ShapeWith({{"hints_top", "skin"}, {"hints_hair", "hair"}, {"hints_bare", nullptr}});
        cKJAutoRefCount<cShape> hands = ShapeWith({{"hints_top", "skin"}, {"hints_flat", "plain"}});
        cKJAutoRefCount<cShape> unknown = ShapeWith({{"hints_top", "nowhere"}});

        // root - first (body, unknown) - inner (hands); root - plain node - second (hands)
        cKJAutoRefCount<cCompositionTreeNode> root(new cCompositionTreeNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> first(new nVXSGShapeTest::cShapeHolder());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> inner(new nVXSGShapeTest::cShapeHolder());
        cKJAutoRefCount<cCompositionTreeNode> plain(new cCompositionTreeNode());
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> second(new nVXSGShapeTest::cShapeHolder());
        first->AddShape(body);
        first->AddShape(unknown);
        inner->AddShape(hands);
        second->AddShape(hands);
        // AddChild puts the child first: the second child is added first.
        plain->AddChild(second);
        root->AddChild(plain);
        first->AddChild(inner);
        root->AddChild(first);

        std::vector<cStringHandleRef> names;
        names.push_back(nKJSceneGraph::TextureNameToHandle("kept"));
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, root);
        // A definition hands out its textures in its own order (sorted by name).
        EXPECT_EQ(Texts(names),
                  (std::vector<std::string>{"kept", "skin_body", "skin_face", "hair_brown", "skin_body",
                                            "skin_face", "skin_body", "skin_face"}));

        // The branch of the plain node alone.
        names.clear();
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, plain);
        EXPECT_EQ(Texts(names), (std::vector<std::string>{"skin_body", "skin_face"}));

        root->RemoveChild(first);
        root->RemoveChild(plain);
    });
}

TEST(KJSceneGraphTextureHints, NothingWithoutTheMaterialManagerOrANode) {
    ExpectInChild([](cHintSystem* system) {
        system->withholdMaterials = true;
        cKJAutoRefCount<nVXSGShapeTest::cShapeHolder> holder(new nVXSGShapeTest::cShapeHolder());
        cKJAutoRefCount<cShape> shape(new cShape());
        holder->AddShape(shape);
        std::vector<cStringHandleRef> names;
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, holder);
        EXPECT_TRUE(names.empty());
        system->withholdMaterials = false;
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(&names, nullptr);
        nKJSceneGraph::TextureResourceNamesHintForShapesInBranch(nullptr, holder);
        EXPECT_TRUE(names.empty());
    });
}

} // namespace
