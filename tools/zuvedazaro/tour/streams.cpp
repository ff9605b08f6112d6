// Tour section of streams and persistence: compresses samples/streams/report.txt and expands
// it again, then saves a small component with child components in the binary component
// format, shows its text form and reads it back into a fresh component.
#include <iomanip>
#include <sstream>
#include <string>

#include "tour/tour.h"
#include "zuvedazaro/kelfunction.h"
#include "zuvedazaro/platform/rtl/classes.h"
#include "zuvedazaro/platform/rtl/component.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/objtext.h"
#include "zuvedazaro/platform/rtl/typinfo.h"

namespace {

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;

// A settings component as an application would publish it.
class TTourPanel : public rtl::TComponent {
  ZUV_CLASS(TTourPanel, rtl::TComponent)
 public:
  using rtl::TComponent::TComponent;
  rtl::AnsiString Caption;
  // The same 100 is given as the default in the publication below, and the two must stay equal:
  // component streaming of this kind leaves out a property that has its default value, and the
  // reader then keeps what the constructor set. The same holds for Visible and true.
  int32_t Width = 100;
  bool Visible = true;
  rtl::Extended Zoom = 0;
  // The panel holds the list by value. It is published without a setter, so a reader has to fill
  // this list in place and cannot exchange it.
  rtl::TStringList Lines;
};

// The constant exists for its initialiser: the comma expression publishes the properties while the
// program starts, before the tour section streams a panel, and then yields true.
const bool tourPanelPublished =
    (rtl::Publish<TTourPanel>()
         .String(
             "Caption", [](TTourPanel& p) { return p.Caption; },
             [](TTourPanel& p, const rtl::AnsiString& v) { p.Caption = v; })
         .Integer(
             "Width", [](TTourPanel& p) { return p.Width; },
             [](TTourPanel& p, int64_t v) { p.Width = static_cast<int32_t>(v); }, rtl::otSLong, 100)
         .Boolean(
             "Visible", [](TTourPanel& p) { return p.Visible; },
             [](TTourPanel& p, bool v) { p.Visible = v; }, true)
         .Float(
             "Zoom", [](TTourPanel& p) { return p.Zoom; },
             [](TTourPanel& p, rtl::Extended v) { p.Zoom = v; }, rtl::ftExtended)
         .Object(
             "Lines", rtl::ClassOf<rtl::TStringList>(), [](TTourPanel& p) { return &p.Lines; },
             nullptr),
     true);

// Gives two lower-case digits per byte with blanks between, so the bytes 0x0A and 0x9C become "0a
// 9c". Going through unsigned char keeps a byte above 0x7F from being widened to a negative
// number. The width applies to one output only and is set again for each byte.
std::string Hex(const char* Data, std::size_t Count) {
  std::ostringstream s;
  for (std::size_t i = 0; i < Count; ++i) {
    if (i > 0) s << ' ';
    s << std::hex << std::setw(2) << std::setfill('0')
      << static_cast<int>(static_cast<unsigned char>(Data[i]));
  }
  return s.str();
}

bool StreamsTour(zuv::cli::TourContext& Ctx) {
  auto& out = Ctx.Out;
  std::string text;
  if (!zuv::cli::ReadSample(Ctx, "streams/report.txt", text)) return false;

  rtl::TMemoryStream source, packed, back;
  source.WriteBuffer(text.data(), static_cast<int32_t>(text.size()));
  kf::Compress(&source, &packed);
  // The packed data starts with a 4-byte size field, and the zlib stream follows at offset 4.
  const auto* p = static_cast<const char*>(packed.Memory());
  out << "report.txt: " << text.size() << " bytes, compressed to " << packed.Size()
      << " (size field " << Hex(p, 4) << ", zlib header " << Hex(p + 4, 2) << ")\n";
  kf::DeCompress(&packed, &back);
  // The size is compared first, so the text is built only when back holds that many bytes.
  const bool same = back.Size() == static_cast<int64_t>(text.size()) &&
                    std::string(static_cast<const char*>(back.Memory()), text.size()) == text;
  out << "expanded again: " << back.Size() << " bytes, " << (same ? "identical" : "DIFFERENT")
      << "\n";

  TTourPanel panel(nullptr);
  panel.SetName("Settings");
  panel.Caption = "Main window";
  panel.Width = 640;
  // 1.25 has an exact binary form, so the restored value can be compared with == below.
  panel.Zoom = 1.25L;
  panel.Lines.Add("recent: report.txt");
  // The panel owns this component and frees it, so there is no delete here.
  auto* status = new TTourPanel(&panel);
  status->SetName("StatusBar");
  // False differs from the published default, so a restored child shows that the value really came
  // from the stream.
  status->Visible = false;
  rtl::TMemoryStream binary, shown;
  rtl::WriteComponent(&binary, &panel);
  // Writing leaves the position at the end; without going back to the start the conversion would
  // find nothing to read.
  binary.SetPosition(0);
  rtl::ObjectBinaryToText(&binary, &shown);
  out << "component stream: " << binary.Size() << " bytes, starting \""
      << std::string(static_cast<const char*>(binary.Memory()), 4) << "\"; its text form:\n"
      << std::string(static_cast<const char*>(shown.Memory()),
                     static_cast<std::size_t>(shown.Size()));

  const rtl::Variant bytes = kf::ComponentToVar(&panel);
  // The fresh component has no children, so the StatusBar found afterwards must have been created
  // while reading.
  TTourPanel copy(nullptr);
  kf::VarToComponent(bytes, &copy);
  // The cast gives null both for a missing child and for one of another class; the check below
  // tests for that before it reads Visible.
  auto* copied = dynamic_cast<TTourPanel*>(copy.FindComponent("StatusBar"));
  const bool restored = copy.Caption == panel.Caption && copy.Width == 640 &&
                        copy.Zoom == panel.Zoom && copy.Lines.Text() == panel.Lines.Text() &&
                        copied != nullptr && !copied->Visible;
  // The array counts from zero, so its high bound plus one is the number of bytes.
  out << "through a byte-array variant of " << rtl::VarArrayHighBound(bytes, 1) + 1
      << " elements into a fresh component: " << (restored ? "same values" : "DIFFERENT") << "\n";
  return same && restored;
}

}  // namespace

ZUV_TOUR_SECTION(35, "Streams, component persistence and compression", StreamsTour);
