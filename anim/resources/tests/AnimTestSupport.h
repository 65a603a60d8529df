/*
 * Runs animation objects through the real binary persist writer and reader inside a small test
 * framework. AnimFixture registers the classes, starts the component registry and adds a resource
 * manager; its Write embeds an object in a one-node graph and returns the record, and ReadBack
 * takes the object out of such a record again. RoundTrip joins the two. Value and Values convert
 * between plain floats and channel data, which makes results easy to compare.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistBinaryWriter.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"

namespace animtest {

// Guarded by a local static, so each SetUp can call it while the director is added once per
// process.
inline void RegisterAnimClasses() {
    static const bool sRegistered = [] {
        vx::persisttest::RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        // The binary reader keeps its own list of classes beside the director's, so a class that
        // tests read back has to be entered here too.
        for (uint32_t clsid : {0x3C163443u, 0x6D41B703u, 0x9B071A30u, 0x1B115A91u, 0x1B115B24u, 0x5B0AFF38u,
                               0x3B071A5Bu, 0x5D35D710u, 0x3B427765u, 0x9B427BF9u, 0xBB426C5Du}) {
            cVXPersistBinaryReader::RegisterPersistableClass(clsid);
        }
        return true;
    }();
    (void)sRegistered;
}

// A framework whose component registry makes the persist reader and writer and the animation classes.
class AnimFixture : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterAnimClasses();
        // A failed ASSERT leaves SetUp at once, so the manager is not added to a framework that
        // did not start.
        ASSERT_TRUE(mFramework.COM().RealInit());
        mFramework.AddSystemService(mManager);
    }
    void TearDown() override {
        // Shut down here while mFramework still exists; the fixture's members are destroyed only
        // after TearDown.
        mManager->Shutdown();
    }

    // Writes `object` embedded in a node of a graph resource through the binary writer, reads the graph
    // back through the binary reader and returns the object read (null when none); `bytes` receives the
    // record.
    template <class Interface>
    cKJAutoRefCount<Interface> RoundTrip(cIVXPersistSerializable2* object, std::vector<uint8_t>* bytes = nullptr) {
        std::vector<uint8_t> written = Write(object);
        // Copied before the read, so the record can be examined even when no object comes back.
        if (bytes != nullptr) {
            *bytes = written;
        }
        return ReadBack<Interface>(written);
    }

    std::vector<uint8_t> Write(cIVXPersistSerializable2* object) {
        cKJAutoRefCount<vx::persisttest::cGraph> graph(new vx::persisttest::cGraph());
        // ReadBack gives its graph the same key, so the record is read under the identity it was
        // written with.
        graph->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        graph->AddNode(7)->mEmbedded = object;
        cKJAutoRefCount<cIVXPersistWriter> writer;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryWriter::kCLSID, cIVXPersistWriter::kIID,
                                            writer.AsPPVoidParam()));
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        EXPECT_TRUE(writer->WriteRoot(graph, stream->AsIVXOStream(), nullptr));
        const uint8_t* data = stream->GetDataStart();
        // The bytes are copied because the stream goes away on return. A stream without data gives
        // an empty vector instead of a range built on null.
        std::vector<uint8_t> bytes = data == nullptr ? std::vector<uint8_t>()
                                                     : std::vector<uint8_t>(data, data + stream->GetCurrentSize());
        // The graph and its node hold the object; cut the node's hold so nothing outlives the test.
        vx::persisttest::AsNode(graph->mRefs[0])->mEmbedded = nullptr;
        return bytes;
    }

    template <class Interface> cKJAutoRefCount<Interface> ReadBack(const std::vector<uint8_t>& bytes, bool* ok = nullptr) {
        cKJAutoRefCount<vx::persisttest::cGraph> graph(new vx::persisttest::cGraph());
        graph->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        cKJAutoRefCount<cIVXPersistReader> reader;
        EXPECT_TRUE(VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID,
                                            reader.AsPPVoidParam()));
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        stream->SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size()));
        const bool read = reader->ReadRoot(graph, stream->AsIVXIStream(), nullptr);
        // The reader's answer is reported and not asserted, so tests can pass damaged records. The
        // returned object is looked up either way and may be non-null although `ok` is false.
        if (ok != nullptr) {
            *ok = read;
        }
        cKJAutoRefCount<Interface> result;
        // A record that broke off early may leave no node, or a null one.
        if (!graph->mRefs.empty() && graph->mRefs[0] != nullptr) {
            cIVXPersistSerializable2* embedded = vx::persisttest::AsNode(graph->mRefs[0])->mEmbedded;
            if (embedded != nullptr) {
                // Takes the caller's reference before the node's hold is cut below; in the other
                // order the object could be destroyed first. An interface the object lacks leaves
                // the result null.
                embedded->QueryInterface(Interface::kIID, result.AsPPVoidParam());
            }
            vx::persisttest::AsNode(graph->mRefs[0])->mEmbedded = nullptr;
        }
        return result;
    }

    vx::persisttest::cGraphTestFramework mFramework;
    // Declared after mFramework, so this reference is dropped before the framework is destroyed.
    cKJAutoRefCount<cVXPersistResourceManager> mManager{new cVXPersistResourceManager()};
};

// A channel data object of a type, holding `values`.
inline cKJAutoRefCount<nVXSceneDBAnim::cIChannelData> Value(nVXSceneDBAnim::cIChannelType* type,
                                                            std::vector<float> values, bool base = true) {
    cKJAutoRefCount<nVXSceneDBAnim::cIChannelData> data(new nVXSceneDBAnim::cChannelData());
    data->Init(type);
    // Only a pointer is passed, without a count, so `values` must hold at least as many floats as
    // the type set by Init asks for.
    data->SetData(values.data());
    data->SetBaseDataEnabled(base);
    return data;
}

// Copies as many floats as the channel type states, so `data` must be non-null and already have a
// type; a type of 3 floats gives a vector of 3.
inline std::vector<float> Values(const nVXSceneDBAnim::cIChannelData* data) {
    const uint32_t n = data->ChannelType()->NumFloats();
    return std::vector<float>(data->Data(), data->Data() + n);
}

} // namespace animtest
