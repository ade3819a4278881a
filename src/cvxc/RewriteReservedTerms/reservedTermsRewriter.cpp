// The table of reserved applications and their replacements. The name test comes first and is a
// few symbol comparisons, so an ordinary call costs no more than that; the scope look-up that a
// user's own declaration of the name would win runs only for unqualified reserved applications.
#include "cvxc/RewriteReservedTerms/reservedTermsRewriter.h"

#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eRegion.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTermConstructors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTreeMake.h"
#include "runtimeCore/symbolTable.h"

#include <array>

namespace cvx::compiler::reservedTermsRewriter {

using namespace eTree;

namespace {

// Where a row applies: an application that stands as a goal, one that yields a value, or both.
// Only retract uses the third.
enum class position : std::uint8_t { goal, expression, either };

// One value for each replacement, not for each name, which is why retractall and its two-argument
// form are kept apart. The trailing underscore is needed in `not_`, since `not` is an operator
// token in C++, and in `assert_`, since the standard macro could otherwise take the name.
enum class row : std::uint8_t {
  assert_,
  asserta,
  assertz,
  retract,
  retractall,
  retractall2,
  iserroneous,
  fail,
  succeed,
  not_,
  bound,
  free,
  findall,
  findall2,
  toboolean,
  trap,
  finally,
  hasdomain,
  convert,
  tryconvert,
  uncheckedconvert,
  toterm,
  trytoterm,
  unaryMinus,
  predicateName,
  predicateFullName,
  className,
  sourceFileName,
  sourceFileTimeStamp,
  sourceFileLineNo
};

// Text, arity and position together form the key; kind says what rewriteRow builds. A new name
// needs a row in the table, a value in the enumeration and a case in rewriteRow.
struct reservedName {
  std::u16string_view text;
  std::uint32_t arity;
  position where;
  row kind;
};

// "finally" and retractall with two arguments are reserved (a user declaration of the same name
// turns nothing off) but stay ordinary calls: no replacement is built for them.
constexpr std::array reservedNames{
    reservedName{u"assert", 1, position::goal, row::assert_},
    reservedName{u"asserta", 1, position::goal, row::asserta},
    reservedName{u"assertz", 1, position::goal, row::assertz},
    reservedName{u"retract", 1, position::either, row::retract},
    reservedName{u"retractall", 1, position::goal, row::retractall},
    reservedName{u"retractall", 2, position::goal, row::retractall2},
    reservedName{u"iserroneous", 1, position::goal, row::iserroneous},
    reservedName{u"fail", 0, position::goal, row::fail},
    reservedName{u"succeed", 0, position::goal, row::succeed},
    reservedName{u"not", 1, position::goal, row::not_},
    reservedName{u"bound", 1, position::goal, row::bound},
    reservedName{u"free", 1, position::goal, row::free},
    reservedName{u"findall", 3, position::goal, row::findall},
    reservedName{u"findall$2", 2, position::expression, row::findall2},
    reservedName{u"toboolean", 1, position::expression, row::toboolean},
    reservedName{u"trap", 3, position::goal, row::trap},
    reservedName{u"finally", 2, position::goal, row::finally},
    reservedName{u"hasdomain", 2, position::goal, row::hasdomain},
    reservedName{u"convert", 2, position::expression, row::convert},
    reservedName{u"tryconvert", 2, position::expression, row::tryconvert},
    reservedName{u"uncheckedconvert", 2, position::expression, row::uncheckedconvert},
    reservedName{u"toterm", 2, position::expression, row::toterm},
    reservedName{u"trytoterm", 2, position::expression, row::trytoterm},
    reservedName{u"-", 1, position::expression, row::unaryMinus},
    reservedName{u"predicate_name", 0, position::expression, row::predicateName},
    reservedName{u"predicate_fullname", 0, position::expression, row::predicateFullName},
    reservedName{u"class_name", 0, position::expression, row::className},
    reservedName{u"sourcefile_name", 0, position::expression, row::sourceFileName},
    reservedName{u"sourcefile_timestamp", 0, position::expression, row::sourceFileTimeStamp},
    reservedName{u"sourcefile_lineno", 0, position::expression, row::sourceFileLineNo},
};

// The interned symbols of the table, in its order.
const std::array<eSymbol, reservedNames.size()>& reservedSymbols() {
  // Filled once, on the first call, and read-only after that. Since the symbols are interned,
  // later comparisons of names are comparisons of addresses.
  static const auto symbols = [] {
    std::array<eSymbol, reservedNames.size()> made{};
    for (std::size_t i = 0; i < reservedNames.size(); ++i)
      made[i] = runtime::InsertSymbolWithLength(reservedNames[i].text.data(), reservedNames[i].text.size());
    return made;
  }();
  return symbols;
}

// The table's rows by name: 128 slots, probed one after another from a mix of the symbol's
// address, each holding a symbol and its first row. Every application asks whether its name is
// reserved and most are not, so that a question reads a slot or two and divides nothing, and a
// reserved name starts at its own rows.
class reservedRowsByName {
public:
  reservedRowsByName() {
    const auto& symbols = reservedSymbols();
    // Goes from the last row to the first so that the earliest row of a repeated name is stored
    // last and stays. retractall has the rows 4 and 5, counted from 0: 5 is stored first, then 4
    // replaces it in the same slot.
    for (std::size_t row = reservedNames.size(); row-- > 0;) {
      std::size_t at = home(symbols[row]);
      while (slots_[at].symbol && slots_[at].symbol != symbols[row]) at = (at + 1) & mask;
      slots_[at] = slot{symbols[row], static_cast<std::uint32_t>(row)};
    }
  }

  // The first row of the name, or none when it is not reserved.
  std::optional<std::size_t> firstRow(eSymbol symbol) const {
    // A null symbol has to be turned away here. Null also marks an empty slot, so the comparison
    // below would match one and answer row 0, the row of `assert`.
    if (!symbol) return std::nullopt;
    // The loop has no bound of its own. It ends because the table keeps empty slots: 30 rows fill
    // at most 30 of the 128.
    for (std::size_t at = home(symbol);; at = (at + 1) & mask) {
      if (slots_[at].symbol == symbol) return slots_[at].row;
      if (!slots_[at].symbol) return std::nullopt;
    }
  }

private:
  // A null symbol marks a slot as empty; the row number 0 does not, since it is a valid row.
  struct slot {
    eSymbol symbol = nullptr;
    std::uint32_t row = 0;
  };
  static constexpr std::size_t size = 128; // four times the rows: a miss mostly ends at its home
  // Wraps a probe from slot 127 back to 0, which works only while size is a power of two.
  static constexpr std::size_t mask = size - 1;
  // With 30 rows the test reads 120 <= 128. It holds up to 32 rows; a 33rd stops the build, and
  // then both size and the shift in home must grow.
  static_assert(4 * reservedNames.size() <= size);
  // The product wraps at 64 bits, and the shift by 57 keeps its top seven bits, a number from 0 to
  // 127. The shift is tied to the 128 slots: twice as many would need a shift by 56.
  static std::size_t home(eSymbol symbol) {
    return static_cast<std::size_t>(
        (std::uint64_t{reinterpret_cast<std::uintptr_t>(symbol)} * 0x9E3779B97F4A7C15ull) >> 57);
  }
  std::array<slot, size> slots_{};
};

// Built on first use, which in turn fills reservedSymbols, so neither depends on the order in
// which static objects are initialised.
const reservedRowsByName& rowsByName() {
  static const reservedRowsByName rows;
  return rows;
}

// Finds the row by name, arity and position. For retractall with two arguments as a goal the
// search starts at row 4, passes it because its arity is 1, and answers row 5. toboolean as a goal
// finds its name but no fitting position, and the result is none.
std::optional<row> reservedRow(eSymbol name, std::uint32_t arity, bool isExpression) {
  const std::optional<std::size_t> first = rowsByName().firstRow(name);
  if (!first) return std::nullopt;
  const auto& symbols = reservedSymbols();
  // Runs on to the end of the table instead of stopping at the first other name, so rows of one
  // name need not stand side by side.
  for (std::size_t i = *first; i < reservedNames.size(); ++i) {
    if (symbols[i] != name || reservedNames[i].arity != arity) continue;
    const position where = reservedNames[i].where;
    // Compares two truth values: a row for expressions fits when isExpression is true, a row for
    // goals when it is false.
    if (where == position::either || (where == position::expression) == isExpression)
      return reservedNames[i].kind;
  }
  return std::nullopt;
}

// Recognises the qualifier `_global` by its interned symbol. With type parameters it is not
// accepted.
bool isGlobal_ScopeExprOpt(const eScopeExprOpt* scope) {
  if (!is<eScopeExprOpt::scope>(scope)) return false;
  static const eSymbol global = runtime::InsertSymbol(u"_global");
  const eScopeExpr* expr = as<eScopeExprOpt::scope>(scope).expr;
  return expr->name.symbol == global && expr->parameters.empty();
}

// Tells declarations that come from the compiler from those of the user. The built-in scopes
// declare such names too, and counting those would keep the reserved forms from being replaced. A
// member without info counts as the user's.
bool isDummyDeclaration(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::reservedterm>(member)) return true;
  const eMemberInfo* info = eTools::_getMemberInfo(member);
  return info && builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(info->getOwnScope());
}

// The current scope sees a declaration of its own (not a built-in one) of the name and arity.
bool isLookUpSuccess(const rewriteContext& context, eSymbol name, std::uint32_t arity) {
  eScope* scope = context.currentScope;
  // Without a scope, or before the scope has its support, there is nothing to look in. The answer
  // is then that no declaration was found, and the name keeps its reserved meaning.
  if (!scope || !scope->_scopeSupport()) return false;
  // The look-up is a mere question, so it is made silently: finding nothing is the usual outcome
  // and no error.
  const eScope::lookUpIdent ident{name, arity, eScope::lookUpKind::nodomainAny(),
                                  eScope::reportError::silent()};
  for (const eMemberDeclaration* found : scope->_scopeSupport()->_lookUp(ident))
    if (!isDummyDeclaration(found)) return true;
  return false;
}

// Three cases: `_global::fail` is rewritten whatever the user has declared, `x::fail` with another
// qualifier stays a call, and a bare `fail` is rewritten unless the current scope sees a user's
// declaration with the same arity.
bool shouldBeRewritten(const rewriteContext& context, const eScopeExprOpt* scope, eSymbol name,
                       std::uint32_t arity) {
  // Has to come before the test for a missing scope, because `_global` is a scope as well and
  // would be refused there.
  if (isGlobal_ScopeExprOpt(scope)) return true;
  if (!is<eScopeExprOpt::noscope>(scope)) return false;
  return !isLookUpSuccess(context, name, arity);
}

eTermInfo* termInfoCopy(eApplicationInfo* info) {
  return eTermInfo::_new_info(*info);
}

// The assert and retract forms and the check for erroneous all build this one node and differ in
// kind alone. It starts without a fact location and with a succeed term made from the same info.
const eTerm* factOperation(eApplicationInfo* info, const eTerm* fact, eFactOperationKind kind) {
  return mkTerm::factoperation(termInfoCopy(info), fact, mkFactLocation::nolocation(),
                               eTools::_mk_succeedTerm(*info), kind);
}

// iserroneous(V) of a fact variable V: the check of V applied to one anonymous variable.
const eTerm* checkErroneous(eApplicationInfo* info, const eTerm* argument) {
  // Null travels back through rewriteRow to the caller of _tryRewriteTermApplication and means
  // that the application stays an ordinary call. No error is reported here.
  if (!is<eTerm::namedterm>(argument)) return nullptr;
  const auto& named = as<eTerm::namedterm>(argument);
  // Changes the info of the existing argument, not of a copy. It therefore comes after the kind
  // test, so a refused argument stays as it was.
  named.selector->info->isFactVariableOrPropertyAssign(true);
  const basicTypes::cursor at = eTools::_getCursor_eTerm(argument);
  const eTerm* anonymous =
      mkTerm::location(eTermInfo::_new_info(*named.info), mkLocation::anonymous(eVariableInfo::_new(at)));
  // For iserroneous(v) this builds v(_), the form in which a fact of one argument is matched, and
  // the checkerroneous operation is then put around it.
  const eTerm* application =
      mkTerm::termapplication(eApplicationInfo::_new(at), argument, mkList<eTerm>({anonymous}));
  return factOperation(info, application, eFactOperationKind::checkerroneous);
}

// Accepts nothing but a named variable, so an anonymous one is refused too. After the error a fail
// term is returned and not null; null would let the application go on as an ordinary call.
const eTerm* boundnessOperation(eBoundnessInfo* boundness, const eTerm* argument) {
  if (is<eTerm::location>(argument)) {
    const eLocation* where = as<eTerm::location>(argument).where;
    if (is<eLocation::variablename>(where))
      return mkTerm::boundnessoperation(boundness, where->info, as<eLocation::variablename>(where).name);
  }
  messageMgr::errorAndContinue(eTools::_getCursor_eTerm(argument), message::variableexpected());
  return mkTerm::failterm(eBaseTermInfo::_new(boundness->_getCursor()));
}

// Serves both findall forms. The goal alone is put into a cut scope of its own, at the goal's
// position; the collected term stays outside it.
const eTerm* findallOperation(eApplicationInfo* info, const eTerm* collected, const eTerm* goal) {
  const eTerm* scoped = mkTerm::cutscope(eFormulaInfo::_new(eTools::_getCursor_eTerm(goal)), goal);
  return mkTerm::findalloperation(termInfoCopy(info), collected, scoped);
}

// The second argument receives the error and must be a location, whose inner node goes into the
// trap term. Otherwise the error is reported at that argument and a noterm returned, which still
// counts as a replacement.
const eTerm* trapTerm(eApplicationInfo* info, eList<eTerm> arguments) {
  const eTerm* error = arguments[1];
  if (!is<eTerm::location>(error)) {
    messageMgr::errorAndContinue(eTools::_getCursor_eTerm(error), message::variableexpected());
    return mkTerm::noterm();
  }
  return mkTerm::trapterm(eFormulaInfo::_new(info->_getCursor()), arguments[0],
                          as<eTerm::location>(error).where, arguments[2]);
}

// The three conversions share this and differ in the info that the caller makes. The first
// argument is read as a type, the second is the value, and the info is marked as a conversion
// written by the user.
const eTerm* conversion(eConversionInfo* conversionInfo, eList<eTerm> arguments) {
  conversionInfo->isExplicitConversion(true);
  const eTypeExpression* type = _term2TypeExpression(arguments[0]);
  return mkTerm::conversionoperation(conversionInfo, type, arguments[1]);
}

const eTerm* stringConstant(const basicTypes::cursor& at, std::u16string_view text) {
  // The text must be copied into the region: callers pass temporary strings that are gone at the
  // end of their statement, while the literal lives on in the tree.
  return mkTerm::constant(eTermInfo::_new(at), mkLiteral::string(currentRegion().copyText(text)));
}

// Arguments are indexed without a test of their number, because reservedRow has matched the arity
// before a row gets here. A row whose arity changes in the table needs its case checked too. Null
// as the result means that there is no replacement.
const eTerm* rewriteRow(const rewriteContext& context, row kind, eApplicationInfo* info, const eTerm* applied,
                        eList<eTerm> arguments) {
  // The position of the application itself, so that a constant such as sourcefile_lineno tells
  // where the call stands.
  const basicTypes::cursor at = info->_getCursor();
  switch (kind) {
  // Plain assert has the same meaning as assertz.
  case row::assert_:
  case row::assertz:
    return factOperation(info, arguments[0], eFactOperationKind::assertionz);
  case row::asserta:
    return factOperation(info, arguments[0], eFactOperationKind::assertiona);
  case row::retract:
    return factOperation(info, arguments[0], eFactOperationKind::retraction);
  case row::retractall:
    return factOperation(info, arguments[0], eFactOperationKind::retractionall);
  case row::iserroneous:
    return checkErroneous(info, arguments[0]);
  case row::fail:
    return mkTerm::failterm(eBaseTermInfo::_new(at));
  case row::succeed:
    return mkTerm::succeedterm(eSucceedTermInfo::_new_userDefined(at));
  case row::not_:
    return mkTerm::notterm(eFormulaInfo::_new(at), arguments[0]);
  case row::bound:
    return boundnessOperation(eBoundnessInfo::_new_bound(at), arguments[0]);
  case row::free:
    return boundnessOperation(eBoundnessInfo::_new_free(at), arguments[0]);
  // findall(x, g, l) becomes a unification of l with the findall operation over x and g, which
  // brings it down to the two-argument form below.
  case row::findall:
    return mkTerm::unify(eUnifyTermInfo::_new(at, false), arguments[2],
                         findallOperation(info, arguments[0], arguments[1]));
  case row::findall2:
    // A list comprehension: the collected element, then the goal that produces it.
    return findallOperation(info, arguments[0], arguments[1]);
  case row::toboolean:
    return mkTerm::tobooleanoperation(termInfoCopy(info), arguments[0]);
  case row::trap:
    return trapTerm(info, arguments);
  case row::hasdomain:
    return mkTerm::hasdomainterm(eFormulaInfo::_new(at), _term2TypeExpression(arguments[0]), arguments[1]);
  case row::convert:
    return conversion(eConversionInfo::_new_Convert(at), arguments);
  case row::tryconvert:
    return conversion(eConversionInfo::_new_TryConvert(at), arguments);
  case row::uncheckedconvert:
    return conversion(eConversionInfo::_new_UncheckedConvert(at), arguments);
  // The type leaves the argument list and becomes the fixed return type in the info, which is
  // changed in place. toterm(t, v) turns into toterm(v) with t as its return type. The table holds
  // toterm with two arguments only, so the new application is not taken for a reserved one again.
  case row::toterm:
  case row::trytoterm:
    info->fixedReturnTypeOpt(_term2TypeExpression(arguments[0]));
    return mkTerm::termapplication(info, applied, mkList<eTerm>({arguments[1]}));
  // The application is put together again first because tryRewriteUnaryMinus works on a whole
  // term. Its result is passed on as it is.
  case row::unaryMinus:
    return tryRewriteUnaryMinus(mkTerm::termapplication(info, applied, arguments));
  case row::predicateName:
    return stringConstant(at, _getPredicateName(context, at));
  case row::predicateFullName:
    return stringConstant(at, _getPredicateFullName(context, at));
  case row::className:
    return stringConstant(at, _getClassName(context));
  case row::sourceFileName:
    return stringConstant(at, _getSourceFileName(at));
  case row::sourceFileTimeStamp:
    return stringConstant(at, _getSourceFileTimeStamp(at));
  case row::sourceFileLineNo:
    return eTools::_mk_IntegralConstant(at, basicTypes::compileTimeInt_ex{_getSourceLineNo(at), false});
  // _tryRewriteTermApplication turns these two away before it gets here; the cases keep the switch
  // complete and give the same answer, no replacement.
  case row::retractall2:
  case row::finally:
    return nullptr;
  }
  return nullptr;
}

} // namespace

// Answers from the table alone and does not look at scopes. It is therefore true also for a name
// that a user's declaration would win, and for the two rows that stay ordinary calls.
bool isReservedPredicate(eSymbol name, std::uint32_t arity, bool isExpression) {
  return reservedRow(name, arity, isExpression).has_value();
}

// A null result means that the application is to be linked like any other call. Another result
// replaces it, and that includes the fail term or noterm returned after a reported error.
const eTerm* _tryRewriteTermApplication(const rewriteContext& context, eApplicationInfo* info,
                                        const eTerm* applied, eList<eTerm> arguments, bool isExpression) {
  if (!is<eTerm::namedterm>(applied)) return nullptr;
  const auto& named = as<eTerm::namedterm>(applied);
  const eSymbol name = named.selector->name.symbol;
  const std::optional<row> kind = reservedRow(name, arguments.size(), isExpression);
  // Stops the two rows without a replacement before the scope look-up, whose answer would make no
  // difference to them.
  if (!kind || *kind == row::retractall2 || *kind == row::finally) return nullptr;
  if (!shouldBeRewritten(context, named.scope, name, arguments.size())) return nullptr;
  return rewriteRow(context, *kind, info, applied, arguments);
}

} // namespace cvx::compiler::reservedTermsRewriter
