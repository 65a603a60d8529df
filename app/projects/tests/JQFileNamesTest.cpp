/*
 * Checks how free text becomes one file name component: refused bytes, leading dots, device names,
 * empty input and over-long names. The tests reach the converter through one helper that passes
 * pointer and length. The last test expects no exact names but checks rules that must hold for
 * awkward inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/projects/support/JQFileNames.h"
#include "files/KJPathFunctions.h"

namespace {

std::string Component(const std::string& text) {
    const cKJString made = nPendra::MakeFileComponent(text.data(), static_cast<uint32_t>(text.size()));
    return std::string(made.Data(), made.Strlen());
}

TEST(JQFileNames, RefusedBytesBecomeUnderscores) {
    EXPECT_EQ(Component("Red/Dress"), "Red_Dress");
    EXPECT_EQ(Component("a\\b"), "a_b");
    // The explicit length of 8 keeps the bytes after the NUL; built from the literal alone, the
    // string would end at "nul".
    EXPECT_EQ(Component(std::string("nul\0byte", 8)), "nul_byte");
    EXPECT_EQ(Component("tab\there\x7f"), "tab_here_");
    EXPECT_EQ(Component("what?*:<>|\"now"), "what_______now");
    EXPECT_EQ(Component("Ünïcödé skin"), "Ünïcödé skin");
}

TEST(JQFileNames, LeadingDotEmptyAndDeviceNames) {
    EXPECT_EQ(Component(".hidden"), "_hidden");
    EXPECT_EQ(Component(".."), "_.");
    EXPECT_EQ(Component(""), "_");
    EXPECT_EQ(Component("CON"), "CON_");
    // The underscore goes before the extension, since the part before the dot is what makes this a
    // device name.
    EXPECT_EQ(Component("com1.txt"), "com1_.txt");
    EXPECT_EQ(nPendra::MakeFileComponent(static_cast<const char*>(nullptr)).Strlen(), 1u);
}

TEST(JQFileNames, CutToOneHundredTwentyBytesOnACharacterBoundary) {
    EXPECT_EQ(Component(std::string(200, 'x')), std::string(120, 'x'));
    // 119 ASCII bytes and a two-byte character across the cut: the character goes whole.
    const std::string text = std::string(119, 'y') + "é" + "tail";
    EXPECT_EQ(Component(text), std::string(119, 'y'));
}

TEST(JQFileNames, DeterministicAndAlwaysValid) {
    for (const std::string& text : {std::string("Skin #3: \"Summer\" / v2"), std::string(" . "),
                                    std::string("aux.dat"), std::string(300, '.'), std::string("\x01\x02")}) {
        SCOPED_TRACE(text);
        const std::string once = Component(text);
        EXPECT_EQ(once, Component(text));
        EXPECT_LE(once.size(), 120u);
        EXPECT_TRUE(IsFileNameValid(cKJString(once.c_str())));
        EXPECT_EQ(once.find('/'), std::string::npos);
    }
}

} // namespace
