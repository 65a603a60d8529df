#pragma once

#include <cstdint>

#include "text/KJString.h"
#include "ui/core/VXWin.h"

class cIQVArchiveReader;

// The installer's three windows. Each builds its controls from its UI script (type 0, group
// kInstallerScriptGroup, the window's instance) run into itself, and never acts: its buttons post
// first-generation messages to the back of the queue, which the application object handles. Every
// message is reported handled. Main thread only.
namespace nInstallerWindows {

inline constexpr uint32_t kInstallerScriptGroup = 0xA99D8A11;
// The scripts' instances.
inline constexpr uint32_t kConfirmScript = 0xCD535839;
inline constexpr uint32_t kSuccessScript = 0x8D5381B6;
inline constexpr uint32_t kMissingArchiveScript = 0xED465E96;
inline constexpr uint32_t kIncompatibleArchiveScript = 0xADFAE3A8;
inline constexpr uint32_t kFailedInstallationScript = 0x2D538D64;
// The control ids the windows look up.
inline constexpr uint32_t kTextID = 0x300;
inline constexpr uint32_t kTextScrollBarID = 1;
inline constexpr uint32_t kInstallButtonID = 0x100;
inline constexpr uint32_t kCloseButtonID = 0x100;
inline constexpr uint32_t kCancelButtonID = 0x200;
// The command a button sends, in the first data word of a window command message.
inline constexpr uint32_t kControlCommand = 0x287259F6;
// The UI texts the windows load: the confirmation's labels, and the success window's second line when
// the installation wrote nothing new.
inline constexpr uint32_t kUITextType = 0x2026960B;
inline constexpr uint32_t kFileNameLabel = 0x00090007;
inline constexpr uint32_t kDescriptionLabel = 0x00090008;
inline constexpr uint32_t kNothingNewText = 0x00090009;

// The confirmation's list of the archive's contents. For a "lot" archive (any letter case) the archive's
// file name with its extension; otherwise per packaged file, in index order: the name label, the
// display name, "\n", the description label, the description, "\n", "\n". Each label is followed by two
// spaces. Every control character of a description shows as a blank, so that an archive cannot lay out
// lines of its own. A file whose information cannot be read ends the list there.
void ConfirmationText(cIQVArchiveReader* reader, const cKJString& nameLabel,
                      const cKJString& descriptionLabel, cKJString& text);
// The name a file is listed under: for the type "kivo" (case-sensitive) the archive's file name without
// extension; for "part" the name after its first "_", cut before its first "." (empty without one); for
// any other type the name unchanged.
void DisplayName(const cKJString& archivePath, const cKJString& type, const cKJString& fileName,
                 cKJString& name);

} // namespace nInstallerWindows

// The confirmation: the archive's contents in text edit 0x300 (its scroll bar, child 1, attached by its
// orientation), install 0x100 posts kInstallMessage, cancel 0x200 kQuitMessage. Holds one reference to
// the reader from construction until Shutdown or destruction.
class cConfirmInstallWin : public cVXWin {
public:
    explicit cConfirmInstallWin(cIQVArchiveReader* reader);
    ~cConfirmInstallWin() override;

    bool DoMessage(cVXMessage& message) override;
    // False without the UI-script service or a reader. A script without its text edit leaves the text
    // unset and is still built.
    bool Init() override;
    bool Shutdown() override;

private:
    cIQVArchiveReader* mReader = nullptr;
};

// The success window: the archive's file name as the caption of text 0x300, followed by a second line
// when `nothingNew` (the installation found every file in place); close 0x100 posts kQuitMessage. Holds
// one reference to the reader from construction until the end of Init, whatever Init answers.
class cSuccessWin : public cVXWin {
public:
    explicit cSuccessWin(cIQVArchiveReader* reader, bool nothingNew = false);
    ~cSuccessWin() override;

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;

private:
    cIQVArchiveReader* mReader = nullptr;
    bool mNothingNew = false;
};

// A missing, incompatible or failed archive: the script of the instance given; close 0x100 posts
// kQuitMessage.
class cNoPackageWin : public cVXWin {
public:
    explicit cNoPackageWin(uint32_t scriptInstance);
    ~cNoPackageWin() override;

    bool DoMessage(cVXMessage& message) override;
    bool Init() override;
    bool Shutdown() override;

    uint32_t ScriptInstance() const { return mScriptInstance; }

private:
    uint32_t mScriptInstance = 0;
};
