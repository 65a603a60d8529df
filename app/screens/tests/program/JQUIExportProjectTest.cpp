/*
 * Drives the project export screen the way a user would and checks what the user, the project
 * store and the disk then show. The fixture makes a project current, enters the screen, types a
 * name and presses OK or Return, while an armed helper answers the modal dialog and captures its
 * text. A refused name leaves the screen in name entry; an accepted one is saved and moves it to
 * exporting, where paints from the test push the export forward. Success requests the preview,
 * whereas a failure waits for a tick before its message appears. Mode changes are checked as
 * requests on the controller, so tests that go on must enter the next screen themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/JQUIExportProject.h"
#include "app/screens/tests/program/JQScreenProgram.h"
#include "testing/VXAnswerNextDialog.h"
#include "ui/controls/VXWinTextEdit.h"

namespace nPendra::screenstest {
namespace {

constexpr uint32_t kOK = cJQUIExportProject::kOKButtonID;
constexpr uint32_t kCancel = cJQUIExportProject::kCancelButtonID;
// The button the dialog helper presses, and below it the control whose text is read as the
// message.
constexpr uint32_t kDialogOK = 0x10003;
constexpr uint32_t kDialogText = 0x10005;

// Shared steps for the tests. The helpers act on whichever screen was entered last, so EnterWith
// has to come first.
class ExportProjectTest : public ScreenHost {
protected:
    // Enters the export screen with the project as the current one.
    cJQUIExportProject* EnterWith(cIJQProject* project) {
        // The project becomes current before the screen is entered, so it is already in place when
        // the screen starts up.
        controller->SetCurrentProject(project);
        // The cast gives null when another screen came up, so the tests assert the result before
        // using it.
        return dynamic_cast<cJQUIExportProject*>(Enter(cIJQUIController::kUIModeExportProject));
    }
    cIVXWinTextEdit* Field() {
        // Null if the control is absent or is no text edit. Callers dereference the result
        // directly, so the export screen must be up.
        return dynamic_cast<cIVXWinTextEdit*>(Control(cJQUIExportProject::kNameFieldID));
    }
    // Types the name as the user would once the prompt is gone: the field's change notification follows.
    void Type(const char* name) { Field()->SetText(name, uint32_t(std::strlen(name)), true); }
    // Presses OK (or Return), answering the message dialog that it shows; the message, or "" when none.
    // A dialog shown while the press is delivered must close on its own button, long before the patience
    // ends its loop.
    std::string ConfirmAnswering(bool withReturn = false) {
        // Upper limit on how long a dialog may stay open. It is well above what a working button
        // needs, so that the elapsed time tells the two ways of closing apart.
        constexpr std::chrono::milliseconds kPatience{6000};
        std::string message;
        // Armed before the press, because a modal dialog keeps the press from returning until it
        // is closed. It is declared after the message, which its callback writes to, and so is
        // destroyed first.
        vx::testing::AnswerNextDialog answer(kDialogOK, kPatience);
        const auto start = std::chrono::steady_clock::now();
        // The text is copied before the button is pressed, while the dialog's controls still
        // exist.
        answer.beforePress = [&message](cIVXWin* dialog) {
            message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
        };
        if (withReturn) {
            // Return goes straight to the screen here, whatever has the focus. The route through
            // the focused field has its own test.
            dynamic_cast<cVXWin*>(Screen())->VXOnKeyDown(cJQUIExportProject::kReturnKey, 0);
        } else {
            Press(kOK);
        }
        // Half the patience is 3 seconds. A dialog that only went away when its 6 seconds ran out
        // would fail here even though its message was right.
        EXPECT_LT(std::chrono::steady_clock::now() - start, kPatience / 2)
            << "the dialog's button did not close it";
        // A dialog with an empty text would also give "", so expecting "" proves no dialog only as
        // long as messages have text.
        return answer.Began() ? message : "";
    }
    // A missing button counts as disabled, which spares the callers a null check.
    bool OKEnabled() { return Control(kOK) != nullptr && Control(kOK)->IsEnabled(); }
};

TEST_F(ExportProjectTest, RefusedNamesShowTheirMessageAndKeepTheNameEntry) {
    // Occupies the folder that the last case would export to, so "abc" is refused as taken
    // although the name itself is well formed.
    std::filesystem::create_directories(ProjectsFolder() + "abc");
    struct Case {
        const char* name;
        int16_t set;
        int16_t index;
        uint32_t group;
    };
    // Two characters are too few and have their own message. A space, a colon and an asterisk
    // share a second one, and the taken folder gives a third.
    const Case cases[] = {
        {"ab", 153, 18, 0x7F2128D7}, {"my project", 8, 31, 0x7F8760BB}, {"a:b", 8, 31, 0x7F8760BB},
        {"x*y", 8, 31, 0x7F8760BB},  {"abc", 8, 27, 0x7F8760BB},
    };
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr) << "the sample's item 50 is not in the catalog";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same project serves all the cases, as a refusal must not save it.
        cJQUIExportProject* screen = EnterWith(project);
        ASSERT_NE(screen, nullptr);
        Type(c.name);
        EXPECT_EQ(ConfirmAnswering(), Localized(c.set, c.index, c.group));
        EXPECT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeNameEntry);
        EXPECT_EQ(std::string(Field()->GetText()), c.name);
        EXPECT_TRUE(Control(cJQUIExportProject::kNamePanelID)->IsVisible());
        // Leave and come back for the next case, as a fresh screen.
        Enter(cIJQUIController::kUIModeParts);
    }
    // Checked once after the loop: a single save by any of the refused names would leave an entry
    // here.
    tProjectList saved;
    Store()->GetSortedProjects(saved, kSortProjectsByName);
    EXPECT_TRUE(saved.empty());
}

TEST_F(ExportProjectTest, CleanedNamesAreSavedAndTheExportStarts) {
    struct Case {
        const char* typed;
        const char* saved;
    };
    // Leading dots are dropped and a run of inner dots shrinks to one, while a single inner dot
    // stays as typed. The results have three characters, which is enough to be accepted.
    for (const Case& c : {Case{"..abc", "abc"}, Case{"a...b", "a.b"}, Case{"a.b", "a.b"}}) {
        SCOPED_TRACE(c.typed);
        // Without this the projects of earlier cases would remain, and the count of exactly one
        // below would fail from the second case on.
        ClearStore();
        const auto project = ClothingProject();
        ASSERT_NE(project, nullptr);
        cJQUIExportProject* screen = EnterWith(project);
        ASSERT_NE(screen, nullptr);
        Type(c.typed);
        EXPECT_EQ(ConfirmAnswering(), "");
        EXPECT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeExporting);
        // The cleaned name must reach the project in hand as well as the record read back from the
        // store below.
        EXPECT_STREQ(project->Name(), c.saved);
        // Saved as a clothing record.
        EXPECT_EQ(project->GetType(), kProjectTypeSkin);
        tProjectList saved;
        Store()->GetSortedProjects(saved, kSortProjectsByName);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_STREQ(saved[0]->Name(), c.saved);
        EXPECT_TRUE(Control(cJQUIExportProject::kProgressPanelID)->IsVisible());
        EXPECT_FALSE(Control(cJQUIExportProject::kNamePanelID)->IsVisible());
        EXPECT_EQ(TextOf(Control(cJQUIExportProject::kProgressTextID)), Localized(1, 74));
        Enter(cIJQUIController::kUIModeParts);
    }
}

TEST_F(ExportProjectTest, OKFollowsTheFieldAndReturnActsOnlyWhenItIsEnabled) {
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr);
    cJQUIExportProject* screen = EnterWith(project);
    ASSERT_NE(screen, nullptr);
    // The field is not empty at this point: it holds the prompt. Text alone therefore does not
    // enable OK, only a typed name does.
    EXPECT_FALSE(OKEnabled());
    EXPECT_EQ(std::string(Field()->GetText()), Localized(5, 20));
    Type("");
    EXPECT_FALSE(OKEnabled());
    // Return with OK disabled: no dialog, no save.
    EXPECT_EQ(ConfirmAnswering(true), "");
    EXPECT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeNameEntry);
    // OK is enabled although "ab" is too short. The length is judged when the name is confirmed,
    // not while it is typed.
    Type("ab");
    EXPECT_TRUE(OKEnabled());
    EXPECT_EQ(ConfirmAnswering(true), Localized(153, 18, 0x7F2128D7));
    Type("");
    EXPECT_FALSE(OKEnabled());
}

// The window manager gives the keys to the focused field, which keeps them: Return typed into the name
// field comes back to the screen and confirms the name.
TEST_F(ExportProjectTest, ReturnTypedIntoTheNameFieldConfirmsTheName) {
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(EnterWith(project), nullptr);
    cIVXWin* field = Control(cJQUIExportProject::kNameFieldID);
    // Focus comes before typing because the first focus empties the field, which would otherwise
    // wipe the name.
    manager->VXSetFocus(field);
    Type("ab");
    std::string message;
    {
        vx::testing::AnswerNextDialog answer(kDialogOK, std::chrono::milliseconds(6000));
        answer.beforePress = [&message](cIVXWin* dialog) {
            message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
        };
        // The key is handed to the field, not the screen, and the field must report it as handled.
        EXPECT_TRUE(dynamic_cast<cVXWin*>(field)->VXOnKeyDown(cJQUIExportProject::kReturnKey, 0));
        EXPECT_TRUE(answer.Began());
    }
    EXPECT_EQ(message, Localized(153, 18, 0x7F2128D7));
    EXPECT_EQ(std::string(Field()->GetText()), "ab");
}

TEST_F(ExportProjectTest, TheFirstFocusOnThePromptEmptiesItAndLimitsTheName) {
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr);
    ASSERT_NE(EnterWith(project), nullptr);
    cIVXWin* field = Control(cJQUIExportProject::kNameFieldID);
    manager->VXSetFocus(field);
    EXPECT_EQ(std::string(Field()->GetText()), "");
    EXPECT_EQ(Field()->GetMaximumGlyphsToAllow(), cJQUIExportProject::kMaxNameGlyphs);
    Type("typed");
    // Moving the focus away and back shows that only the prompt is cleared, never a name the user
    // has typed.
    manager->VXSetFocus(controller);
    manager->VXSetFocus(field);
    EXPECT_EQ(std::string(Field()->GetText()), "typed");
}

TEST_F(ExportProjectTest, CancelReturnsToThePickerOfTheKindWithNoProject) {
    struct Case {
        uint32_t kind;
        eUIModes picker;
    };
    // The first two kinds have a picker of their own. The third expects the parts screen instead.
    for (const Case& c : {Case{0xECAE1B68, cIJQUIController::kUIModeSelectClothing},
                          Case{0xAD7BE059, cIJQUIController::kUIModeSelectFullFace5},
                          Case{0x12345678, cIJQUIController::kUIModeParts}}) {
        SCOPED_TRACE(c.kind);
        // A new project per case, since its kind is overwritten and cancelling takes it away from
        // the controller.
        const auto project = ClothingProject();
        ASSERT_NE(project, nullptr);
        project->SetProjectType(c.kind);
        ASSERT_NE(EnterWith(project), nullptr);
        ASSERT_TRUE(Press(kCancel));
        EXPECT_EQ(controller->RequestedMode(), c.picker);
        EXPECT_EQ(controller->GetCurrentProject(), nullptr);
        Enter(cIJQUIController::kUIModeParts);
    }
}

// The percentage the progress text shows (its last number), or -1.
double ShownPercent(const std::string& text) {
    // Works backwards from the last digit. For "Step 2: 45%" the end is the 5, the loop stops at
    // the 4, and the result is 45; the earlier 2 is ignored.
    const size_t end = text.find_last_of("0123456789");
    if (end == std::string::npos) {
        return -1;
    }
    size_t begin = end;
    // The cast matters for bytes above 127: isdigit is undefined for the negative values a signed
    // char would give.
    while (begin > 0 && (std::isdigit(static_cast<unsigned char>(text[begin - 1])) != 0)) {
        --begin;
    }
    // Both ends are inclusive, hence the added one. A digit was found, so stod has something to
    // parse.
    return std::stod(text.substr(begin, end - begin + 1));
}

TEST_F(ExportProjectTest, ExportsOneStepPerPaintAndGoesOnToThePreviewOnce) {
    const auto project = ClothingProject();
    ASSERT_NE(project, nullptr);
    cJQUIExportProject* screen = EnterWith(project);
    ASSERT_NE(screen, nullptr);
    Type("shirt");
    ASSERT_EQ(ConfirmAnswering(), "");
    ASSERT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeExporting);
    cIVXWin* bar = Control(cJQUIExportProject::kProgressBarID);
    ASSERT_NE(bar, nullptr);
    // The bar starts one pixel wide, not empty.
    EXPECT_EQ(bar->GetW(), 1);
    // The bar's full width in the script: 20 to 380.
    constexpr int32_t kFullWidth = 360;
    // Each paint's step shows as its percentage; the bar is the full width times r / 100 in single
    // precision, truncated.
    std::vector<double> shown;
    // The limit of 40 paints turns a stuck export into a failed check after the loop instead of an
    // endless one. The empty test guards back() on the first round.
    for (int paint = 0; paint < 40 && (shown.empty() || shown.back() != 100); ++paint) {
        Paint();
        shown.push_back(ShownPercent(TextOf(Control(cJQUIExportProject::kProgressTextID))));
        const double r = shown.back();
        SCOPED_TRACE(r);
        ASSERT_GE(r, 0);
        // Computed in float like the screen's own sum, as double could truncate to a neighbouring
        // pixel. For 33 percent, 360 times 0.33 is 118.8, so the width is 118.
        const float f = float(r) / 100.0f;
        EXPECT_EQ(bar->GetW(), int32_t(float(kFullWidth) * f));
        // The preview may be requested only with the paint that reaches 100; until then the
        // requested mode is still this screen.
        EXPECT_EQ(controller->RequestedMode(), r == 100 ? cIJQUIController::kUIModePreviewClothing
                                                        : cIJQUIController::kUIModeExportProject);
    }
    ASSERT_EQ(shown.back(), 100);
    EXPECT_GT(shown.size(), 2u) << "the export of several images takes several paints";
    // Equal neighbours are allowed, but the percentage must not fall.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_EQ(bar->GetW(), kFullWidth);
    // Paints before the controller's switch start nothing again (a new export would show its first step).
    Paint(3);
    EXPECT_EQ(ShownPercent(TextOf(Control(cJQUIExportProject::kProgressTextID))), 100);
    EXPECT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeExported);

    // The images a paint program opens, at the textures' 64 x 64.
    std::vector<std::string> images;
    for (const auto& file : std::filesystem::directory_iterator(ProjectsFolder() + "shirt")) {
        if (file.path().extension() == ".bmp") {
            images.push_back(file.path().string());
        }
    }
    ASSERT_FALSE(images.empty());
    for (const std::string& image : images) {
        SCOPED_TRACE(image);
        std::string output;
        // This output has no line end, whereas Python's print below adds one, so the two expected
        // strings differ.
        ASSERT_EQ(Run("convert-im6.q16 '" + image + "' -format '%w %h' info:", output), 0) << output;
        EXPECT_EQ(output, "64 64");
        // Opening an image in Pillow reads little more than its header; load() forces the pixels
        // to be decoded, so damaged data fails too.
        ASSERT_EQ(
            Run("/usr/bin/python3 -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                "im.load(); print(*im.size)\" '" +
                    image + "'",
                output),
            0)
            << output;
        EXPECT_EQ(output, "64 64\n");
    }
}

TEST_F(ExportProjectTest, AFailedExportIsReportedOnALaterTickAndDeletesTheProject) {
    // Without its template a clothing project's export fails at once (-1).
    cKJAutoRefCount<cIJQProject> project(CreateProjectOfType(kProjectTypeSkin));
    ASSERT_NE(project, nullptr);
    project->SetProjectType(0xECAE1B68);
    cJQUIExportProject* screen = EnterWith(project);
    ASSERT_NE(screen, nullptr);
    Type("broken");
    ASSERT_EQ(ConfirmAnswering(), "");
    tProjectList saved;
    Store()->GetSortedProjects(saved, kSortProjectsByName);
    // Proves that the project was stored first, so that the empty list further down means it was
    // deleted.
    ASSERT_EQ(saved.size(), 1u);

    std::string message;
    vx::testing::AnswerNextDialog answer(kDialogOK);
    answer.beforePress = [&message](cIVXWin* dialog) {
        message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
    };
    Paint();
    EXPECT_FALSE(answer.Began()) << "the failure is shown on a later tick, not inside the paint";
    EXPECT_EQ(screen->GetUIMode(), cJQUIExportProject::kModeFailed);
    // Further paints in the failed state must not disturb the pending message, which the tick then
    // delivers.
    Paint(2);
    KJ::MS()->OnTick(mFrame);
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(message, Localized(8, 44));
    // The list still holds the earlier entry, so the check also relies on the query replacing its
    // contents.
    Store()->GetSortedProjects(saved, kSortProjectsByName);
    EXPECT_TRUE(saved.empty());
    EXPECT_FALSE(std::filesystem::exists(ProjectsFolder() + "broken"));
    EXPECT_EQ(controller->GetCurrentProject(), nullptr);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
    ASSERT_FALSE(controller->lookats.empty());
    EXPECT_EQ(controller->lookats.back(), (tLookat{8, 2, 8}));
}

// A plain project whose export fails at once with the other failure (-2).
class OtherFailure : public cJQProject {
public:
    // Fails at the first call whatever files exist, which isolates how the screen treats this
    // result.
    int32_t Export() override { return -2; }
};

TEST_F(ExportProjectTest, TheOtherFailureHasItsOwnMessage) {
    cKJAutoRefCount<cIJQProject> project(new OtherFailure());
    project->SetProjectType(0xECAE1B68);
    cJQUIExportProject* screen = EnterWith(project);
    ASSERT_NE(screen, nullptr);
    Type("other");
    ASSERT_EQ(ConfirmAnswering(), "");
    std::string message;
    vx::testing::AnswerNextDialog answer(kDialogOK);
    answer.beforePress = [&message](cIVXWin* dialog) {
        message = TextOf(dialog->GetChildWindowFromIDRecursive(kDialogText));
    };
    Paint();
    EXPECT_FALSE(answer.Began());
    KJ::MS()->OnTick(mFrame);
    // Index 42 here against 44 for a result of -1: the two failures must not share a message.
    EXPECT_EQ(message, Localized(8, 42));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
}

} // namespace
} // namespace nPendra::screenstest
