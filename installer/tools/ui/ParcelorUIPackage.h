#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "draw/KJRect.h"

// The installer's UI package, "Res/UI/ParcelorUI.package" of its data folder: the five window scripts,
// each built in code on the window classes and written with the script writer (type 0, group 0xA99D8A11,
// the window's instance). Captions come from the UI-text package through "captionres", so the scripts
// hold no wording. The layout below is the one the scripts are built with, for the tests to read.
namespace nParcelorUI {

inline constexpr const char* kUIPackage = "Res/UI/ParcelorUI.package";

// The installer's canvas: every window fills it.
inline constexpr int32_t kWidth = 480;
inline constexpr int32_t kHeight = 360;

// Ids of the windows the scripts are made of, beside the ones the installer looks up (0x100 install or
// close, 0x200 cancel, 0x300 the text, 1 the text's scroll bar).
inline constexpr uint32_t kBackgroundID = 0x10;
inline constexpr uint32_t kBandID = 0x11;
inline constexpr uint32_t kTitleID = 0x12;

// Areas in the window's coordinates.
inline constexpr cKJRect kBandArea{0, 0, kWidth, 48};
inline constexpr cKJRect kTitleArea{16, 12, kWidth - 16, 40};
inline constexpr cKJRect kListArea{16, 60, kWidth - 16, 300};
inline constexpr int32_t kScrollBarWidth = 18;
inline constexpr cKJRect kMessageArea{32, 88, kWidth - 32, 280};
inline constexpr cKJRect kInstallButtonArea{kWidth - 232, 314, kWidth - 128, 342};
inline constexpr cKJRect kCancelButtonArea{kWidth - 120, 314, kWidth - 16, 342};
inline constexpr cKJRect kCloseButtonArea{kWidth - 120, 314, kWidth - 16, 342};

// The UI texts the scripts name in "captionres" (group 0: the installer's factory picks the current
// language's).
inline constexpr uint32_t kConfirmTitleText = 0x00090020;
inline constexpr uint32_t kInstallText = 0x00090021;
inline constexpr uint32_t kCancelText = 0x00090022;
inline constexpr uint32_t kSuccessTitleText = 0x00090023;
inline constexpr uint32_t kCloseText = 0x00090024;
inline constexpr uint32_t kMissingArchiveText = 0x00090025;
inline constexpr uint32_t kIncompatibleArchiveText = 0x00090026;
inline constexpr uint32_t kFailedInstallationText = 0x00090027;
inline constexpr uint32_t kProblemTitleText = 0x00090028;

// The script instances, in package order.
std::span<const uint32_t> ScriptInstances();

// Writes the package into the data folder `folder` (beside its place first and renamed over it, so that a
// refused script or a failed write leaves the place as it was). The caller has chained the window and
// script directors (nQVSampleGame::AddUIPackageDirectors) and started the component object.
bool WriteUIPackage(const std::string& folder);

} // namespace nParcelorUI
