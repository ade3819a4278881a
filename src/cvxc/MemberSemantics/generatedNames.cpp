// Generated variable names.
#include "cvxc/MemberSemantics/generatedNames.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/symbolTable.h"

#include <string>

namespace cvx::compiler::generatedNames {

using namespace eTree;

eName variableName(std::u16string_view text) {
  std::u16string lower(text);
  for (char16_t& c : lower)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return eName{runtime::InsertSymbol(lower.c_str()), mkName(text).text};
}

eName thisObjectVariable() {
  return variableName(u"#ThisObject");
}

eName parameterVariable(std::uint32_t number) {
  return variableName(u"#Param" + decimalText(number));
}

eName delegateArgument(std::uint32_t position) {
  return mkName(u"X@" + decimalText(position));
}

eName propertyValueVariable() {
  return variableName(u"#P");
}

} // namespace cvx::compiler::generatedNames
