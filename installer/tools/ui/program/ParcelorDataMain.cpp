// vx_parcelor_data OUT
//
// Writes the installer's data folder into OUT: "Sys/Resources.ini", the UI-text package and the fonts
// folder with DejaVu Sans from Debian's fonts-dejavu-core, and the UI package of the window scripts.

#include <cstdio>
#include <string>

#include "family/common/tools/QVSampleGame.h"
#include "framework/VXCOM.h"
#include "installer/tools/ParcelorData.h"
#include "installer/tools/ui/ParcelorUIPackage.h"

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
    // The directors exist before the component object, so that they outlive it at exit.
    nQVSampleGame::AddUIPackageDirectors();
    static cVXCOM sCOM;
    if (!sCOM.RealInit() || !nParcelorUI::WriteUIPackage(argv[1])) {
        std::fprintf(stderr, "vx_parcelor_data: the UI package %s was not written\n",
                     nParcelorUI::kUIPackage);
        return 1;
    }
    return 0;
}
