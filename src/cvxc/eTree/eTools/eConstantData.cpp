// Constant data and the classes of built-in operations.
#include "cvxc/eTree/eTools/eConstantData.h"

#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConstantValues.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <optional>
#include <unordered_set>

namespace cvx::compiler::eTree::eTools {
namespace {

using S = speciallyHandledPredicates;

// A running total over all checks, which nothing here resets: the cost of one question is the
// difference between two reads of constantDataSteps. Questions that answerOfNode settles add
// nothing.
std::uint64_t stepsTaken = 0;

// The caller must already know that the term is a named term. nullptr covers both a selector
// without information and one whose member is not resolved, so callers treat the two alike.
const eMemberDeclaration* resolvedDeclaration(const eTerm* namedTerm) {
  const eSelector* selector = as<eTerm::namedterm>(namedTerm).selector;
  return selector->info ? selector->info->_tryGetMemberDeclaration() : nullptr;
}

eConstantInfo* namedConstant(const eTerm* term) {
  if (!is<eTerm::namedterm>(term)) return nullptr;
  const eMemberDeclaration* declaration = resolvedDeclaration(term);
  return declaration && is<eMemberDeclaration::constant>(declaration)
             ? static_cast<eConstantInfo*>(declaration->info)
             : nullptr;
}

// The rules are a conjunction over the parts of a term, so they are checked from a work list that
// stops at the first part that fails. A constant's value is expanded once: a constant used twice
// adds nothing new, and a constant whose value leads back to itself ends instead of looping. The
// work list of a small term (the code schemas ask about every term they build) stays inside the
// check.
class constantDataCheck {
public:
  // The rule fixes how the untyped node pointer is cast: literal goes with an eLiteral, the other
  // two with an eTerm. Term and element differ for a named constant: as a term it is followed to
  // its value, as an element it is judged by its type alone.
  enum class rule : std::uint8_t { term, element, literal };

  // A false answer leaves items in the work list, and the set of expanded constants outlives the
  // run, so a check object serves one question. The callers below each make a fresh one.
  bool run(rule r, const void* node) {
    pending_.push_back({r, node});
    while (!pending_.empty()) {
      const item next = pending_.back();
      pending_.pop_back();
      if (!step(next)) return false;
    }
    return true;
  }
  bool runList(eList<eTerm> terms) {
    // Pushed from the back so that the first term is popped first. For a, b, c the list holds c,
    // b, a; the null node that starts the run is popped before them and passes, then a, b and c
    // follow. An empty list therefore gives true.
    for (std::uint32_t i = terms.size(); i-- > 0;) pending_.push_back({rule::element, terms[i]});
    return run(rule::term, nullptr);
  }

private:
  struct item {
    rule r;
    const void* node;
  };

  bool step(const item& i) {
    ++stepsTaken;
    // A missing node counts as constant data. runList relies on this, and so does
    // isConstantData_eTerm for a null term.
    if (i.node == nullptr) return true;
    switch (i.r) {
    case rule::element:
      if (eConstantInfo* constant = namedConstant(static_cast<const eTerm*>(i.node)))
        return !eTypeTools::is_TypeRepresentedByValue(_getActualConstantType(*constant));
      return term(static_cast<const eTerm*>(i.node));
    case rule::literal:
      return literal(static_cast<const eLiteral*>(i.node));
    case rule::term:
      break;
    }
    return term(static_cast<const eTerm*>(i.node));
  }

  bool literal(const eLiteral* l) {
    if (is<eLiteral::binary>(l)) {
      const eList<eTerm> bytes = as<eLiteral::binary>(l).bytes;
      for (std::uint32_t i = bytes.size(); i-- > 0;) pending_.push_back({rule::element, bytes[i]});
      return true;
    }
    if (is<eLiteral::predicate>(l)) {
      const auto& p = as<eLiteral::predicate>(l);
      return isConstantData_PredicateLiteral(p.object, p.selector->info->_getMemberDeclaration());
    }
    return true;
  }

  bool namedDeclaration(const eMemberDeclaration* declaration) {
    // Only other declarations go to isConstantData_NamedTerm. Its constant case would start a
    // separate check with an empty set of expanded constants and so lose the protection against
    // cycles.
    if (!is<eMemberDeclaration::constant>(declaration)) return isConstantData_NamedTerm(declaration);
    auto* constant = static_cast<eConstantInfo*>(declaration->info);
    // The constant is recorded before its value is checked, so true here means that the value is
    // already queued or done; if it fails, the whole run fails anyway. Take constant a with value
    // b, and b with value a: a and b are inserted, a is then found again, the work list runs empty
    // and the answer is true.
    if (!expanded_.insert(constant).second) return true;
    pending_.push_back({rule::term, _getActualConstantValue(*constant)});
    return true;
  }

  bool term(const eTerm* t) {
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::constant:
      pending_.push_back({rule::literal, as<eTerm::constant>(t).literal});
      return true;
    // The type must lead to a domain declaration; the answer then rests on that domain's base
    // domain, not on the domain itself.
    case K::typeexpressionterm: {
      const eMemberDeclaration* named =
          _tryGetMemberDeclaration_eTypeExpression(as<eTerm::typeexpressionterm>(t).type);
      if (!named || !is<eMemberDeclaration::domain>(named)) return false;
      const auto* domain = static_cast<const eDomainInfo*>(named->info);
      return isConstantData_DomainInfo(*domain->_getInfoOfBaseDomain());
    }
    case K::termapplication: {
      const auto& application = as<eTerm::termapplication>(t);
      if (!is<eTerm::namedterm>(application.applied)) return false;
      const eMemberDeclaration* applied = resolvedDeclaration(application.applied);
      // An application passes only as a functor applied to arguments, and the arguments are
      // checked as elements. A call of a predicate fails here whatever its arguments are.
      if (!applied || !is<eMemberDeclaration::functor>(applied)) return false;
      for (std::uint32_t i = application.arguments.size(); i-- > 0;)
        pending_.push_back({rule::element, application.arguments[i]});
      return true;
    }
    case K::namedterm: {
      const eMemberDeclaration* declaration = resolvedDeclaration(t);
      return declaration && namedDeclaration(declaration);
    }
    case K::box:
      // The boxed value is queued as a term, not as an element, so a named constant inside a box
      // is followed to its value.
      pending_.push_back({rule::term, as<eTerm::box>(t).value});
      return true;
    case K::conversionoperation: {
      const auto& c = as<eTerm::conversionoperation>(t);
      // Decided at once and not queued: the rule accepts nothing but an integral literal as the
      // converted term, so there are no further parts to visit.
      return isConstantData_conversionOperation(*c.info, c.type, c.term);
    }
    // An erroneous value passes, so it does not by itself make the surrounding term fail.
    case K::erroneousvalue:
      return true;
    default:
      return false;
    }
  }

  smallVector<item, 16> pending_;
  std::unordered_set<const eConstantInfo*> expanded_;
};

// The answer the term's own node gives, without the work list (nullopt when its parts decide):
// nearly every question is about a variable, a plain literal or the call of a predicate.
std::optional<bool> answerOfNode(const eTerm* term) {
  // Each answer given here must equal the one constantDataCheck would reach. A location, for
  // example, falls into the default case of its switch and is false there too. When a case of the
  // check changes, this shortcut has to follow.
  if (is<eTerm::location>(term)) return false;
  if (is<eTerm::constant>(term)) {
    const eLiteral* literal = as<eTerm::constant>(term).literal;
    // These two literals depend on more than their kind: the bytes of a binary, and the object and
    // declaration of a predicate.
    if (is<eLiteral::binary>(literal) || is<eLiteral::predicate>(literal)) return std::nullopt;
    return true;
  }
  if (is<eTerm::termapplication>(term)) {
    const eTerm* applied = as<eTerm::termapplication>(term).applied;
    if (!is<eTerm::namedterm>(applied)) return false;
    const eMemberDeclaration* declaration = resolvedDeclaration(applied);
    if (!declaration || !is<eMemberDeclaration::functor>(declaration)) return false;
  }
  return std::nullopt;
}

} // namespace

std::optional<speciallyHandledPredicates> _tryGetSpeciallyHandledPredicates_eTerm(const eTerm* term) {
  // Applications and references are followed in a loop; a loop of references gives nothing. The
  // chain is nearly always a step or two long: the set of passed terms is made only for a long one.
  std::optional<std::unordered_set<const eTerm*>> passed;
  constexpr int stepsWithoutSet = 16;
  // For steps 0 to 15 the left side is true and no set is made. From step 16 on each term is
  // inserted, and a failed insertion ends the loop. With two references that lead to each other,
  // starting at a, step 16 inserts a, step 17 inserts b, and step 18 meets a again and stops. A
  // cycle entered earlier is still caught, since it keeps coming round.
  for (int step = 0; step < stepsWithoutSet || (passed ? *passed : passed.emplace()).insert(term).second;
       ++step) {
    if (is<eTerm::termapplication>(term)) {
      term = as<eTerm::termapplication>(term).applied;
    } else if (is<eTerm::termreference>(term)) {
      term = as<eTerm::termreference>(term).info->term();
    } else if (is<eTerm::namedterm>(term)) {
      const eMemberDeclaration* declaration = resolvedDeclaration(term);
      if (!declaration || !is<eMemberDeclaration::predicate>(declaration)) return std::nullopt;
      // The result can still be empty here, for a predicate that has no special handling.
      return static_cast<const ePredicateInfo*>(declaration->info)->speciallyHandledPredicateOpt();
    } else {
      return std::nullopt;
    }
  }
  return std::nullopt;
}

// mustunifypredicate counts as a relation beside the six comparisons. A new enumerator falls into
// the default and is no relation until it is listed, and the same holds for isArithmeticOperation;
// isOperation follows both.
bool isRelationOperation(speciallyHandledPredicates operation) {
  switch (operation) {
  case S::eqpredicate:
  case S::nepredicate:
  case S::ltpredicate:
  case S::lepredicate:
  case S::gtpredicate:
  case S::gepredicate:
  case S::mustunifypredicate:
    return true;
  default:
    return false;
  }
}

bool isArithmeticOperation(speciallyHandledPredicates operation) {
  switch (operation) {
  case S::pluspredicate:
  case S::minuspredicate:
  case S::mulpredicate:
  case S::powpredicate:
  case S::realdivpredicate:
  case S::intdivpredicate:
  case S::quotpredicate:
  case S::modpredicate:
  case S::rempredicate:
    return true;
  default:
    return false;
  }
}

bool isOperation(speciallyHandledPredicates operation) {
  return isArithmeticOperation(operation) || isRelationOperation(operation);
}

bool isConstantData_eTerm(const eTerm* term) {
  // The node's own answer is tried first to spare building a work list. A null term skips it,
  // because answerOfNode reads the term's kind, and then passes as an empty node.
  if (term)
    if (const std::optional<bool> answer = answerOfNode(term)) return *answer;
  return constantDataCheck().run(constantDataCheck::rule::term, term);
}

std::uint64_t constantDataSteps() {
  return stepsTaken;
}

bool isConstantData_eTerm_list(eList<eTerm> terms) {
  return constantDataCheck().runList(terms);
}

bool isConstantData_TermListElement(const eTerm* term) {
  return constantDataCheck().run(constantDataCheck::rule::element, term);
}

bool isConstantData_Literal(const eLiteral* literal) {
  return constantDataCheck().run(constantDataCheck::rule::literal, literal);
}

bool isConstantData_PredicateLiteral(const eTerm* object, const eMemberDeclaration* declaration) {
  // The literal may name no object, and the predicate must be a class member, so an object
  // member's predicate fails even when it is written without an object.
  return is<eTerm::noterm>(object) && is<eMemberDeclaration::predicate>(declaration) &&
         as<eMemberDeclaration::predicate>(declaration).memberKind == eMemberKind::classmember;
}

bool isConstantData_NamedTerm(const eMemberDeclaration* declaration) {
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(declaration->kind)) {
  case K::functor:
  case K::domain:
    return true;
  case K::predicate:
    return as<eMemberDeclaration::predicate>(declaration).memberKind == eMemberKind::classmember;
  case K::constant:
    // This opens a new check for the constant's value, with its own set of expanded constants.
    // Terms met inside a running check do not come this way; namedDeclaration queues their
    // constants itself.
    return isConstantData_eTerm(_getActualConstantValue(*static_cast<eConstantInfo*>(declaration->info)));
  // Constructors end up here along with the remaining kinds: only a predicate declaration gets the
  // class-member test.
  default:
    return false;
  }
}

bool isConstantData_DomainInfo(const eDomainInfo& domain) {
  // Only a fact database that is not a class fact database fails; a domain that is no fact
  // database passes without the second test.
  return !domain.isFactDB() || domain.isClassFactDB();
}

bool isConstantData_conversionOperation(const eConversionInfo& conversion, const eTypeExpression* target,
                                        const eTerm* converted) {
  // All conditions must hold together. An explicit unchecked conversion of the literal 5 passes
  // for a target that is neither floating-point nor boxed; the same conversion to a floating-point
  // type fails, as does one applied to a named constant with the value 5, because the converted
  // term must be the literal itself.
  return conversion.getConversionKind() == conversionKind::ck_unchecked &&
         conversion.isExplicitConversion() && is<eTerm::constant>(converted) &&
         is<eLiteral::integral>(as<eTerm::constant>(converted).literal) &&
         !eTypeTools::is_FloatingPointType(target) && !eTypeTools::is_BoxedType(target);
}

} // namespace cvx::compiler::eTree::eTools
