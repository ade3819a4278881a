// The operation family: unifications, named terms, conversions and anonymous predicates reach it
// from the term dispatcher; the calls of the specially handled operators reach their schemas
// through code_OperatorCall, one row per operator.
#include "cvxc/Generation/CodesGeneration/CodeSchemas/conversionCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/csToolsInline.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/namedTermCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/operationCodeSchemas.h"
#include "cvxc/Generation/CodesGeneration/CodeSchemas/schemaFamilies.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"

namespace cvx::compiler::Generation {

namespace {

using namespace eTree;
using shp = basicTypes::speciallyHandledPredicates;
using ok = cgen::virType::virOperationKind;
using ck = cgen::virType::virCompKind;
using namespace operationCodeSchemas;

} // namespace

// Codes a call whose operator is already identified as `special` by handing its operands to that
// operator's schema. The answer is true once a schema has run, and false, with nothing emitted,
// for a kind that has no case here. `application` has to be a termapplication, as the cast below
// allows for nothing else.
bool operationCodeSchemas::code_OperatorCall(shp special, const eTerm* application, const ePredicateInfo* op,
                                             schemaParameter& parameter) {
  const auto& call = as<eTerm::termapplication>(application);
  const eBaseInfo* info = call.info;
  operands arguments = call.arguments;
  switch (special) {
  // The comma operator runs the schema first and then gives true as the result. The five relations
  // share one schema and differ only in the comparison kind they pass.
  case shp::nepredicate:
    return code_RelationOperation(info, op, arguments, ck::necomp, parameter), true;
  case shp::ltpredicate:
    return code_RelationOperation(info, op, arguments, ck::ltcomp, parameter), true;
  case shp::lepredicate:
    return code_RelationOperation(info, op, arguments, ck::lecomp, parameter), true;
  case shp::gtpredicate:
    return code_RelationOperation(info, op, arguments, ck::gtcomp, parameter), true;
  case shp::gepredicate:
    return code_RelationOperation(info, op, arguments, ck::gecomp, parameter), true;
  case shp::pluspredicate:
    return code_Plus_Operation(info, op, arguments, parameter), true;
  case shp::minuspredicate:
    return code_Minus_Operation(info, op, arguments, parameter), true;
  case shp::mulpredicate:
    return code_Mul_Operation(info, op, arguments, parameter), true;
  case shp::powpredicate:
    return code_Pow_Operation(info, op, arguments, parameter), true;
  // The five division-like operators share one schema too. The operation kind passed also decides
  // whether a divisor of 1 lets the dividend stand for the result: X div 1 is coded as X, while X
  // mod 1 is not.
  case shp::realdivpredicate:
    return code_DivisionLike_Operation(ok::realdiv, info, op, arguments, parameter), true;
  case shp::intdivpredicate:
    return code_DivisionLike_Operation(ok::intdiv, info, op, arguments, parameter), true;
  case shp::quotpredicate:
    return code_DivisionLike_Operation(ok::intquot, info, op, arguments, parameter), true;
  case shp::modpredicate:
    return code_DivisionLike_Operation(ok::intmod, info, op, arguments, parameter), true;
  case shp::rempredicate:
    return code_DivisionLike_Operation(ok::intrem, info, op, arguments, parameter), true;
  case shp::sizeofpredicate:
    return code_SizeOf_Operation(info, arguments, parameter), true;
  default:
    return false;
  }
}

namespace {

class operationSchemas final : public schemaFamily {
public:
  // Selects the schema by the term's kind. Operator calls do not pass through here: they are
  // termapplication terms and enter through _tryCode_OperatorCall.
  basicTypes::continuedMode code_Term(const eTerm* term, schemaParameter& parameter) override {
    switch (static_cast<eTerm::Kind>(term->kind)) {
    case eTerm::Kind::unify: {
      const auto& unify = as<eTerm::unify>(term);
      code_Unify(unify.info, unify.left, unify.right, parameter);
      break;
    }
    case eTerm::Kind::conversionoperation:
      conversionCodeSchemas::code_ConversionOperation(term, parameter);
      break;
    case eTerm::Kind::namedterm:
      namedTermCodeSchemas::code_NamedTerm(term, parameter);
      break;
    case eTerm::Kind::anonymouspredicateterm:
      namedTermCodeSchemas::code_anonymousPredicate(term, parameter);
      break;
    default:
      noSchemaFor(term); // the dispatcher hands this family only the kinds above
    }
    // The four kinds share this answer, whatever their schema emitted; a must-unify is no
    // exception.
    return basicTypes::continuedMode::cm_continued;
  }
};

} // namespace

// Codes the application only if it calls a specially handled operator. Each test that fails gives
// false before anything is emitted, so the caller may still code the term in another way. A call
// resolved to the plus operator, for example, yields pluspredicate and ends in
// code_Plus_Operation.
bool operationCodeSchemas::_tryCode_OperatorCall(const eTerm* application, schemaParameter& parameter) {
  if (!is<eTerm::termapplication>(application)) return false;
  const eMemberDeclaration* member =
      eTools::_tryGetMemberDeclaration_eTerm(as<eTerm::termapplication>(application).applied);
  // The member must be a predicate before its predicate info is asked for below; the null test
  // comes first because the applied term need not name a member.
  if (!member || !is<eMemberDeclaration::predicate>(member)) return false;
  std::optional<shp> special = csTools::_tryGetSpeciallyHandledPredicates_eMemberDeclaration(member);
  // `special` is read only when it holds a value. A special kind without a case in
  // code_OperatorCall also comes back as false, just like an ordinary predicate.
  return special && code_OperatorCall(*special, application, eTools::_getPredicateInfo(member), parameter);
}

schemaFamily& operationCodeSchemasFamily() {
  // Built on the first call and shared by later ones; callers get a reference and do not own the
  // object.
  static operationSchemas instance;
  return instance;
}

} // namespace cvx::compiler::Generation
