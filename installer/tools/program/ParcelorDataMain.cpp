// vx_parcelor_data OUT
//
// Writes the installer's data folder into OUT: "Sys/Resources.ini", the UI-text package and the fonts
// folder with DejaVu Sans from Debian's fonts-dejavu-core.

#include <cstdio>
#include <string>

#include "installer/tools/ParcelorData.h"

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '\0' || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: vx_parcelor_data OUT\n");
        return 2;
    }
    std::string error;
    if (!nParcelorData::WriteDataFolder(argv[1], nParcelorData::kDebianFontFolder, &error)) {
        std::fprintf(stderr, "vx_parcelor_data: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
