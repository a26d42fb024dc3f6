#pragma once
// The one exception type of the updater: a numbered error. Handlers read the code only. The codes
// belong to the layers that raise them (midi/, protocol/ and engine/ ErrorCodes.h); their texts to
// the application.

#include <cstdint>
#include <exception>
#include <string>

namespace orsa {

class CGenericException : public std::exception {
 public:
  CGenericException(int32_t code, int32_t detail) : code_(code), detail_(detail) {}
  ~CGenericException() override = default;
  virtual int32_t Code() const { return code_; }
  // The platform's result code for a port that would not open, 0 otherwise; carried, never shown.
  virtual int32_t Detail() const { return detail_; }
  virtual const std::wstring& Message() const { return message_; }

 private:
  int32_t code_;
  int32_t detail_;
  std::wstring message_;
};

[[noreturn]] inline void Raise(int32_t code, int32_t detail = 0) {
  throw CGenericException(code, detail);
}

}  // namespace orsa
