/*
 * Gives the UI-script service its texts and image buffers from the resource manager. A text
 * travels from its database record through ReadText into a new cKJString, is trimmed and, in Thai,
 * passes BulletsToBreaks; the overload with a target string runs the same path and copies the
 * result. A text that cannot be read becomes its hexadecimal id, so a missing record shows as a
 * number rather than a failed load. The reference count starts at zero, so a holder takes its
 * first reference through AddRef or QueryInterface.
 */
#include "installer/LocalizedStringScriptServiceResourceFactory.h"

#include <cstdio>
#include <new>
#include <string>

#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJLanguageManager.h"
#include "text/KJString.h"

const char sBulletCharacterUTF8[4] = "\xE2\x80\xA2";
const char sZeroWidthSpaceCharacterUTF8[4] = "\xE2\x80\x8B";

namespace {

// The record's bytes, or false when it does not open or is too large to be a text.
bool ReadText(cIVXPersistResourceManager* resources, const cVXPersistResourceKey& key, cKJString& text) {
    cIVXPersistDBRecord* record = nullptr;
    if (resources == nullptr || !resources->OpenDBRecord(key, &record, false) || record == nullptr) {
        return false;
    }
    const uint32_t size = record->GetSize();
    // Checked before the resize, so an oversized record allocates nothing; exactly 1 MiB still
    // passes.
    bool read = size <= cLocalizedStringScriptServiceResourceFactory::kLargestText;
    if (read) {
        // Read in place: the text is the record's bytes.
        text.resize(size);
        // An empty record counts as read, so its text stays empty and does not turn into the id.
        read = size == 0 || record->GetFieldVoid(text.data(), size);
    }
    resources->CloseDBRecord(key, record);
    return read;
}

void BulletsToBreaks(cKJString& text) {
    // Both sequences are three bytes long, so the text keeps its length and the search resumes
    // right after each replacement.
    for (size_t at = text.find(sBulletCharacterUTF8); at != std::string::npos;
         at = text.find(sBulletCharacterUTF8, at + 3)) {
        text.replace(at, 3, sZeroWidthSpaceCharacterUTF8, 3);
    }
}

} // namespace

bool cLocalizedStringScriptServiceResourceFactory::QueryInterface(uint32_t iid, void** out) {
    if (iid != 1 && iid != cIVXUIScriptServiceResourceFactory::kIID) {
        return false;
    }
    *out = static_cast<cIVXUIScriptServiceResourceFactory*>(this);
    AddRef();
    return true;
}

uint32_t cLocalizedStringScriptServiceResourceFactory::AddRef() {
    return ++mRefCount;
}

uint32_t cLocalizedStringScriptServiceResourceFactory::Release() {
    // A count of 0 or 1 deletes, so an object nobody referenced can be released too.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cIVXBuffer*
cLocalizedStringScriptServiceResourceFactory::VXUIScriptLoadBuffer(const cVXPersistResourceKey& key) {
    cIVXPersistResourceManager* resources = KJ::RM();
    cKJAutoRefCount<cIVXPersistBufferResource> image;
    if (resources == nullptr ||
        !resources->GetResource(key, cIVXPersistBufferResource::kIID, image.AsPPVoidParam(), 0, nullptr) ||
        image == nullptr) {
        return nullptr;
    }
    return image->GetBuffer();
}

cIVXString*
cLocalizedStringScriptServiceResourceFactory::VXUIScriptLoadString(const cVXPersistResourceKey& key) {
    cIVXLanguageManager* languages = KJ::LM();
    const uint32_t language = languages != nullptr ? languages->GetCurrentLanguage() : 0;
    cVXPersistResourceKey localized = key;
    localized.group = language;
    auto* text = new (std::nothrow) cKJString();
    if (text == nullptr) {
        return nullptr;
    }
    if (ReadText(KJ::RM(), localized, *text)) {
        text->Trim();
        if (language == kThaiLanguage) {
            BulletsToBreaks(*text);
        }
    } else {
        char fallback[16];
        std::snprintf(fallback, sizeof fallback, "0x%08x", key.instance);
        // Replaces what a failed read may have left, since ReadText resizes before it reads;
        // instance 0x1A2B gives "0x00001a2b".
        text->assign(fallback);
    }
    return text;
}

bool cLocalizedStringScriptServiceResourceFactory::VXUIScriptLoadString(const cVXPersistResourceKey& key,
                                                                        cIVXString& text) {
    cIVXString* loaded = VXUIScriptLoadString(key);
    if (loaded == nullptr) {
        return false;
    }
    // The largest count erases to the end, so the old content does not precede the loaded text.
    text.Erase(0, static_cast<uint32_t>(-1));
    text.Append(loaded->Data(), loaded->Strlen());
    loaded->Release();
    return true;
}
