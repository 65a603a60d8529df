#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

// The web exchange's texts of the sample installation. Each string set is one STR# record in the
// strings-only form (after the 64-byte name field: 0xFFFF, the count, then each string ending in a zero
// byte), the form whose strings the game's string factory serves as the single-string resources
// (type 0x2026960B, instance = set << 16 | string number). String numbers start at 1; a number the
// service never asks for holds an empty string.
namespace nQVSampleGame {

namespace {

using tBytes = std::vector<uint8_t>;

struct tText {
    uint16_t number;
    const char* text;
};

struct tSet {
    uint32_t group;
    uint16_t set;
    const char* name;
    std::vector<tText> texts;
};

void Put16(tBytes& bytes, uint16_t value) {
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

tBytes StringsOnlyRecord(const tSet& set) {
    tBytes bytes(64, 0);
    const std::string name(set.name);
    for (size_t i = 0; i < name.size() && i < 64; ++i) {
        bytes[i] = uint8_t(name[i]);
    }
    uint16_t count = 0;
    for (const tText& text : set.texts) {
        count = text.number > count ? text.number : count;
    }
    std::vector<std::string> strings(count);
    for (const tText& text : set.texts) {
        strings[text.number - 1] = text.text;
    }
    Put16(bytes, 0xFFFF);
    Put16(bytes, count);
    for (const std::string& text : strings) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
    return bytes;
}

// Set 0xAC of the web group: the text of every last error, the two labels of the error message and the
// package screen's no-connection text.
tSet WebErrorSet() {
    return {kWebTextGroup,
            kWebTextSet,
            "Web exchange errors",
            {{1, "The web exchange could not complete the request."},
             {2, "Please log in to the web exchange first."},
             {3, "The request succeeded."},
             {4, "The request is still waiting to be sent."},
             {5, "The request could not be prepared."},
             {6, "The web exchange's address could not be found."},
             {7, "The web exchange cannot be reached. Please check your connection to the Internet."},
             {8, "The web exchange took too long to answer."},
             {9, "The connection to the web exchange was interrupted."},
             {10, "The request was cancelled."},
             {11, "The web exchange could not answer the request."},
             {12, "The web exchange refused access."},
             {13, "The web exchange is busy. Please try again later."},
             {14, "The web exchange sent an answer that could not be read."},
             {15, "Some of the information given is missing or not valid."},
             {16, "The request could not be started."},
             {17, "The web exchange reported a problem."},
             {18, "An internal error occurred."},
             {19, "The web exchange's settings could not be loaded."},
             {20, "The web exchange could not find the item."},
             {21, "The item is already on the web exchange."},
             {22, "The item is too large for the web exchange."},
             {23, "The item's type is not accepted by the web exchange."},
             {24, "The web exchange could not store the item."},
             {25, "The web exchange is closed for maintenance."},
             {26, "Your session has ended. Please log in again."},
             {27, "The web exchange does not accept requests from this version of the game."},
             {28, "No file name, id or destination was given for the download."},
             {29, "The description was refused by the web exchange."},
             {30, "The keywords were refused by the web exchange."},
             {31, "You have reached the number of uploads allowed today."},
             {32, "The item's picture was refused by the web exchange."},
             {33, "The item was removed from the web exchange."},
             {34, "The item is not available for download."},
             {35, "The web exchange could not read the uploaded file."},
             {36, "The album could not be found."},
             {37, "Error code:"},
             {38, "Transaction:"},
             {39, "The screen name is already taken."},
             {40, "The screen name is not allowed."},
             {41, "The password is not allowed."},
             {42, "This account has been suspended."},
             // What the package screen says when its connection check fails.
             {43, "The Kivos web site cannot be reached. Please check your Internet connection."}}};
}

// The login group: the dialog's titles and messages (sets 22, 0xA7 and 0xA9) and the two login texts
// of the web service (set 0xAC string 37, set 0xA7 string 9).
std::vector<tSet> LoginSets() {
    return {{kLoginTextGroup,
             22,
             "Web exchange questions",
             {{13, "Remember your screen name and password on this computer?"}}},
            {kLoginTextGroup,
             0xA7,
             "Web exchange dialog",
             {{5, "Describe your item"},
              {6, "Downloading"},
              {7, "Please wait"},
              {8, "Log in to the web exchange"},
              {9, "There is no account with this screen name."},
              {10, "Transferring %u KB"}}},
            {kLoginTextGroup, 0xA9, "Web exchange keywords", {{32, "Choose keywords"}}},
            {kLoginTextGroup, kWebTextSet, "Web exchange login", {{37, "The password is not correct."}}}};
}

} // namespace

bool WriteWebTexts(const tLayout& layout) {
    const std::string path = layout.resDir + kWebTextPackage;
    ::unlink(path.c_str());
    std::vector<tSet> sets = LoginSets();
    sets.insert(sets.begin(), WebErrorSet());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true);
    for (const tSet& set : sets) {
        const tBytes bytes = StringsOnlyRecord(set);
        written = written && package->WriteRecord(cVXPersistResourceKey(kStringTableType, set.group, set.set),
                                                  bytes.data(), uint32_t(bytes.size()));
    }
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

} // namespace nQVSampleGame
