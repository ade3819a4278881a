// The one entry of the special predicates: an application of a specially handled built-in with
// its argument values is evaluated when every argument is a value, else decided from domain
// ranges or from a variable compared with itself, else left to run time or kept as erroneous.
// mainterm holds the application only while the dispatch runs, on every way out cleared again.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/calculate/evaluatorContext.h"
#include "cvxc/eTree/calculate/specialPredicates.h"
#include "cvxc/eTree/eTools/eTools.h"

namespace cvx::compiler::specialPredicates {

using namespace eTree;
using calculate::failurevalue;
using calculate::fatalerror;
using calculate::nocalculate;
using calculate::succeedvalue;
using K = termValue::Kind;
using B = speciallyHandledPredicates;

namespace {

// Reduces a built-in application to a single termValue, using the kinds of its argument values to
// choose the route. Plain values are unpacked into terms and sent through the switch over the
// built-ins, whose empty result treatResult turns into an error. Mixed arguments try the
// two-operand shortcuts first and then end in invalidParameter. The context's mainterm is shared
// with the functions that build results, so this guard is created just before the switch is
// entered.
class maintermScope {
public:
  explicit maintermScope(const eTerm* term) { calculate::context().mainterm = term; }
  // Resets to null and not to an earlier term, so these guards must not be nested: the outer
  // evaluation would go on without a mainterm.
  ~maintermScope() { calculate::context().mainterm = nullptr; }
  // A copy would clear mainterm in its own destructor while the original is still in use.
  maintermScope(const maintermScope&) = delete;
  maintermScope& operator=(const maintermScope&) = delete;
};

termValue treatResult(const eTerm* application, const sp_result& r) {
  if (r.ok) return *r.ok;
  // The message depends on the report switch, but the fatalerror value is returned either way, so
  // a silent evaluation still learns of the failure.
  calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(application));
  return fatalerror(application);
}

// Expects an argument whose kind is not value; a plain value falls out of the switch into the
// internal error. Results that are already nocalculate or fatalerror pass through unchanged and
// without a second message.
termValue invalidParameter(const eTerm* application, const termValue& v) {
  switch (v.kind) {
  case K::nocalculate:
  case K::fatalerror:
    return v;
  // A success or failure carries no term, so it cannot serve as an operand.
  case K::succeedvalue:
  case K::failurevalue:
    calc_ErrorNotConstantExpression(eTools::_getCursor_eTerm(application));
    return fatalerror(application);
  case K::value:
    break;
  }
  messageMgr::internalError2(eTools::_getCursor_eTerm(application),
                             classInfo() +
                                 u"::calc_SpecialPredicates_InvalidParameter: Unexpected parameter");
}

sp_result comparison(cmpPredicates op, const termList& arguments) {
  return _calc_cmp(op, arguments);
}

sp_result arithmetic(arithmPredicates op, const termList& arguments) {
  return _calc_arithm(op, arguments);
}

} // namespace

sp_result _calc_SpecialPredicates(speciallyHandledPredicates builtin, const termList& arguments) {
  switch (builtin) {
  case B::failpredicate:
    // An okvalue holding failurevalue means the predicate was evaluated and failed; novalue means
    // it was not evaluated at all, which the caller reports as an error.
    return arguments.empty() ? sp_result::okvalue(failurevalue()) : sp_result::novalue();
  case B::succeedpredicate:
    return arguments.empty() ? sp_result::okvalue(succeedvalue()) : sp_result::novalue();
  case B::eqpredicate:
    return comparison(cmpPredicates::eqpredicate_, arguments);
  case B::nepredicate:
    return comparison(cmpPredicates::nepredicate_, arguments);
  case B::ltpredicate:
    return comparison(cmpPredicates::ltpredicate_, arguments);
  case B::lepredicate:
    return comparison(cmpPredicates::lepredicate_, arguments);
  case B::gtpredicate:
    return comparison(cmpPredicates::gtpredicate_, arguments);
  case B::gepredicate:
    return comparison(cmpPredicates::gepredicate_, arguments);
  case B::mustunifypredicate:
    return comparison(cmpPredicates::mustunifypredicate_, arguments);
  case B::pluspredicate:
    return arithmetic(arithmPredicates::pluspredicate_, arguments);
  case B::minuspredicate:
    return arithmetic(arithmPredicates::minuspredicate_, arguments);
  case B::mulpredicate:
    return arithmetic(arithmPredicates::mulpredicate_, arguments);
  case B::powpredicate:
    return arithmetic(arithmPredicates::powpredicate_, arguments);
  case B::realdivpredicate:
    return arithmetic(arithmPredicates::realdivpredicate_, arguments);
  case B::intdivpredicate:
    return arithmetic(arithmPredicates::intdivpredicate_, arguments);
  case B::quotpredicate:
    return arithmetic(arithmPredicates::quotpredicate_, arguments);
  case B::modpredicate:
    return arithmetic(arithmPredicates::modpredicate_, arguments);
  case B::rempredicate:
    return arithmetic(arithmPredicates::rempredicate_, arguments);
  case B::sizeofpredicate:
    // The count is checked before the list is indexed.
    return arguments.size() == 1 ? _calcSizeOf_eTerm(arguments[0]) : sp_result::novalue();
  case B::comparepredicate:
    return _calc_comparePredicate(arguments);
  // These built-ins are not evaluated here, so even with constant arguments they end in the
  // constant-expression error of treatResult.
  case B::errorexitpredicate:
  case B::tostringpredicate:
  case B::tobinarypredicate:
  case B::totermpredicate:
  case B::trytotermpredicate:
  case B::retractfactdbpredicate:
  case B::iserroneouspredicate:
  case B::toanypredicate:
    return sp_result::novalue();
  }
  return sp_result::novalue();
}

termValue _calc_SpecialPredicates(const eTerm* application, speciallyHandledPredicates builtin,
                                  const std::vector<termValue>& argumentValues) {
  // Stays true for an empty argument list, which is how the predicates without arguments reach the
  // switch below.
  bool allValues = true;
  for (const termValue& v : argumentValues) allValues = allValues && v.kind == K::value;
  if (allValues) {
    termList terms;
    for (const termValue& v : argumentValues) terms.push_back(v.term);
    // Lives until the return expression is complete, so mainterm is still set while treatResult
    // runs.
    maintermScope scope(application);
    return treatResult(application, _calc_SpecialPredicates(builtin, terms));
  }
  // Reached only when at least one argument is not a value. An empty optional means undecided and
  // hands over to the next test; a decided result ends the call without a report from this
  // function.
  if (argumentValues.size() == 2) {
    if (auto decided = _tryCalc_compRange(application, builtin, _tryGetRange(argumentValues[0]),
                                          _tryGetRange(argumentValues[1])))
      return *decided;
    if (auto same = _tryCalculateBinaryOperationForSameVariables(application, builtin, argumentValues[0],
                                                                 argumentValues[1]))
      return *same;
  }
  const termValue* notValue = nullptr; // the one argument without a value, if only one has none
  std::size_t notValues = 0;
  // The counter moves only for arguments without a value, and the pointer keeps the first of them.
  // For the kinds value and failurevalue the count is 1 and that failurevalue is judged by
  // invalidParameter.
  for (const termValue& v : argumentValues)
    if (v.kind != K::value && ++notValues == 1) notValue = &v;
  if (notValues == 1) return invalidParameter(application, *notValue);
  // With two or more arguments lacking a value, the whole application becomes nocalculate, which
  // invalidParameter returns without a message. Nocalculate with fatalerror, for example, gives a
  // count of 2 and ends here.
  return invalidParameter(application, nocalculate(application));
}

} // namespace cvx::compiler::specialPredicates
