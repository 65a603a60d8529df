#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"
#include "text/KJVariant.h"
#include "ui/scripts/VXScriptInterfaces.h"
#include "ui/scripts/VXScriptTerp.h"
#include "ui/scripts/VXScriptVocab.h"

namespace vx::testing {

// "null", "u32:<n>" for an unsigned 32-bit value, "text:<characters>" for text, "type:<n>" otherwise.
inline std::string DescribeValue(const cIVXVariant* value) {
    if (value == nullptr) {
        return "null";
    }
    if (value->GetType() == tagKJVariant::kUint32) {
        return "u32:" + std::to_string(value->AsUint32());
    }
    if (value->GetType() == tagKJVariant::kText) {
        return "text:" + std::string(value->RefKJChar(), value->RefKJChar() + value->GetCount());
    }
    return "type:" + std::to_string(value->GetType());
}

inline std::string Hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x", value);
    return text;
}

// A script target with all three interfaces (or only some) that logs every call in words, one entry per
// call: "ScriptBegin", "ScriptEnd true", "ScriptLiteral <text>", "BeginExecuteTag 0x10",
// "ApplyProperty 0x20 u32:2", "EndExecuteTag 0x10", "ScriptTag 0x10 [0x20 null, 0x21 u32:2]".
// Hooks run inside the calls, after logging. It lives on the stack: Release never destroys it, and
// References() tells whether the interpreter gave back every reference.
class ScriptRecorder : public cIVXScriptTarget,
                       public cIVXScriptInterpretingTarget,
                       public cIVXScriptCompilingTarget {
public:
    explicit ScriptRecorder(bool interpreting = true, bool compiling = true)
        : mInterpreting(interpreting), mCompiling(compiling) {}

    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr) {
            return false;
        }
        if (iid == cIVXScriptTarget::kIID || iid == cIVXUnknown::kIID) {
            *out = static_cast<cIVXScriptTarget*>(this);
        } else if (iid == cIVXScriptInterpretingTarget::kIID && mInterpreting) {
            *out = static_cast<cIVXScriptInterpretingTarget*>(this);
        } else if (iid == cIVXScriptCompilingTarget::kIID && mCompiling) {
            *out = static_cast<cIVXScriptCompilingTarget*>(this);
        } else {
            return false;
        }
        ++mRefCount;
        return true;
    }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override { return mRefCount == 0 ? 0 : --mRefCount; }
    uint32_t References() const { return mRefCount; }

    bool ScriptBegin(cIVXScriptTerp*) override {
        log.push_back("ScriptBegin");
        return true;
    }
    bool ScriptEnd(cIVXScriptTerp*, bool succeeded) override {
        log.push_back(succeeded ? "ScriptEnd true" : "ScriptEnd false");
        return true;
    }
    bool ScriptLiteral(cIVXScriptTerp*, cIVXString* literal) override {
        log.push_back("ScriptLiteral " + std::string(literal->Data(), literal->Strlen()));
        return true;
    }
    bool BeginExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) override {
        log.push_back("BeginExecuteTag " + Hex(tagId));
        if (onBeginTag) {
            onBeginTag(terp, tagId);
        }
        return true;
    }
    bool EndExecuteTag(cIVXScriptTerp* terp, uint32_t tagId) override {
        log.push_back("EndExecuteTag " + Hex(tagId));
        if (onEndTag) {
            onEndTag(terp, tagId);
        }
        return true;
    }
    bool ApplyProperty(cIVXScriptTerp*, uint32_t propertyId, cIVXVariant* value) override {
        log.push_back("ApplyProperty " + Hex(propertyId) + " " + DescribeValue(value));
        return true;
    }
    bool ScriptTag(cIVXScriptTerp* terp, uint32_t tagId, const cVXScriptPropertyArray& properties) override {
        std::string entry = "ScriptTag " + Hex(tagId) + " [";
        for (uint32_t i = 0; i < properties.size(); ++i) {
            entry +=
                (i == 0 ? "" : ", ") + Hex(properties[i].first) + " " + DescribeValue(properties[i].second);
        }
        log.push_back(entry + "]");
        if (onScriptTag) {
            onScriptTag(terp, tagId, properties);
        }
        return true;
    }

    std::vector<std::string> log;
    std::function<void(cIVXScriptTerp*, uint32_t)> onBeginTag;
    std::function<void(cIVXScriptTerp*, uint32_t)> onEndTag;
    std::function<void(cIVXScriptTerp*, uint32_t, const cVXScriptPropertyArray&)> onScriptTag;

private:
    bool mInterpreting;
    bool mCompiling;
    uint32_t mRefCount = 0;
};

// Checks the shape every run must have, whatever its text: one ScriptBegin first and one ScriptEnd last
// whose flag is the run's result; tags begun and ended in pairs, never nested; properties applied only
// inside a tag; each ScriptTag right after its EndExecuteTag, listing the tag's applied properties in
// order. Returns what is wrong, or an empty text.
inline std::string CheckRunShape(const std::vector<std::string>& log, bool result) {
    if (log.size() < 2 || log.front() != "ScriptBegin") {
        return "the run does not begin with ScriptBegin";
    }
    if (log.back() != (result ? "ScriptEnd true" : "ScriptEnd false")) {
        return "the run does not end with a ScriptEnd matching its result";
    }
    bool inTag = false;
    std::string tagId;
    std::string applied;
    for (size_t i = 1; i + 1 < log.size(); ++i) {
        const std::string& entry = log[i];
        if (entry.rfind("ScriptBegin", 0) == 0 || entry.rfind("ScriptEnd", 0) == 0) {
            return "a second ScriptBegin or ScriptEnd at entry " + std::to_string(i);
        }
        if (entry.rfind("BeginExecuteTag ", 0) == 0) {
            // A tag left open by nothing but the end of the script is never ended; a new one may not begin
            // while it is open.
            if (inTag) {
                return "a tag begins inside another at entry " + std::to_string(i);
            }
            inTag = true;
            tagId = entry.substr(16);
            applied.clear();
        } else if (entry.rfind("ApplyProperty ", 0) == 0) {
            if (!inTag) {
                return "a property outside a tag at entry " + std::to_string(i);
            }
            applied += (applied.empty() ? "" : ", ") + entry.substr(14);
        } else if (entry.rfind("EndExecuteTag ", 0) == 0) {
            if (!inTag || entry.substr(14) != tagId) {
                return "an EndExecuteTag without its BeginExecuteTag at entry " + std::to_string(i);
            }
            if (i + 1 >= log.size() || log[i + 1] != "ScriptTag " + tagId + " [" + applied + "]") {
                return "the ScriptTag after entry " + std::to_string(i) +
                       " does not list the applied properties";
            }
            inTag = false;
            ++i;
        } else if (entry.rfind("ScriptTag ", 0) == 0) {
            return "a ScriptTag without EndExecuteTag at entry " + std::to_string(i);
        } else if (entry.rfind("ScriptLiteral ", 0) == 0) {
            if (inTag) {
                return "a literal inside a tag at entry " + std::to_string(i);
            }
        } else {
            return "an unknown entry " + entry;
        }
    }
    return {};
}

// Runs scripts the way the UI-script service does, for the seed test and the fuzz target: the interpreter
// knows the structural tags, the test words and a word defined as text; while a known tag is read, a
// vocabulary of window words is pushed, and it is popped at the tag's end or after the run.
class ScriptHarness {
public:
    ScriptHarness() {
        for (const auto& [word, id] : {std::pair<const char*, uint32_t>{"LEGACY", 0xFA450242},
                                       {"children", 1},
                                       {"/children", 2},
                                       {"define", 3},
                                       {"T", 0x10},
                                       {"a", 0x20},
                                       {"b", 0x21},
                                       {"yes", 1}}) {
            mTerp->AddToken(word, id);
        }
        cKJAutoRefCount<cIVXVariant> text(new cKJVariant(static_cast<const cIVXString&>(cKJString("N"))));
        mTerp->AddToken("name", text);
        for (const auto& [word, id] : {std::pair<const char*, uint32_t>{"clsid", 0xFFFFFFFF},
                                       {"iid", 0xFFFFFFFE},
                                       {"id", 0x100},
                                       {"area", 0x101},
                                       {"caption", 0x105},
                                       {"img", 0x106},
                                       {"VXWinText", 0x592},
                                       {"IVXWinText", 0x212CDC1F},
                                       {"flat", 0xF009}}) {
            mTagWords->AddTranslation(word, id);
        }
        mRecorder.onBeginTag = [this](cIVXScriptTerp* terp, uint32_t) {
            mPushed = terp->PushVocabulary(mTagWords);
        };
        mRecorder.onEndTag = [this](cIVXScriptTerp* terp, uint32_t) {
            if (mPushed) {
                terp->PopVocabulary();
                mPushed = false;
            }
        };
        mTerp->SetScriptTarget(&mRecorder);
    }
    ~ScriptHarness() { mTerp->SetScriptTarget(nullptr); }
    ScriptHarness(const ScriptHarness&) = delete;
    ScriptHarness& operator=(const ScriptHarness&) = delete;

    // Runs the text (up to its first NUL) and returns what is wrong with the run, or an empty text.
    std::string Run(const std::string& script) {
        mRecorder.log.clear();
        const uint32_t wordRefs = CurrentRefsOf(mTagWords);
        const bool result = mTerp->ExecuteScriptString(cKJString(script));
        if (mPushed) {
            mTerp->PopVocabulary();
            mPushed = false;
        }
        std::string problem = CheckRunShape(mRecorder.log, result);
        if (problem.empty() && CurrentRefsOf(mTagWords) != wordRefs) {
            problem = "the run kept a reference to the window words";
        }
        if (problem.empty() && mTerp->PopVocabulary()) {
            problem = "a vocabulary stayed on the stack";
        }
        if (problem.empty() && result != (mTerp->GetLastError().code == cVXScriptTerp::eError::kNone)) {
            problem = "the last error does not match the result";
        }
        return problem;
    }
    const std::vector<std::string>& Log() const { return mRecorder.log; }

    // The recorder, whose hooks a caller may set.
    ScriptRecorder& Recorder() { return mRecorder; }

private:
    static uint32_t CurrentRefsOf(cIVXUnknown* object) {
        object->AddRef();
        return object->Release();
    }

    ScriptRecorder mRecorder;
    cKJAutoRefCount<cVXScriptVocab> mTagWords{new cVXScriptVocab()};
    cKJAutoRefCount<cVXScriptTerp> mTerp{new cVXScriptTerp()};
    bool mPushed = false;
};

} // namespace vx::testing
