// Generated variable names.
#include "cvxc/MemberSemantics/generatedNames.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/symbolTable.h"

#include <string>
#include <vector>

namespace cvx::compiler::generatedNames {

using namespace eTree;

eName variableName(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  // The text as the symbol table keeps it, for the run like the symbol.
  return eName{runtime::InsertSymbol(lower.c_str()), std::u16string_view(runtime::InsertSymbol(text))};
}

// The fixed names are made once: their symbols and texts live for the run.
eName thisObjectVariable() {
  static const eName name = variableName(u"#ThisObject");
  return name;
}

eName parameterVariable(std::uint32_t number) {
  static std::vector<eName> made; // by number, each made at its first use
  if (made.size() <= number) made.resize(number + 1);
  if (!made[number].symbol) made[number] = variableName(u"#Param" + decimalText(number));
  return made[number];
}

eName delegateArgument(std::uint32_t position) {
  return mkName(u"X@" + decimalText(position));
}

eName propertyValueVariable() {
  static const eName name = variableName(u"#P");
  return name;
}

} // namespace cvx::compiler::generatedNames
