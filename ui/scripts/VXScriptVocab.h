#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"

// The script vocabulary (see cIVXScriptVocab): a hash table from the word folded as l_stricmp folds it
// to a held variant. The count is plain; Release destroys the vocabulary when it finds a count below 2. The
// destructor releases every value. Main thread only.
class cVXScriptVocab : public cIVXScriptVocab {
public:
    static constexpr uint32_t kCLSID = 0xBA2E7954;

    cVXScriptVocab() = default;
    cVXScriptVocab(const cVXScriptVocab&) = delete;
    cVXScriptVocab& operator=(const cVXScriptVocab&) = delete;
    virtual ~cVXScriptVocab();

    // A new vocabulary with a count of 0, for the class table.
    static cIVXUnknown* Create();

    // Answers cIVXScriptVocab::kIID and id 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool AddTranslation(const char* word, cIVXVariant* value) override;
    bool AddTranslation(const char* word, uint32_t value) override;
    bool RemoveTranslation(const char* word) override;
    bool GetTranslation(const char* word, cIVXVariant** value) override;
    bool Clear() override;

    // Compares two NUL-terminated words byte by byte after folding the ASCII letters to lower case:
    // negative, zero or positive. A null word reads as empty.
    static int l_stricmp(const char* left, const char* right);

private:
    // The table is keyed by the folded word, so that a lookup folds the word once and hashes it once: every
    // property name and value word of a script is looked up, and the table holds every kind's words.
    struct tFoldedHash {
        using is_transparent = void;
        size_t operator()(std::string_view word) const { return std::hash<std::string_view>()(word); }
    };

    // The word folded into `buffer` when it fits, else into `spill`.
    static std::string_view Fold(const char* word, char (&buffer)[64], std::string& spill);

    uint32_t mRefCount = 0;
    std::unordered_map<std::string, cIVXVariant*, tFoldedHash, std::equal_to<>> mWords;
};
