// The delete question and the pressed cell, as the overlay panels' delete buttons start.
#include "app/editor/internal/JQOverlayPanels.h"

namespace nPendra::nOverlayPanels {

bool ChosenForDelete(const cJQTaskPanel& panel, cIJQUICreateKivo* editor, std::size_t& position) {
    if (editor == nullptr || !AskDeleteUserContent(panel.GetUIController())) {
        return false;
    }
    for (const cKJAutoRefCount<cIVXWin>& window : panel.CellButtons()) {
        cKJAutoRefCount<cIVXWinBtn> button;
        if (window->QueryInterface(cIVXWinBtn::kIID, button.AsPPVoidParam()) && button->IsOn()) {
            return panel.FindCell(window->GetID(), position);
        }
    }
    return false;
}

} // namespace nPendra::nOverlayPanels
