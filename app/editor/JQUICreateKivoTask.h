#pragma once

#include <cstdint>
#include <span>

#include "framework/VXUnknown.h"

namespace nPendra {

class cIJQUICreateKivo;

// A task panel of the character editor: the part of the screen in which one kind of item is picked. The
// editor makes at most one at a time (on the paint after its mode was set), passes it every command of
// the editor window first and ends it with Shutdown before releasing it. Every call gets the editor. Main
// thread only; OnChange may arrive while the panel's own OnCommand runs (an action it added was applied).
class cIJQUICreateKivoTask : public cIVXUnknown {
public:
    // The id the task base answers besides 1 (the actions' base answers it too).
    static constexpr uint32_t kIID = 0xED2219E8;

    // Builds the panel; called once, right after it was made. The result is not read.
    virtual bool Init(cIJQUICreateKivo* editor) = 0;
    // Ends the panel before the editor releases it. The result is not read.
    virtual bool Shutdown(cIJQUICreateKivo* editor) = 0;
    // A command of the editor window (type, id) or a scroll bar's notification (0x4B42DCC7, the bar's id);
    // true when the panel handled it, which ends the command.
    virtual bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) = 0;
    virtual bool Plot(cIJQUICreateKivo* editor) = 0;
    virtual bool Paint(cIJQUICreateKivo* editor) = 0;
    // The edited character changed; refresh what the panel shows.
    virtual void OnChange(cIJQUICreateKivo* editor) = 0;
    virtual ~cIJQUICreateKivoTask() = default;
};

// The reference counting and identity the panels share. Made with a count of 0; the Release that finds
// the count at 1 (or 0) destroys the panel. QueryInterface answers 1, cIJQUICreateKivoTask::kIID and the
// panel's own id (OwnIID, 0 for none).
class cJQUICreateKivoTaskBase : public cIJQUICreateKivoTask {
public:
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

protected:
    virtual uint32_t OwnIID() const = 0;

private:
    uint32_t mRefCount = 0;
};

// Makes a new panel (count 0); null when it cannot.
using tTaskPanelMaker = cIJQUICreateKivoTask* (*)();

// One row of the editor's mode → panel table: the editor modes first to last, the maker of the panel
// (null until the panel exists) and the body camera the editor sets when it made the panel (0 the face,
// 1 the whole body).
struct tTaskPanelRow {
    uint32_t firstMode;
    uint32_t lastMode;
    tTaskPanelMaker make;
    int32_t bodyCamera;
};

// The table, one row per panel: skin tone 0x4211, eye colour 0x4212, hair 0x4213, archetypes 10-15,
// modifiers 20-25, make-up 30, accessories 31-35, clothing 40 and 44-48.
std::span<const tTaskPanelRow> TaskPanelRows();
// The row of the mode, or null for a mode without a panel.
const tTaskPanelRow* FindTaskPanelRow(uint32_t mode);
// Puts `make` in the row of `mode` and answers the maker it replaced (null also for a mode without a row,
// which changes nothing). For tests, which put a panel of their own in place and the old maker back.
tTaskPanelMaker ReplaceTaskPanelMaker(uint32_t mode, tTaskPanelMaker make);

} // namespace nPendra
