// The lifting of one anonymous predicate: its name, the captures of the enclosing clause's
// variables, This and "...", its clause (normalised like every clause of phase 8) and its
// declaration as a class predicate.
#include "cvxc/Normalize/anonymousPredicateRewrite.h"

#include "cvxc/BindAnalysis/bindAnalysisSeenMap.h"
#include "cvxc/ModeAnalysis/modeAnalysis.h"
#include "cvxc/Normalize/normalize.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eClauseInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eListInPlace.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eBasicDeclarations.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"
#include "cvxc/eTree/eTools/eCursors.h"
#include "cvxc/eTree/eTools/eDescriptorKinds.h"
#include "cvxc/eTree/eTools/eMemberTexts.h"
#include "cvxc/eTree/eTools/eSideEffects.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTools/eVariableConstructors.h"
#include "cvxc/eTree/eTreeMake.h"
#include "cvxc/eTree/eUndoSource.h"
#include "cvxc/eTree/hashedSymbolText.h"
#include "cvxc/eTree/variableInfo/variableInfo.h"
#include "runtimeCore/format2String.h"
#include "runtimeCore/symbolTable.h"

#include <string>

namespace cvx::compiler {

namespace {

// Gives the symbol for a text. Callers keep it in a function-local static and compare it with ==
// against name symbols.
eSymbol symbolOf(std::u16string_view text) {
  return runtime::InsertSymbol(text);
}

} // namespace

void anonymousPredicateRewrite::rewrite(eClassImplementation* implementation,
                                        eAnonymousPredicateTermInfo* info, const eList<eTerm>* arguments,
                                        const eTerm* result, const eTerm* body) {
  anonymousPredicateRewrite rewriter(implementation, info);
  rewriter.doRewrite(arguments, result, body);
}

// Naming happens while the object is being built: _updateName has already replaced the info's
// predicate name before the private constructor initialises the first member.
anonymousPredicateRewrite::anonymousPredicateRewrite(eClassImplementation* implementation,
                                                     eAnonymousPredicateTermInfo* info)
    : anonymousPredicateRewrite(implementation, info, _updateName(*info)) {}

anonymousPredicateRewrite::anonymousPredicateRewrite(eClassImplementation* implementation,
                                                     eAnonymousPredicateTermInfo* info, liftedName name)
    : implementation_(implementation), info_(info), cursor_(info->_getCursor()), name_(name.symbol),
      nameText_(name.symbol, name.length), nameHash_(name.hash), clauseinfo_(info->clauseInfo()) {}

anonymousPredicateRewrite::liftedName
anonymousPredicateRewrite::_updateName(eAnonymousPredicateTermInfo& info) {
  const std::uint32_t number = eTools::_nextAnonymousPredicateNumber();
  const runtime::LineColumn start = runtime::unpackCursor(info._getCursor().start);
  // Until setting it below, the info's predicate name is that of the enclosing predicate, so it
  // has to be read first. A second call for the same info would take the generated name as the
  // enclosing one and append it.
  const eSymbol enclosing = info.predicateName();
  const std::u16string_view enclosingText =
      enclosing ? std::u16string_view(enclosing) : std::u16string_view();
  constexpr std::u16string_view prefix = u"anonymous$";
  // The prefix, three numbers of at most ten digits, their three separators and the enclosing name.
  hashedSymbolText name(prefix.size() + 3 * 10 + 3 + enclosingText.size());
  name.put(prefix);
  name.putDecimal(number);
  name.put(u'$');
  name.putDecimal(start.line);
  name.put(u'_');
  name.putDecimal(start.column);
  name.put(u'$');
  name.put(enclosingText);
  const eSymbol symbol = name.insert();
  info.predicateName(symbol);
  return {symbol, name.size(), name.hash()};
}

// The visits fill captured_ as a side effect, and the later steps depend on it: the closure
// argument can be built only when everything captured is known, the clause needs the finished
// head, and the declaration may need the normalised body.
void anonymousPredicateRewrite::doRewrite(const eList<eTerm>* arguments, const eTerm* result,
                                          const eTerm* body) {
  const eTerm* last = arguments && !arguments->empty() ? (*arguments)[arguments->size() - 1] : nullptr;
  // Must be set before the visits, because _visit_location reads it to decide whether a "..." is
  // the predicate's own or a capture. It stays false for a missing or empty argument list.
  ownEllipsis_ = last && eTools::isEllipsisTerm(last);
  // The order of the captures: first use in the arguments, then the result, then the body.
  eList<eTerm> ownArguments = arguments ? _visit_eTerm_list(*arguments) : _mk_anonymousArgList();
  const eTerm* newResult = _visit_eTerm(result);
  const eTerm* newBody = _visit_eTerm(body);
  // Comes after all three visits and before _handleClosureArg, so that the components for type
  // libraries exist when the closure argument is made.
  handleTypeLibArgs();
  const eList<eTerm> headArguments = _handleClosureArg(ownArguments);
  const eClauseFamily family = _mkClause(headArguments, newResult, newBody);
  mkPredicateDeclaration(headArguments, newResult, family);
}

// --- Arguments of an anonymous predicate written without a list -----------------------------------

eList<eTerm> anonymousPredicateRewrite::_mk_anonymousArgList() {
  // Without a written list the head is derived from the term's arrow type: one fresh anonymous
  // variable per argument type. A type with arguments (A, B) gives two head arguments that the
  // body cannot refer to.
  const eTypeExpression* type = info_->_getType();
  if (!type || !is<eTypeExpression::arrowtype>(type))
    messageMgr::internalError(cursor_, u"Expected an arrow type: ", eTools::_typeExpression2Message(type));
  const auto& arrow = as<eTypeExpression::arrowtype>(type);
  // An argument list that inference left open is fixed to the empty one here. The loop below then
  // makes no arguments, and the type agrees with the head.
  if (arrow.arguments->isOpen()) arrow.arguments->list(eList<eTypeExpression>{});
  eUndoSource source;
  // The same convention that mkPredicateDeclaration gives the lifted predicate, so the term's type
  // and the declaration agree.
  arrow.info->setCallingConvention_undo(source, eCallingConvention::cc_ravave);
  std::vector<const eTerm*> arguments;
  for (const eTypeExpression* argument : arrow.arguments->list())
    arguments.push_back(_mk_AnonymVarTerm(argument));
  return mkList<eTerm>(std::span<const eTerm* const>(arguments));
}

const eTerm* anonymousPredicateRewrite::_mk_AnonymVarTerm(const eTypeExpression* type) {
  return mkTerm::location(eTermInfo::_new(cursor_, type, type),
                          eTools::_mk_anonymousVariable(cursor_, *clauseinfo_, type));
}

// --- Captures ----------------------------------------------------------------------------------------

const anonymousPredicateRewrite::captured* anonymousPredicateRewrite::findCaptured(eSymbol key) const {
  // Returns the first record with the key. Names are captured once, so there is at most one match
  // for them; "..." may have several records but is not looked up here.
  for (const captured& record : captured_)
    if (record.key == key) return &record;
  return nullptr;
}

// The order of the tests matters. Suppose the enclosing clause has seen X, and the body uses X, Y
// and X again: the first X reaches captureVariable, Y is not in preSeen and stays as it is, and
// the second X finds the record and reuses its inner variable. The closure gets one component for
// X.
const eTerm* anonymousPredicateRewrite::_visit_location(eTermInfo* info, const eLocation* where) {
  static const eSymbol self = symbolOf(u"this");
  if (is<eLocation::ellipsis>(where))
    return ownEllipsis_ ? mkTerm::location(info, where) : captureEllipsis(info, where);
  if (!is<eLocation::variablename>(where)) return mkTerm::location(info, where);
  const eName& name = as<eLocation::variablename>(where).name;
  // A repeated use gets the existing inner location but its own copy of the term info, so that the
  // position and types of this occurrence are kept.
  if (const captured* record = findCaptured(name.symbol))
    return mkTerm::location(eTermInfo::_new_info(*info), record->inner);
  // This needs its own path because its component is a pointer and the clause information must
  // learn of it. When _tryGetThisLocation finds nothing, the symbol is treated below like any
  // other name.
  if (name.symbol == self)
    if (const eLocation* inner = _tryGetThisLocation())
      return mkTerm::location(eTermInfo::_new_info(*info), inner);
  // A variable first seen inside belongs to the anonymous predicate alone.
  if (!bindAnalysisSeenMap::_tryLookUp(info_->preSeen(), name.symbol)) return mkTerm::location(info, where);
  return captureVariable(info, where, name.symbol, name.text);
}

const eTerm* anonymousPredicateRewrite::captureVariable(eTermInfo* info, const eLocation* where, eSymbol name,
                                                        eText text) {
  // The captured value fills a component of the variable's own type; the use inside may expect
  // another (a boxed wide number), and converts there.
  const eTypeExpression* type = eTools::_getEffectiveType(eTools::_getType_eLocation(where));
  // This is the outer half of a capture: the term refers to the enclosing clause's own variable
  // and supplies the value when the closure is made. The matching component goes into captured_
  // below. Both lists must grow together, since a component is tied to its value by the order of
  // capturing.
  info_->addCaptured(mkTerm::location(eTermInfo::_new(info->_getCursor(), type, type), where));
  const cursor at = clauseinfo_->_getCursor();
  // The inner half is a new variable of the same name and type in the lifted clause's information.
  // Its unbound occurrence becomes the head component that receives the value, and the bound one
  // replaces uses inside.
  const eTools::newVariable made = eTools::_mk_unboundUserVariable(at, name, text, type, *clauseinfo_);
  const eLocation* inner = eTools::_mk_boundVariable(at, made.shared);
  captured_.push_back(
      {name, type, mkTerm::location(eTermInfo::_new(cursor_, type, type), made.binding), inner});
  return mkTerm::location(info, inner);
}

// Every "..." is a value of its own: captured at each occurrence.
const eTerm* anonymousPredicateRewrite::captureEllipsis(eTermInfo* info, const eLocation* where) {
  // _visit_location handles "..." before it calls findCaptured, so records with this same key may
  // pile up: two occurrences give two captured terms and two components, each with its own
  // variable.
  static const eSymbol ellipsis = symbolOf(u"...");
  info_->addCaptured(mkTerm::location(info, where));
  const eTypeExpression* type = eTools::_getEffectiveType(eTools::_getType_eLocation(where));
  const cursor at = clauseinfo_->_getCursor();
  variableInfo* shared = variableInfo::_new(ellipsis, *clauseinfo_);
  shared->setType(type);
  // Both locations share one variable: the unbound one receives the value in the head, the bound
  // one stands in the body.
  const eLocation* binding = mkLocation::ellipsis(eTools::_mk_eVariableInfo_unbound(at, shared));
  const eLocation* inner = mkLocation::ellipsis(eTools::_mk_eVariableInfo_bound(at, shared));
  captured_.push_back(
      {ellipsis, type, mkTerm::location(eTermInfo::_new(cursor_, type, type), binding), inner});
  return mkTerm::location(info, inner);
}

// Shared by explicit uses of This and by unqualified object members. Whichever comes first makes
// the capture, and the later ones find the record, so This takes a single component.
const eLocation* anonymousPredicateRewrite::_tryGetThisLocation() {
  static const eSymbol self = symbolOf(u"this");
  if (const captured* record = findCaptured(self)) return record->inner;
  variableInfo* enclosingThis = info_->_tryGetThisVarInfo();
  // Yields null when the enclosing clause has no This or This was not seen before the term.
  // Nothing is captured then, and callers must accept the null.
  if (!enclosingThis || !bindAnalysisSeenMap::_tryLookUp(info_->preSeen(), self)) return nullptr;
  return _getThisLocation(enclosingThis);
}

// This travels in the closure as a pointer; inside the lifted clause the captured variable is This.
const eLocation* anonymousPredicateRewrite::_getThisLocation(variableInfo* enclosingThis) {
  static const eSymbol self = symbolOf(u"this");
  const cursor at = clauseinfo_->_getCursor();
  const eTypeExpression* type = eTools::_getEffectiveType(enclosingThis->_getType());
  // The value handed to the closure is a bound use of the enclosing clause's This, added in the
  // same step as the component below.
  info_->addCaptured(mkTerm::location(
      eTermInfo::_new(at, type, type),
      mkLocation::variablename(eTools::_mk_eVariableInfo_bound(at, enclosingThis), eName{self, u"This"})));
  const eTools::newVariable made = eTools::_mk_unboundUserVariable(at, self, u"This", type, *clauseinfo_);
  // Makes the new variable the This of the lifted clause, so that object members, whose terms are
  // left without an explicit object, refer to the captured object.
  clauseinfo_->thisVariableInfoOpt(made.shared);
  const eLocation* inner = eTools::_mk_boundVariable(at, made.shared);
  const eTypeExpression* pointer =
      eTools::_mk_typeName(eTypeTools::currentBasicDeclarations().pointerDeclaration, cursor_);
  // Here the two types differ, unlike for other captures: the component is declared as a pointer
  // while the head term keeps the object's own type.
  captured_.push_back(
      {self, pointer, mkTerm::location(eTermInfo::_new(at, type, type), made.binding), inner});
  return inner;
}

// The term itself is returned unchanged. The call to _tryGetThisLocation matters only for its side
// effect of capturing This, so its result is dropped. A name with a scope is skipped.
const eTerm* anonymousPredicateRewrite::_visit_namedTerm(eTermInfo* info, const eScopeExprOpt* scope,
                                                         const eSelector* selector) {
  if (is<eScopeExprOpt::noscope>(scope) && selector->info)
    if (const eMemberDeclaration* member = selector->info->_tryGetMemberDeclaration();
        member && isObjectMember(member))
      _tryGetThisLocation();
  return mkTerm::namedterm(info, scope, selector);
}

// A functor counts too when its domain is that of an object fact database: such a fact belongs to
// an object, so naming it needs This although the functor itself is no object member. A functor
// without a domain does not count.
bool anonymousPredicateRewrite::isObjectMember(const eMemberDeclaration* declaration) {
  if (eTools::is_ObjectMember(declaration)) return true;
  if (!is<eMemberDeclaration::functor>(declaration)) return false;
  const auto* functor = dynamic_cast<const eFunctorInfo*>(declaration->info);
  const eMemberDeclaration* domain = functor ? functor->_tryGetDomain() : nullptr;
  return domain && eTools::_getBaseDomainInfo(domain)->isObjectFactDB();
}

// --- The clause and the declaration -----------------------------------------------------------------

eClauseFamily anonymousPredicateRewrite::_mkClause(eList<eTerm> arguments, const eTerm* result,
                                                   const eTerm* body) {
  // The clause is built on the term's own clause information, the one that the captures have put
  // their new variables into. The normaliser gets the same one.
  const eClause* clause =
      mk_eClause(clauseinfo_, mk_eClauseName(clauseinfo_, eName{name_, nameText_}), arguments, result, body);
  normalize normaliser = normalize::forExtractedBody(implementation_, clauseinfo_);
  const eClauseFamily family = normaliser._normalizeFamily(clause, {});
  implementation_->addClauseFamily(family);
  return family;
}

// The mode is analysed on a single body, so a normalised family of more or fewer clauses than one
// is an internal error.
const eTerm* anonymousPredicateRewrite::_getBody_family(eClauseFamily family) {
  if (family.size() != 1)
    messageMgr::internalError(eTools::_getCursor_eClauseFamily(family),
                              u"Unexpected normalized clause family format: ",
                              eTools::_clauseFamily2Message(family));
  return family[0]->body;
}

void anonymousPredicateRewrite::mkPredicateDeclaration(eList<eTerm> arguments, const eTerm* result,
                                                       eClauseFamily family) {
  using basicTypes::predicateMode;
  predicateMode mode;
  const eTypeExpression* arrow = eTypeTools::_tryGetArrowTypeFromType(info_->_getType());
  // A mode already present on the term's arrow type wins. Otherwise it is computed from the
  // normalised body and written back to that type, so that the closure value and the declaration
  // have the same mode. This is why the clause is normalised before the declaration is made.
  if (arrow && as<eTypeExpression::arrowtype>(arrow).info->_tryGetMode()) {
    mode = *as<eTypeExpression::arrowtype>(arrow).info->_tryGetMode();
  } else {
    mode = modeAnalysis::_getPredicateMode_eTerm(_getBody_family(family));
    if (arrow) as<eTypeExpression::arrowtype>(arrow).info->setMode(mode);
  }
  // A final "..." is the declaration's ellipsis, not an argument of its own.
  const std::uint32_t fixed = arguments.size() - (ownEllipsis_ ? 1 : 0);
  // The types come from the full head, including what _handleClosureArg put in front. With a head
  // of closure, X and "...", fixed is 2: the closure and X get types here, and the "..." is passed
  // on as the ownEllipsis_ flag of the arrow type.
  const eList<eTypeExpression> argumentTypes = mkListOf<eTypeExpression>(
      fixed, [&](std::uint32_t i) { return eTools::_mk_boxType(eTools::_getType(arguments[i])); });
  const eTypeExpression* type = eTools::_mk_arrowType(cursor_, argumentTypes, eTools::_getType(result), mode,
                                                      eCallingConvention::cc_ravave, ownEllipsis_);
  ePredicateInfo* predicate = ePredicateInfo::_new_anonymous(cursor_, 0, nameText_, implementation_, type);
  predicate->setUsed(eMemberInfo::isUsedState::usedstate);
  predicate->weakModeWarnings(false);
  const eMemberDeclaration* declaration = mkMemberDeclaration::predicate(
      predicate, mk_eMemberName(eName{name_, nameText_}), eMemberKind::classmember, mkTerm::noterm());
  // The same declaration is registered in three places: the term's info, the clause information
  // and the implementation. All three must refer to this one object for the closure, its clause
  // and the class member to belong together.
  info_->predicateDeclaration(declaration);
  clauseinfo_->setMemberDeclaration(declaration);
  implementation_->addMember_withCheck(declaration);
}

} // namespace cvx::compiler
