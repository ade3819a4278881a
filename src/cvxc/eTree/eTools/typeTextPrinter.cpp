// The one printer of type texts for messages, set once when the program starts.
#include "cvxc/eTree/eTools/typeTextPrinter.h"

#include <stdexcept>

namespace cvx::compiler::eTree::eTools {
namespace {

const typeTextPrinter* printerInUse = nullptr;

} // namespace

void setTypeTextPrinter(const typeTextPrinter& printer) {
  printerInUse = &printer;
}

const typeTextPrinter& typeTexts() {
  if (!printerInUse)
    throw std::logic_error(
        "no printer of type texts: the program does not link PrettyPrint/messageTypeTexts.cpp");
  return *printerInUse;
}

} // namespace cvx::compiler::eTree::eTools
