#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/tools/QVSampleUIData.h"

// What the project and character screens, the editor and their dialogs find in "Res/Text/uitext.package",
// beside the application's texts of kTexts (which holds the few the screens share with the start-up, such as
// the placeholder 5/10) and its interface images: their texts, in wording of our own (the two progress
// formats take one double each), and the upload dialog's pictures, drawn by ScreenPictures. Also the two
// button pictures of the program's resources folder that the where-to-upload question shows.
namespace nQVSampleGame::nUIData {

inline constexpr tText kScreenTexts[] = {
    // Progress of the export, the packaging and the logins.
    {kApplicationTextGroup, 1, 71, "Exporting the project: %.0f percent done"},
    {kApplicationTextGroup, 1, 72, "Writing the project into the game: %.0f percent done"},
    {kApplicationTextGroup, 1, 74, "Exporting the project..."},
    {kApplicationTextGroup, 1, 75, "Writing the project into the game..."},
    {kApplicationTextGroup, 1, 79, "Logging in..."},
    // Captions of the upload buttons and dialogs.
    {kApplicationTextGroup, 4, 1, "Send your character to the Kivos web site"},
    {kApplicationTextGroup, 4, 2, "Upload the character to the Kivos web site"},
    {kApplicationTextGroup, 4, 9, "Upload to the Kivos web site"},
    // The export screen's name prompt.
    {kApplicationTextGroup, 5, 20, "Type the project's name here"},
    // Questions.
    {kApplicationTextGroup, 7, 20, "Do you want to delete the selected project?"},
    {kApplicationTextGroup, 8, 2, "Do you want to delete the selected character?"},
    {kApplicationTextGroup, 8, 15, "Do you want to leave the editor? Changes you have not saved are lost."},
    {kApplicationTextGroup, 5, 29, "Do you want to delete the selected item?"},
    {kApplicationTextGroup, 8, 28, "A file of that name is already there. Do you want to replace it?"},
    {kApplicationTextGroup, 8, 30,
     "Do you want to leave the preview? Changes you have not imported are lost."},
    // Messages.
    {kApplicationTextGroup, 8, 1, "Your project has been imported into The Kivos 2."},
    {kApplicationTextGroup, 8, 5, "The project could not be written into the game."},
    {kApplicationTextGroup, 8, 6, "The user name or the password is not right."},
    {kApplicationTextGroup, 8, 7, "Your character has been uploaded to the Kivos web site."},
    {kApplicationTextGroup, 8, 10, "The project's folder is missing, so the project could not be imported."},
    {kApplicationTextGroup, 8, 12, "Project saved. Your project is now part of The Kivos 2."},
    {kApplicationTextGroup, 8, 13, "Choose at least one age and gender for the project."},
    {kApplicationTextGroup, 8, 14, "Choose at least one category for the project."},
    {kApplicationTextGroup, 8, 27, "A project of that name already exists. Please choose another name."},
    {kApplicationTextGroup, 8, 31, "A project name cannot contain spaces or any of \\ / : ? > < | * \"."},
    {kApplicationTextGroup, 8, 40, "Please give the character a name and a description."},
    {kApplicationTextGroup, 8, 42, "The project's pictures could not be written."},
    {kApplicationTextGroup, 8, 43, "The character could not be saved."},
    {kApplicationTextGroup, 8, 44, "The project could not be exported."},
    {kApplicationTextGroup, 8, 45,
     "The project's files are missing; the project has been removed from the list."},
    {kCrashTextGroup, 153, 18, "A project name needs at least three characters."},
    // The package screen's no-connection text (172, 43) belongs to the web exchange's own set of that
    // group, which "Res/Text/WebText.package" holds whole: a second record of the set here would hide one
    // of the two.
};

// The upload dialog's pictures (type kImageType, group kImageGroup): the backgrounds of its tall and square
// thumbnails and the frames of its busy animation.
inline constexpr uint32_t kTallFrameImage = 0x4E0AABB1;
inline constexpr uint32_t kSquareFrameImage = 0x4E0AABB2;
inline constexpr uint32_t kTallFrameWidth = 168;
inline constexpr uint32_t kTallFrameHeight = 294;
inline constexpr uint32_t kSquareFrameSize = 210;
inline constexpr uint32_t kBusyAnimationFirstImage = 0xBC802000;
inline constexpr uint32_t kBusyAnimationFrames = 31;
inline constexpr uint32_t kBusyAnimationSize = 32;

struct tScreenPicture {
    uint32_t instance;
    // A 24-bit BMP file.
    std::vector<uint8_t> bitmap;
};
// The frames and the 31 animation frames, in instance order.
std::vector<tScreenPicture> ScreenPictures();

// The two alternate answer buttons: four state images side by side (normal, highlighted, pressed,
// disabled), each kButtonStateWidth x kButtonStateHeight, as BMP files named as the dialog loads them.
inline constexpr const char* kDotMacButtonFile = "DotMacButton.bmp";
inline constexpr const char* kWebSiteButtonFile = "WebSiteButton.bmp";
inline constexpr uint32_t kButtonStateWidth = 88;
inline constexpr uint32_t kButtonStateHeight = 28;
std::vector<uint8_t> DotMacButtonPicture();
std::vector<uint8_t> WebSiteButtonPicture();

} // namespace nQVSampleGame::nUIData
