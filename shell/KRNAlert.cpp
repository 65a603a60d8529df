/*
 * Builds alerts and gets their answers. The error calls look up two texts by key, fill in the
 * caller's arguments and the game name, and hand the finished alert to RunAlert. The message box
 * turns a Win32 style word into the same kind of alert and the chosen button back into an answer
 * id. RunAlert is where all of them are shown: it suspends the game display, asks the installed
 * hook or SDL, and puts back what it changed. The hook is a plain unguarded static, so installing
 * it and showing alerts belong on one thread.
 */
#include "shell/KRNAlert.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "shell/KRNGameDisplay.h"
#include "shell/KRNGameName.h"
#include "shell/KRNShellState.h"
#include "shell/KRNStringFile.h"

namespace KRN {

namespace {

AlertAnswerHook sHook = nullptr;

// printf with %@ standing for a text.
std::string Format(const std::string& format, va_list arguments) {
    // %@ is not a printf conversion, so the format is rewritten before vsnprintf sees it: "%@ at
    // 5%%" becomes "%s at 5%%". The argument for %@ must therefore be a NUL-terminated char text.
    std::string converted;
    converted.reserve(format.size());
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size()) {
            // A doubled percent is copied as a pair and skipped whole, so that in "%%@" the second
            // percent is not taken for the start of a %@.
            if (format[i + 1] == '%') {
                converted += "%%";
                ++i;
                continue;
            }
            if (format[i + 1] == '@') {
                converted += "%s";
                ++i;
                continue;
            }
        }
        converted += format[i];
    }
    // vsnprintf uses up the list it is given, and the text is formatted twice, once to measure and
    // once to write, so each pass works on its own copy.
    va_list copy;
    va_copy(copy, arguments);
    const int length = std::vsnprintf(nullptr, 0, converted.c_str(), copy);
    va_end(copy);
    // A negative length means the formatting failed; the unformatted text is then returned rather
    // than nothing.
    if (length <= 0)
        return length == 0 ? std::string() : format;
    // One byte more than the text, since vsnprintf also writes a terminator; the resize below
    // drops it again.
    std::string result(static_cast<size_t>(length) + 1, '\0');
    va_copy(copy, arguments);
    std::vsnprintf(result.data(), result.size(), converted.c_str(), copy);
    va_end(copy);
    result.resize(static_cast<size_t>(length));
    return result;
}

} // namespace

AlertAnswerHook SetAlertAnswerHook(AlertAnswerHook hook) {
    const AlertAnswerHook previous = sHook;
    sHook = hook;
    return previous;
}

size_t RunAlert(const vx::host::Alert& alert) {
    GameDisplay::SuspendGameDisplay();
    // The level is saved and put back before the display resumes, so the caller's cursor state
    // survives the alert.
    const int32_t cursorLevel = mCursorLevel;
    mCursorLevel = 0;
    // ShowSDLAlert reports through the pointer; 0, the first button, stands if it writes nothing.
    size_t answer = 0;
    if (sHook)
        answer = sHook(alert);
    else
        vx::host::ShowSDLAlert(alert, &answer);
    mCursorLevel = cursorLevel;
    GameDisplay::ResumeGameDisplay();
    return answer;
}

namespace {

// The arguments go into the "_err" text only; the "_explain" text is taken as it is. For the key
// "disk" the texts looked up are "disk_err" and "disk_explain".
vx::host::Alert MakeErrorAlert(ErrorAlertType type, const char* key, va_list arguments) {
    const std::string base = key ? key : "";
    std::string error = Format(GetResString((base + "_err").c_str()), arguments);
    std::string explanation = GetResStringAsMutable((base + "_explain").c_str());
    // Without any readable table nothing can be said in the user's language, and an empty alert would
    // leave the user guessing: a built-in English text says where the texts were looked for.
    if (error.empty() && !AnyStringTableRead()) {
        const std::string folder = ResourcesFolder();
        // Tells a folder that is there but gave no texts from one that is missing, so that the
        // explanation names the right cause.
        struct stat status;
        const bool isFolder = stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
        error = type == ErrorAlertType::kStop ? kGameNamePlaceholder + std::string(" cannot go on.")
                                              : kGameNamePlaceholder + std::string(" has met a problem.");
        explanation = (isFolder ? "Its texts cannot be read from the folder \"" + folder + "\""
                                : "The folder of its texts, \"" + folder + "\", is missing or not a folder") +
                      ". Please install " + kGameNamePlaceholder + " again.";
    }
    // Runs on the built-in texts as well, which is why they can carry the placeholder.
    FormatCFStringWithGameName(error);
    FormatCFStringWithGameName(explanation);
    vx::host::Alert alert;
    alert.kind = type == ErrorAlertType::kStop ? vx::host::AlertKind::kStop : vx::host::AlertKind::kCaution;
    alert.title = mGameName;
    alert.message = error;
    alert.explanation = explanation;
    return alert;
}

} // namespace

void RunErrorAlert(ErrorAlertType type, const char* key, va_list arguments) {
    RunAlert(MakeErrorAlert(type, key, arguments));
}

void ErrorAlert(const char* key, ...) {
    va_list arguments;
    va_start(arguments, key);
    RunErrorAlert(ErrorAlertType::kCaution, key, arguments);
    va_end(arguments);
}

void ErrorDie(const char* key, ...) {
    va_list arguments;
    va_start(arguments, key);
    // Built once, so that the log line and the alert show the same texts.
    const vx::host::Alert alert = MakeErrorAlert(ErrorAlertType::kStop, key, arguments);
    va_end(arguments);
    // Also where a log or a terminal keeps it, since the process ends with the alert.
    std::fprintf(stderr, "%s: %s %s\n", alert.title.c_str(), alert.message.c_str(),
                 alert.explanation.c_str());
    RunAlert(alert);
    std::exit(kErrorDieStatus);
}

int32_t StandardMessageBox(const char* text, const char* caption, uint32_t style) {
    struct ButtonSet {
        std::vector<const char*> names;
        std::vector<int32_t> ids;
    };
    // Indexed by the low four bits of the style. Names and ids run in parallel, so the button
    // index that comes back picks the id: set 4 is Yes and No, and answer 1 returns 7.
    static const ButtonSet kSets[] = {
        {{"OK"}, {1}},
        {{"OK", "Cancel"}, {1, 2}},
        {{"Abort", "Retry", "Ignore"}, {3, 4, 5}},
        {{"Yes", "No", "Cancel"}, {6, 7, 2}},
        {{"Yes", "No"}, {6, 7}},
        {{"Retry", "Cancel"}, {4, 2}},
    };
    // Sets above 5 are not in the table and get the single OK button.
    uint32_t set = style & 0xF;
    if (set >= std::size(kSets))
        set = 0;
    const ButtonSet& buttons = kSets[set];
    vx::host::Alert alert;
    // Bits 4-7 choose the kind; a value other than 0x10 and 0x30, 0 included, ends as a note.
    switch (style & 0xF0) {
    case 0x10:
        alert.kind = vx::host::AlertKind::kStop;
        break;
    case 0x30:
        alert.kind = vx::host::AlertKind::kCaution;
        break;
    default:
        alert.kind = vx::host::AlertKind::kNote;
        break;
    }
    alert.title = caption ? caption : "";
    alert.message = text ? text : "";
    for (const char* name : buttons.names)
        alert.buttons.push_back(name);
    // Bits 8-11 hold the index of the default button: style 0x104 is Yes and No with No as
    // default. An index past the set falls back to the first button.
    const size_t defaultButton = (style >> 8) & 0xF;
    alert.defaultButton = defaultButton < buttons.names.size() ? defaultButton : 0;
    size_t answer = RunAlert(alert);
    // A hook may return any index; one outside the set counts as the default button, which keeps
    // the lookup in range.
    if (answer >= buttons.ids.size())
        answer = alert.defaultButton;
    return buttons.ids[answer];
}

} // namespace KRN
