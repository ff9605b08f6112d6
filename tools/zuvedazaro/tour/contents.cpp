// Tour section of file contents: tells the kind of each sample image from its first bytes (and
// a baseline JPEG's size), then, in a folder of its own in the temporary folder, writes a text
// file and reads it back, carries it at the end of a sample bitmap and takes it out again,
// shows a stored name with a folder being refused, and deletes everything, read-only or not.
#include "zuvedazaro/files/contents.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "common/winpaths.h"
#include "tour/tour.h"
#include "zuvedazaro/files/appendix.h"
#include "zuvedazaro/files/images.h"
#include "zuvedazaro/frame/types.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/rtl/sysutils_files.h"
#include "zuvedazaro/platform/win/files/attrib.h"
#include "zuvedazaro/system/folders.h"

namespace {

namespace fs = std::filesystem;
namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;

bool ImagesPart(zuv::cli::TourContext& Ctx) {
  const fs::path dir = Ctx.Samples / "images";
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  if (ec || files.empty()) {
    Ctx.Out << "  cannot find the sample images in " << dir.string() << "\n";
    return false;
  }
  std::sort(files.begin(), files.end());
  Ctx.Out << "  ImageType and GetJPEGSize of samples/images:\n";
  int jpegSizes = 0;
  for (const fs::path& f : files) {
    std::string name;
    std::string error;
    if (!zuv::cli::ArgumentToWindows(fs::absolute(f).string(), name, error)) return false;
    const kf::TFileType type = kf::ImageType(name);
    Ctx.Out << "    " << f.filename().string() << "\t" << kf::GetEnumName<kf::TFileType>(type);
    uint16_t width = 0;
    uint16_t height = 0;
    if (type == kf::ftJpg && kf::GetJPEGSize(name, width, height)) {
      Ctx.Out << "\t" << width << "x" << height;
      ++jpegSizes;
    } else if (type == kf::ftJpg) {
      Ctx.Out << "\t(no baseline frame header)";
    }
    Ctx.Out << "\n";
  }
  return jpegSizes > 0;
}

// The sample bitmap with a text file appended and taken out again, in the folder Work.
bool AppendixPart(zuv::cli::TourContext& Ctx, const std::string& Work) {
  auto& out = Ctx.Out;
  std::string bitmap;
  std::string error;
  if (!zuv::cli::ArgumentToWindows(fs::absolute(Ctx.Samples / "images" / "tiles.bmp").string(),
                                   bitmap, error)) {
    return false;
  }
  const std::string host = Work + "tiles.bmp";
  const std::string note = Work + "note.txt";
  if (!kf::CopyFileEx(bitmap, host)) return false;
  kf::SaveTextFile("carried inside a bitmap\nsecond line", note);
  out << "  SaveTextFile wrote note.txt: " << kf::GetFileSize(note)
      << " bytes (bare LF breaks become CR LF); GetFileText gives it back "
      << (kf::GetFileText(note) == "carried inside a bitmap\r\nsecond line\r\n" ? "unchanged"
                                                                                : "changed")
      << "\n";

  const int64_t before = kf::GetFileSize(host);
  kf::AddEndFile(host, note);
  const int64_t after = kf::GetFileSize(host);
  out << "  AddEndFile(tiles.bmp, note.txt): " << before << " -> " << after
      << " bytes (the file and a 260-byte trailer); still "
      << kf::GetEnumName<kf::TFileType>(kf::ImageType(host)) << "\n";

  kf::DeleteFileEx(note);
  rtl::AnsiString written;
  const std::string text = "carried inside a bitmap\r\nsecond line\r\n";
  const bool extracted = kf::ExtractEndFile(host, "", &written) && kf::GetFileText(written) == text;
  out << "  ExtractEndFile(tiles.bmp) writes " << rtl::ExtractFileName(written)
      << " beside it, the same " << text.size() << " bytes: " << (extracted ? "yes" : "no") << "\n";

  // A trailer whose stored name climbs out of the folder is refused, and nothing is written.
  {
    rtl::TFileStream evil(Work + "evil.bin", rtl::fmCreate);
    std::string block = "data";
    block += std::string("\x04\0\0\0", 4);
    std::string field = "..\\outside.txt";
    field.resize(kf::kEndFileNameSize, '\0');
    block += field;
    evil.WriteBuffer(block.data(), static_cast<int32_t>(block.size()));
  }
  try {
    kf::ExtractEndFile(Work + "evil.bin", "");
    out << "  a stored name with a folder was NOT refused\n";
    return false;
  } catch (const rtl::EStreamError&) {
    return false;
  } catch (const rtl::Exception& e) {
    const bool named = e.Message().find("not a plain file name") != std::string::npos;
    out << "  ExtractEndFile of a trailer naming \"..\\outside.txt\" is refused"
        << (named ? " (not a plain file name)" : ": " + e.Message()) << "; nothing is written\n";
    if (!named || rtl::FileExists(Work + "..\\outside.txt")) return false;
  }
  return extracted && after == before + static_cast<int64_t>(text.size()) + kf::kEndFileTrailerSize;
}

bool ContentsTour(zuv::cli::TourContext& Ctx) {
  if (!ImagesPart(Ctx)) return false;
  return zuv::cli::InTempFolder(Ctx, [&](const std::string& Work) {
    bool ok = false;
    try {
      ok = AppendixPart(Ctx, Work);
    } catch (const std::exception& e) {
      Ctx.Out << "  failed: " << e.what() << "\n";
    }
    // Everything goes, a read-only file too.
    zuv::win::SetFileAttributesA((Work + "tiles.bmp").c_str(), zuv::win::FILE_ATTRIBUTE_READONLY);
    int deleted = 0;
    for (const char* n : {"tiles.bmp", "note.txt", "evil.bin"}) {
      deleted += kf::DeleteFileEx(Work + n) ? 1 : 0;
    }
    Ctx.Out << "  DeleteFileEx removes " << deleted << " files (one of them read-only)\n";
    return ok && deleted == 3;
  });
}

ZUV_TOUR_SECTION(55, "File contents, appendices and image types", ContentsTour);

}  // namespace
