/*
 * Builds records in memory as key and byte-vector pairs, then stores them in two packed files: a
 * larger one under the resource folder and a one-record one under the user data folder. The Put
 * helpers append to a growing byte vector, Named and Multilingual wrap the results in their record
 * layouts, and WritePackage creates the file. The second package is attempted only after the first
 * has been written, and the result is true only when both succeed.
 */
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "files/KJHash.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"

// The object-file packages of the sample installation. The records are spelt out byte by byte here,
// apart from the code that reads them, so that the readers are checked against the stored forms.
namespace nQVSampleGame {

namespace {

using tBytes = std::vector<uint8_t>;

constexpr uint32_t kOBJD = 0x4F424A44;
constexpr uint32_t kCTSS = 0x43545353;
constexpr uint32_t kCATS = 0x43415453;
constexpr uint32_t kSTR = 0x53545223;

// The name is cut at its first dot; without a dot, find gives npos and substr keeps the whole
// name.
uint32_t GroupOfName(const std::string& name) {
    return 0x7F000000 | nKJHash::CRC24(name.substr(0, name.find('.')).c_str(), true);
}

// The 64-byte name field of an object-file record, then its data.
tBytes Named(const std::string& name, const tBytes& data) {
    // Shorter names are padded with zeros, while a name of 64 characters or more is cut and leaves
    // no zero at the end. The data therefore starts at offset 64: "Lamp" with four data bytes
    // makes 68.
    tBytes bytes(64, 0);
    for (size_t i = 0; i < name.size() && i < 64; ++i) {
        bytes[i] = uint8_t(name[i]);
    }
    bytes.insert(bytes.end(), data.begin(), data.end());
    return bytes;
}

void Put16(tBytes& bytes, uint16_t value) {
    // Low byte first, whatever the host's byte order: 0xFFFD is stored as FD FF.
    bytes.push_back(uint8_t(value));
    bytes.push_back(uint8_t(value >> 8));
}

void Put32(tBytes& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes.push_back(uint8_t(value >> (8 * i)));
    }
}

void PutText(tBytes& bytes, const std::string& text) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

struct tEntry {
    uint8_t frameworkLanguage;
    std::string text;
    std::string description;
};

tBytes Multilingual(const std::vector<tEntry>& entries) {
    tBytes bytes;
    // Marker, 16-bit count, then the entries back to back without padding. The entry {1, "Lamp",
    // ""} takes seven bytes: 01, four letters, the zero ending the text and the zero of the empty
    // description.
    Put16(bytes, 0xFFFD);
    Put16(bytes, uint16_t(entries.size()));
    for (const tEntry& entry : entries) {
        bytes.push_back(entry.frameworkLanguage);
        PutText(bytes, entry.text);
        PutText(bytes, entry.description);
    }
    return bytes;
}

// An older file at the path is removed first, and a missing one is no failure since the result of
// unlink is ignored.
bool WritePackage(const std::string& path, const std::vector<std::pair<cVXPersistResourceKey, tBytes>>& records) {
    ::unlink(path.c_str());
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    bool written = package->Init() && package->SetPath(cKJString(path)) && package->Open(true, true);
    for (const auto& [key, bytes] : records) {
        // After the first failure the short circuit skips all later writes.
        written = written && package->WriteRecord(key, bytes.data(), uint32_t(bytes.size()));
    }
    // Close stands on the left so that it runs even when a write has failed.
    written = package->Close() && written;
    package->Shutdown();
    return written;
}

} // namespace

bool WriteObjectFilePackages(const tLayout& layout) {
    const uint32_t group = GroupOfName("ObjectFiles");
    std::vector<std::pair<cVXPersistResourceKey, tBytes>> records;
    records.emplace_back(cVXPersistResourceKey(kOBJD, group, kLampId), Named("Lamp", {1, 2, 3, 4}));
    records.emplace_back(cVXPersistResourceKey(kOBJD, group, kLamp1Id), Named("Lamp1", {5, 6}));
    records.emplace_back(cVXPersistResourceKey(kOBJD, group, kChairId), Named("Chair", {7}));
    // The catalog shares the instance id of the object "Lamp". Its three entries carry the same
    // language code, so only their order tells them apart.
    records.emplace_back(cVXPersistResourceKey(kCTSS, group, kLampId),
                         Named("Lamp catalog", Multilingual({{1, "Desk Lamp", ""},
                                                             {1, "A lamp for the desk.", ""},
                                                             {1, "Lamp", ""}})));
    // This form has neither marker nor count, just two zero-ended strings.
    tBytes cats;
    PutText(cats, "An old lamp.");
    PutText(cats, "Old Lamp");
    records.emplace_back(cVXPersistResourceKey(kCATS, group, kLamp1Id), Named("Lamp1 catalog", cats));
    records.emplace_back(cVXPersistResourceKey(kSTR, group, kMultilingualSet),
                         Named("Greetings", Multilingual({{1, "Hello", "greeting"},
                                                          {1, "Class of 2004", "year"},
                                                          {3, "Bonjour", "salut"}})));
    tBytes stringsOnly;
    // Unlike the 0xFFFD form, entries here have no language byte and no description.
    Put16(stringsOnly, 0xFFFF);
    Put16(stringsOnly, 2);
    PutText(stringsOnly, "first\r\nline");
    PutText(stringsOnly, "caf\x8E"); // Mac Roman e acute
    records.emplace_back(cVXPersistResourceKey(kSTR, group, kStringsOnlySet), Named("Plain", stringsOnly));
    // No marker here: the count is stored high byte first (00 02), and each string follows its
    // length byte instead of ending in zero, so 2 + 5 + 4 gives 11 bytes.
    tBytes oldest = {0x00, 0x02, 4, 'd', 0xD5, 'o', 'n', 3, 'f', 0xA1, 'o'};
    records.emplace_back(cVXPersistResourceKey(kSTR, group, kOldestSet), Named("Oldest", oldest));
    // Key lists: the current form, version 1 and the form without a marker.
    tBytes current;
    // Marker, version 2, a count of one, then a key of four words: 28 bytes.
    Put32(current, 0xDEADBEEF);
    Put32(current, 2);
    Put32(current, 1);
    for (uint32_t word : {kOBJD, group, uint32_t(kLampId), 7u}) {
        Put32(current, word);
    }
    tBytes versionOne;
    // Version 1 keys have three words, without the fourth one above: 24 bytes.
    Put32(versionOne, 0xDEADBEEF);
    Put32(versionOne, 1);
    Put32(versionOne, 1);
    for (uint32_t word : {kOBJD, group, uint32_t(kChairId)}) {
        Put32(versionOne, word);
    }
    tBytes noMarker;
    // The count comes first, followed by two keys of three words. That is 28 bytes too, so length
    // alone cannot tell this form from the current one.
    Put32(noMarker, 2);
    for (uint32_t word : {kOBJD, group, uint32_t(kLampId), kOBJD, group, uint32_t(kLamp1Id)}) {
        Put32(noMarker, word);
    }
    // Key lists go in without the 64-byte name field that the other records get from Named.
    records.emplace_back(cVXPersistResourceKey(kKeyListType, group, 1), current);
    records.emplace_back(cVXPersistResourceKey(kKeyListType, group, 2), versionOne);
    records.emplace_back(cVXPersistResourceKey(kKeyListType, group, 3), noMarker);
    if (!WritePackage(layout.resDir + kObjectFilePackage, records)) {
        return false;
    }
    const uint32_t userGroup = GroupOfName("UserObjects");
    return WritePackage(layout.userDataDir + kUserObjectPackage,
                        {{cVXPersistResourceKey(kOBJD, userGroup, 1), Named("Sofa", {9})}});
}

} // namespace nQVSampleGame
