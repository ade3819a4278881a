// The value that an option handler hands to a value assigner, and the assigner's type. An
// assigner changes its settings and returns true, or returns false and changes nothing; the
// caller then reports the value as one the option cannot use.
#pragma once

#include "cvxc/Support/compilerOptions/optionValues.h"

#include <cstdint>
#include <string>
#include <variant>

namespace cvx::compiler {

struct noParamValue {
  friend bool operator==(const noParamValue&, const noParamValue&) = default;
};

// A warning setting as written: a group name (number 0) or a message number, with its kind.
struct warningValue {
  std::u16string name;
  std::uint32_t number;
  warningKind kind;
  friend bool operator==(const warningValue&, const warningValue&) = default;
};

// noparamvalue(), boolean(b), string(text), warning(name, number, kind).
using paramValue = std::variant<noParamValue, bool, std::u16string, warningValue>;

using valueAssigner = bool (*)(optionState& options, const paramValue& value);

// The value as the "cannot use the value" report shows it: the text of a string, ON or OFF for
// a boolean, the term text for the others.
std::u16string _paramValue2Message(const paramValue& value);

} // namespace cvx::compiler
