#include "ui/views/VXWinViewsCOMDirector.h"

#include "ui/views/VXWinFileBrowser.h"
#include "ui/views/VXWinFolders.h"
#include "ui/views/VXWinGrid.h"
#include "ui/views/VXWinTreeView.h"

cVXWinViewsCOMDirector::cVXWinViewsCOMDirector() {
    // In the order of the window library's class table.
    AddCls(cVXWinTreeView::kCLSID, CreateVXWinTreeView);
    AddCls(cVXWinFileBrowser::kCLSID, CreateVXWinFileBrowser);
    AddCls(cVXWinFolders::kCLSID, CreateVXWinFolders);
    AddCls(cVXWinGrid::kCLSID, CreateVXWinGrid);
}

uint32_t cVXWinViewsCOMDirector::GetDirectorID() {
    return kDirectorID;
}

cKJCOMDllDirector* GetVXWinViewsCOMDllDirector() {
    static cVXWinViewsCOMDirector sDirector;
    return &sDirector;
}
