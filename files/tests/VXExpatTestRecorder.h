/*
 * Turns the callbacks of an XML parse into lines of text, so that a test can compare a whole run
 * with a plain list of strings. Handler methods format their arguments and pass the line to Log,
 * which puts the label in front and reports success, so the recorder itself does not stop a parse.
 * Several recorders may share one log; the lines then show the order of events across them, and
 * the labels tell who received what. Element events run the test's own action after logging, which
 * lets a test change the parser's handlers in the middle of a document.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/VXExpatHandlers.h"

namespace vx::testing {

// A handler of every kind that writes each event it receives as one line of text into a shared log, with
// its own label in front when it has one ("sub start b"). Default text is logged only when asked for, as
// most documents produce many small pieces of it. A test may attach an action to element starts or ends.
class cExpatRecorder : public cIVXExpatContentHandler,
                       public cIVXExpatCommentHandler,
                       public cIVXExpatDefaultHandler,
                       public cIVXExpatDtdHandler,
                       public cIVXExpatExternalEntityReferenceHandler,
                       public cIVXExpatProcessingInstructionHandler {
public:
    // The log is held by reference and must outlive the recorder.
    cExpatRecorder(std::vector<std::string>& log, std::string label = {})
        : mLog(log), mLabel(std::move(label)) {}
    virtual ~cExpatRecorder() = default;

    bool mLogDefault = false;
    // Both actions may stay empty and are then skipped. They run inside the parser's callback, so
    // whatever they capture by reference must live until parsing is over.
    std::function<void(const std::string& name)> mOnStart;
    std::function<void(const std::string& name)> mOnEnd;

    bool QueryInterface(uint32_t iid, void** out) override { return VXExpatQueryAllHandlers(this, iid, out); }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        // The count starts at 0, so the first AddRef makes it 1 and the matching Release deletes
        // the object. A Release without an earlier AddRef deletes it as well.
        if (mRefCount <= 1) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }

    bool HandleStartElement(const char* name, const char** attributes, int32_t stringCount,
                            int32_t specifiedCount) override {
        std::string line = "start " + std::string(name);
        // stringCount counts strings, not pairs: names and values alternate, so the step is 2. One
        // written attribute x=1 plus a default d=dv from the DTD gives 4 strings, 2 of them
        // specified, logged as "(4/2)".
        for (int32_t i = 0; i + 1 < stringCount; i += 2) {
            line += " " + std::string(attributes[i]) + "=" + attributes[i + 1];
        }
        Log(line + " (" + std::to_string(stringCount) + "/" + std::to_string(specifiedCount) + ")");
        // The action comes after the log line, so anything it logs itself appears below the start
        // line.
        if (mOnStart) {
            mOnStart(name);
        }
        return true;
    }
    bool HandleEndElement(const char* name) override {
        Log("end " + std::string(name));
        if (mOnEnd) {
            mOnEnd(name);
        }
        return true;
    }
    bool HandleCharData(const char* text, int32_t length) override {
        // Pieces of one run of text are joined, so the log does not depend on how expat splits them.
        const std::string piece(text, static_cast<size_t>(length));
        const std::string prefix = Prefix() + "text ";
        // Only the last line is looked at, and it must begin with this recorder's own prefix: "te"
        // then "xt" become "text text", but an unlabelled recorder does not extend "sub text x".
        // Events that log nothing do not break a run.
        if (!mLog.empty() && mLog.back().rfind(prefix, 0) == 0) {
            mLog.back() += piece;
        } else {
            mLog.push_back(prefix + piece);
        }
        return true;
    }
    bool HandleStartCdataSection() override { return Log("cdata {"); }
    bool HandleEndCdataSection() override { return Log("cdata }"); }
    bool HandleStartNamespaceDecl(const char* prefix, const char* uri) override {
        return Log("namespace " + Text(prefix) + "=" + Text(uri));
    }
    bool HandleEndNamespaceDecl(const char* prefix) override { return Log("namespace end " + Text(prefix)); }
    bool HandleInternalEntityReference(const char* name, const char* text) override {
        return Log("entity " + std::string(name) + "=" + text);
    }
    bool HandleNotationDecl(const char* name, const char* base, const char* systemId,
                            const char* publicId) override {
        return Log("notation " + std::string(name) + " base=" + Text(base) + " system=" + Text(systemId) +
                   " public=" + Text(publicId));
    }
    bool HandleComment(const char* text) override { return Log("comment " + std::string(text)); }
    bool HandleDefault(const char* text, int32_t length) override {
        // Unlogged default text still counts as handled.
        if (mLogDefault) {
            Log("default " + std::string(text, static_cast<size_t>(length)));
        }
        return true;
    }
    bool HandleUnparsedEntityDecl(const char* name, const char* base, const char* systemId,
                                  const char* publicId, const char* notationName) override {
        return Log("unparsed " + std::string(name) + " base=" + Text(base) + " system=" + Text(systemId) +
                   " public=" + Text(publicId) + " notation=" + Text(notationName));
    }
    bool HandleExternalEntityReference(const char* context, const char*, const char* systemId,
                                       const char*) override {
        return Log("external " + Text(context) + " " + Text(systemId));
    }
    bool HandleProcessingInstruction(const char* target, const char* data) override {
        return Log("pi " + std::string(target) + " " + data);
    }

private:
    // Building a std::string from a null pointer is undefined, so optional arguments pass through
    // here and null shows as "-".
    static std::string Text(const char* text) { return text == nullptr ? "-" : text; }
    std::string Prefix() const { return mLabel.empty() ? std::string() : mLabel + " "; }
    bool Log(const std::string& line) {
        mLog.push_back(Prefix() + line);
        return true;
    }

    std::vector<std::string>& mLog;
    std::string mLabel;
    uint32_t mRefCount = 0;
};

} // namespace vx::testing
