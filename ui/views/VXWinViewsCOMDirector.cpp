#include "ui/views/VXWinViewsCOMDirector.h"

#include "ui/views/VXWinFolders.h"
#include "ui/views/VXWinGrid.h"

cVXWinViewsCOMDirector::cVXWinViewsCOMDirector() {
    // In the order of the window library's class table.
    AddCls(cVXWinGrid::kCLSID, CreateVXWinGrid);
    AddCls(cVXWinFolders::kCLSID, CreateVXWinFolders);
}

uint32_t cVXWinViewsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetVXWinViewsCOMDllDirector() {
    static cVXWinViewsCOMDirector sDirector;
    return &sDirector;
}
