// The tour: each area of the library contributes one section that runs its jobs on the
// shipped samples and prints what the library makes of them. A section registers itself with
// ZUV_TOUR_SECTION in its own tour_*.cpp file; sections run in the order of their rank.
#pragma once

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace zuv::cli {

struct TourContext {
  std::filesystem::path Samples;  // the samples folder (host path)
  std::ostream& Out;
};

// A section returns false when its job failed (the tour then exits with 1).
using TourFn = bool (*)(TourContext& Ctx);

struct TourSection {
  int Rank;
  const char* Title;
  TourFn Run;
};

bool RegisterTourSection(int Rank, const char* Title, TourFn Run);
// Reads the sample Ctx.Samples / Relative whole into Text; when it cannot, prints
// "cannot read PATH" and returns false.
bool ReadSample(TourContext& Ctx, const std::filesystem::path& Relative, std::string& Text);
// The Windows name of the sample Ctx.Samples / Relative in Name; when it lies on no drive,
// prints "cannot find samples/RELATIVE" and returns false.
bool SampleName(TourContext& Ctx, const char* Relative, std::string& Name);
// Runs Part with a new, empty folder in the temporary folder (its Windows path, ending in a
// backslash), printing an exception as "  failed: TEXT"; Part leaves the folder empty, and it
// is removed afterwards. False when the folder cannot be made or removed, or Part failed.
bool InTempFolder(TourContext& Ctx, const std::function<bool(const std::string& Folder)>& Part);
// Runs every section in rank order; false when any failed.
bool RunTour(TourContext& Ctx);

#define ZUV_TOUR_SECTION(Rank, Title, Fn) \
  static const bool zuv_tour_registered_##Fn = ::zuv::cli::RegisterTourSection(Rank, Title, Fn)

}  // namespace zuv::cli
