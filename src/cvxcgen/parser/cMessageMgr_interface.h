// The parser's only channel back to the compiler's diagnostics: one operation per kind of
// lexical or syntax problem. The compiler implements it (class `cMessageMgr`) and hands an
// object to the parser entry; every operation but cEndCompilerPhase records one error.
#pragma once

#include <cstdint>
#include <string_view>

namespace cvx::compiler::basicTypes {
struct cursor;
}

namespace cvx::cgen {

// Operations in the order the compiler's object provides them. Every call is independent; the
// parser keeps no reference to the object after the parse returns.
class cMessageMgr_interface {
public:
  using cursor = cvx::compiler::basicTypes::cursor;

  // "Internal error: %" (98), Text filled in.
  virtual void cInternalError(const cursor& position, std::u16string_view text) = 0;
  // Records nothing: the parser calls it when it reports at the same position over and over.
  virtual void cEndCompilerPhase(const cursor& position) = 0;
  // "Syntax error" (150).
  virtual void cSyntaxError(const cursor& position) = 0;
  // "Overflow during syntax parse" (158).
  virtual void cSyntaxErrorStackOverflow(const cursor& position) = 0;
  // "Invalid integer literal format" (110).
  virtual void cInvalidIntegralLiteral(const cursor& position) = 0;
  // "Invalid floating literal format" (111).
  virtual void cInvalidFloatingPointLiteral(const cursor& position) = 0;
  // "Invalid character literal format" (112).
  virtual void cInvalidCharacterLiteral(const cursor& position) = 0;
  // "Syntax error: '%' is expected" (161), with the expected token's text as given.
  virtual void cTokenExpected(const cursor& position, std::u16string_view token) = 0;
  // "Invalid escape sequence" (113).
  virtual void cInvalidEscapeSequence(const cursor& position) = 0;
  // "Unterminated literal" (115).
  virtual void cNotTerminatedLiteral(const cursor& position) = 0;
  // "Unexpected end of file - unterminated comment" (116).
  virtual void cNotTerminatedComment(const cursor& position) = 0;
  // "Unexpected character with code 0x%04X" (117), with the UTF-16 code unit.
  virtual void cNotExpectedCharacter(const cursor& position, std::uint32_t code) = 0;
  // "Unexpected end of file" (173).
  virtual void cNotExpectedEndOfFile(const cursor& position) = 0;
  // "The identifier '%' must start with a lowercase letter" (155), with the name as written.
  virtual void cLowerCaseIdentifierExpected(const cursor& position, std::u16string_view name) = 0;

  virtual ~cMessageMgr_interface() = default;
};

} // namespace cvx::cgen
