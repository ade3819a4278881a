// A run-time error of the portable core: its number and its finished text, raised as a C++
// exception (for example 314 "Wrong number of arguments in the format string").
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace cvx::runtime {

class runTimeError : public std::exception {
public:
  runTimeError(std::uint32_t code, std::u16string text);
  std::uint32_t code() const { return code_; }
  const std::u16string& text() const { return text_; }
  const char* what() const noexcept override { return what_.c_str(); }

private:
  std::uint32_t code_;
  std::u16string text_;
  std::string what_;
};

} // namespace cvx::runtime
