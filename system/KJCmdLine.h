#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "framework/VXUnknown.h"
#include "text/KJString.h"

// A command line held both as one text and as its arguments.
//
// Arguments are split at tabs, line feeds and spaces that are not inside double quotes; an argument
// enclosed in double quotes loses them, and a doubled quote inside it stands for one quote. A switch is an
// argument whose first byte is '-'; one that begins with '/' or '\' is a path. Named switches are compared
// without regard to ASCII case and carry a value after ':' ("-name:value"); one-letter switches carry it
// right after the letter ("-w1"). Indexes are signed: an index that is negative or not below argc() names no
// argument.
//
// Results: the Find and GetIndexOfSwitch operations return -1 when nothing matches; the IsSwitchPresent
// forms with a value write it only when they return true.
//
// Threads: the queries may run on any number of threads at once; InsertArgument and EraseArgument need
// the caller to keep every other user out.
class cIVXCmdLine : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA31E539C;

    static constexpr bool kStripQuotes = true;
    static constexpr bool kKeepQuotes = false;

    virtual int32_t argc() const = 0;
    // The argument as a NUL-terminated text, or an empty text for an index that names no argument. The
    // pointer is valid until the arguments change.
    virtual const char* argv(int32_t index) const = 0;
    // Copies the whole command line into `text`; true.
    virtual bool GetCommandLineText(cIVXString& text) const = 0;
    // Index of the first argument equal to `text`, or containing it for FindSubString.
    virtual int32_t Find(const cIVXString& text, bool caseSensitive) const = 0;
    virtual int32_t FindSubString(const cIVXString& text, bool caseSensitive) const = 0;

    // The first argument that is a switch character followed by `letter` (either ASCII case). Its value
    // is the rest of the argument; with kStripQuotes a rest enclosed in double quotes loses them.
    virtual bool IsSwitchPresent(char letter, cIVXString& value, bool stripQuotes) const = 0;
    // Index (from `start` on) of the first argument that is exactly a switch character and `letter`.
    virtual int32_t GetIndexOfSwitch(char letter, int32_t start) const = 0;
    // True when the switch `name` is given bare ("-name") or with a value ("-name:value").
    virtual bool IsSwitchPresent(const char* name) const = 0;
    // The value of the first "-name:value" switch (the value has at least one byte). With kStripQuotes a
    // value that begins and ends with a double quote or an apostrophe loses both. False for an empty name.
    virtual bool IsSwitchPresent(const char* name, cIVXString& value, bool stripQuotes) const = 0;
    // Index (from `start` on) of the first argument that is exactly a switch character and `name`.
    virtual int32_t GetIndexOfSwitch(const char* name, int32_t start) const = 0;

    // Puts a copy of `argument` at `index` (a negative index puts it first, one past the end appends it)
    // and rebuilds the text, in which an argument that is empty or holds white space or a double quote is
    // quoted as the splitting reads it; true.
    virtual bool InsertArgument(const cIVXString& argument, int32_t index) = 0;
    // Removes the argument at `index`, or the last one when the index is past the end, and rebuilds the
    // text. A negative index or an empty line removes nothing. True.
    virtual bool EraseArgument(int32_t index) = 0;

    // The argument, or an empty string for an index that names no argument.
    virtual const cIVXString& operator[](int32_t index) const = 0;

protected:
    ~cIVXCmdLine() = default;
};

// The command line object. It may live as a plain value (never released) or on the heap as a
// cIVXCmdLine: the count starts at 0, a holder that keeps it calls AddRef, and Release destroys it when
// it finds a count below 2.
class cKJCmdLine : public cIVXCmdLine {
public:
    cKJCmdLine() = default;
    // Keeps `text` unchanged as the command line text and splits it into arguments. Null counts as empty.
    explicit cKJCmdLine(const char* text);
    // A copy of any command line through its interface: its text, then its arguments one by one, so the
    // copy answers every query as `other` does even when `other` splits differently.
    explicit cKJCmdLine(const cIVXCmdLine& other);
    virtual ~cKJCmdLine() = default;
    cKJCmdLine(const cKJCmdLine&) = delete;
    cKJCmdLine& operator=(const cKJCmdLine&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    int32_t argc() const override;
    const char* argv(int32_t index) const override;
    bool GetCommandLineText(cIVXString& text) const override;
    int32_t Find(const cIVXString& text, bool caseSensitive) const override;
    int32_t FindSubString(const cIVXString& text, bool caseSensitive) const override;
    bool IsSwitchPresent(char letter, cIVXString& value, bool stripQuotes) const override;
    int32_t GetIndexOfSwitch(char letter, int32_t start) const override;
    bool IsSwitchPresent(const char* name) const override;
    bool IsSwitchPresent(const char* name, cIVXString& value, bool stripQuotes) const override;
    int32_t GetIndexOfSwitch(const char* name, int32_t start) const override;
    bool InsertArgument(const cIVXString& argument, int32_t index) override;
    bool EraseArgument(int32_t index) override;
    const cKJString& operator[](int32_t index) const override;

private:
    void Split(const cKJString& text);
    void Join();

    std::atomic<uint32_t> mRefCount{0};
    std::vector<cKJString> mArguments;
    cKJString mText;
    const cKJString mEmpty{};
};
