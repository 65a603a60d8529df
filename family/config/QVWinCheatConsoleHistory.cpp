// Running a typed line, the history with its file, and the completion of command names.

#include "family/config/QVWinCheatConsole.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "family/config/QVCheatSystem.h"
#include "files/KJAtomicFile.h"
#include "files/KJTextFile.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

using tCheatSystemPtr = cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID>;

// cKJTextFile::Open's arguments for reading an existing file.
constexpr int32_t kAccessRead = 1;
constexpr int32_t kOpenExisting = 2;
constexpr int32_t kShareRead = 1;

bool BeginsWithHelp(const cKJString& line) {
    static constexpr char kHelp[] = "help";
    if (line.Strlen() < 4) {
        return false;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        if (std::tolower(static_cast<unsigned char>(line.Data()[i])) != kHelp[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

void cQVWinCheatConsole::PutInInput(const char* text, uint32_t length) {
    // Without a notification, so that putting a history line in does not end the browsing.
    mInput->SetText(text, length, false);
    mInput->SetInsertionIndex(length);
    mInput->SetSelection(length, length);
}

void cQVWinCheatConsole::StopBrowsing() {
    mHistoryCursor = mHistory.size();
    mBrowsing = false;
}

void cQVWinCheatConsole::RunLine() {
    if (mInput == nullptr) {
        return;
    }
    // A command may release the console's last outside reference (a shutdown, say).
    cKJAutoRefCount<cQVWinCheatConsole> self(this);
    cKJString line;
    mInput->GetText(line);
    // One write, so that log text of other threads cannot land inside the echoed line.
    cKJString echo(">");
    echo.Append(line);
    echo.Append("\n", 1);
    SetKJCharStr(echo.c_str());
    const bool wasExpanded = mOutputExpanded;
    const tCheatSystemPtr cheats;
    const bool ran = cheats && cheats->ParseCheat(line.c_str());
    // The file is written before the line joins the history, so it holds the lines before this one.
    SaveHistoryFile();
    if (!mOutputExpanded && (!ran || BeginsWithHelp(line))) {
        ToggleOutputWindow();
    }
    AddToHistory(line);
    if (!wasExpanded && !mOutputExpanded) {
        Show(false);
    }
    if (mInput != nullptr) {
        PutInInput("", 0);
        if (cIVXWinMgr* manager = KJ::WM()) {
            manager->VXSetFocus(mInput->AsIVXWin());
        }
    }
}

void cQVWinCheatConsole::AddToHistory(const cKJString& line) {
    if (line.Strlen() == 0) {
        return;
    }
    const bool joins =
        mUnixStyleHistory || mHistory.empty() || !mHistory.back().IsEqual(line, true /* case-sensitive */);
    if (joins) {
        if (static_cast<int64_t>(mHistory.size()) >= EffectiveMaxHistory()) {
            mHistory.erase(mHistory.begin());
        }
        mHistory.push_back(line);
    }
    StopBrowsing();
}

void cQVWinCheatConsole::BrowseHistory(bool older) {
    if (older) {
        if (mHistoryCursor == 0 || mHistory.empty()) {
            return;
        }
        mHistoryCursor = std::min(mHistoryCursor, mHistory.size()) - 1;
        const cKJString& entry = mHistory[mHistoryCursor];
        PutInInput(entry.Data(), entry.Strlen());
        mBrowsing = true;
        return;
    }
    if (mHistoryCursor + 1 < mHistory.size()) {
        ++mHistoryCursor;
        const cKJString& entry = mHistory[mHistoryCursor];
        PutInInput(entry.Data(), entry.Strlen());
    } else if (mHistoryCursor + 1 == mHistory.size()) {
        mHistoryCursor = mHistory.size();
        PutInInput("", 0);
        mBrowsing = false;
    }
}

void cQVWinCheatConsole::TabComplete(bool forwards) {
    if (mInput == nullptr) {
        return;
    }
    if (mCandidates.empty()) {
        cKJString typed;
        mInput->GetText(typed);
        std::vector<const char*> names;
        const tCheatSystemPtr cheats;
        if (cheats && cheats->MatchingCheats(typed.c_str(), &names)) {
            mCandidates.assign(names.begin(), names.end());
        }
        mNextCandidate = forwards || mCandidates.empty() ? 0 : mCandidates.size() - 1;
    }
    if (mCandidates.empty()) {
        return;
    }
    const std::string& candidate = mCandidates[mNextCandidate];
    PutInInput(candidate.data(), static_cast<uint32_t>(candidate.size()));
    const size_t count = mCandidates.size();
    mNextCandidate = forwards ? (mNextCandidate + 1) % count : (mNextCandidate + count - 1) % count;
}

void cQVWinCheatConsole::LoadHistoryFile() {
    if (mHistoryPath.Strlen() == 0) {
        return;
    }
    cKJTextFile file(mHistoryPath);
    if (!file.Open(kAccessRead, kOpenExisting, kShareRead)) {
        return;
    }
    const size_t maximum = static_cast<size_t>(EffectiveMaxHistory());
    cKJString line;
    while (file.ReadLine(line)) {
        // A line the input field could not hold is cut to its limit.
        if (line.Strlen() > kMaximumInputBytes) {
            line.Resize(kMaximumInputBytes);
        }
        while (mHistory.size() >= maximum) {
            mHistory.erase(mHistory.begin());
        }
        mHistory.push_back(line);
    }
    file.Close();
    StopBrowsing();
}

void cQVWinCheatConsole::SaveHistoryFile() const {
    if (mHistoryPath.Strlen() == 0) {
        return;
    }
    // Written beside the file and renamed over it, so a crash while saving keeps the previous history.
    cKJAtomicFile save(mHistoryPath);
    if (!save.Begin()) {
        return;
    }
    for (const cKJString& line : mHistory) {
        save.Write(line.Data(), line.Strlen());
        save.Write("\r\n", 2);
    }
    save.Commit();
}
