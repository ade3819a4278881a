// The parser's message callback: the object that phase 1 hands to the parser library. Each
// operation records one diagnostic of the message table as an error through the message manager;
// cEndCompilerPhase records nothing. The object has no state.
#pragma once

#include "cvxcgen/parser/cMessageMgr_interface.h"

namespace cvx::compiler {

class cMessageMgr final : public cvx::cgen::cMessageMgr_interface {
public:
  void cInternalError(const cursor& position, std::u16string_view text) override;
  void cEndCompilerPhase(const cursor& position) override;
  void cSyntaxError(const cursor& position) override;
  void cSyntaxErrorStackOverflow(const cursor& position) override;
  void cInvalidIntegralLiteral(const cursor& position) override;
  void cInvalidFloatingPointLiteral(const cursor& position) override;
  void cInvalidCharacterLiteral(const cursor& position) override;
  void cTokenExpected(const cursor& position, std::u16string_view token) override;
  void cInvalidEscapeSequence(const cursor& position) override;
  void cNotTerminatedLiteral(const cursor& position) override;
  void cNotTerminatedComment(const cursor& position) override;
  void cNotExpectedCharacter(const cursor& position, std::uint32_t code) override;
  void cNotExpectedEndOfFile(const cursor& position) override;
  void cLowerCaseIdentifierExpected(const cursor& position, std::u16string_view name) override;
};

} // namespace cvx::compiler
