// Loading and unloading of the library. Loading the shared library runs every unit's start-up
// section once and unloading runs every closing section once (in reverse unit order). The
// sections do nothing but count how often they ran: loading starts no thread, opens no file and
// touches no setting, so a program that loads and unloads the library sees no effect. The
// counts can be read for diagnostics.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zuv::kelfunction {

// The units of the package, in start-up order (the package unit ZuVedazaro has no code).
enum TPackageUnit : uint8_t {
  puKelFunction,
  puKelClasses,
  puKelLog,
  puKelScrollControl,
  puGeoUtils,
  puGDIPUtils,
  puGDIPDrawer,
  puWavUtils,
  puIconUtils
};

inline constexpr std::array<std::string_view, 9> PackageUnitNames = {
    "kelfunction", "kelClasses", "kelLog",   "kelScrollControl", "GeoUtils",
    "GDIPUtils",   "GDIPDrawer", "WavUtils", "IconUtils"};

// The loader's entry points; the shared library's init and fini functions call them. Calling
// them again only counts again.
void InitializePackage() noexcept;
void FinalizePackage() noexcept;

// How often the start-up (or closing) section of Unit ran in this copy of the library; 0 for a
// value outside TPackageUnit.
int32_t UnitStartupCount(TPackageUnit Unit) noexcept;
int32_t UnitClosingCount(TPackageUnit Unit) noexcept;

}  // namespace zuv::kelfunction
