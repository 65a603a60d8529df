#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "framework/KJSystemService.h"
#include "framework/VXUnknown.h"
#include "text/KJString.h"

// The framework's registry: an in-memory table of (category, key, value) texts through which modules
// announce things to each other at start-up. An entry is named by a registry string of the form
// category "://" key "/" value, built with MakeRegistryName. Categories and keys are compared byte for
// byte, so letter case matters. The same category and key may be registered more than once; look-ups
// find the first registration.
//
// Not locked: it is filled and read on the main thread.
class cIVXRegistry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xA237613C;

    // Receives one entry of an enumeration; the texts are valid only during the call.
    using EnumCallback = void (*)(const cIVXString& key, const cIVXString& value, void* context);

    // Adds the entry named by a registry string. The category is the text before the first "://", the key
    // the text between it and the next "/", the value what follows up to a further "/" (the rest is dropped).
    // False, with nothing stored, for a text without "://" or without a "/" after the key.
    virtual bool Register(const cIVXString& registryString) = 0;
    // Removes the first entry, in registration order, whose category, key and value all equal those of
    // the registry string. Returns true, also when no entry matched (nothing is removed then).
    virtual bool Unregister(const cIVXString& registryString) = 0;
    // Copies the value of the first entry registered under the category and key into `value`. False, with
    // `value` untouched, for a null category or when there is no such entry.
    virtual bool Lookup(const char* category, const cIVXString& key, cIVXString& value) = 0;
    // Writes category "://" key "/" value into `result` (which may be `key` or `value`). False, with
    // `result` untouched, for a null category.
    virtual bool MakeRegistryName(const char* category, const cIVXString& key, const cIVXString& value,
                                  cIVXString& result) = 0;
    // Calls `callback` with the key, value and context of every entry of the category, in registration
    // order; true also when the category has no entry. False, without a call, when the category, the
    // callback or the context is null. The callback may register and unregister: the walk covers the
    // entries that were there when it began.
    virtual bool EnumCategory(const char* category, EnumCallback callback, void* context) = 0;

protected:
    ~cIVXRegistry() = default;
};

// The registry service: the service with the highest priority, so it is initialised first and shut down
// last. Init and Shutdown are the service defaults; the table is emptied only when the service is
// destroyed.
class cVXRegistry : public cIVXRegistry, public cKJSystemService {
public:
    static constexpr uint32_t kServiceID = 0x25076B9E;
    static constexpr int32_t kServicePriority = 10000010;

    cVXRegistry();
    virtual ~cVXRegistry();

    // cIVXRegistry::kIID gives the registry interface; other ids go to the service base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool Register(const cIVXString& registryString) override;
    bool Unregister(const cIVXString& registryString) override;
    bool Lookup(const char* category, const cIVXString& key, cIVXString& value) override;
    bool MakeRegistryName(const char* category, const cIVXString& key, const cIVXString& value,
                          cIVXString& result) override;
    bool EnumCategory(const char* category, EnumCallback callback, void* context) override;

private:
    // Ordered by the category's bytes; entries of one category keep their registration order.
    std::multimap<cKJString, std::pair<cKJString, cKJString>, std::less<std::string>> mEntries;
};
