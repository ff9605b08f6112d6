#include "zuvedazaro/frame/package.h"

#include <atomic>

namespace zuv::kelfunction {

namespace {

constexpr size_t kUnits = PackageUnitNames.size();

// Constant-initialised, so they are valid before any constructor of the library runs.
std::array<std::atomic<int32_t>, kUnits> startup_counts{};
std::array<std::atomic<int32_t>, kUnits> closing_counts{};

int32_t Read(const std::array<std::atomic<int32_t>, kUnits>& Counts, TPackageUnit Unit) {
  return Unit < kUnits ? Counts[Unit].load(std::memory_order_relaxed) : 0;
}

// The shared library's init and fini functions (also run for a program linked statically).
[[gnu::constructor]] void PackageLoaded() { InitializePackage(); }
[[gnu::destructor]] void PackageUnloaded() { FinalizePackage(); }

}  // namespace

void InitializePackage() noexcept {
  for (auto& count : startup_counts) count.fetch_add(1, std::memory_order_relaxed);
}

void FinalizePackage() noexcept {
  for (size_t i = kUnits; i-- > 0;) closing_counts[i].fetch_add(1, std::memory_order_relaxed);
}

int32_t UnitStartupCount(TPackageUnit Unit) noexcept { return Read(startup_counts, Unit); }
int32_t UnitClosingCount(TPackageUnit Unit) noexcept { return Read(closing_counts, Unit); }

}  // namespace zuv::kelfunction
