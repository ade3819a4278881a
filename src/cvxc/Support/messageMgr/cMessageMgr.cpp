// Each parser report becomes one error of the message manager (so the /Warnings settings, the
// counting and the display treat it as any other error). Even the parser's internal error is an
// error, not a fatal one: it does not stop the compiler by itself.
#include "cvxc/Support/messageMgr/cMessageMgr.h"

#include "cvxc/Support/messageMgr/messageMgr.h"

namespace cvx::compiler {

namespace {
void report(const basicTypes::cursor& position, const message::message& m) {
  messageMgr::errorAndContinueNoValidity(position, m);
}
} // namespace

void cMessageMgr::cInternalError(const cursor& position, std::u16string_view text) {
  report(position, message::internalerror(std::u16string(text)));
}
void cMessageMgr::cEndCompilerPhase(const cursor&) {}
void cMessageMgr::cSyntaxError(const cursor& position) {
  report(position, message::syntaxerror());
}
void cMessageMgr::cSyntaxErrorStackOverflow(const cursor& position) {
  report(position, message::syntaxerrorstackoverflow());
}
void cMessageMgr::cInvalidIntegralLiteral(const cursor& position) {
  report(position, message::invalidintegralliteral());
}
void cMessageMgr::cInvalidFloatingPointLiteral(const cursor& position) {
  report(position, message::invalidfloatingpointliteral());
}
void cMessageMgr::cInvalidCharacterLiteral(const cursor& position) {
  report(position, message::invalidcharacterliteral());
}
void cMessageMgr::cTokenExpected(const cursor& position, std::u16string_view token) {
  report(position, message::tokenexpected(std::u16string(token)));
}
void cMessageMgr::cInvalidEscapeSequence(const cursor& position) {
  report(position, message::invalidescsequence());
}
void cMessageMgr::cNotTerminatedLiteral(const cursor& position) {
  report(position, message::notterminatedliteral());
}
void cMessageMgr::cNotTerminatedComment(const cursor& position) {
  report(position, message::notterminatedcomment());
}
void cMessageMgr::cNotExpectedCharacter(const cursor& position, std::uint32_t code) {
  report(position, message::notexpectedcharacter(code));
}
void cMessageMgr::cNotExpectedEndOfFile(const cursor& position) {
  report(position, message::unexpectedendoffile());
}
void cMessageMgr::cLowerCaseIdentifierExpected(const cursor& position, std::u16string_view name) {
  report(position, message::lowelcaseidentificatorexpected(std::u16string(name)));
}

} // namespace cvx::compiler
