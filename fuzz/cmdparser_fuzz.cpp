// Runs the fuzz input as a command script and as an expression. Bad input may fail with the parser's
// error, never crash or hang. Files are never read: the parser's source refuses every path.

#include <cstddef>
#include <cstdint>
#include <string>

#include "cmdparser/VXCommandParserBaseParser.h"
#include "cmdparser/VXCommandParserError.h"
#include "cmdparser/VXCommandParserExpression.h"
#include "files/KJNullStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCount.h"

namespace {

// Both bases take part in reference counting, so AddRef and Release forward explicitly to
// cKJRefCount. The refusing methods leave their output arguments untouched.
class cNoFiles : public nVXCommandParser::cIParserSource, public cKJRefCount {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return cKJRefCount::AddRef(); }
    uint32_t Release() override { return cKJRefCount::Release(); }
    bool PathSupported(const char*) override { return false; }
    bool Exists(const char*) override { return false; }
    bool LoadResource(const char*, ivector<char>&) override { return false; }
    // Returns nothing to signal refusal, so it hands the name back unchanged.
    void ResolvePath(const char* name, const char*, cIVXString& out) override { out.FromChar(name); }
    bool FilePath(const char*, cIVXString&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One parser serves the whole run; the reference taken here is not released.
    static nVXCommandParser::cBaseParser* sParser = [] {
        auto* parser = new nVXCommandParser::cBaseParser();
        parser->AddRef();
        parser->SetStream(new cKJNullOStream());
        parser->SetSource(new cNoFiles());
        parser->Init(false);
        return parser;
    }();
    // A copy, because the input is const while ParseFileRaw is given a pointer to writable
    // characters.
    std::string text(reinterpret_cast<const char*>(data), size);
    // Clears what the previous script left behind, since the parser is shared between inputs.
    sParser->ClearParserState();
    sParser->SetIgnoreErrors(true);
    try {
        sParser->ParseFileRaw(text.data(), static_cast<uint32_t>(text.size()), "fuzz");
    } catch (const nVXCommandParser::cError&) {
    }
    // Going through c_str cuts the text at its first null byte: the bytes 1+2, a null and abc give
    // the expression 1+2.
    std::string expression(text.c_str());
    // A separate try block, so the expression is parsed even when the script has thrown.
    try {
        static nVXCommandParser::cExpression sExpression;
        sExpression.Parse(expression.c_str());
    } catch (const nVXCommandParser::cError&) {
    }
    return 0;
}
