/*
 * Turns pixels into picture data and, on request, into a file. ScreenShot picks one source (a
 * given port, the registered back-buffer reader or the main window) and passes its 32-bit pixels
 * to WritePict; ScreenShotToDisk puts a header before that result and writes both under a free
 * name. The reader is the one thing kept between calls, so setting or clearing it changes which
 * source a call without a port uses.
 */
#include "shell/KRNScreenshot.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "shell/KRNFileTypes.h"
#include "shell/KRNFolders.h"
#include "shell/KRNGameDisplay.h"
#include "shell/KRNPictWriter.h"
#include "shell/KRNShellState.h"
#include "shell/Win32GDI.h"
#include "shell/Win32GDIPort.h"
#include "shell/KRNHost.h"
#include "shell/Win32Window.h"

namespace KRN {

namespace {

constexpr int kLastPictureNumber = 31999;
constexpr size_t kFileHeaderSize = 512;
constexpr size_t kSmallestPicture = 20;

BackBufferReader sReader = nullptr;

// The back buffer turned top row first, each pixel an 0xAARRGGBB word.
bool ReadBackBuffer(int32_t width, int32_t height, std::vector<uint8_t>* pixels) {
    if (!sReader || width < 1 || height < 1 || width > kMaxPictWidth || height > kMaxPictHeight)
        return false;
    const size_t rowBytes = static_cast<size_t>(width) * 4;
    std::vector<uint8_t> read;
    // The reader may deliver more bytes than needed, but a short buffer is refused because the
    // loop below indexes it without checks.
    if (!sReader(width, height, &read) || read.size() < rowBytes * static_cast<size_t>(height))
        return false;
    pixels->resize(rowBytes * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        // Rows are counted from the other end: with height 3, target row 0 comes from source row 2
        // and target row 2 from source row 0.
        const uint8_t* from = read.data() + static_cast<size_t>(height - 1 - y) * rowBytes;
        uint8_t* to = pixels->data() + static_cast<size_t>(y) * rowBytes;
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* rgba = from + static_cast<size_t>(x) * 4;
            // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF make 0xFF112233, stored as a word in
            // the machine's own byte order.
            const uint32_t argb = static_cast<uint32_t>(rgba[3]) << 24 |
                                  static_cast<uint32_t>(rgba[0]) << 16 | static_cast<uint32_t>(rgba[1]) << 8 |
                                  rgba[2];
            std::memcpy(to + static_cast<size_t>(x) * 4, &argb, 4);
        }
    }
    return true;
}

// Handles 32-bit ports only; a size beyond the port's gives an empty result before WritePict is
// reached. One zero replaces both sizes: 0 x 200 on a 640 x 480 port takes the full 640 x 480.
std::vector<uint8_t> PictureOfPort(const KRNPixelPort& port, int32_t width, int32_t height) {
    if (port.depth != 32)
        return {};
    if (width == 0 || height == 0) {
        width = port.width;
        height = port.height;
    }
    if (width > port.width || height > port.height)
        return {};
    return WritePict(port.pixels.data(), width, height, static_cast<size_t>(port.rowBytes));
}

} // namespace

void SetBackBufferReader(BackBufferReader reader) {
    sReader = reader;
}

std::vector<uint8_t> ScreenShot(const KRNPixelPort* port, int32_t width, int32_t height) {
    std::vector<uint8_t> picture;
    if (port) {
        // The first source that applies is final: when it yields nothing, the later ones are not
        // tried.
        picture = PictureOfPort(*port, width, height);
    } else if (sReader) {
        if (width == 0 || height == 0) {
            GameDisplay::GameDisplayInfo display;
            GameDisplay::GetGameDisplayInfo(&display);
            width = display.width;
            height = display.height;
        }
        std::vector<uint8_t> pixels;
        if (ReadBackBuffer(width, height, &pixels))
            picture = WritePict(pixels.data(), width, height, static_cast<size_t>(width) * 4);
    } else if (const HWND main = HWND_Mac::GetMainHWND()) {
        const HDC context = GetDC(main);
        if (const KRNPixelPort* windowPort = HDCToGrafPtr(context))
            picture = PictureOfPort(*windowPort, width, height);
        ReleaseDC(main, context);
    }
    if (picture.size() < kSmallestPicture)
        picture.clear();
    return picture;
}

bool ScreenShotToDisk(const KRNPixelPort* port, int32_t width, int32_t height, bool, std::string* path) {
    const std::vector<uint8_t> picture = ScreenShot(port, width, height);
    if (picture.empty())
        return false;
    std::string desktop;
    if (!FindFolder(FolderDomain::kUser, FolderKind::kDesktop, true, &desktop)) {
        GetDisplayServices().Beep();
        return false;
    }
    std::string name;
    int file = -1;
    for (int number = 1; number <= kLastPictureNumber && file < 0; ++number) {
        char leaf[kGameNameSize + 32];
        std::snprintf(leaf, sizeof leaf, "%s Picture %d.pict", mGameName, number);
        name = desktop + "/" + leaf;
        // O_EXCL makes the test for a free name and the creation one step, so an existing file is
        // never overwritten.
        file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        // Only a taken name moves on to the next number; any other failure ends the attempt.
        if (file < 0 && errno != EEXIST)
            break;
    }
    if (file < 0) {
        GetDisplayServices().Beep();
        return false;
    }
    std::vector<uint8_t> contents(kFileHeaderSize, 0);
    contents.insert(contents.end(), picture.begin(), picture.end());
    size_t written = 0;
    while (written < contents.size()) {
        const ssize_t result = write(file, contents.data() + written, contents.size() - written);
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            break;
        written += static_cast<size_t>(result);
    }
    // close runs here only after a full write, and its failure fails the save; the branch below
    // closes only after a short write, so the descriptor is not closed twice.
    const bool ok = written == contents.size() && close(file) == 0;
    if (!ok) {
        if (written != contents.size())
            close(file);
        // The file is ours: we created it exclusively above.
        unlink(name.c_str());
        GetDisplayServices().Beep();
        return false;
    }
    uint32_t creator = 0;
    uint32_t type = 0;
    MapFileNameToCreatorAndType(name.c_str(), &creator, &type);
    if (creator != 0 || type != 0)
        SetFileType(name.c_str(), creator, type);
    if (path)
        *path = name;
    return true;
}

} // namespace KRN
