// zuvedazaro form FILE: the controls of a component file as a tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tools/cli.h"
#include "support/hostfiles.h"
#include "support/sandbox.h"
#include "zuvedazaro/kelScrollControl.h"
#include "zuvedazaro/platform/rtl/filer.h"
#include "zuvedazaro/platform/rtl/streams.h"
#include "zuvedazaro/platform/vcl/stdctrls.h"

namespace {

namespace fs = std::filesystem;
using namespace zuv::vcl;
using zuv::test::RunCli;

// A form class the program does not know: read as a TForm.
class TMainForm : public TForm {
  ZUV_CLASS(TMainForm, TForm)

 public:
  explicit TMainForm(zuv::rtl::TComponent* O) : TForm(O) {}
};

// Both tests call this and write the same main.frm anew, so neither depends on the other having
// run.
fs::path WriteForm() {
  TMainForm form(nullptr);
  form.SetName("Main");
  form.SetCaption("Orders");
  form.SetBounds(10, 20, 300, 200);
  // The form is the owner of each control and frees it, so nothing is deleted here. The parent is
  // set apart from the owner: the edit belongs to the form but sits in the panel, and the printed
  // tree has to follow the parent.
  auto* panel = new TPanel(&form);
  panel->SetName("Panel1");
  panel->SetParent(&form);
  panel->SetAlign(alTop);
  auto* edit = new TEdit(&form);
  edit->SetName("edtCustomer");
  edit->SetParent(panel);
  edit->SetBounds(5, 6, 100, 21);
  edit->SetText("ACME");
  auto* scroll = new zuv::kelScrollControl::TkelScrollControl(&form);
  scroll->SetName("Scroll1");
  scroll->SetParent(&form);
  scroll->SetKind(sbVertical);
  zuv::rtl::TMemoryStream s;
  zuv::rtl::WriteComponent(&s, &form);
  const fs::path path = zuv::test::Sandbox::Root() / "main.frm";
  // The stream holds binary data that may contain zero bytes, so the string is built with its
  // length.
  zuv::test::WriteHostFile(path, std::string(static_cast<const char*>(s.Memory()),
                                             static_cast<size_t>(s.Size())));
  return path;
}

// Each level indents by two spaces, and a property stands one level deeper than its control: the
// panel at 2, its edit at 4, the edit's Text at 6. The root is printed as TForm, not as TMainForm.
TEST(FormCli, PrintsTheControlsByParentWithBoundsAndProperties) {
  const fs::path path = WriteForm();
  auto r = RunCli("form " + path.string());
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("Main: TForm (10, 20, 300, 200)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  Caption = 'Orders'\n"), std::string::npos);
  // The width and height are left open because alTop lets the form decide the panel's size.
  EXPECT_NE(r.out.find("  Panel1: TPanel (0, 0, "), std::string::npos);
  EXPECT_NE(r.out.find("    edtCustomer: TEdit (5, 6, 100, 21)\n"), std::string::npos);
  EXPECT_NE(r.out.find("      Text = 'ACME'\n"), std::string::npos);
  // WriteForm sets no font, so this value comes from the defaults and must be printed all the
  // same.
  EXPECT_NE(r.out.find("      Font.Name = 'Tahoma'\n"), std::string::npos);
  EXPECT_NE(r.out.find("  Scroll1: TkelScrollControl"), std::string::npos);
  EXPECT_NE(r.out.find("    Kind = sbVertical\n"), std::string::npos);
}

TEST(FormCli, DamagedOrMissingFilesFailCleanly) {
  const fs::path path = WriteForm();
  const std::string whole = zuv::test::ReadHostFile(path);
  const fs::path cut = zuv::test::Sandbox::Root() / "cut.frm";
  // An empty file, two cuts near the start and one in the middle: each must end in an error with
  // exit code 1, not in a crash or a partial success.
  for (std::size_t n : {std::size_t{0}, std::size_t{3}, std::size_t{9}, whole.size() / 2}) {
    zuv::test::WriteHostFile(cut, whole.substr(0, n));
    auto r = RunCli("form " + cut.string());
    EXPECT_EQ(r.code, 1) << n;
    EXPECT_NE(r.err.find("form"), std::string::npos) << n;
  }
  EXPECT_EQ(RunCli("form").code, 2);
  EXPECT_EQ(RunCli("form " + (zuv::test::Sandbox::Root() / "none.frm").string()).code, 1);
}

}  // namespace
