/*
 * Answers two questions about an opened archive by comparing what its reader reports with known
 * data. For the required products, the installed ones are written as "major.minor.build" texts,
 * and each product the archive names must be among them. The promotional packs are recognised by
 * the details of the archive's last file alone. Neither check changes the archive or installs
 * anything.
 */
#include <cstdio>
#include <set>
#include <string>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVContentRegistry.h"
#include "framework/KJSysServPtr.h"
#include "installer/InstallerApp.h"
#include "installer/internal/InstallerArchiveFiles.h"

// What the installer asks of an archive before it installs anything: the products it requires, and
// whether it is one of the promotional packs.

namespace {

using tContentRegistry =
    cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

std::string ProductText(const cIQVContentRegistry::tProductInfo& info) {
    // Three numbers of at most 11 characters, two dots and the terminator need 36 bytes, so 40 are
    // enough. Major 1, minor 2 and build 3 give "1.2.3".
    char text[40];
    std::snprintf(text, sizeof text, "%d.%d.%d", static_cast<int>(info.major), static_cast<int>(info.minor),
                  static_cast<int>(info.build));
    return text;
}

} // namespace

bool ArchiveIsCompatibleWithGameVersion(cIQVArchiveReader* reader) {
    if (reader == nullptr) {
        return false;
    }
    uint32_t required = 0;
    if (!reader->GetRequiredProductCount(required)) {
        return false;
    }
    if (required == 0) {
        return true;
    }
    std::set<std::string> installed;
    tContentRegistry registry;
    if (registry != nullptr) {
        const uint32_t products = registry->NumberOfProducts();
        // Product 0 is the user's own content, no product of the game.
        for (uint32_t product = 1; product < products && product <= 0xFFFF; ++product) {
            cIQVContentRegistry::tProductInfo info;
            // The loop's upper bound of 0xFFFF keeps this cast exact; 65536 would wrap to product
            // 0, the user's own content.
            if (registry->GetProductInfo(static_cast<uint16_t>(product), info)) {
                installed.insert(ProductText(info));
            }
        }
    }
    // The demo's identifier is not in number form, so no registry entry could supply it. Adding it
    // here lets archives that require the demo pass on every installation.
    installed.insert(kDemoProductID);
    for (uint32_t index = 0; index < required; ++index) {
        cKJString product;
        // One unreadable or absent product is enough to fail the archive.
        if (!reader->GetRequiredProductInfo(index, product) || installed.count(Text(product)) == 0) {
            return false;
        }
    }
    return true;
}

bool ArchiveIsIncompatibleE3Content(cIQVArchiveReader* reader) {
    uint32_t count = 0;
    if (reader == nullptr || !reader->GetPackageFileCount(count) || count == 0) {
        return false;
    }
    cKJString name;
    cKJString type;
    cKJString description;
    uint32_t length = 0;
    bool hasChecksum = false;
    cQVCrc128 checksum;
    // The index is safe from wrapping because a count of 0 has already returned.
    if (!reader->GetPackageFileInfo(count - 1, name, length, type, description, hasChecksum, checksum)) {
        return false;
    }
    // These cheap tests rule out ordinary archives before the pack table is searched; a checksum
    // or a description is enough to do so.
    if (Text(type) != "part" || hasChecksum || description.Strlen() != 0) {
        return false;
    }
    for (const nInstallerArchive::tPromotionalPack& pack : nInstallerArchive::kPromotionalPacks) {
        // Both length and name must match the same table entry.
        if (length == pack.length && Text(name) == pack.name) {
            return true;
        }
    }
    return false;
}
