#pragma once

#include <cstdint>

#include "ui/scripts/VXUIScriptInterfaces.h"

// U+2022 and U+200B in the framework encoding: the translators' bullets in Thai texts become places where
// a line may break.
extern const char sBulletCharacterUTF8[4];
extern const char sZeroWidthSpaceCharacterUTF8[4];

// The installer's loader for the UI-script service: texts of type 0x2026960B in the current language
// (the key's group becomes the language id), trimmed of blanks and tabs, or "0x%08x" of the text's id when
// the language has no such record; image buffers by their key as given.
class cLocalizedStringScriptServiceResourceFactory : public cIVXUIScriptServiceResourceFactory {
public:
    // A text record larger than this is not read: its size comes from outside data.
    static constexpr uint32_t kLargestText = 1024 * 1024;
    static constexpr uint32_t kThaiLanguage = 19;

    cLocalizedStringScriptServiceResourceFactory() = default;
    cLocalizedStringScriptServiceResourceFactory(const cLocalizedStringScriptServiceResourceFactory&) =
        delete;
    cLocalizedStringScriptServiceResourceFactory&
    operator=(const cLocalizedStringScriptServiceResourceFactory&) = delete;
    virtual ~cLocalizedStringScriptServiceResourceFactory() = default;

    // Answers 1 and cIVXUIScriptServiceResourceFactory::kIID only.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Deletes the object when the count is below 2.
    uint32_t Release() override;

    // The buffer of the key's image buffer resource with one reference for the caller, or null.
    cIVXBuffer* VXUIScriptLoadBuffer(const cVXPersistResourceKey& key) override;
    // A new string with one reference for the caller.
    cIVXString* VXUIScriptLoadString(const cVXPersistResourceKey& key) override;
    // The same text into `text`; false only when no string could be made.
    bool VXUIScriptLoadString(const cVXPersistResourceKey& key, cIVXString& text) override;

private:
    uint32_t mRefCount = 0;
};
