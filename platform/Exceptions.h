// The exception classes every layer raises, and the assertion used for programming errors.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace vel {

// A failure with a message meant for the user; the event loop shows it in an error box.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

class EStreamError : public Exception {
  using Exception::Exception;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};

// A violated precondition: a fault in the program, not in the user's input.
class EAssertionFailed : public Exception {
  using Exception::Exception;
};

// printf-style formatting of a message template ("Cannot open file %s").
std::string FormatMessage(const char* format, std::string_view argument);
std::string FormatMessage(const char* format, long long argument);

[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file,
                                  int line);

}  // namespace vel

#define VEL_ASSERT(condition, message)                                   \
  do {                                                                   \
    if (!(condition)) ::vel::AssertionFailed(#condition, message, __FILE__, __LINE__); \
  } while (0)
