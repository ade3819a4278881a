// The conditional-compilation evaluator: the dispatcher over the term shapes of conditions, named
// members and their values (each member's value calculated inside its own scope, a member under
// calculation not entered again), the reserved names, and the scopes a condition depends on.
#include "cvxc/eTree/calculate/primitiveCalculate.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/calculate/calculate.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/primitiveLookUp.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"

#include <algorithm>

namespace cvx::compiler::primitiveCalculate {

using namespace eTree;
using calculate::failurevalue;
using calculate::fatalerror;
using calculate::nocalculate;
using calculate::succeedvalue;
using calculate::value;
using K = termValue::Kind;
using termList = std::vector<const eTerm*>;

namespace {

// Where names are looked up: inside a scope, or (nullptr) outside any scope.
using place = eScope*;

// Declared ahead because named members, applications and reserved names call back into it. A value
// result carries a term, succeedvalue and failurevalue are the outcomes of formulas, nocalculate
// means undecided so far, and fatalerror ends the calculation.
termValue calculateTerm(const eTerm* term, place where);

// Reports at once, unlike primitiveLookUp::recordError, which keeps an error for later. The
// callers here return fatalerror after it.
void reportNotAConstant(const eTerm* term) {
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(term), message::noconstantexpression());
}

eScope* builtInClass() {
  return calculate::scopesOfConditions().builtInClass();
}

// The scope a possibly qualified name is looked up in.
eScope* scopeToSearch(const eScopeExprOpt* qualification, place where) {
  // A written qualification replaces the place altogether. The result can be nullptr, which
  // findDeclaration tests before it searches.
  if (is<eScopeExprOpt::scope>(qualification))
    return primitiveLookUp::_lookUpClassOrInterface(as<eScopeExprOpt::scope>(qualification).expr);
  // Outside any scope the built-in class stands in, so a plain name such as integer can still be
  // found there.
  return where ? where : builtInClass();
}

// Inside a scope the dependency is stored under that scope, outside under the scope that owns the
// member. In the second case the new pair goes to the front, which keeps the list newest first.
void addDependency(const eMemberDeclaration* member, place where) {
  if (where) {
    calculate::scopesOfConditions().addScopeDependency(where, member);
    return;
  }
  auto& dependencies = calculate::context().outdoorDependencies;
  dependencies.insert(dependencies.begin(), {member->info->getOwnScope(), member->info->_getCursor()});
}

// nullptr covers three cases: the term is no name, the scope is not found, or the look-up in it
// fails. A successful look-up also records a dependency, so calling this is more than a question.
const eMemberDeclaration* findDeclaration(const eTerm* term, std::uint32_t arity, place where) {
  if (!is<eTerm::namedterm>(term)) return nullptr;
  const auto& named = as<eTerm::namedterm>(term);
  eScope* scope = scopeToSearch(named.scope, where);
  if (!scope) return nullptr;
  const eMemberDeclaration* member = primitiveLookUp::_lookUp(
      scope, named.selector->name.symbol, arity, named.info->_getCursor(), named.selector->name.text);
  if (member) addDependency(member, where);
  return member;
}

// Shared by plain names, which come with an empty argument list, and by applications. What happens
// depends on the kind of member: special predicates are computed, functors rebuilt, constants
// replaced by their values, and the rest is reported as no constant.
termValue calcApplication(const eTerm* term, const eMemberDeclaration* member, const termList& arguments,
                          place where) {
  if (is<eMemberDeclaration::predicate>(member)) {
    const ePredicateInfo* predicate = eTools::_tryGetPredicateInfo(member);
    if (predicate && predicate->speciallyHandledPredicateOpt()) {
      std::vector<termValue> values;
      // Argument results are handed on whatever their kind, so the special predicate itself deals
      // with undecided or failed ones.
      for (const eTerm* argument : arguments) values.push_back(calculateTerm(argument, where));
      return specialPredicates::_calc_SpecialPredicates(term, *predicate->speciallyHandledPredicateOpt(),
                                                        values);
    }
  }
  if (is<eMemberDeclaration::functor>(member)) {
    // A functor named without an application is already in its final form and stands for itself.
    if (!is<eTerm::termapplication>(term)) return value(term);
    termList values;
    for (const eTerm* argument : arguments) {
      const termValue v = calculateTerm(argument, where);
      // A functor term is built from values alone, so an argument with another result stops the
      // construction.
      if (v.kind != K::value) {
        reportNotAConstant(term);
        return fatalerror(term);
      }
      values.push_back(v.term);
    }
    const auto& app = as<eTerm::termapplication>(term);
    // The term is built anew with the calculated arguments, so that later steps see values in
    // place of names; info and applied name are kept from the written term.
    return value(
        mkTerm::termapplication(app.info, app.applied, mkList<eTerm>(std::span<const eTerm* const>(values))));
  }
  if (is<eMemberDeclaration::constant>(member)) {
    const auto* constant = static_cast<const eConstantInfo*>(member->info);
    // The value is calculated in the scope that declares the constant, not at the place of use, so
    // its names mean what they mean in the declaration.
    return calculateTerm(constant->_getValueTerm(), constant->getOwnScope());
  }
  reportNotAConstant(term);
  return fatalerror(term);
}

termValue calcNamedTerm(const eTerm* term, place where) {
  const eMemberDeclaration* member = findDeclaration(term, 0, where);
  // Not found may mean not declared yet, so the result is undecided rather than fatal and the
  // condition can be tried again.
  if (!member) return nocalculate(term);
  auto& underWay = calculate::context().recursionPrevent;
  // With constants a = b and b = a, calculating a enters a, then b, then meets a again in this
  // list and stops here. Without the test the recursion would run on until the depth limit.
  if (std::find(underWay.begin(), underWay.end(), member->info) != underWay.end()) {
    // A member whose value refers to itself: recorded for the next report, so that a block that
    // can never be decided is not dropped without a word.
    primitiveLookUp::recordError(eTools::_getCursor_eTerm(term),
                                 message::recursivedeclaration(std::u16string(member->info->originalName())));
    return nocalculate(term);
  }
  // Entered before the value is calculated, because the test above has to see it from the nested
  // calls.
  underWay.push_back(member->info);
  // The destructor takes the member off the list on every way out, also when an arithmetic error
  // is thrown through here. Otherwise a later use of the same name would look like a recursion. It
  // searches for its own entry and does nothing if that is gone.
  struct release {
    std::vector<const eMemberInfo*>& list;
    const eMemberInfo* info;
    ~release() {
      const auto it = std::find(list.begin(), list.end(), info);
      if (it != list.end()) list.erase(it);
    }
  } done{underWay, member->info};
  return calcApplication(term, member, {}, where);
}

// A value is no formula and cannot be negated, so it becomes undecided. Undecided and fatal
// results pass through unchanged, so "not" does not hide them.
termValue invertResult(const termValue& v) {
  if (v.kind == K::succeedvalue) return failurevalue();
  if (v.kind == K::failurevalue) return succeedvalue();
  if (v.kind == K::value) return nocalculate(v.term);
  return v;
}

// Builds the same shape of term as an unqualified name in the source. It has no position of its
// own, hence the predefined cursor.
const eTerm* booleanName(std::u16string_view name) {
  const cursor& none = basicTypes::_createPredefinedCursor();
  return mkTerm::namedterm(eTermInfo::_new(none), mkScopeExprOpt::noscope(),
                           mk_eSelector(eNamedTermInfo::_new(none), mkName(name)));
}

// Turns the outcome of a formula into a term that can be compared like other values; the remaining
// kinds are treated as in invertResult.
termValue toBooleanResult(const termValue& v) {
  if (v.kind == K::succeedvalue) return value(booleanName(u"true"));
  if (v.kind == K::failurevalue) return value(booleanName(u"false"));
  if (v.kind == K::value) return nocalculate(v.term);
  return v;
}

// Reserved names and the domains of sizeofdomain are told by their symbols, so that the case of
// the written name does not matter ("sizeOfDomain(integerNative)").
std::u16string_view symbolText(eSymbol symbol) {
  // A string view must not be built from a null pointer, so a missing symbol gives an empty view,
  // which equals none of the reserved names.
  return symbol ? std::u16string_view(symbol) : std::u16string_view();
}

// Knows the domains listed here and nothing else: another domain, or a member that is no domain,
// gives nullopt and leaves the size undecided. The listed names are in lower case because symbols
// are compared, not the written text.
std::optional<std::uint32_t> sizeOfDomain(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::domain>(member)) return std::nullopt;
  const std::u16string_view name = symbolText(member->name->name.symbol);
  const std::uint32_t address = calculate::services().addressSizeInBytes();
  static constexpr std::pair<std::u16string_view, std::uint32_t> fixed[] = {
      {u"integer", 4}, {u"unsigned", 4}, {u"char", 2}, {u"real", 8}, {u"real32", 4}};
  for (const auto& [domain, size] : fixed)
    if (name == domain) return size;
  // These sizes follow addressSizeInBytes(), so a condition on them can turn out differently for
  // different targets: with 8-byte addresses integernative gives 8, with 4-byte ones 4.
  if (name == u"pointer" || name == u"handle" || name == u"boolean" || name == u"integernative" ||
      name == u"unsignednative")
    return address;
  return std::nullopt;
}

const eTerm* integralAt(const cursor& at, std::uint64_t v) {
  return specialPredicates::_mk_IntegralConstant(at, {static_cast<std::int64_t>(v), false});
}

// A bound the domain's type leaves out (the built-in integer writes neither, unsigned only its
// lower one): from the domain's numeric properties when its semantic has already given them (it
// is not started here: conditions are decided while the unit is still being translated), else,
// for a domain with no base domain and a written bit size, the range of that many bits. nullptr
// when neither is known.
const eTerm* unwrittenBound(const eMemberDeclaration* domain, bool lower, const cursor& at) {
  // The cast relies on the caller having checked that the member is a domain, as
  // reservedApplication does.
  const auto* info = static_cast<const eDomainInfo*>(domain->info);
  using Props = eDomainInfo::numericProperties;
  if (const Props* p = info->_tryGetNumericProperties()) {
    if (p->kind == Props::Kind::integralproperties)
      return specialPredicates::_mk_IntegralConstant(at, lower ? p->integralMin : p->integralMax);
    return mkTerm::constant(eTermInfo::_new(at), mkLiteral::float_(lower ? p->floatMin : p->floatMax));
  }
  const eTypeExpression* type = info->_getType();
  if (!is<eTypeExpression::integraltype>(type) || as<eTypeExpression::integraltype>(type).base)
    return nullptr;
  const eTerm* bits = as<eTypeExpression::integraltype>(type).sizeInBits;
  // The bit size has to be a literal already; a size written as a name or expression is not
  // calculated here and leaves the bound unknown.
  if (!is<eTerm::constant>(bits) || !is<eLiteral::integral>(as<eTerm::constant>(bits).literal))
    return nullptr;
  const std::int64_t n = as<eLiteral::integral>(as<eTerm::constant>(bits).literal).value.value;
  const basicTypes::unifyOperationKind kind = info->unifyOperationKind();
  // Wider ranges do not fit the 64-bit store. An unsigned size too large for int64 arrives here as
  // a negative n and is turned away by the same test.
  if (n < 1 || n > 64 ||
      (kind != basicTypes::unifyOperationKind::unifyas_signed &&
       kind != basicTypes::unifyOperationKind::unifyas_unsigned))
    return nullptr;
  const auto b = static_cast<std::uint32_t>(n);
  // For 8 bits the signed ends are -128 and 127, the unsigned ones 0 and 255. The mark matters
  // most at 64 bits, where the highest unsigned value has the bits of -1 and must not read as
  // negative.
  const std::int64_t v = lower ? calculate::_getLowestValue_byBitSize(kind, b)
                               : calculate::_getHighestValue_byBitSize(kind, b, true);
  // Ends of an unsigned kind are marked unsigned; those of a signed kind signed when negative.
  return specialPredicates::_mk_IntegralConstant(
      at, {v, kind == basicTypes::unifyOperationKind::unifyas_signed && v < 0});
}

// The text is copied into the current region because the string passed in may be a temporary,
// while the literal goes on being used after the call.
const eTerm* stringAt(const cursor& at, const std::u16string& text) {
  return mkTerm::constant(eTermInfo::_new(at), mkLiteral::string(currentRegion().copyText(text)));
}

// The names reservedApplication knows, by their number of arguments.
bool isReservedName(const eTerm* applied, std::size_t arity) {
  // The lists must agree with reservedApplication: a name handled there but missing here would
  // still have its failed look-up reported. The argument count belongs to the match, so "not" with
  // two arguments is no reserved name.
  if (!is<eTerm::namedterm>(applied)) return false;
  static constexpr std::u16string_view none[] = {u"class_name", u"sourcefile_lineno", u"sourcefile_name"};
  static constexpr std::u16string_view one[] = {u"lowerbound", u"upperbound",   u"maxdigits", u"not",
                                                u"toboolean",  u"sizeofdomain", u"sizebitsof"};
  static constexpr std::u16string_view two[] = {u"tryconvert", u"convert", u"uncheckedconvert"};
  const std::u16string_view name = symbolText(as<eTerm::namedterm>(applied).selector->name.symbol);
  auto among = [&](const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  return arity == 0 ? among(none) : arity == 1 ? among(one) : arity == 2 && among(two);
}

// nullopt means that the name is not reserved in this form or cannot be answered here;
// calcTermApplication then makes it undecided.
std::optional<termValue> reservedApplication(const eTerm* applied, const termList& arguments, place where) {
  if (!is<eTerm::namedterm>(applied)) return std::nullopt;
  const auto& named = as<eTerm::namedterm>(applied);
  const std::u16string_view name = symbolText(named.selector->name.symbol);
  const cursor at = named.info->_getCursor();
  if (arguments.empty()) {
    if (name == u"class_name") {
      // Outside any scope there is no class to name, so the question stays open.
      if (!where) return std::nullopt;
      return value(stringAt(at, where->_message()));
    }
    // The line is what remains of the start position without its low 12 bits: a start of 28675,
    // which is 7 * 4096 + 3, gives 7.
    if (name == u"sourcefile_lineno") return value(integralAt(at, at.start >> 12));
    if (name == u"sourcefile_name") return value(stringAt(at, at.file ? at.file->_getFileName() : u""));
    return std::nullopt;
  }
  if (arguments.size() == 1) {
    const bool unqualified = is<eScopeExprOpt::noscope>(named.scope);
    if (unqualified && is<eTerm::namedterm>(arguments[0])) {
      const eMemberDeclaration* member = findDeclaration(arguments[0], 0, where);
      if (member && is<eMemberDeclaration::domain>(member) &&
          (name == u"lowerbound" || name == u"upperbound")) {
        const eTypeExpression* type = member->info->_getType();
        const eRange* range =
            is<eTypeExpression::integraltype>(type) ? as<eTypeExpression::integraltype>(type).range
            : is<eTypeExpression::floattype>(type)  ? as<eTypeExpression::floattype>(type).range
                                                    : nullptr;
        // A type without a range skips this block and ends as undecided. With a range, a bound
        // that is written is calculated, and one left out is asked from unwrittenBound; if that
        // does not know it either, the error is final.
        if (range) {
          const bool lower = name == u"lowerbound";
          const eTerm* bound = lower ? range->lower : range->upper;
          if (!is<eTerm::noterm>(bound)) return calculateTerm(bound, where);
          if (const eTerm* unwritten = unwrittenBound(member, lower, at)) return value(unwritten);
          messageMgr::errorAndContinue(at, message::noconstantexpression());
          return fatalerror(applied);
        }
      }
    }
    // The argument plays no part in this value.
    if (name == u"maxdigits") return value(calculate::_mk_maxDigits(at));
    if (name == u"not") return invertResult(calculateTerm(arguments[0], where));
    if (name == u"toboolean") return toBooleanResult(calculateTerm(arguments[0], where));
    if (name == u"sizeofdomain" || name == u"sizebitsof") {
      const eMemberDeclaration* member = findDeclaration(arguments[0], 0, where);
      const auto size = member ? sizeOfDomain(member) : std::nullopt;
      if (!size) return std::nullopt;
      // The size is widened before the multiplication. For integer, sizeofdomain gives 4 and
      // sizebitsof gives 4 * 8 = 32.
      return value(integralAt(at, name == u"sizebitsof" ? std::uint64_t{*size} * 8 : *size));
    }
    return std::nullopt;
  }
  // The first argument is not calculated; the result of the second is passed on as it is, whatever
  // its kind.
  if (arguments.size() == 2 && (name == u"tryconvert" || name == u"convert" || name == u"uncheckedconvert"))
    return calculateTerm(arguments[1], where);
  return std::nullopt;
}

termValue calcTermApplication(const eTerm* term, place where) {
  if (!is<eTerm::termapplication>(term))
    messageMgr::internalError2(eTools::_getCursor_eTerm(term),
                               classInfo() + u"::calc_termApplication: Not a termApplication: " +
                                   eTools::_term2Message(term));
  const auto& app = as<eTerm::termapplication>(term);
  const termList arguments(app.arguments.begin(), app.arguments.end());
  // Marks where the errors of the coming look-up begin. Only that stretch is forgotten for a
  // reserved name; errors from its arguments arise later, in reservedApplication, and are kept.
  const std::size_t beforeLookUp = primitiveLookUp::recordedErrorCount();
  // Declared members come first, so a declaration that the look-up finds takes precedence over a
  // reserved name.
  if (const eMemberDeclaration* member = findDeclaration(app.applied, app.arguments.size(), where))
    return calcApplication(term, member, arguments, where);
  // A reserved name is no undeclared identifier: "not", "sizeofdomain" and the others are
  // declared by no scope, so their failed look-up is not reported.
  if (isReservedName(app.applied, arguments.size()))
    primitiveLookUp::forgetErrors(beforeLookUp, primitiveLookUp::recordedErrorCount());
  if (auto reserved = reservedApplication(app.applied, arguments, where)) return *reserved;
  // The result carries the applied name rather than the whole application, so an error recorded
  // for it in calculateCondition points at that name.
  return nocalculate(app.applied);
}

termValue calculateTerm(const eTerm* term, place where) {
  // Lives until this call returns, so the depth counts the calls that are open at the moment, not
  // the terms visited.
  calculate::depthLevel level;
  // Level 2000 is still calculated, level 2001 is not. reportsLimit() also sets the flag it tests,
  // so it must be asked only after tooDeep() has said yes.
  if (level.tooDeep()) {
    if (level.reportsLimit()) reportNotAConstant(term);
    return fatalerror(term);
  }
  switch (static_cast<eTerm::Kind>(term->kind)) {
  case eTerm::Kind::constant:
    return value(term);
  case eTerm::Kind::namedterm:
    return calcNamedTerm(term, where);
  case eTerm::Kind::termapplication:
    return calcTermApplication(term, where);
  case eTerm::Kind::unify: {
    const auto& u = as<eTerm::unify>(term);
    const termValue left = calculateTerm(u.left, where);
    const termValue right = calculateTerm(u.right, where);
    return specialPredicates::_calc_Unify(term, left, right);
  }
  // A conversion is transparent here: the result is that of the inner term.
  case eTerm::Kind::conversionoperation:
    return calculateTerm(as<eTerm::conversionoperation>(term).term, where);
  // Both sides are calculated even when the left one decides, so the look-up errors and
  // dependencies of the right side are recorded too. A left side that has not succeeded is the
  // result: undecided "and" false stays undecided.
  case eTerm::Kind::andterm: {
    const termValue left = calculateTerm(as<eTerm::andterm>(term).left, where);
    const termValue right = calculateTerm(as<eTerm::andterm>(term).right, where);
    if (left.kind == K::succeedvalue) return right;
    return left;
  }
  // The mirror image of "and": the right side counts only after the left has failed, so undecided
  // "or" true stays undecided.
  case eTerm::Kind::orterm: {
    const termValue left = calculateTerm(as<eTerm::orterm>(term).left, where);
    const termValue right = calculateTerm(as<eTerm::orterm>(term).right, where);
    if (left.kind == K::failurevalue) return right;
    return left;
  }
  // Term shapes not listed above cannot become decidable in a later pass, so they are an error at
  // once instead of nocalculate.
  default:
    reportNotAConstant(term);
    return fatalerror(term);
  }
}

} // namespace

namespace {

// A condition left undecided with nothing recorded to say why (the 64-bit forms of the division
// family are left to run time, which a condition never reaches) can never be decided: c204 is
// recorded for the report of the pass that decides nothing, so its block is not dropped unseen.
termValue calculateCondition(const eTerm* condition, place where) {
  // The count is compared after the calculation: if it has grown, the undecided result already has
  // its reason on record and no second error is added.
  const std::size_t recordedBefore = primitiveLookUp::recordedErrorCount();
  termValue v = calculateTerm(condition, where);
  if (v.kind == K::nocalculate && primitiveLookUp::recordedErrorCount() == recordedBefore)
    primitiveLookUp::recordError(eTools::_getCursor_eTerm(v.term), message::noconstantexpression());
  return v;
}

} // namespace

primitiveCalculateResult _calculateTermOutDoor(const eTerm* condition) {
  auto& dependencies = calculate::context().outdoorDependencies;
  auto remembered = dependencies;
  // The null place sends unqualified names to the built-in class and makes addDependency use the
  // shared outdoor list.
  primitiveCalculateResult result{calculateCondition(condition, nullptr), {}};
  result.dependencies = std::move(dependencies);
  // The list goes back to what it was before the call, so what this condition used travels in the
  // result and not in the shared context.
  dependencies = std::move(remembered);
  return result;
}

// The result's list stays empty because addDependency has stored the dependencies under the scope
// while the calculation ran.
primitiveCalculateResult _calculateTermInDoor(eScope* scope, const eTerm* condition) {
  return {calculateCondition(condition, scope), {}};
}

// The one kind that breaks out of the switch is value: a condition such as 5 is a term and not a
// formula, so it is reported at the condition and its block is dropped.
conditionOutcome decideCondition(const termValue& v, const cursor& conditionCursor) {
  switch (v.kind) {
  case K::succeedvalue:
    return conditionOutcome::thenBranch;
  case K::failurevalue:
    return conditionOutcome::elseBranch;
  case K::nocalculate:
    return conditionOutcome::keepBlock;
  case K::fatalerror:
    return conditionOutcome::dropBlock;
  case K::value:
    break;
  }
  messageMgr::errorAndContinue(conditionCursor, message::exprinsteadofformula());
  return conditionOutcome::dropBlock;
}

} // namespace cvx::compiler::primitiveCalculate
