#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace vx::host {

// The host's clipboard, for text. Main thread.
class ClipboardServices {
public:
    virtual ~ClipboardServices() = default;

    // Whether the clipboard holds text (an empty text counts as none).
    virtual bool HasText() = 0;
    // The clipboard's text, UTF-8; false, with `text` emptied, when it holds none.
    virtual bool GetText(std::string& text) = 0;
    // Puts UTF-8 text on the clipboard (empty text clears it). False when the host refuses it.
    virtual bool SetText(const std::string& text) = 0;
    // Raised each time the host reports that the clipboard changed (another program took it); a
    // caller that remembers the last value it saw learns of changes without a callback.
    virtual uint64_t ChangeCount() = 0;
};

// The clipboard of SDL2's video subsystem (which it starts, and which then stays up). The host
// answers for the clipboard only while the process runs. Null without a display; SDL's screenless
// drivers count only when SDL_VIDEODRIVER asks for them.
std::unique_ptr<ClipboardServices> CreateSDLClipboardServices();

// A clipboard in memory; tests play the other program with SetTextFromOtherProgram.
class NullClipboardServices final : public ClipboardServices {
public:
    // Puts text on the clipboard as another program would, which counts as a change.
    void SetTextFromOtherProgram(const std::string& text);
    // Later writes are refused (a host that cannot take the text).
    void RefuseWrites(bool refuse) { mRefuse = refuse; }

    bool HasText() override { return !mText.empty(); }
    bool GetText(std::string& text) override;
    bool SetText(const std::string& text) override;
    uint64_t ChangeCount() override { return mChanges; }

private:
    std::string mText;
    uint64_t mChanges = 0;
    bool mRefuse = false;
};

} // namespace vx::host
