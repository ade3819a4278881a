// The compile-time information functions (predicate_name() and the others become constants made
// while the term is linked) and the reading of a term written where a type is expected.
#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"
#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "platform/fileIdentity.h"
#include "platform/localTimeText.h"
#include "runtimeCore/packedCursor.h"

#include <exception>

namespace cvx::compiler::reservedTermsRewriter {

using namespace eTree;

// clauseName is null where there is no clause to name. That is reported at the given position and
// an empty text returned, so the caller can still build its constant and go on.
std::u16string _getPredicateName(const rewriteContext& context, const basicTypes::cursor& at) {
  if (context.clauseName) return std::u16string(*context.clauseName);
  messageMgr::errorAndContinue(at, message::illegalcompiletimepred());
  return {};
}

// Outside a clause the error comes from _getPredicateName and the text ends after `::`.
std::u16string _getPredicateFullName(const rewriteContext& context, const basicTypes::cursor& at) {
  std::u16string text = _getClassName(context);
  text += u"::";
  text += _getPredicateName(context, at);
  return text;
}

std::u16string _getClassName(const rewriteContext& context) {
  return context.currentScope ? context.currentScope->_message() : std::u16string();
}

// Both separators count, so `C:\src\main.cvx` and `src/main.cvx` each give `main.cvx`. A cursor
// without a file gives an empty text.
std::u16string _getSourceFileName(const basicTypes::cursor& at) {
  if (!at.file) return {};
  const std::u16string path = at.file->_getFileName();
  const std::size_t separator = path.find_last_of(u"\\/");
  if (separator != std::u16string::npos) return path.substr(separator + 1);
  // A drive prefix without a separator ("C:main.cvx").
  if (path.size() >= 2 && path[1] == u':') return path.substr(2);
  return path;
}

std::uint32_t _getSourceLineNo(const basicTypes::cursor& at) {
  return runtime::unpackCursor(at.start).line;
}

std::u16string _getSourceFileTimeStamp(const basicTypes::cursor& at) {
  if (!at.file) return {};
  // Fetched outside the try block because the handler below needs the path for its message.
  const std::u16string path = at.file->_getFileName();
  try {
    return platform::localTimeText(platform::getFileProperties(path).lastWriteTime);
  } catch (...) {
    // A file that can't be queried is reported with the system's text, and the constant becomes
    // empty; the exception goes no further.
    messageMgr::errorAndContinue(
        at,
        message::fileerror(path, u"GetFileProperties", message::_getSystemMessage(std::current_exception())));
    return {};
  }
}

// A plain name becomes a type name that keeps its scope and its source position, and a type
// expression is handed on as it is. Other terms are reported, and the result is a notypeexpression
// node, so callers get no null.
const eTypeExpression* _term2TypeExpression(const eTerm* term) {
  if (is<eTerm::namedterm>(term)) {
    const auto& named = as<eTerm::namedterm>(term);
    const eTypeName* name = mk_eTypeName(eTypeNameInfo::_new(named.selector->info->_getCursor()), named.scope,
                                         named.selector->name);
    return mkTypeExpression::typename_(name);
  }
  if (is<eTerm::typeexpressionterm>(term)) return as<eTerm::typeexpressionterm>(term).type;
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(term), message::domainexpected());
  return mkTypeExpression::notypeexpression();
}

// A term that is already a type expression comes back as the same node, so applying this twice
// changes nothing.
const eTerm* _term2typeExpressionTerm(const eTerm* term) {
  if (is<eTerm::typeexpressionterm>(term)) return term;
  return mkTerm::typeexpressionterm(eBaseInfo::_new(eTools::_getCursor_eTerm(term)),
                                    _term2TypeExpression(term));
}

} // namespace cvx::compiler::reservedTermsRewriter
