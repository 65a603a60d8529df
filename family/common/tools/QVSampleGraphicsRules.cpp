/*
 * Supplies the graphics rules as one script text, which names known cards, declares two options
 * with three settings each, and then picks settings from the card's and driver's properties.
 */
#include "family/common/tools/QVSampleGame.h"

namespace nQVSampleGame {

// The order of the blocks matters: the later ones are meant to override the earlier choices. An
// unknown card with 256 MB first gets TextureQuality 2 (256 >= 128) and is then put back to 0. The
// returned pointer is to a string literal, valid for the whole run and not to be freed.
const char* GraphicsRulesScript() {
    // The text starts right after the opening parenthesis, so its first line is the comment, not
    // an empty line. A parenthesis directly followed by a double quote inside the script would end
    // the literal early.
    return R"(# Graphics rules of the sample game: recognise the card, declare the options, choose the settings.
logSystemInfo "Graphics rules for device ${deviceNumber}: ${cardNameText}"

vendor ATI 0x1002
    card 0x4E44 "Radeon 9700"
    card 0x5960 "Radeon 9200"
end

vendor NVIDIA 0x10DE 0x12D2
    card 0x0322 "GeForce FX 5200"
    card 0x0330 "GeForce FX 5900 Ultra"
end

vendor Intel 0x8086
    card 0x2572 "Intel 865G"
    card 0x2582 "Intel 915G"
end

option Shadows
    setting 0
        boolProp shadowsEnabled false
        uintProp shadowMapSize 0
    setting 1
        boolProp shadowsEnabled true
        uintProp shadowMapSize 512
    setting 2
        boolProp shadowsEnabled true
        uintProp shadowMapSize 1024
        floatProp shadowFade 0.75
end

option TextureQuality
    setting 0
        uintProp maxTextureSize 256
        sintProp textureLodBias 2
    setting 1
        uintProp maxTextureSize 512
        sintProp textureLodBias 1
    setting 2
        uintProp maxTextureSize 1024
        sintProp textureLodBias 0
end

if ($textureMemory >= 128)
    setOption TextureQuality 2
elseif ($textureMemory >= 64)
    setOption TextureQuality 1
else
    setOption TextureQuality 0
endif

if ($maxPixelProgramVersionMajor >= 2 and $maxVertexProgramVersionHWMajor >= 2)
    setOption Shadows 2
elseif ($maxPixelProgramVersionMajor >= 1 and $fixedFunctionHWTnL)
    setOption Shadows 1
else
    setOption Shadows 0
endif

# A card of no known vendor gets the lowest settings.
if ($isCardFound = 0)
    setOption Shadows 0
    setOption TextureQuality 0
    boolProp unknownCard true
endif

# Drivers before 6.14.10.5000 draw shadows wrong.
if (compareDriverBuild(6.14.10.5000) > 0)
    boolProp oldDriver true
    setOption Shadows 0
endif

uintProp configParserErrorCode 0
)";
}

} // namespace nQVSampleGame
