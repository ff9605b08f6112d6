// The platform's exception hierarchy. Every class derives from Exception, whose message is
// kept unchanged; what() returns the same text.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zuv::rtl {

class Exception : public std::exception {
 public:
  explicit Exception(std::string Msg) : msg_(std::move(Msg)) {}
  const std::string& Message() const noexcept { return msg_; }
  void SetMessage(std::string Msg) { msg_ = std::move(Msg); }
  const char* what() const noexcept override { return msg_.c_str(); }

 private:
  std::string msg_;
};

#define ZUV_DECLARE_EXCEPTION(Name, Base) \
  class Name : public Base {              \
   public:                                \
    using Base::Base;                     \
  }

// Silent exception: raised to abandon an operation without an error message.
class EAbort : public Exception {
 public:
  explicit EAbort(std::string Msg = "Operation aborted") : Exception(std::move(Msg)) {}
};

// "Assertion failure (UNIT, line N)"; the unit and line are kept for callers.
class EAssertionFailed : public Exception {
 public:
  EAssertionFailed(std::string Unit, int32_t Line);
  const std::string& Unit() const noexcept { return unit_; }
  int32_t Line() const noexcept { return line_; }

 private:
  std::string unit_;
  int32_t line_;
};

// I/O failure with the OS (Win32) error code.
class EInOutError : public Exception {
 public:
  EInOutError(std::string Msg, uint32_t ErrorCode) : Exception(std::move(Msg)), code_(ErrorCode) {}
  uint32_t ErrorCode() const noexcept { return code_; }

 private:
  uint32_t code_;
};

// Failure of an operating-system call, with its Win32 error code.
class EOSError : public Exception {
 public:
  EOSError(std::string Msg, uint32_t ErrorCode) : Exception(std::move(Msg)), code_(ErrorCode) {}
  uint32_t ErrorCode() const noexcept { return code_; }

 private:
  uint32_t code_;
};

ZUV_DECLARE_EXCEPTION(EStreamError, Exception);
ZUV_DECLARE_EXCEPTION(EFOpenError, EStreamError);
ZUV_DECLARE_EXCEPTION(EFCreateError, EStreamError);
ZUV_DECLARE_EXCEPTION(EReadError, EStreamError);
ZUV_DECLARE_EXCEPTION(EWriteError, EStreamError);
ZUV_DECLARE_EXCEPTION(EListError, Exception);
ZUV_DECLARE_EXCEPTION(EStringListError, Exception);
ZUV_DECLARE_EXCEPTION(EVariantError, Exception);
ZUV_DECLARE_EXCEPTION(EVariantTypeCastError, EVariantError);
ZUV_DECLARE_EXCEPTION(EConvertError, Exception);
ZUV_DECLARE_EXCEPTION(EMathError, Exception);
ZUV_DECLARE_EXCEPTION(EZeroDivide, EMathError);
ZUV_DECLARE_EXCEPTION(EInvalidOp, EMathError);
ZUV_DECLARE_EXCEPTION(EOverflow, EMathError);
ZUV_DECLARE_EXCEPTION(EIntError, Exception);
ZUV_DECLARE_EXCEPTION(EDivByZero, EIntError);
ZUV_DECLARE_EXCEPTION(ERangeError, EIntError);
ZUV_DECLARE_EXCEPTION(EAbstractError, Exception);
ZUV_DECLARE_EXCEPTION(EOutOfMemory, Exception);
ZUV_DECLARE_EXCEPTION(EResNotFound, Exception);
ZUV_DECLARE_EXCEPTION(EOleSysError, Exception);
ZUV_DECLARE_EXCEPTION(EIniFileException, Exception);
ZUV_DECLARE_EXCEPTION(EZCompressionError, Exception);
ZUV_DECLARE_EXCEPTION(EZDecompressionError, Exception);
// Graphics: an operation the graphic cannot do, and image data that cannot be read.
ZUV_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception);
ZUV_DECLARE_EXCEPTION(EInvalidGraphic, Exception);

// Messages the platform uses for its own errors (the %d is filled by the raiser).
inline constexpr const char* SListIndexError = "List index out of bounds (%d)";
inline constexpr const char* SListCountError = "List count out of bounds (%d)";
inline constexpr const char* SListCapacityError = "List capacity out of bounds (%d)";
inline constexpr const char* SSortedListError = "Operation not allowed on sorted list";
inline constexpr const char* SDuplicateString = "String list does not allow duplicates";
inline constexpr const char* SDuplicateItem = "List does not allow duplicates ($0%x)";
inline constexpr const char* SReadError = "Stream read error";
inline constexpr const char* SWriteError = "Stream write error";
inline constexpr const char* SDivByZero = "Division by zero";
inline constexpr const char* SRangeError = "Range check error";
inline constexpr const char* SZeroDivide = "Floating point division by zero";
inline constexpr const char* SInvalidOp = "Invalid floating point operation";
inline constexpr const char* SOverflow = "Floating point overflow";

}  // namespace zuv::rtl
