/*
 * Fixed tables that tie the file browser's script words to numeric ids and to the codes that value
 * words stand for. A word's id is its position in the word table plus 0x1301, so the enum, the
 * word table and the offsets taken from enum entries must change together. The shorter rows of
 * value words use a word's index as its code, while the column table spells its codes out because
 * they have a gap. Everything here is constant, so there is no state and no order of calls to
 * keep.
 */
#pragma once

// The file browser's script words (ids 0x1301-0x1342 in table order), the codes its value words stand for
// and the window parameters its reader leaves for the writer.

#include <cstdint>

#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/internal/VXScriptKindKeys.h"

namespace nsVXScriptFileBrowserWords {

constexpr uint32_t kFileBrowserCLSID = 0x1AA52EA4;

// The background image's key, and the list of the filters' image keys (filter i pairs with key i).
constexpr uint32_t kBackgroundImageKeyParam = 0xEC64C1B3;
constexpr uint32_t kFilterKeysParam = 0x2C64E5C4;

// Ids that are skipped here belong to words reached by an offset from a listed one: kBackDir + 2
// is 0x1304, "file", and kByNameAscending + 3 is 0x130B, "byextensiondescending". Putting a new
// word in the middle shifts the id of every word after it.
enum : uint32_t {
    kDefaultPath = 0x1301,
    kBackDir = 0x1302,
    kDefaultSelectionType = 0x1305,
    kDefaultSelectionName = 0x1306,
    kDefaultSelectionExtension = 0x1307,
    kByNameAscending = 0x1308,
    kFileSortPrimary = 0x130C,
    kFileSortSecondary = 0x130D,
    kTopAscending = 0x130E,
    kDirectorySort = 0x1312,
    kIcon = 0x1313,
    kName = 0x1314,
    kExtension = 0x1315,
    kEmpty = 0x1316,
    kUnused = 0x1317,
    kDefault = 0x1318,
    // The words of columns 2 and 3 follow directly, as 0x131A and 0x131B.
    kColumn1Data = 0x1319,
    // Starts a run of eight ids: the font at 0x131C, six colours at 0x131D-0x1322 and the
    // alignment at 0x1323. The next two fields repeat the same layout from 0x1324 and 0x132C.
    kFileNameFont = 0x131C,
    kFileExtensionFont = 0x1324,
    kDriveNameFont = 0x132C,
    kIconColumnWidth = 0x1334,
    kExtensionColumnWidth = 0x1335,
    kRowHeight = 0x1336,
    kLineGridEnabled = 0x1337,
    kLineGridColor = 0x1338,
    kColumnGridEnabled = 0x1339,
    kColumnGridColor = 0x133A,
    kHighlightColorForeground = 0x133B,
    kHighlightColorBackground = 0x133C,
    kBackDirText = 0x133D,
    kDriveListSize = 0x133E,
    kBackgroundColor = 0x133F,
    kBackgroundImage = 0x1340,
    kBackgroundTransparent = 0x1341,
    kFilter = 0x1342,
};

// Entry i has the id kDefaultPath + i. For example "rowheight" is entry 53 (0x35), and 0x1301 +
// 0x35 is 0x1336, which is kRowHeight. The order therefore carries meaning: two swapped entries
// still compile, but each then takes the other's id.
inline const char* const kWords[] = {"defaultpath",
                                     "backdir",
                                     "dir",
                                     "file",
                                     "defaultselectiontype",
                                     "defaultselectionname",
                                     "defaultselectionextension",
                                     "bynameascending",
                                     "bynamedescending",
                                     "byextensionascending",
                                     "byextensiondescending",
                                     "filesortprimary",
                                     "filesortsecondary",
                                     "topascending",
                                     "topdescending",
                                     "bottomascending",
                                     "bottomdescending",
                                     "directorysort",
                                     "icon",
                                     "name",
                                     "extension",
                                     "empty",
                                     "unused",
                                     "default",
                                     "column1data",
                                     "column2data",
                                     "column3data",
                                     "filenamefont",
                                     "filenameforegroundcolor",
                                     "filenamebackgroundcolor",
                                     "filenameforegroundcolordisabled",
                                     "filenamebackgroundcolordisabled",
                                     "filenameforegroundcolorhilited",
                                     "filenamebackgroundcolorhilited",
                                     "filenamealignment",
                                     "fileextensionfont",
                                     "fileextensionforegroundcolor",
                                     "fileextensionbackgroundcolor",
                                     "fileextensionforegroundcolordisabled",
                                     "fileextensionbackgroundcolordisabled",
                                     "fileextensionforegroundcolorhilited",
                                     "fileextensionbackgroundcolorhilited",
                                     "fileextensionalignment",
                                     "drivenamefont",
                                     "drivenameforegroundcolor",
                                     "drivenamebackgroundcolor",
                                     "drivenameforegroundcolordisabled",
                                     "drivenamebackgroundcolordisabled",
                                     "drivenameforegroundcolorhilited",
                                     "drivenamebackgroundcolorhilited",
                                     "drivenamealignment",
                                     "iconcolumnwidth",
                                     "extensioncolumnwidth",
                                     "rowheight",
                                     "linegridenabled",
                                     "linegridcolor",
                                     "columngridenabled",
                                     "columngridcolor",
                                     "highlightcolorforeground",
                                     "highlightcolorbackground",
                                     "backdirtext",
                                     "drivelistsize",
                                     "backgroundcolor",
                                     "backgroundimage",
                                     "backgroundtransparent",
                                     "filter"};
// 0x1342 - 0x1301 + 1 gives 66 words. This catches a word missing from or added to one side, but
// not entries in the wrong order.
static_assert(sizeof(kWords) / sizeof(kWords[0]) == kFilter - kDefaultPath + 1);

// The three text fields (file name, file extension, drive name): each has its font word, then six colour
// words (colour indexes 0-5), then its alignment word.
constexpr uint32_t kFieldCount = 3;
// The indexes run in pairs of foreground and background: 0 and 1 for the plain state, 2 and 3 for
// disabled, 4 and 5 for highlighted.
constexpr int32_t kFieldColorCount = 6;
// Colour c of field f has the id kFieldFirstWord[f] + 1 + c, and the alignment word sits at + 1 +
// kFieldColorCount. For the drive name, colour 3 is 0x132C + 4 = 0x1330,
// "drivenamebackgroundcolordisabled", and the alignment is 0x132C + 7 = 0x1333.
constexpr uint32_t kFieldFirstWord[kFieldCount] = {kFileNameFont, kFileExtensionFont, kDriveNameFont};

// Words of a row in code order.
inline const char* const kSelectionTypeWords[] = {"backdir", "dir", "file"};
// The ids of these words are consecutive too, so a code is also the id minus kByNameAscending:
// 0x130A gives 2, "byextensionascending".
inline const char* const kSortWords[] = {"bynameascending", "bynamedescending", "byextensionascending",
                                         "byextensiondescending"};
// Codes follow the ids from kTopAscending in the same way: 0x1311 gives 3, "bottomdescending".
inline const char* const kDirectorySortWords[] = {"topascending", "topdescending", "bottomascending",
                                                  "bottomdescending"};
// Alignment codes 0-4: the kind's "unused" and "default", then the common "left", "center" and "right".
inline const char* const kAlignmentWordNames[] = {"unused", "default", "left", "center", "right"};
// Runs parallel to kAlignmentWordNames, so both need the same order and length. The ids cannot be
// worked out from the code: code 3 is center, 0xF008, while code 4 is right, 0xF007.
constexpr uint32_t kAlignmentWords[] = {kUnused, kDefault, nsVXScriptKindValues::kLeft,
                                        nsVXScriptKindValues::kCenter, nsVXScriptKindValues::kRight};

// Column data codes; codes 3 and 4 have no word.
struct tColumnWord {
    const char* word;
    uint32_t id;
    uint32_t code;
};
// The code is stored because it does not follow from the id: "empty" lies three ids after "icon",
// yet its code is 5. A lookup by code has to allow for finding no entry.
constexpr tColumnWord kColumnWords[] = {
    {"icon", kIcon, 0}, {"name", kName, 1}, {"extension", kExtension, 2}, {"empty", kEmpty, 5}};

} // namespace nsVXScriptFileBrowserWords
