/*
 * Runs three kinds of light, built on texture, fog and draw-state classes, through the behaviour
 * they have in common. A light has a light part and a resource part that share one reference
 * count, and the tests switch between the two through AsISGResource and QueryInterface. The block
 * tests build the expected bytes by hand, read them into a light through a harness resource and
 * compare what the light writes back. That block holds the resource's data first, then the
 * referent's with the tag.
 */
#include "scenegraph/core/VXSGLightT.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/tests/VXSGNodeTestSupport.h"
#include "scenegraph/core/tests/VXSGReferentTestSupport.h"

using namespace nVXSceneGraph;
using nVXSGRecordTest::AppendText;
using nVXSGReferentTest::cDrawLight;
using nVXSGReferentTest::cFogLight;
using nVXSGReferentTest::cTextureLight;
using nVXSGRecordTest::AppendWord;
using nVXSGRecordTest::tBytes;

namespace {

// The count as the resource part reports it.
uint32_t CountOf(cILight& light) {
    // The count is not part of the resource interface as used here, so the cast goes to the
    // implementing class. As a cast to a reference, it throws if the resource is of another class
    // instead of giving null.
    return dynamic_cast<cSGResource&>(*light.AsISGResource()).GetRefCount();
}

struct Kind {
    const char* name;
    // Makes a light that nobody holds yet, so the caller must take the first reference. The int
    // counts destructions and may be null.
    std::function<cILight*(int*)> make;
    float irradiance;
};

// Each kind has its own irradiance, so an answer from the wrong class is noticed.
const Kind kKinds[] = {
    {"texture", [](int* destroyed) -> cILight* { return new cTextureLight(destroyed); }, 1000.0f},
    {"fog", [](int* destroyed) -> cILight* { return new cFogLight(destroyed); }, 2000.0f},
    {"draw state", [](int* destroyed) -> cILight* { return new cDrawLight(destroyed); }, 3000.0f},
};

class VXSGLight : public nVXSGNodeTest::cNodeFixture {
protected:
    // Writes the light's block through a harness resource; the block's bytes.
    static tBytes Written(const cILight& light) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
        // The light is captured by reference and has to stay alive until the block has been
        // written.
        resource->mWrite = [&light](cIVXPersistWriter* writer) {
            return light.AsIVXPersistSerializableReferent()->WriteTo(writer);
        };
        return nVXSGBlockTest::WrittenBlocks(resource);
    }
    static bool Read(const tBytes& block, cILight& light) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> resource(new nVXSGBlockTest::cHarnessResource());
        resource->mRead = [&light](cIVXPersistReader* reader) {
            return light.AsIVXPersistSerializableReferent()->ReadFrom(reader);
        };
        return nVXSGBlockTest::ReadBlocks(resource, block);
    }
    // Appends a length byte, the name and two four-byte words, 0 and the version. "cLightT" takes
    // 1 + 7 + 4 + 4 = 16 bytes. The length has a single byte, so names must stay under 256
    // characters.
    static void AppendTypeInfo(tBytes& bytes, const std::string& name, uint32_t version) {
        bytes.push_back(static_cast<uint8_t>(name.size()));
        AppendText(bytes, name);
        AppendWord(bytes, 0);
        AppendWord(bytes, version);
    }
    // The light block of a light of that name and tag, without extensions.
    static tBytes LightBlock(const std::string& name, const std::string& tag) {
        tBytes bytes;
        AppendTypeInfo(bytes, "cLightT", 1);
        AppendTypeInfo(bytes, "cSGResource", 2);
        bytes.push_back(static_cast<uint8_t>(name.size()));
        AppendText(bytes, name);
        AppendTypeInfo(bytes, "cReferentNode", 1);
        AppendTypeInfo(bytes, "cObjectGraphNode", 4);
        AppendWord(bytes, 0);
        bytes.push_back(static_cast<uint8_t>(tag.size()));
        AppendText(bytes, tag);
        return bytes;
    }
};

TEST_F(VXSGLight, EachKindAnswersItsNumberAndTheLightDefaults) {
    const nVXCompGeom::cBoundingBox box(nVXCompGeom::cPoint(-1.0f, -2.0f, -3.0f),
                                        nVXCompGeom::cPoint(4.0f, 5.0f, 6.0f));
    nVXCompGeom::cAffineTransform moved;
    // Translation() gives access to the transform's own vector, so this moves the box by 10 along
    // the first axis. The irradiance must not depend on it.
    moved.Translation() = nVXNumerics::cVector3f(10.0f, 0.0f, 0.0f);
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        cKJAutoRefCount<cILight> light(kind.make(nullptr));
        const cILight& constLight = *light;
        for (const nVXNumerics::cVector3f& point :
             {nVXNumerics::cVector3f(0.0f), nVXNumerics::cVector3f(1e6f, -3.0f, 0.5f)}) {
            EXPECT_EQ(light->RepresentativeIrradiance(point), kind.irradiance);
        }
        EXPECT_EQ(light->RepresentativeIrradiance(box, nVXCompGeom::cAffineTransform()), kind.irradiance);
        EXPECT_EQ(light->RepresentativeIrradiance(box, moved), kind.irradiance);
        EXPECT_EQ(light->AsIStandardLight(), nullptr);
        EXPECT_EQ(constLight.AsIStandardLight(), nullptr);
        EXPECT_EQ(light->IntersectionBound(), nullptr);
        EXPECT_STREQ(light->AsISGResource()->NameSuffix(), "_lght");
        EXPECT_EQ(constLight.AsISGResource(), light->AsISGResource());

        EXPECT_TRUE(light->Supports(cILight::kIID));
        EXPECT_TRUE(light->Supports(cIReferentNode::kIID));
        EXPECT_TRUE(light->Supports(cIObjectGraphNode::kIID));
        void* asLight = nullptr;
        void* asReferent = nullptr;
        void* asResource = nullptr;
        EXPECT_FALSE(light->QueryInterface(cILight::kIID, nullptr));
        ASSERT_TRUE(light->QueryInterface(cILight::kIID, &asLight));
        ASSERT_TRUE(light->QueryInterface(cIReferentNode::kIID, &asReferent));
        ASSERT_TRUE(light->QueryInterface(cISGResource::kIID, &asResource));
        EXPECT_EQ(asLight, light.operator->());
        // The light and referent interfaces share one address, while the resource is compared with
        // what AsISGResource returns.
        EXPECT_EQ(asReferent, asLight);
        EXPECT_EQ(asResource, light->AsISGResource());
        void* untouched = &untouched;
        EXPECT_FALSE(light->QueryInterface(0x12345678, &untouched));
        EXPECT_EQ(untouched, &untouched);
        // The three answers each took a reference of the one count.
        EXPECT_EQ(CountOf(*light), 4u);
        light->Release();
        light->Release();
        // This reference was handed out as a resource and goes back through the resource part. The
        // count falls from 4 to 1, leaving the holder's own.
        light->AsISGResource()->Release();
        EXPECT_EQ(CountOf(*light), 1u);
    }
}

TEST_F(VXSGLight, BothPartsShareOneCountAndTheLightDiesOnce) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        int destroyed = 0;
        cILight* light = kind.make(&destroyed);
        cISGResource* resource = light->AsISGResource();
        // A new light starts at 0, so the first reference gives 1, here taken through the resource
        // part. The light part then counts on from it to 2.
        EXPECT_EQ(resource->AddRef(), 1u);
        EXPECT_EQ(light->AddRef(), 2u);
        EXPECT_EQ(light->Release(), 1u);
        EXPECT_EQ(CountOf(*light), 1u);
        resource->AddRef();
        // The light part gives up its reference while the resource part still has one: the count
        // goes from 2 to 1 and the light must live on.
        EXPECT_EQ(light->Release(), 1u);
        EXPECT_EQ(destroyed, 0);
        // The last reference leaves through the resource part and must destroy the whole light,
        // once. Neither pointer may be used after this.
        EXPECT_EQ(resource->Release(), 0u);
        EXPECT_EQ(destroyed, 1);
    }
}

TEST_F(VXSGLight, ACloneGetsTheTagAndExtensionsButNoName) {
    cKJAutoRefCount<cILight> light(new cFogLight());
    // Reading a block gives the source both a name and a tag, so the clone's empty name below
    // means it was left out, not that there was none to copy.
    ASSERT_TRUE(Read(LightBlock("l_lght", "lamp"), *light));
    light->AddExtension(nVXSGNodeTest::NamedList("first"));
    light->AddExtension(nVXSGNodeTest::NamedList("second"));
    cKJAutoRefCount<cILight> clone;
    light->Clone(kCloneDeep, cILight::kIID, clone.AsPPVoidParam(), nullptr);
    ASSERT_NE(clone, nullptr);
    EXPECT_STREQ(clone->TagString(), "lamp");
    // Extensions are added at the end of the chain, and the clone keeps that order.
    EXPECT_EQ(nVXSGNodeTest::ChainOf(*clone), (std::vector<std::string>{"first", "second"}));
    EXPECT_STREQ(clone->AsISGResource()->Name(), "");
    EXPECT_FALSE(clone->AsISGResource()->HasValidKey());
    EXPECT_EQ(clone->NumReferentNodeManagers(), 0u);
}

TEST_F(VXSGLight, TheBlockHoldsTheResourceThenTheReferent) {
    cKJAutoRefCount<cILight> light(new cTextureLight());
    const tBytes block = LightBlock("l_lght", "t");
    ASSERT_TRUE(Read(block, *light));
    EXPECT_STREQ(light->AsISGResource()->Name(), "l_lght");
    EXPECT_STREQ(light->TagString(), "t");
    // Writes the light that was just read; the bytes must come back unchanged.
    const tBytes written = Written(*light);
    EXPECT_EQ(written, block);
    // Spells out the first 28 bytes with literal lengths and versions, so a mistake in the block
    // helper cannot hide by being on both sides of the comparison above.
    tBytes start = {7};
    AppendText(start, "cLightT");
    AppendWord(start, 0);
    AppendWord(start, 1);
    start.push_back(11);
    AppendText(start, "cSGResource");
    ASSERT_GE(written.size(), start.size());
    EXPECT_EQ(tBytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(start.size())), start);
    const cVXPersistTypeInfo info = light->AsIVXPersistSerializableReferent()->TypeInfo();
    EXPECT_STREQ(info.name->ToChar(), "cLightT");
    EXPECT_EQ(info.version, 1u);
}

TEST_F(VXSGLight, ALightWhoseReferentPartIsCutShortIsNotRead) {
    struct Case {
        const char* name;
        size_t cut;
    };
    // The whole block has 96 bytes. Taking off 53 leaves 43, which ends right after the resource's
    // name. Taking off 2 leaves 94, without the tag's length byte and letter. The last case keeps
    // 16 + 20 + 3 = 39 bytes: the name's length says 6 but just 2 characters follow.
    const tBytes whole = LightBlock("l_lght", "t");
    const Case cases[] = {
        {"no referent block", whole.size() - (14 + 8 + 17 + 8 + 4 + 2)},
        {"no tag", whole.size() - 2},
        {"the name cut", 16 + 20 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh light, so nothing read from an earlier block can affect the
        // result.
        cKJAutoRefCount<cILight> light(new cDrawLight());
        EXPECT_FALSE(Read(tBytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.cut)), *light));
    }
}

} // namespace
