// Integers known while compiling: the values of literals, constants and constant expressions,
// domain bounds, sizes and alignments. compileTimeIntSupport (compileTimeIntSupport.h) does the
// arithmetic on them; this header holds the value types and the one error the arithmetic raises.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace cvx::compiler {

// 64 bits in two's complement; the signed view is the value itself, the unsigned view reads the
// same bits as 0 .. 18446744073709551615.
using compileTimeInt = std::int64_t;
using compileTimeFloat = double;

namespace basicTypes {

// A compile-time value with its signedness: isSigned true reads the bits as signed, false as
// unsigned. Every operation makes a new value.
struct compileTimeInt_ex {
  std::int64_t value = 0;
  bool isSigned = true;
  friend constexpr bool operator==(const compileTimeInt_ex&, const compileTimeInt_ex&) = default;
};

} // namespace basicTypes

// What went wrong in compile-time arithmetic. The callers turn it into a diagnostic at the
// position of the expression; it is never an internal error of the compiler.
class compileTimeIntError : public std::exception {
public:
  enum class kind : std::uint8_t {
    overflow,     // "Integral overflow"
    divideByZero, // "Integral divide by zero"
    unsupported,  // a value outside the range of a conversion: "Unsupported: <value>"
    notANumber    // a text that is no unsigned 64-bit number
  };
  // expression: the operation written with its operands ("9223372036854775807 + 1"), or the
  // value that does not convert; it completes the diagnostic.
  compileTimeIntError(kind k, std::u16string predicateName, std::u16string text,
                      std::u16string expression = {});

  kind getKind() const { return kind_; }
  // The operation that raised it, e.g. "compilerInt2UInt32".
  const std::u16string& predicateName() const { return predicateName_; }
  // The error's own text, e.g. "Integral overflow" or "Unsupported: 4294967296".
  const std::u16string& text() const { return text_; }
  const std::u16string& expression() const { return expression_; }
  const char* what() const noexcept override { return what_.c_str(); }

private:
  kind kind_;
  std::u16string predicateName_;
  std::u16string text_;
  std::u16string expression_;
  std::string what_;
};

} // namespace cvx::compiler
