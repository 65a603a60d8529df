/*
 * Fills a string from a localized resource, using a key built once from set, index and group.
 * Assigning other text changes neither the key nor the found flag, so a later Load brings the
 * resource's text back.
 */
#include "family/common/QVString.h"

#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistResourceManager.h"

cQVString::cQVString(int16_t set, int16_t index, uint32_t group, tStringType type) {
    mKey.type = type;
    mKey.group = group;
    // Going through uint16_t stops a negative index from spilling into the set's half: set 1 with
    // index -1 gives 0x0001FFFF.
    mKey.instance = (static_cast<uint32_t>(static_cast<uint16_t>(set)) << 16) | static_cast<uint16_t>(index);
    mKey.resource = 0;
    Load();
}

cQVString::~cQVString() = default;

cQVString& cQVString::operator=(const cIVXString& other) {
    cKJString::operator=(other);
    return *this;
}

cQVString& cQVString::operator=(const cQVString& other) {
    cKJString::operator=(static_cast<const cIVXString&>(other));
    return *this;
}

bool cQVString::Load() {
    cIVXPersistResourceManager* manager = KJ::RM();
    cIVXString* text = nullptr;
    if (manager == nullptr ||
        !manager->GetResource(mKey, cIVXString::kIID, reinterpret_cast<void**>(&text), mFlag ? 1 : 0, nullptr) ||
        text == nullptr) {
        Resize(0);
        // A failed load must not keep reporting an earlier success.
        mFound = false;
        return false;
    }
    mFound = true;
    std::string bytes(text->Data(), text->Strlen());
    text->Release();
    // The two characters differ only in their third UTF-8 byte (A2 against 8B), so patching it in
    // place keeps the length.
    for (size_t at = bytes.find("\xE2\x80\xA2"); at != std::string::npos; at = bytes.find("\xE2\x80\xA2", at + 3)) {
        bytes[at + 2] = static_cast<char>(0x8B);
    }
    FromChar(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return true;
}
