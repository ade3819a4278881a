// Exception-handling terms: a try term with its handlers becomes nested trap and finally terms,
// the first handler innermost. Each node spans the code it protects and its own handler; the
// outermost one reaches the end of the try term. Try terms stand only inside clauses.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/y2eTranslator/y2eTerms.h"

#include <optional>

namespace cvx::compiler::y2eTranslator {

using namespace eTree;

namespace {

// The handler's span: from the wrapped term to the handler's end, or to the try term's end for
// the last handler.
cursor _mk_tryHandlerCursor(std::optional<basicTypes::packedCursor> end, const cursor& handler,
                            const eTerm* wrapped) {
  cursor to = handler;
  if (end) to.end = *end;
  return basicTypes::_fromToCursor(eTools::_getCursor_eTerm(wrapped), to);
}

bool isVariableOkForCatchFilter(const eLocation* location) {
  return eTree::is<eLocation::variablename>(location) || eTree::is<eLocation::anonymous>(location);
}

const eLocation* _translateTryHandlerCatchFilter_withCheck(const yTerm* filter) {
  const eTerm* translated = _translateTerm(filter);
  if (eTree::is<eTerm::location>(translated) &&
      isVariableOkForCatchFilter(eTree::as<eTerm::location>(translated).where))
    return eTree::as<eTerm::location>(translated).where;
  const cursor at = eTools::_getCursor_eTerm(translated);
  messageMgr::errorAndContinue(at, message::tokenexpected(u"named or anonymous variable"));
  return mkLocation::anonymous(eVariableInfo::_new(at));
}

const eTerm* _translateTryHandler(std::optional<basicTypes::packedCursor> end, const eTerm* wrapped,
                                  const yTryHandler* handler) {
  if (yTree::is<yTryHandler::catchhandler>(handler)) {
    const auto& h = yTree::as<yTryHandler::catchhandler>(handler);
    const eLocation* filter = _translateTryHandlerCatchFilter_withCheck(h.exception);
    const eTerm* body = _translateTerm(h.handler);
    const cursor at = _mk_tryHandlerCursor(end, h.cursor, wrapped);
    return mkTerm::trapterm(eFormulaInfo::_new(at), wrapped, filter, body);
  }
  const auto& h = yTree::as<yTryHandler::finallyhandler>(handler);
  const eTerm* body = _translateTerm(h.body);
  const cursor at = _mk_tryHandlerCursor(end, h.cursor, wrapped);
  return mkTerm::finallyterm(eFormulaInfo::_new(at), wrapped, body);
}

} // namespace

const eTerm* _translateTryCatchTerm(const cursor& at, const yTerm* body, yList<yTryHandler> handlers) {
  if (!isInsideClause() || handlers.empty()) {
    messageMgr::errorAndContinue(at, message::syntaxerror());
    return mkTerm::succeedterm(eSucceedTermInfo::_new(at));
  }
  const eTerm* result = _translateTerm(body);
  for (const yListCell* cell = handlers.cells(); cell; cell = cell->next) {
    const std::optional<basicTypes::packedCursor> end =
        cell->next ? std::nullopt : std::optional<basicTypes::packedCursor>(at.end);
    result = _translateTryHandler(end, result, static_cast<const yTryHandler*>(cell->element));
  }
  return result;
}

} // namespace cvx::compiler::y2eTranslator
