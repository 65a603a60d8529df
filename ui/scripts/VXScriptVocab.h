#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "text/KJString.h"
#include "ui/scripts/VXScriptInterfaces.h"

// The script vocabulary (see cIVXScriptVocab): an ordered map from word to held variant, ordered by
// l_stricmp. The count is plain; Release destroys the vocabulary when it finds a count below 2. The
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
    // The map is keyed by the folded word, so that its byte order is the order of l_stricmp and a lookup
    // folds the word once instead of at every comparison.
    struct tFoldedOrder {
        using is_transparent = void;
        bool operator()(std::string_view left, std::string_view right) const { return left < right; }
    };

    // The word folded into `buffer` when it fits, else into `spill`.
    static std::string_view Fold(const char* word, char (&buffer)[64], std::string& spill);

    uint32_t mRefCount = 0;
    std::map<cKJString, cIVXVariant*, tFoldedOrder> mWords;
};
