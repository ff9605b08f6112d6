// Tour section of folder walks: lists the text files of samples/files, searches for a file
// upward from a deep folder (bounded by levels and a root), shows 8.3 short names and their
// long forms, tests a tree for emptiness, and copies a tree into the temporary folder and
// deletes the copy again.
#include <algorithm>
#include <string>
#include <vector>

#include "tour/tour.h"
#include "common/winpaths.h"
#include "zuvedazaro/files/dirs.h"
#include "zuvedazaro/files/paths.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/strings.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;

// The entries of List below Base ("C:\x\"), sorted, as "  | name" lines.
void PrintBelow(zuv::cli::TourContext& Ctx, const rtl::TStrings& List, const std::string& Base) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < List.Count(); ++i) {
    const std::string& s = List.Strings(i);
    // An entry that does not start with Base is shown whole. With Base "C:\x\", the entry
    // "C:\x\a.txt" becomes "a.txt"; the comparison is case-sensitive.
    names.push_back(s.compare(0, Base.size(), Base) == 0 ? s.substr(Base.size()) : s);
  }
  // Sorting keeps the printed text the same whatever order the walk finds the entries in.
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) Ctx.Out << "    | " << n << "\n";
}

bool FilesTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  std::string samples;
  std::string error;
  if (!zuv::cli::ArgumentToWindows(std::filesystem::absolute(Ctx.Samples).string(), samples,
                                   error)) {
    out << "  " << error << "\n";
    return false;
  }
  // From here on samples ends in a backslash. Both the paths joined to it and PrintBelow, which
  // cuts it off as a prefix, depend on that.
  samples = kf::AddDirChar(samples);
  const std::string files = samples + "files\\";
  if (!rtl::DirectoryExists(files)) {
    out << "  cannot find the folder files in the samples\n";
    return false;
  }

  rtl::TStringList list;
  kf::SearchFile2(files, "*.txt", &list, true);
  out << "  SearchFile2(files, \"*.txt\", recursive) finds " << list.Count() << " files:\n";
  PrintBelow(Ctx, list, samples);

  // Counted upward from 2025, one level is archive, two is files and three is the samples folder.
  // The search for stock.txt, which lies under samples, is therefore meant to miss with 2 levels
  // and to hit with 3.
  const std::string deep = files + "archive\\2025";
  const bool near = kf::SearchFile("stock.txt", deep, &list, true, 2, samples);
  out << "  SearchFile(\"stock.txt\", files\\archive\\2025, up, 2 levels) finds "
      << (near ? "it" : "nothing") << "\n";
  const bool far = kf::SearchFile("stock.txt", deep, &list, true, 3, samples);
  out << "  ... with 3 levels, never above the samples folder:\n";
  PrintBelow(Ctx, list, samples);
  // The miss matters as much as the hit: a search that found the file with 2 levels would be
  // ignoring its limit.
  if (near || !far) return false;

  const std::string report = files + "Quarterly Report.txt";
  const std::string shortName = kf::GetShortName(report);
  const std::string back = kf::GetLongName(shortName);
  out << "  GetShortName(\"files\\Quarterly Report.txt\") ends in \""
      << rtl::ExtractFileName(shortName) << "\"; GetLongName gives \"" << rtl::ExtractFileName(back)
      << "\" back\n";
  // The check is on the way back to the long name and not on the short form itself, because that
  // form depends on the volume and on the other names in the folder. Case is ignored, as it is in
  // Windows file names.
  if (!rtl::SameText(back, report)) return false;

  list.Clear();
  kf::FindDir(files, &list, false, true);
  out << "  FindDir(files, names only, recursive) lists";
  for (int32_t i = 0; i < list.Count(); ++i) out << " " << list.Strings(i);
  out << "; IsEmptyDirectory(files) = " << kf::IsEmptyDirectory(files) << "\n";

  // The copy gets a path of its own with a GUID for a name, so deleting that tree afterwards
  // touches nothing else in the temporary folder.
  const std::string copy = kf::TempFile("");
  if (!kf::CopyDirAs(files, copy, true, false)) {
    out << "  CopyDirAs into the temporary folder failed\n";
    return false;
  }
  // The list still holds the folder names from FindDir and is emptied so that they cannot enter
  // the count of copied files.
  list.Clear();
  kf::SearchFile2(copy, "*", &list, true);
  // The count has to be taken before deldir2 removes the tree.
  const int32_t copied = list.Count();
  const bool removed = kf::deldir2(copy, false, false);
  out << "  CopyDirAs(files, <temporary folder>\\{GUID}) copies " << copied
      << " files; deldir2 removes the copy: " << (removed ? "yes" : "no") << "\n";
  // The 3 is the number of files below samples/files, so adding or removing a sample there means
  // changing it here. The folder is looked up once more so that the result does not rest on
  // deldir2's answer alone.
  return removed && copied == 3 && !rtl::DirectoryExists(copy);
}

ZUV_TOUR_SECTION(50, "Files and folders: searches, short names, copies", FilesTour);

}  // namespace
