/*
 * Builds the list of display controllers from the small text files the kernel keeps for each DRM
 * card, and looks up their names in a PCI id list. Card names are gathered and sorted first, then
 * each card's attributes are read in turn. A card without a readable class, vendor or device is
 * left out without failing the rest. Nothing is cached: the id list is opened again for each card
 * that is kept.
 */
#include "host/VXHostGL.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <string>

namespace vx::host {

namespace {

// A sysfs attribute holding one hexadecimal number ("0x030000").
bool ReadHex(const std::string& path, uint32_t& value) {
    std::ifstream in(path);
    std::string text;
    if (!(in >> text))
        return false;
    char* end = nullptr;
    // Base 16 accepts the number with or without its "0x". `value` is written only on success, so
    // the caller's default survives a missing attribute.
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 16);
    if (end == text.c_str() || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

// Accepts "card0" but not a connector entry such as "card0-HDMI-A-1", whose dash fails the digit
// test.
bool IsCardName(const std::string& name) {
    if (name.size() <= 4 || name.compare(0, 4, "card") != 0)
        return false;
    return std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Leaves `end` just past the last hex digit, so the caller can demand an exact field width.
uint32_t HexField(const std::string& line, size_t from, size_t& end) {
    end = from;
    uint32_t value = 0;
    while (end < line.size() && std::isxdigit(static_cast<unsigned char>(line[end]))) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(line[end])));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        ++end;
    }
    return value;
}

// The device's name from the PCI id list: a vendor line "vvvv  Name", then its devices
// "\tdddd  Name" (lines of two tabs are subsystems; '#' starts a comment).
std::string ModelName(const std::string& pciIds, uint32_t vendor, uint32_t device) {
    std::ifstream in(pciIds);
    std::string line;
    bool inVendor = false;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t end = 0;
        if (line[0] != '\t') {
            // The next unindented line closes the vendor's block, so the search can stop there.
            if (inVendor)
                return {};
            // The width test rejects other lines that start with a hex digit: "C 03" stops at 1,
            // not 4.
            inVendor = line.size() > 6 && HexField(line, 0, end) == vendor && end == 4;
            continue;
        }
        if (!inVendor || line.size() < 7 || line[1] == '\t')
            continue;
        if (HexField(line, 1, end) == device && end == 5) {
            const size_t name = line.find_first_not_of(" \t", end);
            return name == std::string::npos ? std::string() : line.substr(name);
        }
    }
    return {};
}

} // namespace

std::vector<PCIDisplayController> ListPCIDisplayControllers(const std::string& drmRoot, const std::string& pciIds) {
    std::vector<std::string> cards;
    if (DIR* dir = opendir(drmRoot.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (IsCardName(entry->d_name))
                cards.emplace_back(entry->d_name);
        }
        closedir(dir);
    }
    // Compares by number, since as text "card10" would come before "card2".
    std::sort(cards.begin(), cards.end(), [](const std::string& a, const std::string& b) {
        return std::atoi(a.c_str() + 4) < std::atoi(b.c_str() + 4);
    });
    std::vector<PCIDisplayController> result;
    for (const std::string& card : cards) {
        const std::string device = drmRoot + "/" + card + "/device/";
        PCIDisplayController controller;
        controller.card = card;
        // For class 0x030000 the shift leaves 0x03, a display controller.
        if (!ReadHex(device + "class", controller.classCode) || ((controller.classCode >> 16) & 0xFF) != 3)
            continue;
        if (!ReadHex(device + "vendor", controller.vendorId) || !ReadHex(device + "device", controller.deviceId))
            continue;
        controller.hasRevision = ReadHex(device + "revision", controller.revision);
        uint32_t subVendor = 0;
        uint32_t subDevice = 0;
        if (ReadHex(device + "subsystem_vendor", subVendor) && ReadHex(device + "subsystem_device", subDevice)) {
            controller.hasSubsystem = true;
            // Device 0x0123 with vendor 0x1043 gives 0x01231043.
            controller.subsystemId = (subDevice << 16) | (subVendor & 0xFFFF);
        }
        controller.model = ModelName(pciIds, controller.vendorId, controller.deviceId);
        result.push_back(controller);
    }
    return result;
}

} // namespace vx::host
