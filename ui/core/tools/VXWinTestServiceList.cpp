#include "ui/core/tools/VXWinTestService.h"

#include "framework/KJServiceGetters.h"
#include "ui/controls/VXWinListBox.h"
#include "ui/core/tools/VXTestServiceMgr.h"

namespace {

const char* ResultText(int32_t result) {
    switch (result) {
    case 1:
        return "pass    ";
    case 0:
        return "    fail";
    default:
        return "   ?    ";
    }
}

} // namespace

// The list of tests and the buttons that act on it.

void cVXWinTestService::GetAllTestNames(std::vector<cKJString>& names) {
    if (mTestManager == nullptr) {
        return;
    }
    names.clear();
    mTestManager->ResetTestNameEnumeration();
    cKJString name;
    while (mTestManager->GetNextTestName(name)) {
        names.push_back(name);
    }
    mTestManager->ResetTestNameEnumeration();
}

void cVXWinTestService::ConvertNameToListBoxString(const cKJString& name, cKJString& line) {
    const bool running = mTestManager != nullptr && mTestManager->IsTestRunning(name);
    const int32_t result = mTestManager != nullptr ? mTestManager->GetTestResult(name) : -1;
    cKJString made;
    made.Sprintf("%-32s | %-8s | %-8s", name.Data(), running ? "running" : "", ResultText(result));
    line = made;
}

void cVXWinTestService::ConvertListBoxStringToName(const cKJString& line, cKJString& name) {
    const std::string column = line.substr(0, kNameColumn);
    const size_t first = column.find_first_not_of(' ');
    if (first == std::string::npos) {
        name = cKJString();
        return;
    }
    const size_t last = column.find_last_not_of(' ');
    name = cKJString(column.substr(first, last - first + 1));
}

std::vector<cKJString> cVXWinTestService::make_lines(const std::vector<cKJString>& names) {
    std::vector<cKJString> lines;
    lines.reserve(names.size());
    mLineNames.clear();
    for (const cKJString& name : names) {
        cKJString line;
        ConvertNameToListBoxString(name, line);
        mLineNames[line] = name;
        lines.push_back(line);
    }
    return lines;
}

void cVXWinTestService::InitializeTestServiceList() {
    std::vector<cKJString> names;
    {
        cKJLock held(mLock);
        GetAllTestNames(names);
    }
    if (mListBox == nullptr) {
        return;
    }
    for (const cKJString& line : make_lines(names)) {
        mListBox->InsertString(line, -1, 0);
    }
    if (!names.empty()) {
        mListBox->SetSelection(0, true);
    }
}

void cVXWinTestService::RefreshTestServiceList() {
    if (mTestManager == nullptr || mListBox == nullptr) {
        return;
    }
    std::vector<cKJString> names;
    {
        cKJLock held(mLock);
        GetAllTestNames(names);
    }
    const std::vector<cKJString> lines = make_lines(names);
    if (int32_t(lines.size()) == mListBox->GetLineCount()) {
        bool same = true;
        for (const cKJString& line : lines) {
            int32_t index = -1;
            if (!mListBox->GetIndexFromString(index, line)) {
                same = false;
                break;
            }
        }
        if (same) {
            return;
        }
    }
    cKJString selected;
    const bool hadSelection =
        mListBox->GetSelection() >= 0 && mListBox->GetStringFromIndex(mListBox->GetSelection(), selected);
    mListBox->RemoveAllStrings();
    for (const cKJString& line : lines) {
        mListBox->InsertString(line, -1, 0);
    }
    int32_t index = -1;
    if (hadSelection && mListBox->GetIndexFromString(index, selected)) {
        mListBox->SetSelection(index, true);
    }
}

bool cVXWinTestService::selected_name(cKJString& name) {
    cKJString line;
    if (mListBox == nullptr || mListBox->GetSelection() < 0 ||
        !mListBox->GetStringFromIndex(mListBox->GetSelection(), line)) {
        return false;
    }
    auto known = mLineNames.find(line);
    if (known != mLineNames.end()) {
        name = known->second;
    } else {
        ConvertListBoxStringToName(line, name);
    }
    return true;
}

bool cVXWinTestService::ProcessButtonClick(uint32_t id) {
    switch (id) {
    case kButtonStart:
    case kButtonStop: {
        cKJString name;
        if (mTestManager == nullptr || !selected_name(name)) {
            return false;
        }
        const bool start = id == kButtonStart;
        if (mTestManager->IsTestRunning(name) == start) {
            return false;
        }
        if (start) {
            mTestManager->StartTest(name);
        } else {
            mTestManager->StopTest(name);
        }
        RefreshTestServiceList();
        return true;
    }
    case kButtonAll:
        if (mTestManager == nullptr) {
            return false;
        }
        mTestManager->RunAllTests();
        RefreshTestServiceList();
        return true;
    case kButtonDone: {
        cIVXWin* parent = GetParentWin();
        if (parent != nullptr) {
            parent->ChildDelete(this);
        }
        return true;
    }
    default:
        return false;
    }
}

bool cVXWinTestService::ProcessListBoxClick(uint32_t) {
    return true;
}
