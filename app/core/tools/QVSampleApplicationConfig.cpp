#include "app/core/tools/QVSampleApplicationData.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "family/common/tools/QVSampleGame.h"

namespace nQVSampleGame {

// The editor reads its configuration from a folder of its own beside the game's "Res/Config/", which the
// game's tests read: the same graphics rules in "Res/VNConfig/".
bool WriteApplicationConfig(const tLayout& layout) {
    const std::string folder = layout.resDir + nApplicationData::kConfigFolder;
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    FILE* file = std::fopen((folder + nApplicationData::kGraphicsRulesFile).c_str(), "wb");
    if (error || file == nullptr) {
        if (file != nullptr) {
            std::fclose(file);
        }
        return false;
    }
    const std::string text = GraphicsRulesScript();
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace nQVSampleGame
