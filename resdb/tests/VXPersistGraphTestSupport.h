#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "files/KJSerializableStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJSystemService.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXPersistSerializable.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

// Test helpers for object graphs: a resource whose content is a list of references, a node that refers to
// another node and may embed a small object, and a framework that keeps its standard-error text and calls
// its idle services. Header-only.

namespace vx::persisttest {

constexpr uint32_t kGraphCLSID = 0x7E570010;
constexpr uint32_t kNodeCLSID = 0x7E570011;
constexpr uint32_t kEmbeddedCLSID = 0x7E570012;
constexpr uint32_t kGraphType = 0x7E570020;

class cGraph;

inline cKJAutoRefCount<cIVXString> Name(const char* text) {
    return cKJAutoRefCount<cIVXString>(new cKJString(text));
}

// A small object embedded in a node: a value and a reference.
class cEmbedded final : public cIVXPersistSerializable2 {
public:
    cEmbedded() { Live().insert(this); }
    ~cEmbedded() { Live().erase(this); }
    // Every object of the class alive now, so that a test can cut reference cycles.
    static std::set<cEmbedded*>& Live() {
        static std::set<cEmbedded*> sLive;
        return sLive;
    }
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistSerializable2*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (mCount < 2) {
            delete this;
            return 0;
        }
        return --mCount;
    }
    bool ReadFrom(cIVXPersistReader* reader) override {
        mValue = reader->SReadUint32();
        reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, mTarget.AsPPVoidParam());
        // Nested embedded objects, as deep as the record says.
        reader->SReadObject(cIVXPersistSerializable2::kIID, mInner.AsPPVoidParam());
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override { return {Name("cEmbedded"), kEmbeddedCLSID, 1}; }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        return writer->SWriteUint32(mValue) && writer->SWriteObjectRef(mTarget.operator->()) &&
               writer->SWriteObject(mInner.operator->());
    }

    uint32_t mCount = 0;
    uint32_t mValue = 0;
    cKJAutoRefCount<cIVXPersistSerializableReferent> mTarget;
    cKJAutoRefCount<cIVXPersistSerializable2> mInner;
};

// A node owned by a graph resource: a value, a reference to another node (of any resource) and an
// optional embedded object.
class cNode final : public cIVXPersistSerializableReferent {
public:
    cNode() { Live().insert(this); }
    ~cNode() { Live().erase(this); }
    static std::set<cNode*>& Live() {
        static std::set<cNode*> sLive;
        return sLive;
    }
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID &&
            iid != cIVXPersistSerializableReferent::kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistSerializableReferent*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (mCount < 2) {
            delete this;
            return 0;
        }
        return --mCount;
    }
    bool ReadFrom(cIVXPersistReader* reader) override {
        ++mReads;
        cVXPersistTypeInfo info = reader->ReadTypeInfo();
        if (info.typeId != kNodeCLSID) {
            return false;
        }
        mValue = reader->SReadUint32();
        reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, mNext.AsPPVoidParam());
        reader->SReadObject(cIVXPersistSerializable2::kIID, mEmbedded.AsPPVoidParam());
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override { return {Name("cNode"), kNodeCLSID, 1}; }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        ++mWrites;
        return writer->WriteTypeInfo(TypeInfo()) && writer->SWriteUint32(mValue) &&
               writer->SWriteObjectRef(mNext.operator->()) && writer->SWriteObject(mEmbedded.operator->());
    }
    cIVXPersistResource2* Resource() override;

    uint32_t mCount = 0;
    uint32_t mValue = 0;
    // Not counted: the graph holds its nodes.
    cGraph* mOwner = nullptr;
    cKJAutoRefCount<cIVXPersistSerializableReferent> mNext;
    cKJAutoRefCount<cIVXPersistSerializable2> mEmbedded;
    mutable int mWrites = 0;
    int mReads = 0;
};

// A resource whose data is a value and a list of references.
class cGraph : public cVXPersistResource, public cIVXPersistResource2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXPersistResource2::kIID || iid == cIVXPersistSerializableReferent::kIID ||
            iid == cIVXPersistSerializable2::kIID) {
            *out = static_cast<cIVXPersistResource2*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }

    bool ReadFrom(cIVXPersistReader* reader) override {
        cVXPersistTypeInfo info = reader->ReadTypeInfo();
        if (info.typeId != kGraphCLSID || info.name == nullptr || std::string(info.name->ToChar()) != "cGraph") {
            return false;
        }
        mValue = reader->SReadUint32();
        const uint32_t count = reader->SReadUint32();
        mRefs.clear();
        for (uint32_t i = 0; i < count && i < 4096; ++i) {
            cKJAutoRefCount<cIVXPersistSerializableReferent> ref;
            reader->SReadObjectRef(cIVXPersistSerializableReferent::kIID, ref.AsPPVoidParam());
            mRefs.push_back(ref);
        }
        for (auto& ref : mRefs) {
            void* node = nullptr;
            if (ref != nullptr && ref->Resource() == nullptr && ref->QueryInterface(cIVXPersistSerializableReferent::kIID, &node)) {
                // Nodes made by the reader belong to the graph that lists them.
                static_cast<cNode*>(static_cast<cIVXPersistSerializableReferent*>(node))->mOwner = this;
                static_cast<cIVXUnknown*>(node)->Release();
            }
        }
        return true;
    }
    cVXPersistTypeInfo TypeInfo() const override { return {Name("cGraph"), kGraphCLSID, 2}; }
    bool WriteTo(cIVXPersistWriter* writer) const override {
        bool written = writer->WriteTypeInfo(TypeInfo()) && writer->SWriteUint32(mValue) &&
                       writer->SWriteUint32(static_cast<uint32_t>(mRefs.size()));
        for (const auto& ref : mRefs) {
            written = writer->SWriteObjectRef(ref.operator->()) && written;
        }
        return written;
    }
    cIVXPersistResource2* Resource() override { return this; }
    cIVXPersistResource* AsIVXPersistResource() override { return this; }
    bool Serialize() override {
        ++mSerializeCalls;
        return true;
    }

    // A new node of this graph, listed in its references.
    cNode* AddNode(uint32_t value) {
        auto* node = new cNode();
        node->mOwner = this;
        node->mValue = value;
        mRefs.emplace_back(node);
        return node;
    }

    uint32_t mValue = 0;
    std::vector<cKJAutoRefCount<cIVXPersistSerializableReferent>> mRefs;
    int mSerializeCalls = 0;
};

inline cIVXPersistResource2* cNode::Resource() {
    return mOwner;
}

inline cNode* AsNode(cIVXPersistSerializableReferent* referent) {
    return static_cast<cNode*>(referent);
}

template <typename T> cIVXUnknown* Make() {
    return static_cast<cIVXPersistSerializable2*>(new T());
}

// The test classes' director.
class cGraphTestDirector : public cKJCOMDllDirector {
public:
    cGraphTestDirector() {
        AddCls(kNodeCLSID, Make<cNode>);
        AddCls(kEmbeddedCLSID, Make<cEmbedded>);
    }
    uint32_t GetDirectorID() override { return 0x7E57D1E0; }
};

// Adds the resource database's and the test classes' directors to the module director once.
inline void RegisterGraphClasses() {
    static const bool sRegistered = [] {
        static cGraphTestDirector sTestDirector;
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        KJGetCOMDllDirector()->AddDirector(&sTestDirector);
        cVXPersistBinaryReader::RegisterPersistableClass(kNodeCLSID);
        cVXPersistBinaryReader::RegisterPersistableClass(kEmbeddedCLSID);
        return true;
    }();
    (void)sRegistered;
}

// A framework whose standard-error text is kept, and which calls OnIdle of the services added to the
// idle list.
class cGraphTestFramework : public vx::testing::FakeFrameWork {
public:
    cIVXOStream* StdErr() override { return mErrors->AsIVXOStream(); }
    bool AddToOnIdle(cIVXSystemService* service) override {
        mIdle.emplace_back(service);
        return true;
    }
    bool OnIdle() override {
        ++mIdleCalls;
        for (auto& service : mIdle) {
            service->OnIdle(mIdleCalls);
        }
        return true;
    }
    // The text written to standard error so far (each write is a base-128 length and the bytes).
    std::string ErrorText() const {
        const uint8_t* data = mErrors->GetDataStart();
        return data == nullptr ? std::string() : std::string(data, data + mErrors->GetCurrentSize());
    }
    void ClearErrors() { mErrors->Shutdown(); }

private:
    cKJAutoRefCount<cKJSerializableStream> mErrors{new cKJSerializableStream()};
    std::vector<cKJAutoRefCount<cIVXSystemService>> mIdle;
    uint32_t mIdleCalls = 0;
};

inline size_t CountOf(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

} // namespace vx::persisttest
