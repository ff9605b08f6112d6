// Tour section of the collections: sorts the counts and names of samples/data/stock.txt and
// sends its name=count pairs through a TValueStringList stream and back.
#include <iomanip>
#include <string>
#include <vector>

#include "tour/tour.h"
#include "zuvedazaro/kelClasses.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace {

namespace kf = zuv::kelfunction;

bool DataTour(zuv::cli::TourContext& Ctx) {
  std::string text;
  if (!zuv::cli::ReadSample(Ctx, "data/stock.txt", text)) return false;
  zuv::rtl::TStringList lines;
  lines.SetText(text);
  auto& out = Ctx.Out;

  // The same pairs go into three containers. Sorting counts and names apart leaves stock in file
  // order, but afterwards an index in counts no longer belongs to the same index in names.
  zuv::kelClasses::TValueStringList stock;
  std::vector<int32_t> counts;
  zuv::rtl::TStringList names;
  for (int32_t i = 0; i < lines.Count(); ++i) {
    const std::string name = lines.Names(i);
    // Lines without a name before an equals sign, blank ones among them, are passed over in all
    // three containers.
    if (name.empty()) continue;
    const std::string value = lines.ValueFromIndex(i);
    stock.AddValue(name, value);
    names.Add(name);
    // A value that is not a number counts as 0 here, while stock keeps its text as written.
    counts.push_back(zuv::rtl::StrToIntDef(value, 0));
  }

  kf::QuickSort(counts);
  out << "counts sorted:";
  for (int32_t c : counts) out << " " << c;
  out << "\n";
  kf::QuickSortList(&names);
  out << "names sorted ignoring case:";
  for (int32_t i = 0; i < names.Count(); ++i) out << " " << names.Get(i);
  out << "\n";

  zuv::rtl::TMemoryStream stream;
  stock.SaveToStream(&stream);
  out << "value list stream: " << stock.Count() << " pairs in " << stream.Size()
      << " bytes, starting";
  const auto* bytes = static_cast<const unsigned char*>(stream.Memory());
  for (int64_t i = 0; i < std::min<int64_t>(stream.Size(), 12); ++i) {
    // The bytes are unsigned and widened to int, so that 0xE5 prints as e5 and not as a character
    // or a sign-extended number. The width holds for one output only and is set anew for each
    // byte; the base would stay, so it is put back to decimal.
    out << " " << std::hex << std::setw(2) << std::setfill('0') << int{bytes[i]} << std::dec;
  }
  out << "\n";

  // Saving leaves the position at the end of the stream, so without this step the load would start
  // where there is nothing to read.
  stream.SetPosition(0);
  zuv::kelClasses::TValueStringList back;
  back.LoadFromStream(&stream);
  bool same = back.Count() == stock.Count();
  // The count is compared first and the loop stops once same is false, so lists of different
  // length are not indexed past the end of the shorter one.
  for (int32_t i = 0; same && i < back.Count(); ++i) {
    same = back.Get(i) == stock.Get(i) && back.GetValue(i) == stock.GetValue(i);
  }
  out << "read back: " << back.Count() << " pairs, " << (same ? "identical" : "DIFFERENT") << "\n";
  // Sorting has to wait until here, because the comparison above goes by index and relies on both
  // lists having the file's order.
  back.SetSorted(true);
  out << "sorted:";
  for (int32_t i = 0; i < back.Count(); ++i) out << " " << back.Get(i) << "=" << back.GetValue(i);
  out << "\nvalue of \"APPLE\": " << back.StringValue("APPLE") << "\n";
  return same;
}

}  // namespace

ZUV_TOUR_SECTION(30, "Collections: sorting and the value list", DataTour);
