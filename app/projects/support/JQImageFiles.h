#pragma once

#include <cstdint>
#include <vector>

#include "family/common/QVPersistSystem.h"
#include "imagelib/Pixov.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "text/KJString.h"

namespace nVXGraphic4 {
class cITexture;
}
class cIVXPixovReader;
class cIVXFile;

// The project image files: textures handed to a paint program as 24-bit BMP files (colour,
// and alpha as a separate grey "_alpha" file) and the edited files taken back into new texture image data.
// Base paths are full host paths without extension. Every file is written beside its final name and
// renamed over it when complete, so a failed export keeps the files that were there. Main thread.
namespace nPendra {

// The largest side of an image read from a file; larger or empty images are refused before any allocation.
constexpr uint32_t kMaxImageFileSide = 8192;

// Writes the texture resource `textureName` + "_txtr" as base + ".bmp" and, with `alpha`, its alpha as
// base + "_alpha.bmp". `hasAlpha` is false for stored formats 1, 2, 6 and 7, else true. Width and height
// are not used. True when every file was written.
bool ExportImage(const char* base, const char* textureName, int32_t width, int32_t height, bool alpha,
                 bool& hasAlpha);
// An 8-bit bump map as one grey base + ".bmp".
bool Export8BitBump(const char* base, nVXSceneGraph::cIImageData* image, int32_t width, int32_t height);
// Reads base + ".bmp" (and base + "_alpha.bmp" when present) into new image data (one reference in
// `*out`): with an alpha file 32-bit ARGB; else with `colorTexture` DXT1; else an 8-bit bump map when every
// pixel is grey (channels within 7 of each other), a 24-bit normal map when any is not.
bool ImportImage(const char* base, nVXSceneGraph::cIImageData** out, bool colorTexture);
// One step of a kind's import: the files of `base` read as ImportImage reads them and the image saved into
// `package` as the resource `resourceName`, the package flushed. 0 when saved; -5 when the files cannot be
// read; -1 when the image cannot be saved.
int32_t ImportTextureFiles(const char* base, bool colorTexture, const char* resourceName,
                           cIQVPersistDBSegment* package);
// One BMP file at exactly `path` into a new 32-bit ARGB texture on the current device (usage 2).
bool LoadImageFile(const char* path, nVXGraphic4::cITexture** out);
// CRC-32/MPEG-2 of level 0's bytes; 0 for null.
uint32_t ComputeImageHash(const nVXSceneGraph::cIImageData* image);
// Drops leading dots, folds runs of dots into one and, when the name is still no valid file name, puts
// "a" after the part before the extension.
void FixTroublesomeFilenames(cKJString& name);

// The image-information record of every export: 32-bit rows written as a 24-bit file (no alpha bits,
// 8-8-8), quality 100.
void FillExportInfo(GINFO& info, uint32_t width, uint32_t height, uint32_t dataSize);

namespace nImageFiles {
// Frame 0 of an open file through the BMP codec as width x height pixels of bytes alpha, red, green,
// blue (8-bit files through their palette). False when the codec cannot read it or a side lies outside
// 1 ... kMaxImageFileSide.
bool ReadBMP(cIVXPixovReader* reader, cIVXFile* file, std::vector<uint8_t>& pixels, uint32_t& width,
             uint32_t& height);
} // namespace nImageFiles

} // namespace nPendra
