#pragma once

#include <cstdint>

#include "text/KJString.h"

// The character archive (".Kivos2Pack"): the 18-byte signature, the header length H (32-bit,
// little-endian; also the offset of the packaged data), the XML manifest, then the packaged files back
// to back in manifest order.
namespace nQVArchive {

constexpr const char* kKivos2PackageElement = "Kivos2Package";
constexpr const char* kRequiredPacksElement = "RequiredPacks";
constexpr const char* kContentPackElement = "ContentPack";
constexpr const char* kGameVersionElement = "GameVersion";
constexpr const char* kPackagedFileElement = "PackagedFile";
constexpr const char* kNameElement = "Name";
constexpr const char* kLengthElement = "Length";
constexpr const char* kTypeElement = "Type";
constexpr const char* kCrcElement = "Crc";
constexpr const char* kOffsetElement = "Offset";
constexpr const char* kAssetIdElement = "AssetId";
constexpr const char* kDescriptionElement = "Description";
constexpr const char* kLocaleTextElement = "LocaleText";
constexpr const char* kTypeAttribute = "type";
constexpr const char* kDefaultArchiveType = "assets";
constexpr const char* kLanguageAttribute = "language";
constexpr const char* kGameVersionSeparator = ",";

constexpr const char kSignatureText[] = "Kivo2 Packager 1.0";
constexpr uint32_t kSignatureLength = 18;
// The signature and the header length.
constexpr uint32_t kFixedHeaderLength = kSignatureLength + 4;
constexpr const char* kArchiveExtension = ".Kivos2Pack";

// Limits that keep a damaged or hostile archive from asking for huge allocations: the manifest is at
// most 16 MiB, and an archive (so each packaged file) at most 2^31 - 1 bytes.
constexpr uint32_t kMaxManifestLength = 16u << 20;
constexpr uint64_t kMaxArchiveLength = 0x7FFFFFFF;

// The signature as a framework string.
const cKJString& ArchiveSignature();

} // namespace nQVArchive
