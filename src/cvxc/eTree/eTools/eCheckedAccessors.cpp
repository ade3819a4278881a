// Term types and member-kind checked accessors; a member of the wrong kind is a fault of the
// compiler and stops the unit with an internal error at the member's position.
#include "cvxc/eTree/eTools/eCheckedAccessors.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eArrowTypes.h"
#include "cvxc/eTree/eTools/eCursors.h"

#include <vector>

namespace cvx::compiler::eTree::eTools {

namespace {
// The texts stay plain pointers until they are needed: these accessors run for every member a
// schema reads, and measuring the texts each time cost more than the rest of the accessor.
[[noreturn]] [[gnu::noinline]] void wrongMemberKind(const eMemberDeclaration* member, const char16_t* format,
                                                    const char16_t* name) {
  messageMgr::internalErrorf(_getCursor_eMemberDeclaration(member), std::u16string_view(format),
                             std::u16string_view(name), _member2Message(member));
}

// The cast is unchecked, so `right` must already prove that the member's information object is an
// Info. A new accessor has to pair its template argument with the matching kind test, because a
// mismatch would compile and return a wrongly typed pointer.
template <class Info>
Info* memberOf(const eMemberDeclaration* member, bool right, const char16_t* format, const char16_t* name) {
  if (!right) [[unlikely]]
    wrongMemberKind(member, format, name);
  return static_cast<Info*>(member->info);
}
} // namespace

// The type-expression test comes first because such a term stands for a type: its answer is
// wrapped as a type-library type instead of being read from term information. Nothing is stored
// here, so a type changed in the information shows at the next call.
const eTypeExpression* _getType(const eTerm* term) {
  if (is<eTerm::typeexpressionterm>(term))
    return mkTypeExpression::typelibtype(_getEffectiveType(as<eTerm::typeexpressionterm>(term).type));
  if (eFormulaInfo* info = _tryGetTermInfo(term)) return _getEffectiveType(info->_getType());
  return mkTypeExpression::notypeexpression();
}

// The result has one entry for each term, in the same order. A term without information still
// takes its place as notypeexpression, so a type can be matched to its term by index.
eList<eTypeExpression> _getType_list(eList<eTerm> terms) {
  std::vector<const eTypeExpression*> types;
  types.reserve(terms.size());
  for (const eTerm* t : terms) types.push_back(_getType(t));
  return mkList<eTypeExpression>(std::span<const eTypeExpression* const>(types));
}

// For a term with information this reads the value that resetContextType sets, so the order of
// those two calls matters. The type-expression case does not read the information and is
// unaffected.
const eTypeExpression* _getContextType(const eTerm* term) {
  if (is<eTerm::typeexpressionterm>(term))
    return mkTypeExpression::typelibtype(_unfoldSynonymType(as<eTerm::typeexpressionterm>(term).type));
  if (eFormulaInfo* info = _tryGetTermInfo(term)) return _unfoldSynonymType(info->_getContextType());
  return mkTypeExpression::notypeexpression();
}

eFunctorInfo* _getFunctorInfo(const eMemberDeclaration* member) {
  return memberOf<eFunctorInfo>(member, is<eMemberDeclaration::functor>(member),
                                u"%s: Functor expected. Arg: %", u"getFunctorInfo");
}

eFactInfo* _getFactInfo(const eMemberDeclaration* member) {
  return memberOf<eFactInfo>(member, _tryGetFactInfo(member) != nullptr, u"%s: Fact expected. Arg: %",
                             u"getFactInfo");
}

// A property does not pass here even though it has predicate information; code that may meet one
// needs _getPredicateOrPropertyPredicateInfo.
ePredicateInfo* _getPredicateInfo(const eMemberDeclaration* member) {
  // Asked for every member call coded: the kind test is written out here rather than through
  // _tryGetPredicateInfo.
  return memberOf<ePredicateInfo>(
      member, is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member),
      u"%s: Predicate expected: %s", u"getPredicateInfo");
}

// The try accessor serves only as the test. The pointer returned is the member's own information
// object, so this depends on that object being an ePredicateInfo for each kind the test lets
// through.
ePredicateInfo* _getPredicateOrPropertyPredicateInfo(const eMemberDeclaration* member) {
  return memberOf<ePredicateInfo>(member, _tryGetPredicateOrPropertyPredicateInfo(member) != nullptr,
                                  u"%s: Predicate or property expected: %s",
                                  u"getPredicateOrPropertyPredicateInfo");
}

eDomainInfo* _getDomainInfo(const eMemberDeclaration* member) {
  return memberOf<eDomainInfo>(member, is<eMemberDeclaration::domain>(member), u"%s: Domain expected: %s",
                               u"getDomainInfo");
}

// The kind check lies in _getDomainInfo, so a member of another kind stops there, before the base
// domain is looked up, and the message carries the name getDomainInfo.
eDomainInfo* _getBaseDomainInfo(const eMemberDeclaration* member) {
  return _getDomainInfo(member)->_getInfoOfBaseDomain();
}

eReservedTermInfo* _getReservedTermInfo(const eMemberDeclaration* member) {
  return memberOf<eReservedTermInfo>(member, is<eMemberDeclaration::reservedterm>(member),
                                     u"%s: Reserved term expected: '%s'", u"getReservedTermInfo");
}

ePropertyInfo* _getPropertyInfo(const eMemberDeclaration* member) {
  return memberOf<ePropertyInfo>(member, is<eMemberDeclaration::property>(member),
                                 u"%s: Property declaration expected: '%s'", u"getPropertyInfo");
}

eConstantInfo* _getConstantInfo(const eMemberDeclaration* member) {
  return memberOf<eConstantInfo>(member, is<eMemberDeclaration::constant>(member),
                                 u"%s: Constant declaration expected: '%s'", u"getConstantInfo");
}

// A constructor passes _getPredicateInfo but is answered with procedure here, without a look at
// its type.
basicTypes::predicateMode _getMode_eMemberDeclaration(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::predicate>(member)) return basicTypes::predicateMode::pm_procedure;
  // _getMode_eTypeExpression answers procedure for anything but an arrow type. Without the step to
  // the effective type, a predicate whose declared type is not itself written as an arrow would
  // quietly be taken for a procedure.
  return _getMode_eTypeExpression(_getEffectiveType(_getMemberType(member)));
}

// There is no test of the member's kind. The normalized type must be an arrow type; otherwise the
// stop comes from the arrow accessor, at the type's position and under that accessor's name.
eCallingConvention _getCallingConvention_eMemberDeclaration(const eMemberDeclaration* member) {
  return _getCallingConvention_arrowType(_getMemberNormalizedType(member));
}

} // namespace cvx::compiler::eTree::eTools
