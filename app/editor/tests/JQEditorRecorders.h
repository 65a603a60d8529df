#pragma once

// Actions and a task panel that note what the editor asks of them, with counts of the living objects.
// Header-only.

#include <cstdint>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoTask.h"
#include "app/editor/JQUndoable.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "restypes/KJCursorManager.h"

namespace nJQEditorTest {

// The log every recorder writes: "<name>.<call>" per call.
inline std::vector<std::string>& Log() {
    static std::vector<std::string> sLog;
    return sLog;
}

// The cursor shown now is the registered one of `id`.
inline bool ShowsCursor(uint32_t id) {
    cIVXWinMgr* windows = KJ::WM();
    cIVXCursorManager* cursors = windows != nullptr ? windows->GetCursorManager() : nullptr;
    return cursors != nullptr && cursors->GetCursor(id) != nullptr &&
           cursors->GetCursor() == cursors->GetCursor(id);
}

// An undoable action of its own class (no own id), noting Apply, Undo and Redo and whether the busy cursor
// was shown during Undo and Redo.
class RecordingAction final : public nPendra::cJQActionBase {
public:
    explicit RecordingAction(std::string name, bool undoable = true)
        : mName(std::move(name)), mUndoable(undoable) {
        ++sLiving;
    }
    ~RecordingAction() override { --sLiving; }

    void Apply(nPendra::cIJQUICreateKivo*) override { Log().push_back(mName + ".Apply"); }
    void Undo(nPendra::cIJQUICreateKivo*) override {
        Log().push_back(mName + ".Undo");
        sBusyDuringCalls.push_back(ShowsCursor(nPendra::cJQUICreateKivo::kBusyCursor));
    }
    void Redo(nPendra::cIJQUICreateKivo*) override {
        Log().push_back(mName + ".Redo");
        sBusyDuringCalls.push_back(ShowsCursor(nPendra::cJQUICreateKivo::kBusyCursor));
    }
    bool IsUndoable() override { return mUndoable; }
    bool IsCollapsible() override { return false; }

    static inline int sLiving = 0;
    static inline std::vector<bool> sBusyDuringCalls;

protected:
    uint32_t OwnIID() const override { return 0; }

private:
    std::string mName;
    bool mUndoable;
};

// A task panel noting every call; it answers true to the commands in sTaken.
class RecordingTask final : public nPendra::cJQUICreateKivoTaskBase {
public:
    static constexpr uint32_t kIID = 0x7E5C0E20;

    RecordingTask() {
        ++sLiving;
        ++sMade;
    }
    ~RecordingTask() override { --sLiving; }

    bool Init(nPendra::cIJQUICreateKivo*) override {
        Log().push_back("task.Init");
        return true;
    }
    bool Shutdown(nPendra::cIJQUICreateKivo*) override {
        Log().push_back("task.Shutdown");
        return true;
    }
    bool OnCommand(nPendra::cIJQUICreateKivo*, uint32_t type, uint32_t data) override {
        sCommands.push_back({type, data});
        for (uint32_t taken : sTaken) {
            if (taken == data) {
                return true;
            }
        }
        return false;
    }
    bool Plot(nPendra::cIJQUICreateKivo*) override { return true; }
    bool Paint(nPendra::cIJQUICreateKivo*) override {
        Log().push_back("task.Paint");
        return true;
    }
    void OnChange(nPendra::cIJQUICreateKivo*) override { Log().push_back("task.OnChange"); }

    static nPendra::cIJQUICreateKivoTask* Make() { return new RecordingTask(); }
    static void Reset() {
        sMade = 0;
        sCommands.clear();
        sTaken.clear();
    }

    struct tCommand {
        uint32_t type;
        uint32_t data;
        friend bool operator==(const tCommand&, const tCommand&) = default;
    };
    static inline int sLiving = 0;
    static inline int sMade = 0;
    static inline std::vector<tCommand> sCommands;
    static inline std::vector<uint32_t> sTaken;

protected:
    uint32_t OwnIID() const override { return kIID; }
};

// Puts the recording panel in the row of a mode for the scope, and the old maker back after.
class TaskRowOverride {
public:
    explicit TaskRowOverride(uint32_t mode)
        : mMode(mode), mOld(nPendra::ReplaceTaskPanelMaker(mode, &RecordingTask::Make)) {
        RecordingTask::Reset();
    }
    ~TaskRowOverride() { nPendra::ReplaceTaskPanelMaker(mMode, mOld); }
    TaskRowOverride(const TaskRowOverride&) = delete;
    TaskRowOverride& operator=(const TaskRowOverride&) = delete;

private:
    uint32_t mMode;
    nPendra::tTaskPanelMaker mOld;
};

// The editor with the character operations the editor's own actions call noted, and the messages it
// received.
class RecordingEditor : public nPendra::cJQUICreateKivo {
public:
    void SetCurrentOutfit(uint32_t age, uint32_t gender) override {
        Log().push_back("SetCurrentOutfit " + std::to_string(age) + " " + std::to_string(gender));
    }
    void SetCurrentFitness(uint32_t fitness) override {
        Log().push_back("SetCurrentFitness " + std::to_string(fitness));
    }
    bool DoMessage(cVXMessage& message) override {
        mMessages.push_back(message.mType);
        return nPendra::cJQUICreateKivo::DoMessage(message);
    }
    bool VXOnCommand(uintptr_t type, uintptr_t id) override {
        if (type == kButtonCommand) {
            mCommands.push_back(static_cast<uint32_t>(id));
        }
        return nPendra::cJQUICreateKivo::VXOnCommand(type, id);
    }
    // The button commands of the id that reached the editor.
    int Commands(uint32_t id) const {
        int count = 0;
        for (uint32_t command : mCommands) {
            count += command == id ? 1 : 0;
        }
        return count;
    }
    int Received(uint32_t type) const {
        int count = 0;
        for (uint32_t received : mMessages) {
            count += received == type ? 1 : 0;
        }
        return count;
    }

    std::vector<uint32_t> mMessages;
    std::vector<uint32_t> mCommands;
};

} // namespace nJQEditorTest
