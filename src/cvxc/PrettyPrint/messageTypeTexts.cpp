// The message printer's type texts, handed to the tree's message texts (eTools/typeTextPrinter.h)
// before main runs. The tree's library asks every program that links it to link this file too
// (the linker option on cvx_messageTypeTextsSet in src/cvxc/CMakeLists.txt), so a program that
// writes a message with a type always has the printer.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/eTree/eTools/typeTextPrinter.h"

namespace cvx::compiler::PrettyPrint {
namespace {

class messageTypeTexts final : public eTree::eTools::typeTextPrinter {
public:
  std::u16string typeExpressionText(const eTree::eTypeExpression* type) const override {
    return eTreePP_noBox::_format_eTypeExpression(type);
  }
  std::u16string typeVariableText(const eTree::eTypeVariable* variable) const override {
    stringOutput text;
    eTreePP_noBox printer(text);
    printer.pp_eTypeVariable(variable);
    return text.take();
  }
};

const messageTypeTexts messageTypeTextPrinter;

} // namespace
} // namespace cvx::compiler::PrettyPrint

// Set while the program starts; the linker option names it, which brings this file in.
extern "C" {
extern const bool cvx_messageTypeTextsSet;
const bool cvx_messageTypeTextsSet =
    (cvx::compiler::eTree::eTools::setTypeTextPrinter(cvx::compiler::PrettyPrint::messageTypeTextPrinter),
     true);
}
