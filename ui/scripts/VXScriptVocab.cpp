#include "ui/scripts/VXScriptVocab.h"

#include <array>

#include "framework/KJAutoRefCount.h"
#include "text/KJVariant.h"

namespace {

// Folds the ASCII letters only: bytes 0x80-0xFF stay as they are.
constexpr std::array<unsigned char, 256> MakeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<unsigned char>(byte >= 'A' && byte <= 'Z' ? byte + ('a' - 'A') : byte);
    }
    return table;
}

constexpr std::array<unsigned char, 256> kFold = MakeFoldTable();

} // namespace

cVXScriptVocab::~cVXScriptVocab() {
    Clear();
}

cIVXUnknown* cVXScriptVocab::Create() {
    return static_cast<cIVXScriptVocab*>(new cVXScriptVocab());
}

bool cVXScriptVocab::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXScriptVocab::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXScriptVocab*>(this);
    AddRef();
    return true;
}

uint32_t cVXScriptVocab::AddRef() {
    return ++mRefCount;
}

uint32_t cVXScriptVocab::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

int cVXScriptVocab::l_stricmp(const char* left, const char* right) {
    const auto* a = reinterpret_cast<const unsigned char*>(left != nullptr ? left : "");
    const auto* b = reinterpret_cast<const unsigned char*>(right != nullptr ? right : "");
    while (true) {
        const int difference = int(kFold[*a]) - int(kFold[*b]);
        if (difference != 0 || *a == 0) {
            return difference;
        }
        ++a;
        ++b;
    }
}

bool cVXScriptVocab::AddTranslation(const char* word, cIVXVariant* value) {
    if (word == nullptr) {
        word = "";
    }
    auto found = mWords.lower_bound(word);
    if (found != mWords.end() && l_stricmp(found->first.c_str(), word) == 0) {
        return false;
    }
    if (value != nullptr) {
        value->AddRef();
    }
    mWords.emplace_hint(found, cKJString(word), value);
    return true;
}

bool cVXScriptVocab::AddTranslation(const char* word, uint32_t value) {
    cKJAutoRefCount<cIVXVariant> variant(new cKJVariant(value));
    return AddTranslation(word, variant);
}

bool cVXScriptVocab::RemoveTranslation(const char* word) {
    auto found = mWords.find(word != nullptr ? word : "");
    if (found == mWords.end()) {
        return false;
    }
    cIVXVariant* value = found->second;
    mWords.erase(found);
    if (value != nullptr) {
        value->Release();
    }
    return true;
}

bool cVXScriptVocab::GetTranslation(const char* word, cIVXVariant** value) {
    auto found = mWords.find(word != nullptr ? word : "");
    if (found == mWords.end() || value == nullptr) {
        return false;
    }
    *value = found->second;
    if (found->second != nullptr) {
        found->second->AddRef();
    }
    return true;
}

bool cVXScriptVocab::Clear() {
    // Values are released after the map is empty, so that a value whose release reaches back into this
    // vocabulary finds it consistent.
    std::map<cKJString, cIVXVariant*, tWordOrder> words;
    words.swap(mWords);
    for (auto& [word, value] : words) {
        if (value != nullptr) {
            value->Release();
        }
    }
    return true;
}
