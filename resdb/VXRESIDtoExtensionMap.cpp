/*
 * Keeps pairs of type and extension in a multimap sorted by type and searches it both ways: by key
 * from type to extension, and by scanning the pairs from extension to type. Where several pairs
 * match, the first in map order wins, so insertion and copying must preserve that order.
 */
#include "resdb/VXRESIDtoExtensionMap.h"

#include <cstring>

#include "text/KJNumberText.h"

namespace {

constexpr uint32_t kHexExtensionLength = 8;

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

} // namespace

bool cVXRESIDtoExtensionMap::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistRESIDtoExtensionMap::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistRESIDtoExtensionMap*>(this);
    AddRef();
    return true;
}

uint32_t cVXRESIDtoExtensionMap::AddRef() {
    return ++mRefCount;
}

uint32_t cVXRESIDtoExtensionMap::Release() {
    // Counts 0 and 1 both destroy the map, so one that was never referenced can be released too
    // and the count cannot wrap below zero.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cVXRESIDtoExtensionMap::AddRESIDtoExtensionAssociation(uint32_t type, const cIVXString& extension) {
    // upper_bound keeps the pairs of one type in the order they were added.
    mPairs.emplace_hint(mPairs.upper_bound(type), type, cKJString(extension));
    return true;
}

bool cVXRESIDtoExtensionMap::ExtensionToRESID(const cIVXString& extension, uint32_t& type) {
    const char* text = extension.ToChar();
    const uint32_t length = extension.Strlen();
    const bool dotted = length > 0 && text[0] == '.';
    for (const auto& [pairType, pairExtension] : mPairs) {
        // Both ".txt" and "txt" find a pair stored as "txt", but a pair stored as ".txt" is found
        // only by the dotted text.
        if (pairExtension.IsEqual(text, length, false) ||
            (dotted && pairExtension.IsEqual(text + 1, length - 1, false))) {
            type = pairType;
            return true;
        }
    }
    // An extension that is itself a type number needs no association.
    const char* digits = dotted ? text + 1 : text;
    if (digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits += 2;
    }
    // ".0x0000ABCD" loses its dot and prefix, leaves eight digits and yields 0xABCD; "ABCD" is
    // refused. The length check also keeps the loop below inside the text.
    if (std::strlen(digits) != kHexExtensionLength) {
        return false;
    }
    for (uint32_t i = 0; i < kHexExtensionLength; ++i) {
        if (!IsHexDigit(digits[i])) {
            return false;
        }
    }
    type = KJAtoUint32HexA(digits);
    return true;
}

bool cVXRESIDtoExtensionMap::RESIDToExtension(uint32_t type, cIVXString& extension) {
    // Lands on the oldest pair of the type or, when it has none, on the next larger type or the
    // end, hence both tests.
    auto found = mPairs.lower_bound(type);
    if (found == mPairs.end() || found->first != type) {
        return false;
    }
    extension.Copy(found->second);
    return true;
}

void cVXRESIDtoExtensionMap::EraseAll() {
    mPairs.clear();
}

void cVXRESIDtoExtensionMap::Copy(const cIVXPersistRESIDtoExtensionMap& other) {
    // Without this return, the clear below would empty the source as well.
    if (&other == this) {
        return;
    }
    mPairs.clear();
    // Every map of this program is this class.
    if (const auto* source = dynamic_cast<const cVXRESIDtoExtensionMap*>(&other)) {
        mPairs = source->mPairs;
    }
}

uint32_t cVXRESIDtoExtensionMap::Size() const {
    return static_cast<uint32_t>(mPairs.size());
}
