#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The arguments of one command line: splitting, positional arguments and switches.
namespace nVXCommandParser {

// The argument list handed to every command. Texts stay valid until the next split.
class cIArguments {
public:
    // Splits the text (rules in cArguments). Throws cError on bad grouping.
    virtual void SplitIntoArguments(const char* text, bool firstIsCommand, bool caseSensitiveSwitches) = 0;
    // True once for an unhandled occurrence of the switch, which must have no arguments.
    virtual bool SwitchNoArguments(const char* name) = 0;
    // The texts after an unhandled occurrence of the switch (exactly `count` of them), or null.
    virtual const char* const* SwitchArguments(const char* name, int32_t count) = 0;
    virtual const char* const* SwitchArguments(const char* name, int32_t& count, int32_t minimum,
                                               int32_t maximum) = 0;
    virtual const char* operator[](int32_t index) const = 0;
    virtual void AsArgV(int32_t& count, const char* const*& texts) const = 0;
    virtual int32_t ArgumentStringLength(int32_t index) const = 0;
    virtual int32_t NumArguments() const = 0;
    virtual int32_t NumNonSwitchArguments() const = 0;
    virtual int32_t NumSwitchArguments() const = 0;
    // The positional texts (after the command name when the first is the command), or null when none.
    virtual const char* const* NonSwitchArguments(int32_t count) = 0;
    virtual const char* const* NonSwitchArguments(int32_t& count, int32_t minimum, int32_t maximum) = 0;
    virtual bool HasSwitch(const char* name) const = 0;
    virtual int32_t NumUnhandledSwitches() const = 0;
    virtual void UnhandledSwitches(std::vector<const char*>& names) const = 0;
    virtual void CheckForUnhandledSwitches() const = 0;
    virtual ~cIArguments() = default;
};

// Splitting: white space separates arguments; a double-quoted text or a parenthesised text (nesting) is one
// argument without its outer quotes or parentheses; "-" followed by a letter starts a switch, which owns
// every argument after it up to the next switch.
class cArguments final : public cIArguments {
public:
    struct cSwitchArgInfo {
        const char* mName = nullptr; // the text after "-"
        int32_t mFirstArgument = 0;  // index of the first argument after the switch
        int32_t mArgumentCount = 0;
        bool mHandled = false;
    };

    cArguments() = default;
    cArguments(const cArguments& other);
    cArguments& operator=(const cArguments& other);
    // Exchanges the two lists with their buffers; the texts of both stay valid.
    void Swap(cArguments& other) noexcept;

    void SplitIntoArguments(const char* text, bool firstIsCommand, bool caseSensitiveSwitches) override;
    bool SwitchNoArguments(const char* name) override;
    const char* const* SwitchArguments(const char* name, int32_t count) override;
    const char* const* SwitchArguments(const char* name, int32_t& count, int32_t minimum,
                                       int32_t maximum) override;
    // Defined here: the parser reads arguments of this class in its inner loops.
    const char* operator[](int32_t index) const override {
        return index < 0 || index >= NumArguments() ? nullptr : mArguments[static_cast<size_t>(index)];
    }
    void AsArgV(int32_t& count, const char* const*& texts) const override;
    int32_t ArgumentStringLength(int32_t index) const override {
        if (index < 0 || index >= NumArguments()) {
            return 0;
        }
        return static_cast<int32_t>(mArguments[static_cast<size_t>(index) + 1] - mArguments[static_cast<size_t>(index)] - 1);
    }
    int32_t NumArguments() const override {
        return mArguments.empty() ? 0 : static_cast<int32_t>(mArguments.size() - 1);
    }
    int32_t NumNonSwitchArguments() const override;
    int32_t NumSwitchArguments() const override;
    const char* const* NonSwitchArguments(int32_t count) override;
    const char* const* NonSwitchArguments(int32_t& count, int32_t minimum, int32_t maximum) override;
    bool HasSwitch(const char* name) const override;
    int32_t NumUnhandledSwitches() const override;
    void UnhandledSwitches(std::vector<const char*>& names) const override;
    void CheckForUnhandledSwitches() const override;

private:
    int Compare(const char* a, const char* b) const;
    // The first unhandled occurrence of the switch, or null.
    cSwitchArgInfo* FindUnhandled(const char* name);
    const cSwitchArgInfo* FindUnhandled(const char* name) const;
    void Rebase(const cArguments& other);

    std::vector<char> mBuffer;
    int32_t mNonSwitchCount = 0;
    bool mFirstIsCommand = false;
    bool mCaseSensitiveSwitches = false;
    std::vector<const char*> mArguments; // plus one pointer behind the last argument's zero byte
    std::vector<cSwitchArgInfo> mSwitches;
};

// The first token of the text (white space separated): its start and length, or null and 0.
const char* FirstToken(uint32_t& length, const char* text);
// The part of `text` before the first byte that is one of the separators; `text` keeps the part after it.
// Without separators, or when none occurs, the whole text is returned and `text` becomes empty.
std::string NextToken(std::string& text, const char* separators);

} // namespace nVXCommandParser
