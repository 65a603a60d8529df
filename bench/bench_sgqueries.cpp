// The scene-graph queries against their peers, in one run:
// - FindBoneTagInBranch over a 1,000-bone skeleton (transform nodes filled level by level, four children
//   each, tagged "Bone0" to "Bone999"; the search asks for "bone999" with the stop bit 7, so it walks the
//   whole skeleton), against an osg::NodeVisitor that compares node names with strcasecmp over the same
//   tree of osg::MatrixTransform (OpenSceneGraph 3.6);
// - SetField and GetField on a 40-entry field text (name=value lines, line-feed separated), one read and
//   one replacement of the middle entry per iteration, against the same edits done with std::string::find
//   and replace.
#include <benchmark/benchmark.h>

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <osg/Group>
#include <osg/MatrixTransform>
#include <osg/NodeVisitor>
#include <osg/ref_ptr>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/util/KJSceneGraphFields.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphSkins.h"
#include "text/KJString.h"

namespace {

using nVXSceneGraph::cTransformNode;

constexpr int kBones = 1000;
constexpr int kBranching = 4;
constexpr int kFields = 40;
constexpr const char* kWanted = "bone999";

int ParentOf(int index) {
    return (index - 1) / kBranching;
}

std::string BoneName(int index) {
    return "Bone" + std::to_string(index);
}

// The tags live in the process's string pool, which the accessors are pointed at once.
void UseStringPool() {
    static const bool sStarted = [] {
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        const bool started = pool->Init();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return started;
    }();
    (void)sStarted;
}

struct tSkeleton {
    tSkeleton() {
        UseStringPool();
        for (int i = 0; i < kBones; ++i) {
            cKJAutoRefCount<cTransformNode> bone(new cTransformNode());
            bone->SetTag(BoneName(i).c_str());
            bone->SetBoneID(static_cast<uint32_t>(i));
            bones.push_back(bone);
        }
        // Children are added at the front: add each node's children last to first.
        for (int i = kBones - 1; i > 0; --i) {
            bones[static_cast<size_t>(ParentOf(i))]->AddChild(bones[static_cast<size_t>(i)]);
        }
    }
    std::vector<cKJAutoRefCount<cTransformNode>> bones;
};

void BM_FindBoneTagInBranch(benchmark::State& state) {
    static tSkeleton skeleton;
    cTransformNode* root = skeleton.bones.front();
    for (auto _ : state) {
        nVXSceneGraph::cITransformNode* found = nKJSceneGraph::FindBoneTagInBranch(kWanted, root, 7);
        benchmark::DoNotOptimize(found);
        if (found == nullptr) {
            state.SkipWithError("bone not found");
            break;
        }
    }
}
BENCHMARK(BM_FindBoneTagInBranch)->Unit(benchmark::kMicrosecond);

// The first transform whose name equals the wanted one without regard to case.
class cFindTransformByName : public osg::NodeVisitor {
public:
    explicit cFindTransformByName(const char* name)
        : osg::NodeVisitor(osg::NodeVisitor::TRAVERSE_ALL_CHILDREN), mName(name) {}

    void apply(osg::Node& node) override {
        if (found == nullptr) {
            traverse(node);
        }
    }
    void apply(osg::Transform& node) override {
        if (found != nullptr) {
            return;
        }
        if (strcasecmp(node.getName().c_str(), mName) == 0) {
            found = &node;
            return;
        }
        traverse(node);
    }

    osg::Transform* found = nullptr;

private:
    const char* mName;
};

osg::ref_ptr<osg::MatrixTransform> BuildOsgSkeleton() {
    std::vector<osg::ref_ptr<osg::MatrixTransform>> nodes;
    for (int i = 0; i < kBones; ++i) {
        osg::ref_ptr<osg::MatrixTransform> node = new osg::MatrixTransform();
        node->setName(BoneName(i));
        nodes.push_back(node);
    }
    for (int i = 1; i < kBones; ++i) {
        nodes[static_cast<size_t>(ParentOf(i))]->addChild(nodes[static_cast<size_t>(i)]);
    }
    return nodes.front();
}

void BM_OsgNodeVisitorFindByName(benchmark::State& state) {
    static const osg::ref_ptr<osg::MatrixTransform> root = BuildOsgSkeleton();
    for (auto _ : state) {
        cFindTransformByName visitor(kWanted);
        root->accept(visitor);
        benchmark::DoNotOptimize(visitor.found);
        if (visitor.found == nullptr) {
            state.SkipWithError("bone not found");
            break;
        }
    }
}
BENCHMARK(BM_OsgNodeVisitorFindByName)->Unit(benchmark::kMicrosecond);

std::string FieldText() {
    std::string text;
    for (int i = 0; i < kFields; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "field%02d=value_%04d\n", i, i * 37);
        text += line;
    }
    return text;
}

const char* const kMiddleName = "field20";
const char* const kValues[2] = {"12345", "67890"};

void BM_SetGetField(benchmark::State& state) {
    cKJString text(FieldText().c_str());
    cKJString value;
    int turn = 0;
    for (auto _ : state) {
        nKJSceneGraph::GetField(text.c_str(), kMiddleName, value, '\n');
        benchmark::DoNotOptimize(value.c_str());
        nKJSceneGraph::SetField(text, kMiddleName, kValues[turn], '\n');
        turn ^= 1;
        benchmark::DoNotOptimize(text.c_str());
    }
}
BENCHMARK(BM_SetGetField);

// The same read and replacement by hand: the entry is found with find (case-sensitively, at a line start)
// and its value replaced in place.
void BM_StdStringFindReplace(benchmark::State& state) {
    std::string text = FieldText();
    const std::string key = std::string(kMiddleName) + "=";
    std::string value;
    int turn = 0;
    for (auto _ : state) {
        size_t at = text.compare(0, key.size(), key) == 0 ? 0 : text.find("\n" + key);
        if (at != std::string::npos && at != 0) {
            ++at;
        }
        if (at != std::string::npos) {
            const size_t from = at + key.size();
            const size_t end = text.find('\n', from);
            value.assign(text, from, (end == std::string::npos ? text.size() : end) - from);
        } else {
            value.clear();
        }
        benchmark::DoNotOptimize(value.data());
        if (at != std::string::npos) {
            const size_t from = at + key.size();
            const size_t end = text.find('\n', from);
            text.replace(from, (end == std::string::npos ? text.size() : end) - from, kValues[turn]);
        } else {
            text += key + kValues[turn] + "\n";
        }
        turn ^= 1;
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_StdStringFindReplace);

} // namespace

BENCHMARK_MAIN();
