#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/KJStream.h"
#include "files/KJTextOStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/core/tests/VXSGRecordTestSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "text/KJString.h"

// Blocks written and read the way the scene-graph factory moves them: a resource whose own block is
// whatever a test writes and reads, framed and carried in a memory record; the process's string pool
// reachable by the handle references; and line-by-line text streams for the data lists' text form.
namespace nVXSGBlockTest {

using nVXSGRecordTest::tBytes;

// A named resource whose block is the test's.
class cHarnessResource : public nVXSceneGraph::cSGResource {
public:
    static constexpr uint32_t kCLSID = 0x7E5C0002;

    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cHarnessResource")), kCLSID, 1};
    }
    bool WriteTo(cIVXPersistWriter* writer) const override { return mWrite ? mWrite(writer) : true; }
    bool ReadFrom(cIVXPersistReader* reader) override { return mRead ? mRead(reader) : true; }
    const char* NameSuffix() const override { return "_test"; }
    const char* NameExtension() const override { return "tst"; }

    // The base's block, for the tests of it.
    bool WriteBase(cIVXPersistWriter* writer) const { return cSGResource::WriteTo(writer); }
    bool ReadBase(cIVXPersistReader* reader) { return cSGResource::ReadFrom(reader); }

    std::function<bool(cIVXPersistWriter*)> mWrite;
    std::function<bool(cIVXPersistReader*)> mRead;
};

// The frame of a record holding `objects` objects of the harness class, followed by `blocks`.
inline tBytes Framed(const tBytes& blocks, uint32_t objects = 1) {
    tBytes bytes = {0x01, 0x00, 0xFF, 0xFF};
    nVXSGRecordTest::AppendWord(bytes, 0);
    nVXSGRecordTest::AppendWord(bytes, objects);
    for (uint32_t i = 0; i < objects; ++i) {
        nVXSGRecordTest::AppendWord(bytes, cHarnessResource::kCLSID);
    }
    bytes.insert(bytes.end(), blocks.begin(), blocks.end());
    return bytes;
}

// The blocks the resource writes through the factory, without the record's frame; the frame must name
// `objects` objects.
inline tBytes WrittenBlocks(cHarnessResource* resource, uint32_t objects = 1) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord());
    EXPECT_TRUE(nVXSceneGraph::cSceneGraphFactory::Instance()->Write(resource, record));
    const tBytes& bytes = record->GetBytes();
    const size_t frame = 12 + 4 * size_t{objects};
    if (bytes.size() < frame) {
        ADD_FAILURE() << "no frame";
        return {};
    }
    return tBytes(bytes.begin() + static_cast<std::ptrdiff_t>(frame), bytes.end());
}

// Reads the blocks into the resource through the factory; the factory's answer.
inline bool ReadBlocks(cHarnessResource* resource, const tBytes& blocks) {
    resource->SetKey(cVXPersistResourceKey(cHarnessResource::kCLSID, 1, 2));
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(resource->GetKey(), nullptr, Framed(blocks)));
    return nVXSceneGraph::cSceneGraphFactory::Instance()->Read(resource, record);
}

// Makes the process's string pool the one the handle references reach, started.
inline void UseProcessStringPool() {
    static const bool sStarted = [] {
        nVXSceneGraph::cStringPool* pool = nVXSceneGraph::cStringPool::Instance();
        nKJSceneGraph::nManagerCache::gStringPool.store(pool);
        nKJSceneGraph::nManagerCache::gProcessPool.store(pool);
        return pool->Init();
    }();
    ASSERT_TRUE(sStarted);
}

// A text output stream that keeps what it is given.
class cTextCapture : public cKJTextOStream {
public:
    bool SetKJCharStr(const char* text) override {
        mText += text != nullptr ? text : "";
        return true;
    }
    bool Flush() override { return true; }
    std::string mText;
};

// An input stream that hands out one line (with its line feed) per GetVXStr.
class cLineStream : public cKJIStream {
public:
    explicit cLineStream(std::string text) : mText(std::move(text)) {}
    bool GetVXStr(cIVXString& line) override {
        if (mPosition >= mText.size()) {
            return false;
        }
        size_t end = mText.find('\n', mPosition);
        end = end == std::string::npos ? mText.size() : end + 1;
        line.FromChar(mText.data() + mPosition, static_cast<uint32_t>(end - mPosition));
        mPosition = end;
        return true;
    }
    bool Skip(uint32_t) override { return false; }
    bool GetVoid(void*, uint32_t) override { return false; }
    bool GetError() override { return false; }

private:
    std::string mText;
    size_t mPosition = 0;
};

} // namespace nVXSGBlockTest
