// Debug output: the texts msg shows, the DataStr texts, MsgBox styles and answers, the MsgF
// file and ErrorLookup.
#include "zuvedazaro/frame/debug.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/vcl/recording_dialogs.h"
#include "support/hostfiles.h"
#include "support/tempdrive.h"
#include "support/winereadonly.h"
#include "zuvedazaro/platform/rtl/datetime.h"
#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/floattext.h"
#include "zuvedazaro/platform/vcl/application.h"
#include "zuvedazaro/platform/win/kernel/errors.h"

namespace kf = zuv::kelfunction;
namespace rtl = zuv::rtl;
namespace vcl = zuv::vcl;

namespace {

// The recorder stands in for real dialogs, so nothing waits for a click. Each test has a new one,
// and its requests are listed in the order of the calls.
class DebugOutput : public ::testing::Test {
 protected:
  // Application is shared by the whole program, so the title is set before each test for the
  // caption checks to rely on.
  void SetUp() override { vcl::Application->SetTitle("Debug Title"); }
  // The texts of the dialogs shown so far.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& r : dialogs_.Requests()) texts.push_back(r.Text);
    return texts;
  }

  zuv::test::RecordingDialogs dialogs_;
};

TEST_F(DebugOutput, MsgShowsEachKindOfValueInAnOkDialog) {
  kf::msg(rtl::AnsiString("plain"));
  kf::msg();
  kf::msg(rtl::TPoint{3, -4});
  kf::msg(rtl::TSize{10, 20});
  kf::msg(rtl::TRect{1, 2, 3, 4});
  // msg writes a pointer in hexadecimal without leading zeros, while DataStr writes it in decimal:
  // 0xBEEF is "$BEEF" here and "48879" there.
  kf::msg(reinterpret_cast<const void*>(uintptr_t{0xBEEF}));
  kf::msg(static_cast<const void*>(nullptr));
  // Comparing the whole list checks the number of dialogs too: seven calls, seven texts, with an
  // empty one for the call without arguments.
  EXPECT_EQ(Texts(), (std::vector<std::string>{
                         "plain", "", "X=3\r\nY=-4", "cx:10\r\ncy:20",
                         "left      :1\r\ntop      :2\r\nright    :3\r\nbottom:4", "$BEEF", "$0"}));
  for (const auto& r : dialogs_.Requests()) {
    EXPECT_EQ(r.Kind, vcl::TDialogKind::MessageDlg);
    EXPECT_EQ(r.Caption, "Debug Title");
    EXPECT_EQ(r.Buttons, vcl::DlgButtons({vcl::mbOK}));
  }
}

TEST_F(DebugOutput, MsgOfAVariantFollowsItsKind) {
  struct Case {
    rtl::Variant Value;
    std::string Shown;
  };
  // Dates count days, with the time as the fraction, so 0.5 is noon. Their expected texts come
  // from the same rtl functions, which keeps the test independent of the local date format. The
  // shift is done in long long because 40 places exceed a 32-bit int.
  const Case cases[] = {
      {rtl::Variant(false), "false"},
      {rtl::Variant(true), "true"},
      {rtl::Variant::FromDate(0.5), rtl::TimeToStr(0.5)},
      {rtl::Variant::FromDate(1.0), rtl::TimeToStr(1.0)},  // not above 1: the time alone
      {rtl::Variant::FromDate(45000.25), rtl::DateTimeToStr(45000.25)},
      {rtl::Variant(static_cast<long long>(1) << 40), "1099511627776"},
      {rtl::Variant(int32_t{-7}), "-7"},
      {rtl::Variant(uint8_t{200}), "200"},
      {rtl::Variant(uint32_t{0xFFFFFFFF}), "-1"},  // its 32-bit integer value
      {rtl::Variant("text"), "text"},
      {rtl::Variant(u"wide"), "wide"},
      {rtl::Variant(2.5), rtl::FloatToStr(2.5)},
      {rtl::Variant(1.0 / 3), rtl::FloatToStr(1.0 / 3)},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    kf::msg(c.Value);
    expected.push_back(c.Shown);
  }
  EXPECT_EQ(Texts(), expected);
}

// These differ from msg() without arguments, which does open a dialog, with an empty text.
TEST_F(DebugOutput, MsgOfEmptyNullOrArrayVariantsOpensNoDialog) {
  kf::msg(rtl::Variant());
  kf::msg(rtl::Variant::Null());
  kf::msg(rtl::VarArrayCreate({0, 1}, rtl::varVariant));
  EXPECT_TRUE(dialogs_.Requests().empty());
}

// The labels and spacing differ from those of msg for the same types, and the truth values are
// capitalised here, so the two sets of texts cannot be shared.
TEST(DataStr, TextsOfValues) {
  EXPECT_EQ(kf::DataStr(true), "True");
  EXPECT_EQ(kf::DataStr(false), "False");
  EXPECT_EQ(kf::DataStr(rtl::TPoint{-1, 2}), "X:-1 Y:2");
  EXPECT_EQ(kf::DataStr(rtl::TSize{0, 7}), "cx:0 cy:7");
  EXPECT_EQ(kf::DataStr(rtl::TRect{1, 2, 3, 4}), "Left:  1\r\ntop:   2\r\nright: 3\r\nbottom: 4");
  EXPECT_EQ(kf::DataStr(static_cast<const void*>(nullptr)), "0");
  EXPECT_EQ(kf::DataStr(reinterpret_cast<const void*>(uintptr_t{48879})), "48879");
  // The low 32 bits as a signed number.
  EXPECT_EQ(kf::DataStr(reinterpret_cast<const void*>(uintptr_t{0x1FFFFFFFF})), "-1");
}

TEST_F(DebugOutput, MsgBoxBuildsItsStyleFromTheCodes) {
  struct Case {
    int32_t Buttons, Icon, Default;
    uint32_t Style;
  };
  // Each code sets one hexadecimal digit on top of 0x40000. For {3, 2, 2} the buttons give 4, the
  // icon 0x20 and the default 0x100, together 0x40124. Codes outside the known range, such as 5 or
  // -1, give the same style as 0.
  const Case cases[] = {
      {3, 2, 2, 0x40124}, {0, 0, 0, 0x40040}, {1, 1, 1, 0x40040},    {2, 3, 3, 0x40211},
      {4, 4, 4, 0x40333}, {5, 5, 5, 0x40040}, {-1, -1, -1, 0x40040},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(kf::MsgBoxStyle(c.Buttons, c.Icon, c.Default), c.Style)
        << c.Buttons << " " << c.Icon << " " << c.Default;
  }
  dialogs_.Answer({vcl::IDNO, {}});
  EXPECT_EQ(kf::MsgBox("Delete it?", 3, 2, 2), vcl::IDNO);
  // Without a scripted answer the default button: the second, No.
  EXPECT_EQ(kf::MsgBox("Delete it?", 3, 2, 2), vcl::IDNO);
  EXPECT_EQ(kf::MsgBox("Fine.", 0, 0, 0), vcl::IDOK);
  const auto& r = dialogs_.Requests();
  // Stops the test when a dialog is missing, as r[2] would then read past the end.
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].Kind, vcl::TDialogKind::MessageBox);
  EXPECT_EQ(r[0].Text, "Delete it?");
  EXPECT_EQ(r[0].Caption, "Debug Title");
  EXPECT_EQ(r[0].Style, 0x40124u);
  EXPECT_EQ(r[2].Style, 0x40040u);
}

// MsgF writes the fixed file c:\MsgF.txt. On Linux that is the temporary drive C: of a
// TempDrive; on Windows it is the system drive's root, so the test keeps whatever file was
// there and puts it back afterwards.
class MsgFFile {
 public:
#ifdef _WIN32
  MsgFFile() : path_("C:\\MsgF.txt") {
    std::error_code ec;
    // The old contents must be read before Remove deletes the file. If there was none, old_ stays
    // empty and the destructor only cleans up.
    if (std::filesystem::exists(path_, ec)) old_ = zuv::test::ReadHostFile(path_);
    Remove();
  }
  ~MsgFFile() {
    // Removing comes before writing back, since a test may have left the file read-only and the
    // write would then fail.
    Remove();
    if (old_) zuv::test::WriteHostFile(path_, *old_);
  }
#else
  MsgFFile() : path_(drive_.Host("MsgF.txt")) {}
#endif
  // A copy would remove and restore the same file a second time on Windows.
  MsgFFile(const MsgFFile&) = delete;
  MsgFFile& operator=(const MsgFFile&) = delete;
  std::string Get() const { return zuv::test::ReadHostFile(path_); }
  void Put(const std::string& Data) const { zuv::test::WriteHostFile(path_, Data); }
  const std::filesystem::path& Path() const { return path_; }

 private:
#ifdef _WIN32
  // Windows refuses to delete a read-only file, so write permission is added first. Errors go to
  // ec and are ignored: a missing file is normal here, and the destructor must not throw.
  void Remove() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove(path_, ec);
  }
  // Tells "no file" apart from an empty file, which has to be put back as well.
  std::optional<std::string> old_;
#else
  // Must stay declared before path_: members are initialised in this order, and path_ is made from
  // the drive.
  zuv::test::TempDrive drive_;
#endif
  std::filesystem::path path_;
};

TEST(MsgF, AppendsATimeStampedLinePerCall) {
  MsgFFile file;
  // The clock may move on during the call, so a reading is taken on each side and the stamp may
  // match either.
  const rtl::TDateTime before = rtl::Now();
  kf::MsgF("first");
  const rtl::TDateTime after = rtl::Now();
  kf::MsgF("second\twith tab");
  const std::string text = file.Get();
  const std::size_t br = text.find("\r\n");
  ASSERT_NE(br, std::string::npos) << text;
  const std::string line1 = text.substr(0, br);
  const std::size_t tab = line1.find('\t');
  ASSERT_NE(tab, std::string::npos);
  EXPECT_EQ(line1.substr(tab + 1), "first");
  // The stamp is the date-and-time text of the moment of the call.
  const std::string stamp = line1.substr(0, tab);
  EXPECT_TRUE(stamp == rtl::DateTimeToStr(before) || stamp == rtl::DateTimeToStr(after)) << stamp;
  const std::string line2 = text.substr(br + 2);
  ASSERT_GT(line2.size(), 2u);
  // The comparison starts at the first tab, the one after the stamp. The tab inside the message
  // must survive, and the break must end the file.
  EXPECT_EQ(line2.substr(line2.find('\t')), "\tsecond\twith tab\r\n");
}

TEST(MsgF, AFileThatCannotBeWrittenRaisesTheInputOutputError) {
  MsgFFile file;
  // The file has to exist before it can be made read-only, and its old line shows at the end that
  // a failed call changes nothing.
  file.Put("old\r\n");
#ifdef _WIN32
  // The read-only attribute.
  std::filesystem::permissions(file.Path(), std::filesystem::perms::owner_read |
                                                std::filesystem::perms::group_read |
                                                std::filesystem::perms::others_read);
  if (zuv::test::WineWritesReadOnlyFiles()) {
    // Wine run by root keeps read-only as the host's mode, which root's opens ignore: the line
    // is appended. Windows refuses, as the rest of the test states.
    kf::MsgF("written");
    const std::string text = file.Get();
    // The old line has 5 characters, and tab, text and break have 10. More than 15 means that a
    // stamp stands between them.
    ASSERT_GT(text.size(), 15u) << text;
    EXPECT_EQ(text.substr(0, 5), "old\r\n");
    EXPECT_EQ(text.substr(text.size() - 10), "\twritten\r\n");
    return;
  }
#else
  ASSERT_EQ(::chmod(file.Path().c_str(), 0444), 0);  // read-only
#endif
  try {
    kf::MsgF("lost");
    FAIL() << "MsgF returned";
  } catch (const rtl::EInOutError& e) {
    EXPECT_EQ(e.ErrorCode(), zuv::win::ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(file.Get(), "old\r\n");
}

// The break is added only to a text that was found, so an unknown code gives an empty string and
// not a bare break.
TEST(ErrorLookup, SystemTextsEndWithABreakAndUnknownCodesAreEmpty) {
  EXPECT_EQ(kf::ErrorLookup(2), "The system cannot find the file specified.\r\n");
  EXPECT_EQ(kf::ErrorLookup(5), zuv::win::SysErrorMessage(5) + "\r\n");
  EXPECT_EQ(kf::ErrorLookup(0xDEADBEEF), "");
}

}  // namespace
