/*
 * Checks how texts and images reach UI scripts through the factory under test. The fixture writes
 * a small package to disk, registers it with the shared resource system together with an image
 * factory, and holds one reference on the script factory. The tests then set the current language
 * and load by key, comparing the text, the image or the reference counts that come back.
 */
#include "installer/LocalizedStringScriptServiceResourceFactory.h"

#include <gtest/gtest.h>

#include <string>

#include "draw/VXBuffer.h"
#include "installer/tests/InstallerTestSupport.h"
#include "restypes/VXPersistBufferResource.h"
#include "testing/VXBitmapFile.h"
#include "testing/VXRefBalance.h"

namespace {

using Factory = cLocalizedStringScriptServiceResourceFactory;

constexpr uint32_t kTextType = 0x2026960B;
constexpr uint32_t kTextGroup = 0x7F8760BB;
constexpr uint32_t kGerman = 4;
constexpr uint32_t kThai = 19;
const cVXPersistResourceKey kImage(0x856DDBAC, 0x1234, 7);

// No record is stored under kTextGroup: the stored group is the language, so a text is found only
// when the factory looks it up with the current language as the group.
cVXPersistResourceKey Text(uint32_t instance) {
    return cVXPersistResourceKey(kTextType, kTextGroup, instance);
}

// The texts of a UI-text package (group = language) and one image, in a registered read-only package.
class LocalizedStringFactoryTest : public vx::installertest::InstallerResourcesTest {
protected:
    void SetUp() override {
        InstallerResourcesTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here.
        if (HasFatalFailure()) {
            return;
        }
        const std::string path = Dir() + "Texts.package";
        WritePackage(path,
                     {{cVXPersistResourceKey(kTextType, kGerman, 0x00090001), " \tInstall  "},
                      {cVXPersistResourceKey(kTextType, kGerman, 0x00090002), " a\n "},
                      {cVXPersistResourceKey(kTextType, kThai, 0x00090003), "a\xE2\x80\xA2"
                                                                            "b\xE2\x80\xA2\xE2\x80\xA2"},
                      {kImage, vx::testing::BitmapFile(2, 2, [](uint32_t, uint32_t) { return 0xFF0000u; })}});
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        ASSERT_TRUE(package->Init() && package->SetPath(cKJString(path.c_str())) &&
                    package->Open(true, false));
        ASSERT_TRUE(mResources->RegisterDBSegment(package));
        cKJAutoRefCount<cVXPersistBufferResourceFactory> images(new cVXPersistBufferResourceFactory());
        ASSERT_TRUE(
            mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID, kImage.type, images));
        // The new object starts without references; this one is the fixture's, given back in
        // TearDown, and the count of 2 expected after QueryInterface builds on it.
        mFactory->AddRef();
    }
    void TearDown() override {
        mFactory->Release();
        InstallerResourcesTest::TearDown();
    }
    std::string Load(uint32_t instance) {
        cIVXString* text = mFactory->VXUIScriptLoadString(Text(instance));
        if (text == nullptr) {
            return "(null)";
        }
        // Copied before Release, as the characters belong to the string object.
        std::string result(text->Data(), text->Strlen());
        text->Release();
        return result;
    }

    Factory* mFactory = new Factory();
};

TEST_F(LocalizedStringFactoryTest, TextsOfTheCurrentLanguageTrimmedOrTheirIdAsText) {
    ASSERT_TRUE(mLanguages->SetCurrentLanguage(kGerman));
    EXPECT_EQ(Load(0x00090001), "Install");
    EXPECT_EQ(Load(0x00090002), "a\n") << "only blanks and tabs are trimmed";
    // The old content shows that the second overload replaces the text and does not append to it.
    cKJString text("old");
    EXPECT_TRUE(mFactory->VXUIScriptLoadString(Text(0x00090001), text));
    EXPECT_STREQ(text.ToChar(), "Install");

    // The package has no text in this language, so the id is expected, not the German text.
    mLanguages->SetCurrentLanguage(1);
    EXPECT_EQ(Load(0x00090001), "0x00090001");

    // Thai bullets become places to break a line, every one of them.
    mLanguages->SetCurrentLanguage(kThai);
    // Each bullet (U+2022) becomes a zero-width space (U+200B), both three bytes in UTF-8. The
    // literal is split before "b", which would otherwise be read as another hex digit of the
    // escape.
    EXPECT_EQ(Load(0x00090003), "a\xE2\x80\x8B"
                                "b\xE2\x80\x8B\xE2\x80\x8B");
}

TEST_F(LocalizedStringFactoryTest, ImagesByTheirKeyWhateverTheLanguage) {
    ASSERT_TRUE(mLanguages->SetCurrentLanguage(kGerman));
    cIVXBuffer* image = mFactory->VXUIScriptLoadBuffer(kImage);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width(), 2u);
    // The caller's reference is the one it gets back: a second load finds the count as the first left it.
    const uint32_t held = vx::testing::CurrentRefs(image);
    image->Release();
    cIVXBuffer* again = mFactory->VXUIScriptLoadBuffer(kImage);
    ASSERT_EQ(again, image);
    EXPECT_EQ(vx::testing::CurrentRefs(again), held);
    again->Release();

    // A missing image gives null, whereas a missing text gives its id.
    cVXPersistResourceKey missing = kImage;
    missing.instance = 8;
    EXPECT_EQ(mFactory->VXUIScriptLoadBuffer(missing), nullptr);
}

TEST_F(LocalizedStringFactoryTest, InterfacesAndReferences) {
    void* out = nullptr;
    EXPECT_TRUE(vx::testing::RefsBalanced(mFactory, [&] {
        ASSERT_TRUE(mFactory->QueryInterface(cIVXUIScriptServiceResourceFactory::kIID, &out));
        EXPECT_EQ(vx::testing::CurrentRefs(mFactory), 2u);
        // The void pointer holds the interface asked for, so it is cast back to exactly that type.
        static_cast<cIVXUIScriptServiceResourceFactory*>(out)->Release();
        EXPECT_FALSE(mFactory->QueryInterface(0x8AA22238, &out));
        Load(0x00090001);
        cKJString text;
        // No language has this instance, so the fallback to the id must keep the count balanced
        // too.
        mFactory->VXUIScriptLoadString(Text(0x00090009), text);
    }));
}

} // namespace
