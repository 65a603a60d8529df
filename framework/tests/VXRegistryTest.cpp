#include "framework/VXRegistry.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameworkObject.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// The context must point to an Entries. The text is copied into strings, so the result does not
// depend on the registry's storage after the callback returns.
void CollectEntry(const cIVXString& key, const cIVXString& value, void* context) {
    static_cast<Entries*>(context)->emplace_back(key.ToChar(), value.ToChar());
}

// Expects the listing to succeed even for a category without entries, which gives an empty result
// and not a failure.
Entries EntriesOf(cVXRegistry& registry, const char* category) {
    Entries entries;
    EXPECT_TRUE(registry.EnumCategory(category, CollectEntry, &entries));
    return entries;
}

// Goes through the joined string form, so a fixture entry exercises both the joining and the
// splitting. If the name cannot be made, nothing is registered.
bool RegisterName(cVXRegistry& registry, const char* category, const char* key, const char* value) {
    cKJString name;
    return registry.MakeRegistryName(category, cKJString(key), cKJString(value), name) &&
           registry.Register(name);
}

// A registry filled as the start-up code fills it, with a duplicate key and look-alike entries that
// differ only in letter case or category.
class cVXRegistryTable : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(RegisterName(mRegistry, "CN_PRF", "0x7FB50A0C", "0xE9A3B21A"));
        ASSERT_TRUE(
            RegisterName(mRegistry, "CN_PDBS", "0x00000001", "0xA079CE1B;%DataDirectory%Res\\UI.package"));
        ASSERT_TRUE(RegisterName(mRegistry, "CN_PRF", "Duplicate", "first"));
        // Registering a key again succeeds and keeps both entries. Lookup answers with the first,
        // while a listing shows both.
        ASSERT_TRUE(RegisterName(mRegistry, "CN_PRF", "Duplicate", "second"));
        ASSERT_TRUE(RegisterName(mRegistry, "CN_PRF", "key", "lower"));
        ASSERT_TRUE(RegisterName(mRegistry, "cn_prf", "Key", "other category"));
        ASSERT_TRUE(RegisterName(mRegistry, "CN_DBSDF", "", ""));
    }

    cVXRegistry mRegistry;
};

TEST_F(cVXRegistryTable, LooksUpByExactCategoryAndKey) {
    struct Case {
        const char* name;
        const char* category;
        const char* key;
        bool found;
        const char* value;
    };
    const Case kCases[] = {
        {"number key", "CN_PRF", "0x7FB50A0C", true, "0xE9A3B21A"},
        {"value with a DOS path", "CN_PDBS", "0x00000001", true,
         "0xA079CE1B;%DataDirectory%Res\\UI.package"},
        {"a second registration does not overwrite", "CN_PRF", "Duplicate", true, "first"},
        {"key case matters", "CN_PRF", "Key", false, nullptr},
        {"category case matters", "cn_prf", "key", false, nullptr},
        {"own spelling of both", "cn_prf", "Key", true, "other category"},
        {"key only under another category", "CN_DBSDF", "0x7FB50A0C", false, nullptr},
        {"empty key and value", "CN_DBSDF", "", true, ""},
        {"unknown category", "CN_NONE", "key", false, nullptr},
        {"key is a prefix of one", "CN_PRF", "0x7FB5", false, nullptr},
        {"null category", nullptr, "key", false, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A failed lookup must leave the caller's value alone, and this text would reveal a write.
        cKJString value("untouched");
        ASSERT_EQ(mRegistry.Lookup(c.category, cKJString(c.key), value), c.found);
        EXPECT_EQ(value, c.found ? c.value : "untouched");
    }
}

TEST_F(cVXRegistryTable, EnumeratesOneCategoryInRegistrationOrder) {
    // The key "lower" belongs to stays apart from the look-alike in cn_prf, and the duplicates
    // keep their order.
    EXPECT_EQ(EntriesOf(mRegistry, "CN_PRF"), (Entries{{"0x7FB50A0C", "0xE9A3B21A"},
                                                       {"Duplicate", "first"},
                                                       {"Duplicate", "second"},
                                                       {"key", "lower"}}));
    EXPECT_EQ(EntriesOf(mRegistry, "cn_prf"), (Entries{{"Key", "other category"}}));
    // A category name must match in full; a prefix of one finds nothing.
    EXPECT_EQ(EntriesOf(mRegistry, "CN_PR"), Entries{});
}

TEST_F(cVXRegistryTable, EnumerationRefusesMissingArguments) {
    Entries entries;
    // The context is required as well, so even a callback that needs no state has to be given a
    // pointer that is not null.
    EXPECT_FALSE(mRegistry.EnumCategory("CN_PRF", CollectEntry, nullptr));
    EXPECT_FALSE(mRegistry.EnumCategory("CN_PRF", nullptr, &entries));
    EXPECT_FALSE(mRegistry.EnumCategory(nullptr, CollectEntry, &entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(cVXRegistryTable, UnregisterRemovesOneMatchingEntry) {
    struct Case {
        const char* name;
        const char* registryString;
        // What is left under the key Duplicate after this case. The cases share one registry, so
        // their order matters: each starts from what the one before it left.
        Entries remaining;
    };
    const Case kCases[] = {
        {"value differs", "CN_PRF://Duplicate/third", {{"Duplicate", "first"}, {"Duplicate", "second"}}},
        {"key case differs", "CN_PRF://duplicate/first", {{"Duplicate", "first"}, {"Duplicate", "second"}}},
        {"not a registry string",
         "CN_PRF:Duplicate/first",
         {{"Duplicate", "first"}, {"Duplicate", "second"}}},
        {"first of two", "CN_PRF://Duplicate/first", {{"Duplicate", "second"}}},
        {"the other", "CN_PRF://Duplicate/second", {}},
        {"already gone", "CN_PRF://Duplicate/second", {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The result is true even when nothing matches or the text cannot be split, so it does not
        // tell whether an entry was removed.
        EXPECT_TRUE(mRegistry.Unregister(cKJString(c.registryString)));
        Entries duplicates;
        for (const auto& entry : EntriesOf(mRegistry, "CN_PRF")) {
            if (entry.first == "Duplicate") {
                duplicates.push_back(entry);
            }
        }
        EXPECT_EQ(duplicates, c.remaining);
    }
    cKJString value;
    EXPECT_FALSE(mRegistry.Lookup("CN_PRF", cKJString("Duplicate"), value));
    // The entries left are 0x7FB50A0C and key, which no case named.
    EXPECT_EQ(EntriesOf(mRegistry, "CN_PRF").size(), 2u);
}

TEST(cVXRegistry, RegisterSplitsAtTheSeparators) {
    struct Case {
        const char* name;
        const char* registryString;
        bool ok;
        const char* category;
        const char* key;
        const char* value;
    };
    const Case kCases[] = {
        {"plain", "CN_DBSDF://a/b", true, "CN_DBSDF", "a", "b"},
        {"value ends at a further slash", "CN_PDBS://1/x;Res\\UI.package/rest", true, "CN_PDBS", "1",
         "x;Res\\UI.package"},
        {"category holds a slash", "A/B://k/v", true, "A/B", "k", "v"},
        {"second separator ends the value", "C://k/v://w", true, "C", "k", "v:"},
        {"empty parts", ":///", true, "", "", ""},
        {"no category separator", "CN_PRF:/k/v", false, nullptr, nullptr, nullptr},
        {"no key separator", "CN_PRF://k", false, nullptr, nullptr, nullptr},
        {"empty text", "", false, nullptr, nullptr, nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXRegistry registry;
        ASSERT_EQ(registry.Register(cKJString(c.registryString)), c.ok);
        if (c.ok) {
            EXPECT_EQ(EntriesOf(registry, c.category), (Entries{{c.key, c.value}}));
        } else {
            // Rejected text must leave no partial entry behind, so this probes categories that a
            // wrong split could have filed it under.
            for (const char* category : {"CN_PRF", "CN_PRF:/k", "", "k"}) {
                EXPECT_EQ(EntriesOf(registry, category), Entries{});
            }
        }
    }
}

TEST(cVXRegistry, MakeRegistryNameJoinsThreeParts) {
    cVXRegistry registry;
    cKJString name("untouched");
    EXPECT_FALSE(registry.MakeRegistryName(nullptr, cKJString("a"), cKJString("b"), name));
    EXPECT_EQ(name, "untouched");

    ASSERT_TRUE(registry.MakeRegistryName("CN_DBSDF", cKJString("a"), cKJString("b"), name));
    EXPECT_EQ(name, "CN_DBSDF://a/b");

    // The result may be one of the parts it is made from.
    cKJString key("0x10");
    cKJString value("path");
    // The key is both read and overwritten here, so the joined text must not destroy a part before
    // that part has been used.
    ASSERT_TRUE(registry.MakeRegistryName("CN_PRF", key, value, key));
    EXPECT_EQ(key, "CN_PRF://0x10/path");
    ASSERT_TRUE(registry.MakeRegistryName("CN_PRF", cKJString("k"), value, value));
    EXPECT_EQ(value, "CN_PRF://k/path");
}

// Carries the registry into the callback, which gets a single context pointer, and counts the
// calls.
struct Reentry {
    cVXRegistry* registry;
    int calls = 0;
};

// Adds a second entry under the visited key and removes b/2, so the category both grows and
// shrinks while it is being walked. On the second call b/2 is already gone, and the removal does
// nothing.
void RegisterDuringWalk(const cIVXString& key, const cIVXString&, void* context) {
    Reentry& reentry = *static_cast<Reentry*>(context);
    ++reentry.calls;
    cKJString name("CN_PRF://");
    name.Append(key);
    name.Strcat("/again");
    reentry.registry->Register(name);
    reentry.registry->Unregister(cKJString("CN_PRF://b/2"));
}

TEST(cVXRegistry, CallbackMayChangeTheRegistry) {
    cVXRegistry registry;
    ASSERT_TRUE(registry.Register(cKJString("CN_PRF://a/1")));
    ASSERT_TRUE(registry.Register(cKJString("CN_PRF://b/2")));
    Reentry reentry{&registry};
    EXPECT_TRUE(registry.EnumCategory("CN_PRF", RegisterDuringWalk, &reentry));
    // The walk covers the entries present when it began. The first call removes b/2 and adds
    // a/again, yet the second call is still for b, and a/again is not visited.
    EXPECT_EQ(reentry.calls, 2);
    EXPECT_EQ(EntriesOf(registry, "CN_PRF"), (Entries{{"a", "1"}, {"a", "again"}, {"b", "again"}}));
}

TEST(cVXRegistry, IsTheFirstServiceAndAnswersItsInterface) {
    cVXFramework framework;
    // The test does not release this pointer. It hands the object to the framework and uses it
    // while the framework is alive.
    auto* service = new cVXRegistry;
    ASSERT_TRUE(framework.AddSystemService(service));
    EXPECT_EQ(service->GetServiceID(), 0x25076B9Eu);
    EXPECT_EQ(service->GetServicePriority(), 10000010);
    EXPECT_EQ(service->GetServiceTickPriority(), 10000010);
    EXPECT_TRUE(service->Init());
    EXPECT_TRUE(service->Shutdown());

    cKJAutoRefCount<cIVXRegistry> registry;
    ASSERT_TRUE(framework.GetSystemService(0x25076B9E, 0xA237613C, registry.AsPPVoidParam()));
    // Both sides are converted to the same interface, because a class with several bases can have
    // a different address for each of them.
    EXPECT_EQ(static_cast<cIVXRegistry*>(registry), static_cast<cIVXRegistry*>(service));
    ASSERT_TRUE(registry->Register(cKJString("CN_PRF://k/v")));
    cKJString value;
    // Registered through the interface and read through the object, which shows that both reach
    // the same table.
    EXPECT_TRUE(service->Lookup("CN_PRF", cKJString("k"), value));
    EXPECT_EQ(value, "v");

    void* other = nullptr;
    // An interface the registry does not offer is refused, and the caller is left with a null
    // pointer.
    EXPECT_FALSE(service->QueryInterface(0x48E9562E, &other));
    EXPECT_EQ(other, nullptr);
}

} // namespace
