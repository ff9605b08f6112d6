/*
 * Tests creating and calling automation objects by class name. A provider registered under a name
 * makes the object, CreateOleObject wraps it in an OleVariant, and Call or Get reach its Invoke;
 * failures are compared by message through MessageOf. The registered names are shared between
 * tests, so each test that adds one removes it again, and creation depends on the calling thread
 * having initialised the component library.
 */
#include "zuvedazaro/platform/win/system/ole.h"

#include <gtest/gtest.h>

#include <thread>

#include "zuvedazaro/platform/rtl/exceptions.h"
#include "zuvedazaro/platform/rtl/strings.h"

namespace zuv::win {
namespace {

// A counter object: property Value, method Add(n).
class Counter : public IDispatchObject {
 public:
  // Names are matched without regard to case. Whatever matches neither branch, including Add with
  // a wrong number of arguments, ends in OleError, which has to throw because no value is returned
  // after it.
  OleVariant Invoke(std::string_view Name, TInvokeKind Kind,
                    const std::vector<rtl::Variant>& Args) override {
    if (rtl::SameText(Name, "Value") && Kind == TInvokeKind::PropertyGet) return rtl::Variant(value_);
    if (rtl::SameText(Name, "Add") && Args.size() == 1) {
      value_ += Args[0].AsInteger();
      return rtl::Variant(value_);
    }
    OleError(DISP_E_UNKNOWNNAME);
  }

 private:
  int32_t value_ = 0;
};

// Turns a raised EOleSysError into its text. Other exception types pass through and fail the test.
std::string MessageOf(const std::function<void()>& Fn) {
  try {
    Fn();
  } catch (const rtl::EOleSysError& e) {
    return e.Message();
  }
  return "<no error>";
}

TEST(Automation, ProvidersAreFoundWithoutRegardToCase) {
  RegisterOleProvider("Test.Counter", [] { return std::make_shared<Counter>(); });
  const OleVariant counter = CreateOleObject("test.COUNTER");
  ASSERT_TRUE(counter.IsObject());
  EXPECT_EQ(counter.Call("add", {rtl::Variant(5)}).Value().AsInteger(), 5);
  // The text "2" is converted by AsInteger, and the object keeps its state between calls: 5 + 2 =
  // 7.
  EXPECT_EQ(counter.Call("ADD", {rtl::Variant("2")}).Value().AsInteger(), 7);
  EXPECT_EQ(counter.Get("Value").Value().AsInteger(), 7);
  EXPECT_EQ(MessageOf([&] { counter.Call("Nothing"); }), "Unknown name.");
  EXPECT_THROW(counter.Value(), rtl::EVariantTypeCastError);
  const OleVariant plain(rtl::Variant(3));
  EXPECT_FALSE(plain.IsObject());
  EXPECT_THROW(plain.Call("Add"), rtl::EOleSysError);
  // Registering a null factory removes the name, which then fails like one that was not
  // registered.
  RegisterOleProvider("Test.Counter", nullptr);
  EXPECT_EQ(MessageOf([] { CreateOleObject("Test.Counter"); }), "Invalid class string");
}

TEST(Automation, UnknownIdentifiersRaise) {
  EXPECT_EQ(MessageOf([] { CreateOleObject("No.Such.Thing"); }), "Invalid class string");
  EXPECT_EQ(MessageOf([] { CreateOleObject(""); }), "Invalid class string");
}

TEST(Automation, TheSqlServerListProviderIsThereFromTheStart) {
  EXPECT_TRUE(CreateOleObject("SQLDMO.Application").IsObject());
}

TEST(Automation, OtherThreadsMustInitialiseTheComponentLibrary) {
  EXPECT_TRUE(IsCoInitialized()) << "the main thread counts";
  // A new thread is needed because initialisation is counted per thread and the main one already
  // counts as initialised.
  std::thread([] {
    EXPECT_FALSE(IsCoInitialized());
    EXPECT_EQ(MessageOf([] { CreateOleObject("SQLDMO.Application"); }),
              "CoInitialize has not been called.");
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_TRUE(CreateOleObject("SQLDMO.Application").IsObject());
    // Two initialisations need two calls to undo them, so the thread is still initialised after
    // this one.
    CoUninitialize();
    EXPECT_TRUE(IsCoInitialized());
    CoUninitialize();
    EXPECT_FALSE(IsCoInitialized());
    CoUninitialize();  // one too many changes nothing
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  }).join();
  // The parameter is reserved and must be null.
  int x = 0;
  EXPECT_NE(CoInitialize(&x), S_OK);
}

TEST(Automation, AFactoryThatMakesNothingFails) {
  // The name is known but the factory returns an empty pointer, so the message differs from the
  // one for an unknown class.
  RegisterOleProvider("Test.Broken", [] { return std::shared_ptr<IDispatchObject>(); });
  EXPECT_EQ(MessageOf([] { CreateOleObject("Test.Broken"); }), "Unspecified error");
  RegisterOleProvider("Test.Broken", nullptr);
}

}  // namespace
}  // namespace zuv::win
