#include "app/core/tools/QVSampleMaterialScript.h"

#include <filesystem>
#include <fstream>

#include "family/common/tools/QVSampleGame.h"

namespace nQVSampleGame {

std::string SampleMaterialScript() {
    // The sample character's parts lie in one plane: the skins are drawn on later layers without the depth
    // test, so that the overlapping parts come out the same whichever order a layer draws them in. Within
    // a layer that order is the display list's own, so a skin of a shade other than the body's (a face
    // skin of its tone) names a later layer in its "skinLayer" parameter. A skin of its own colour names it
    // in its "stdMatDiffCoef" parameter; the others take the warm tone.
    return "# The sample game's material definitions.\n"
           "\n"
           "define KivoSkin ()\n"
           "  if (1 - varExists(stdMatDiffCoef))\n"
           "    set stdMatDiffCoef 0.85,0.65,0.5\n"
           "  endif\n"
           "  if (1 - varExists(skinLayer))\n"
           "    set skinLayer 2\n"
           "  endif\n"
           "  material\n"
           "    shader -layer $skinLayer\n"
           "      pass -fixedFunction\n"
           "        cullmode none\n"
           "        depthTest false -enableDepthWrite false\n"
           "        ffLighting\n"
           "        ffMatCoef -amb (0.2, 0.15, 0.1) -diff $stdMatDiffCoef -emit (0, 0, 0)\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "enddef\n"
           "\n"
           "define StandardMaterial ()\n"
           "  material\n"
           "    shader\n"
           "      pass -fixedFunction\n"
           "        cullmode none\n"
           "        ffLighting\n"
           "        ffMatCoef -amb (0.1, 0.05, 0.05) -diff (0.4, 0.25, 0.15) -emit (0, 0, 0)\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "enddef\n"
           "\n"
           "define PreviewFloor ()\n"
           "  material\n"
           "    shader\n"
           "      pass -fixedFunction\n"
           "        cullmode none\n"
           "        ffLighting\n"
           "        ffMatCoef -amb (0.12, 0.14, 0.18) -diff (0.45, 0.5, 0.6) -emit (0.1, 0.11, 0.14)\n"
           "      end\n"
           "    end\n"
           "  end\n"
           "enddef\n";
}

bool WriteMaterialScript(const tLayout& layout) {
    const std::filesystem::path path = layout.resDir + kMaterialScriptFile;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) {
        return false;
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << SampleMaterialScript();
    file.close();
    return static_cast<bool>(file);
}

} // namespace nQVSampleGame
