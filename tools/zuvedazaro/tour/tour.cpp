/*
 * Collects the tour sections that other files register during static initialisation and runs them
 * by rank, turning return values and standard exceptions into one overall result. Registration has
 * to be finished before RunTour, which works on a copy of the list. The remaining functions are
 * helpers that sections call to reach samples or a temporary folder; they print their own failure
 * text, so a caller need only return false.
 */
#include "tour/tour.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "common/fileio.h"
#include "common/winpaths.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/system/folders.h"

namespace zuv::cli {

namespace {
// A function-local static is built on first use, so a registration from another file finds the
// vector ready whichever file is initialised first.
std::vector<TourSection>& Sections() {
  static std::vector<TourSection> sections;
  return sections;
}
}  // namespace

bool RegisterTourSection(int Rank, const char* Title, TourFn Run) {
  Sections().push_back({Rank, Title, Run});
  return true;
}

bool ReadSample(TourContext& Ctx, const std::filesystem::path& Relative, std::string& Text) {
  const auto file = Ctx.Samples / Relative;
  std::string error;
  if (ReadAllInput(file.string(), Text, error)) return true;
  Ctx.Out << "cannot read " << file.string() << "\n";
  return false;
}

bool SampleName(TourContext& Ctx, const char* Relative, std::string& Name) {
  std::string error;
  if (ArgumentToWindows(std::filesystem::absolute(Ctx.Samples / Relative).string(), Name, error)) {
    return true;
  }
  Ctx.Out << "  cannot find samples/" << Relative << "\n";
  return false;
}

bool InTempFolder(TourContext& Ctx, const std::function<bool(const std::string& Folder)>& Part) {
  const std::string work = kelfunction::TempFile("");
  if (!rtl::CreateDir(work)) {
    Ctx.Out << "  cannot create a folder in the temporary folder\n";
    return false;
  }
  // Stays false when Part throws, and the removal below still runs.
  bool ok = false;
  try {
    ok = Part(work + "\\");
  } catch (const std::exception& e) {
    Ctx.Out << "  failed: " << e.what() << "\n";
  }
  if (!rtl::RemoveDir(work)) {
    Ctx.Out << "  the temporary folder " << work << " is left behind\n";
    return false;
  }
  return ok;
}

bool RunTour(TourContext& Ctx) {
  // The stable sort keeps sections of equal rank in registration order.
  auto sections = Sections();
  std::stable_sort(sections.begin(), sections.end(),
                   [](const TourSection& a, const TourSection& b) { return a.Rank < b.Rank; });
  bool ok = true;
  for (const auto& s : sections) {
    Ctx.Out << "== " << s.Title << " ==\n";
    try {
      if (!s.Run(Ctx)) {
        Ctx.Out << "(failed)\n";
        ok = false;
      }
    } catch (const std::exception& e) {
      Ctx.Out << "(failed: " << e.what() << ")\n";
      ok = false;
    }
    Ctx.Out << "\n";
  }
  return ok;
}

}  // namespace zuv::cli
