#include "ui/scripts/VXScriptVocab.h"

#include <array>
#include <cstring>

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
    for (;; ++a, ++b) {
        const int difference = int(kFold[*a]) - int(kFold[*b]);
        if (difference != 0 || *a == 0) {
            return difference;
        }
    }
}

std::string_view cVXScriptVocab::Fold(const char* word, char (&buffer)[64], std::string& spill) {
    const size_t length = word != nullptr ? std::strlen(word) : 0;
    char* folded = buffer;
    if (length > sizeof(buffer)) {
        spill.resize(length);
        folded = spill.data();
    }
    for (size_t i = 0; i < length; ++i) {
        folded[i] = static_cast<char>(kFold[static_cast<unsigned char>(word[i])]);
    }
    return std::string_view(folded, length);
}

bool cVXScriptVocab::AddTranslation(const char* word, cIVXVariant* value) {
    char buffer[64];
    std::string spill;
    const std::string_view folded = Fold(word, buffer, spill);
    if (mWords.find(folded) != mWords.end()) {
        return false;
    }
    if (value != nullptr) {
        value->AddRef();
    }
    mWords.emplace(std::string(folded), value);
    return true;
}

bool cVXScriptVocab::AddTranslation(const char* word, uint32_t value) {
    cKJAutoRefCount<cIVXVariant> variant(new cKJVariant(value));
    return AddTranslation(word, variant);
}

bool cVXScriptVocab::RemoveTranslation(const char* word) {
    char buffer[64];
    std::string spill;
    auto found = mWords.find(Fold(word, buffer, spill));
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
    char buffer[64];
    std::string spill;
    auto found = mWords.find(Fold(word, buffer, spill));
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
    std::unordered_map<std::string, cIVXVariant*, tFoldedHash, std::equal_to<>> words;
    words.swap(mWords);
    for (auto& [word, value] : words) {
        if (value != nullptr) {
            value->Release();
        }
    }
    return true;
}
