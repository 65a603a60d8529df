#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "event/VXEventSystemService.h"
#include "event/tests/VXEventTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBRecordPackedFile.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/tests/VXSGBlockTestSupport.h"
#include "scenegraph/core/tests/VXSGRecordTestSupport.h"
#include "scenegraph/geometry/VXSGGeometryBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"

// Blocks of the geometry classes moved the way the scene-graph factory moves them, and little writers of
// hand-made blocks.
namespace nVXSGGeometryTest {

using nVXSGRecordTest::tBytes;

// Appends the stored forms the persist writer produces.
struct cBlockBytes {
    tBytes bytes;

    cBlockBytes& Word(uint32_t word) {
        nVXSGRecordTest::AppendWord(bytes, word);
        return *this;
    }
    cBlockBytes& Half(uint16_t half) {
        bytes.push_back(static_cast<uint8_t>(half));
        bytes.push_back(static_cast<uint8_t>(half >> 8));
        return *this;
    }
    cBlockBytes& Float(float value) {
        uint32_t word = 0;
        std::memcpy(&word, &value, 4);
        return Word(word);
    }
    // A string: its length in 7-bit groups, low group first, then its characters.
    cBlockBytes& Text(const std::string& text) {
        size_t length = text.size();
        do {
            const auto group = static_cast<uint8_t>(length & 0x7F);
            length >>= 7;
            bytes.push_back(length != 0 ? static_cast<uint8_t>(group | 0x80) : group);
        } while (length != 0);
        nVXSGRecordTest::AppendText(bytes, text);
        return *this;
    }
    cBlockBytes& TypeInfo(const std::string& name, uint32_t type, uint32_t version) {
        return Text(name).Word(type).Word(version);
    }
};

// A framework whose registry makes the persist reader and writer, with the process's string pool.
class cGeometryFixture : public nVXSGRecordTest::cRecordFixture {
protected:
    void SetUp() override {
        cRecordFixture::SetUp();
        nVXSGBlockTest::UseProcessStringPool();
    }

    // What the resource's WriteTo writes, without the record's frame.
    static tBytes WrittenBlocks(cIVXPersistResource* resource) {
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
        EXPECT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(resource, record));
        const tBytes& bytes = record->GetBytes();
        if (bytes.size() < 16) {
            ADD_FAILURE() << "no frame";
            return {};
        }
        return tBytes(bytes.begin() + 16, bytes.end());
    }

    // Reads blocks into the resource of class `clsid`; the factory's answer.
    static bool ReadBlocks(cIVXPersistResource* resource, uint32_t clsid, const tBytes& blocks) {
        resource->SetKey(cVXPersistResourceKey(clsid, 1, 2));
        cKJAutoRefCount<cVXMemoryRecord> record(
            new cVXMemoryRecord(resource->GetKey(), nullptr, Framed(clsid, blocks)));
        return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, record);
    }
    // The same through a record of the fixture's package; `recordKind` receives the record's kind.
    bool ReadBlocksFromPackage(cIVXPersistResource* resource, uint32_t clsid, const tBytes& blocks,
                               uint32_t* recordKind = nullptr) {
        resource->SetKey(cVXPersistResourceKey(clsid, 1, 2));
        cKJAutoRefCount<cIVXPersistDBRecord> record =
            StoredForReading(resource->GetKey(), Framed(clsid, blocks));
        if (record == nullptr) {
            return false;
        }
        if (recordKind != nullptr) {
            auto* packaged = dynamic_cast<cVXDBRecordPackedFile*>(static_cast<cIVXPersistDBRecord*>(record));
            *recordKind = packaged != nullptr ? packaged->GetKind() : 0;
        }
        const bool read = nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, record);
        mSegment->CloseRecord(record);
        return read;
    }
    // `count` bytes that do not compress, so that a package stores them as they are.
    static tBytes Incompressible(size_t count) {
        tBytes bytes(count);
        uint32_t state = 0x2545F491;
        for (uint8_t& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<uint8_t>(state >> 24);
        }
        return bytes;
    }
    // A single root object of class `clsid` whose blocks follow.
    static tBytes Framed(uint32_t clsid, const tBytes& blocks) {
        tBytes framed = {0x01, 0x00, 0xFF, 0xFF};
        nVXSGRecordTest::AppendWord(framed, 0);
        nVXSGRecordTest::AppendWord(framed, 1);
        nVXSGRecordTest::AppendWord(framed, clsid);
        framed.insert(framed.end(), blocks.begin(), blocks.end());
        return framed;
    }

    static cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> NewContainer() {
        return cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer>(new nVXSceneGraph::cGeometryDataContainer());
    }

    // The container read back from what it writes.
    static cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> RoundTrip(
        nVXSceneGraph::cGeometryDataContainer* container) {
        cKJAutoRefCount<nVXSceneGraph::cGeometryDataContainer> copy = NewContainer();
        EXPECT_TRUE(ReadBlocks(copy, nVXSceneGraph::cGeometryDataContainer::kCLSID, WrittenBlocks(container)));
        return copy;
    }
};

// For builders: the event system (so that wires can be made), a recording owner, and the builder's block
// moved through the real persist writer and reader inside a resource of the test's.
class cBuilderFixture : public cGeometryFixture {
protected:
    void SetUp() override {
        cGeometryFixture::SetUp();
        cKJAutoRefCount<cIVXSystemService> service(new nVXEvent::cEventSystemService());
        ASSERT_TRUE(mFramework.AddSystemService(service));
        mOwner = vx::testing::MakeRecorder("Owner", &mTrace);
    }
    void TearDown() override {
        mOwner = nullptr;
        cGeometryFixture::TearDown();
    }

    // The builder's block as the persist writer stores it.
    static tBytes BuilderBlock(const cIVXPersistSerializable2* builder) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        harness->mWrite = [builder](cIVXPersistWriter* writer) { return builder->WriteTo(writer); };
        return WrittenBlocks(harness);
    }
    // Reads the block into the builder through the persist reader; the builder's answer (false also when the
    // reader refused the record).
    static bool ReadBuilderBlock(cIVXPersistSerializable2* builder, const tBytes& block) {
        cKJAutoRefCount<nVXSGBlockTest::cHarnessResource> harness(new nVXSGBlockTest::cHarnessResource());
        bool answer = false;
        harness->mRead = [builder, &answer](cIVXPersistReader* reader) {
            answer = builder->ReadFrom(reader);
            return answer;
        };
        return ReadBlocks(harness, nVXSGBlockTest::cHarnessResource::kCLSID, block) && answer;
    }

    vx::testing::EventTrace mTrace;
    cKJAutoRefCount<vx::testing::cRecorder> mOwner;
};

template <typename Sequence> auto Collect(Sequence sequence) {
    std::vector<typename Sequence::tResult> values;
    for (; !sequence.AtEnd(); sequence.Next()) {
        values.push_back(sequence.Current());
    }
    return values;
}

} // namespace nVXSGGeometryTest
