#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistBinaryReader.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGLightsClass.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

// What the light, light-reference and frame-cache tests share: the library's classes in the component
// registry (so that records can name them), the property manager for the settings, a recorder connected
// to a light's notifications and blocks moved through the real persist writer and reader.
namespace nVXSGLightsTest {

using nVXSGRecordTest::tBytes;

class cLightsTestDirector : public cKJCOMDllDirector {
public:
    cLightsTestDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D16; }
};

inline void RegisterLightClasses() {
    static const bool sChained = [] {
        static cLightsTestDirector sDirector;
        KJGetCOMDllDirector()->AddDirector(&sDirector);
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
            if (entry.persisted) {
                cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
            }
        }
        return true;
    }();
    (void)sChained;
}

class cLightsFixture : public nVXSGGeometryTest::cBuilderFixture {
protected:
    void SetUp() override {
        RegisterLightClasses();
        cBuilderFixture::SetUp();
    }
    void TearDown() override {
        mProperties = nullptr;
        cBuilderFixture::TearDown();
    }

    template <typename Any, typename T> void Set(const char* key, T value) {
        if (mProperties == nullptr) {
            mProperties = new cVXPropertyManager();
            ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        }
        mProperties->SetValue(ibasic_string<char>(key), Any(value));
    }

    // The owner recorder hears the light's two notifications.
    void Listen(nVXSceneGraph::cILight* light) {
        for (uint32_t attribute : {nVXEvent::nAttributes::kBoundsUpdated.id,
                                   nVXEvent::nAttributes::kLightDependentAttributesChanged.id}) {
            light->ConnectTarget(attribute, mOwner, attribute);
        }
    }
    void StopListening(nVXSceneGraph::cILight* light) {
        for (uint32_t attribute : {nVXEvent::nAttributes::kBoundsUpdated.id,
                                   nVXEvent::nAttributes::kLightDependentAttributesChanged.id}) {
            light->DisconnectTarget(attribute, mOwner, attribute);
        }
    }
    // The notification ids the owner heard, as "BoundsUpdated" and "LDAC".
    std::vector<std::string> Heard() {
        std::vector<std::string> heard;
        for (const std::string& entry : mTrace) {
            if (entry.find("N DD041F30") != std::string::npos) {
                heard.push_back("BoundsUpdated");
            } else if (entry.find("N 69F75EBA") != std::string::npos) {
                heard.push_back("LDAC");
            }
        }
        mTrace.clear();
        return heard;
    }

    // A light of the class, made through the component registry.
    template <class Light> static cKJAutoRefCount<Light> Make() {
        cKJAutoRefCount<nVXSceneGraph::cILight> light;
        VXCOM()->GetClassObject(Light::kCLSID, nVXSceneGraph::cILight::kIID, light.AsPPVoidParam());
        return cKJAutoRefCount<Light>(dynamic_cast<Light*>(light.operator->()));
    }

    // The light read back from what it writes, into a new light of its class.
    template <class Light> static cKJAutoRefCount<Light> RoundTrip(Light* light) {
        cKJAutoRefCount<Light> copy = Make<Light>();
        EXPECT_TRUE(ReadBlocks(copy, Light::kCLSID, WrittenBlocks(light)));
        return copy;
    }

    cKJAutoRefCount<cVXPropertyManager> mProperties;
};

inline void ExpectNear(float actual, float expected) {
    EXPECT_NEAR(actual, expected, 1e-6f * (1.0f + std::fabs(expected)));
}

} // namespace nVXSGLightsTest
