/*
 * Checks that one property set resource object answers for several interfaces and that its parts
 * behave as a single object. The first two tests pass each part's expected address together with
 * the interface ids it must or must not answer, once for text keys and once for number keys. The
 * next follows the reference count as different parts take and drop references. The last looks at
 * a newly made resource.
 */
#include "resdb/VXPropertySetResource.h"

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/VXAny.h"

namespace {

using vx::testing::ExpectQueryInterface;

TEST(VXPropertySetResource, TextKeyResourceAnswersItsParts) {
    cKJAutoRefCount<cVXPropertySetResourceString> resource(new cVXPropertySetResourceString());
    cVXPropertySetResourceString* object = resource;
    // Each case gives a label, an interface id, whether an out pointer is passed, and the expected
    // answer. An id the object knows must still fail when there is nowhere to write the result.
    ExpectQueryInterface(
        object, static_cast<cIVXPropertySetString*>(object),
        {{"text-key set", 0x4BB0D269, true, true}, {"no out pointer", 0x4BB0D269, false, false}});
    ExpectQueryInterface(object, static_cast<cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>*>(object),
                         {{"serializer", 0xEBE701F3, true, true}});
    // The unknown id is expected to give the resource part's address, not that of the set or the
    // serializer. The number-key set id must fail here, because a resource carries only the set
    // that matches its own key type.
    ExpectQueryInterface(object, static_cast<cIVXPersistResource*>(object),
                         {{"resource", 0x456B8F1D, true, true},
                          {"unknown", 1, true, true},
                          {"number-key set", 0xEBB10CDD, true, false},
                          {"factory", 0xA56B8F17, true, false}});
}

TEST(VXPropertySetResource, NumberKeyResourceAnswersItsParts) {
    cKJAutoRefCount<cVXPropertySetResourceUint32> resource(new cVXPropertySetResourceUint32());
    cVXPropertySetResourceUint32* object = resource;
    ExpectQueryInterface(object, static_cast<cIVXPropertySetUint32*>(object),
                         {{"number-key set", 0xEBB10CDD, true, true}});
    ExpectQueryInterface(object, static_cast<cIVXPropertySetSerializerT<tVXPropertyKeyUint32Traits>*>(object),
                         {{"serializer", 0xEBE701F3, true, true}});
    ExpectQueryInterface(object, static_cast<cIVXPersistResource*>(object),
                         {{"resource", 0x456B8F1D, true, true}, {"text-key set", 0x4BB0D269, true, false}});
}

// The set, the serializer and the resource share the resource's count; the last Release on any of
// them destroys the whole object, once (the sanitizers report a second destruction or a leak).
TEST(VXPropertySetResource, EveryPartSharesTheResourceCount) {
    // Held by a raw pointer so that the test places every AddRef and Release itself; a holder
    // would add one of its own.
    auto* resource = new cVXPropertySetResourceString();
    resource->AddRef();
    cIVXPropertySetString* set = nullptr;
    ASSERT_TRUE(resource->QueryInterface(0x4BB0D269, reinterpret_cast<void**>(&set)));
    cIVXUnknown* serializer = nullptr;
    ASSERT_TRUE(resource->QueryInterface(0xEBE701F3, reinterpret_cast<void**>(&serializer)));
    // One reference from AddRef and one from each successful query: 1 + 1 + 1 = 3.
    EXPECT_EQ(resource->GetRefCount(), 3u);

    set->SetValue(cIVXPropertySetString::tKey("Name"), AnyString("value"));
    EXPECT_EQ(set->AddRef(), 4u);
    EXPECT_EQ(serializer->Release(), 3u);
    EXPECT_EQ(set->Release(), 2u);
    EXPECT_EQ(resource->Release(), 1u);
    // The last Release goes through the set, although the object was created as a resource, so
    // destruction must work from any part.
    EXPECT_EQ(set->Release(), 0u);
}

TEST(VXPropertySetResource, StartsEmptyWithAZeroKey) {
    cKJAutoRefCount<cVXPropertySetResourceUint32> resource(new cVXPropertySetResourceUint32());
    EXPECT_EQ(resource->NumValues(), 0u);
    EXPECT_EQ(resource->GetKey(), cVXPersistResourceKey());
    EXPECT_EQ(resource->GetRefCount(), 1u);
}

} // namespace
