// The option reader's reports through the message manager (see optionReports.h).

#include "cvxc/Support/compilerOptions/optionReports.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler::optionReports {

// Builds the messages for bad options and hands them to the message manager. All but
// invalidOptionAt report without a position, and all but recursiveRedirection return, so the
// reader can go on.
void invalidOption(std::u16string_view text) {
  messageMgr::errorAndContinueWithoutCursor(message::invalidoption(std::u16string(text)));
}

void invalidOptionAt(const basicTypes::cursor& where, std::u16string_view text) {
  messageMgr::errorAndContinue(where, message::invalidoption(std::u16string(text)));
}

void unexpectedValue(std::u16string_view value, std::u16string_view optionName) {
  messageMgr::errorAndContinueWithoutCursor(
      message::invalidoptionunexpectedvalue(std::u16string(value), std::u16string(optionName)));
}

void wrongValue(std::u16string_view valueText, std::u16string_view optionName) {
  messageMgr::errorAndContinueWithoutCursor(
      message::invalidoptionwrongvalue(std::u16string(valueText), std::u16string(optionName)));
}

// Declared noreturn, so systemError must raise here; coming back to the caller would be undefined
// behaviour. Callers rely on this and have no return of their own after the call.
void recursiveRedirection(std::u16string_view fileName) {
  messageMgr::systemError(message::invalidoptionrecursiveredirection(std::u16string(fileName)));
}

} // namespace cvx::compiler::optionReports
