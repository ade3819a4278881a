/*
 * Writes the browsed member declarations of a scope as records in the current stream. Each member
 * is filtered, dispatched on its kind, and written as a record whose arguments, alternatives and
 * attributes are written between its start and its end, which is what nests them. A domain takes
 * the first form that fits: union, synonym, predicate type or list of alternatives. Types go
 * through one conversion, and where it gives nothing, the record that needs the type is left out.
 * The shared state must hold a stream before any of this is called.
 */
#include "cvxc/browse/browseETreeMembers.h"

#include "cvxc/browse/browseCommon.h"
#include "cvxc/browse/browseETreeState.h"
#include "cvxc/browse/browseETreeTypes.h"
#include "cvxc/browse/browseMemberCodes.h"
#include "cvxc/browseInfoSerialize/browseRecord/browseRecordCodec.h"
#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eFactInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eConstantData.h"
#include "cvxc/eTree/eTools/eDeclarationLookUps.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <unordered_set>

namespace cvx::compiler::browse::browseETree {

namespace {

using namespace eTree;
namespace brw = browseInfoSerialize;
using brw::valueNestingLimit;

// Dereferences the pointer without a test, so the state must have its stream set before any writer
// here runs.
browseStream& stream() {
  return *state().stream;
}

// A nested member record, ended when the writing of its children is over, also when that raised
// (so that no record is left open in the scope's file). A failed start is reported and abandons
// the scope's members.
class memberRecord {
public:
  // When this throws, the object was never constructed and its destructor does not run, so no end
  // is sent for a record that did not start.
  explicit memberRecord(const brw::record& value) {
    brw::startAnswer answer = stream()._start(value);
    if (!checkResult_ReportAndFailOnError(stream(), answer.trace)) throw writingBrowseInfo_exception();
    recordId_ = answer.recordId;
  }
  memberRecord(const memberRecord&) = delete;
  memberRecord& operator=(const memberRecord&) = delete;
  // The record stays open as long as the local object lives. Children have to be written inside
  // that scope, and a sibling only after it.
  ~memberRecord() { stream()._nestedEndStdCall(recordId_); }

private:
  std::uint32_t recordId_ = 0;
};

std::u16string memberNameText(const eMemberName* name) {
  return std::u16string(name->name.text);
}

// --- Attributes -------------------------------------------------------------------------------

std::optional<brw::attribute> browseAttributeAt(const eTerm* term, unsigned depth);

// An empty result and a value of kind none differ for the caller: the first makes the whole
// attribute unwritable, while the second, used for reals, keeps the attribute and its other
// arguments.
std::optional<brw::constantValue> literalValue(const eLiteral* literal) {
  brw::constantValue value;
  switch (static_cast<eLiteral::Kind>(literal->kind)) {
  case eLiteral::Kind::integral:
    value.how = brw::constantValue::kind::integer64;
    value.integer = as<eLiteral::integral>(literal).value.value;
    return value;
  case eLiteral::Kind::float_:
    return value; // reals have no form of their own in the files: written as none
  case eLiteral::Kind::character:
    value.how = brw::constantValue::kind::character;
    value.character = as<eLiteral::character>(literal).value;
    return value;
  case eLiteral::Kind::string:
    value.how = brw::constantValue::kind::string;
    value.text = std::u16string(as<eLiteral::string>(literal).value);
    return value;
  case eLiteral::Kind::nativebinary: {
    const eBinary& bytes = as<eLiteral::nativebinary>(literal).value;
    value.how = brw::constantValue::kind::binary;
    // With size 0 the vector is left empty and the byte pointer is not used.
    if (bytes.size) value.binary.assign(bytes.bytes, bytes.bytes + bytes.size);
    return value;
  }
  default:
    return std::nullopt;
  }
}

// A literal becomes a plain value; any other term has to convert as an attribute one level deeper.
// An empty result means that neither worked, and the enclosing attribute is then given up.
std::optional<brw::attributeArgument> browseAttributeArgument(const eTerm* term, unsigned depth) {
  brw::attributeArgument argument;
  if (is<eTerm::constant>(term)) {
    std::optional<brw::constantValue> value = literalValue(as<eTerm::constant>(term).literal);
    if (!value) return std::nullopt;
    argument.value = std::move(*value);
    return argument;
  }
  std::optional<brw::attribute> nested = browseAttributeAt(term, depth + 1);
  if (!nested) return std::nullopt;
  argument.how = brw::attributeArgument::kind::nestedAttribute;
  argument.nested.push_back(std::move(*nested));
  return argument;
}

std::optional<brw::attribute> browseAttributeAt(const eTerm* term, unsigned depth) {
  // Bounds the recursion. The outermost term has depth 0, so terms at depths 0 to
  // valueNestingLimit - 1 are accepted. A deeper one fails the whole attribute instead of cutting
  // it short.
  if (depth >= valueNestingLimit) return std::nullopt;
  // A bare name is an attribute without arguments; a name applied to terms is handled below.
  if (is<eTerm::namedterm>(term))
    return brw::attribute{std::u16string(as<eTerm::namedterm>(term).selector->name.text), {}};
  if (!is<eTerm::termapplication>(term)) return std::nullopt;
  const auto& application = as<eTerm::termapplication>(term);
  if (!is<eTerm::namedterm>(application.applied)) return std::nullopt;
  brw::attribute result{std::u16string(as<eTerm::namedterm>(application.applied).selector->name.text), {}};
  for (const eTerm* argument : application.arguments) {
    std::optional<brw::attributeArgument> converted = browseAttributeArgument(argument, depth);
    // One argument that cannot be converted drops the attribute, so a written attribute has its
    // full argument list.
    if (!converted) return std::nullopt;
    result.arguments.push_back(std::move(*converted));
  }
  return result;
}

// Attributes are converted independently: one that cannot be expressed is skipped and the rest are
// still written. The caller must have the member's record open, since these become its children.
void flush_MemberAttributes(const eMemberInfo& member) {
  for (const attribute* each : member.attributeList())
    if (std::optional<brw::attribute> converted = browseAttributeAt(each->attributeTerm(), 0))
      stream()._plain(brw::attributeInfo{std::move(*converted)});
}

// --- Arguments --------------------------------------------------------------------------------

void flush_FormalArgument(const eTypeExpression* type, std::uint8_t flow) {
  std::u16string name;
  // The formal name is carried by a wrapper around the type. It is peeled off here so that the
  // name and the bare type go into separate fields; without a wrapper the name stays empty.
  if (is<eTypeExpression::formallynamedtype>(type)) {
    const auto& named = as<eTypeExpression::formallynamedtype>(type);
    name = std::u16string(named.formalName);
    type = named.type;
  }
  if (std::optional<brw::typeExpression> converted = _eTypeExpression_2_brwTypeExpression(type))
    stream()._plain(brw::argumentInfo{std::move(name), std::move(*converted), flow});
}

void flush_FormalArgument_list(eList<eTypeExpression> types) {
  for (const eTypeExpression* type : types) flush_FormalArgument(type, flowKind::unknown);
}

// Pairs the types with their flows by position and stops at the end of the shorter list. When no
// flow list can be found, the arguments are still written, with unknown flow.
void flush_predicateArguments(eList<eTypeExpression> types, const eFlowPattern* pattern) {
  std::optional<eList<eFlow>> flows = eTools::_tryGetFlow_list(types, pattern);
  if (!flows) return flush_FormalArgument_list(types);
  for (std::uint32_t i = 0; i < types.size() && i < flows->size(); ++i)
    flush_FormalArgument(types[i], _eFlow_2_flowKind((*flows)[i]));
}

// --- Domains ----------------------------------------------------------------------------------

void flush_fact(const eFactInfo& fact, const eMemberName* name) {
  memberRecord record(brw::factInfoStart{
      memberNameText(name), _predicateMode_2_factMode(fact.factMode(), fact), _fact_2_factBits(fact),
      _getCursorRange(fact._getCursor()), static_cast<std::uint32_t>(fact.factDataOffset())});
  const eTypeExpression* type = fact.originalType();
  // An arrow type stands for a fact with an argument list, and each argument gets its record. Any
  // other type is written as one single argument, and a null type leaves the fact record without
  // arguments.
  if (type && is<eTypeExpression::arrowtype>(type))
    flush_FormalArgument_list(as<eTypeExpression::arrowtype>(type).arguments->list());
  else if (type)
    flush_FormalArgument(type, flowKind::unknown);
}

void flush_domainFunctorAlternative(const eMemberDeclaration* member) {
  if (!is<eMemberDeclaration::functor>(member)) return;
  const auto& functor = *static_cast<const eFunctorInfo*>(member->info);
  // A functor that has fact information belongs to a fact database and is written as a fact, with
  // its mode and data offset, instead of as a plain alternative.
  if (const eFactInfo* fact = functor._tryGet_FactInfo()) return flush_fact(*fact, member->name);
  const eTypeExpression* type = functor.originalType();
  // Without an arrow type there are no arguments to list, and the alternative gets no record at
  // all.
  if (!type || !is<eTypeExpression::arrowtype>(type)) return;
  memberRecord record(brw::domainFunctorAlternativeStart2{memberNameText(member->name),
                                                          _getCursorRange(functor._getCursor())});
  flush_FormalArgument_list(as<eTypeExpression::arrowtype>(type).arguments->list());
}

// The result tells whether a record was written, so that callers can go on to another form of
// definition when the type could not be converted.
bool tryFlush_SynonymRecord(const eTypeExpression* type) {
  std::optional<brw::typeExpression> converted = _eTypeExpression_2_brwTypeExpression(type);
  if (!converted) return false;
  stream()._plain(brw::synonymDomain{std::move(*converted)});
  return true;
}

// The domain an arrow type was taken from. Null when the arrow has no info, no recorded origin, or
// an origin that is not a domain.
const eDomainInfo* predicateDomainOrigin(const eTypeExpression* arrow) {
  const eArrowTypeInfo* info = as<eTypeExpression::arrowtype>(arrow).info;
  const eMemberDeclaration* origin = info ? info->originalPredicateDomainOpt() : nullptr;
  if (!origin || !is<eMemberDeclaration::domain>(origin)) return nullptr;
  return static_cast<const eDomainInfo*>(origin->info);
}

bool isSynonymTypeOK(const eDomainInfo& domain, const eTypeExpression* synonym) {
  if (is<eTypeExpression::typename_>(synonym) || is<eTypeExpression::typeapplication>(synonym)) return true;
  if (!is<eTypeExpression::arrowtype>(synonym)) return false;
  const eDomainInfo* origin = predicateDomainOrigin(synonym);
  // An arrow whose origin is the domain itself is that domain's own definition. Accepting it would
  // write the domain as a synonym of itself and lose its arguments.
  return origin && origin != &domain;
}

const eTypeExpression* _tryGetSynonymOrSuperType(const eDomainInfo& domain) {
  // A synonym of an unsuitable kind does not end the search: the supertype is still tried, and
  // counts only when it is a plain name.
  if (const eTypeExpression* synonym = domain._tryGetSynonymType())
    if (isSynonymTypeOK(domain, synonym)) return synonym;
  const eTypeExpression* super = domain._tryGetSuperType();
  return super && is<eTypeExpression::typename_>(super) ? super : nullptr;
}

// A named synonym is written as the last domain of its chain of named synonyms; a chain that
// comes back to a domain already seen (declaration errors) stops there.
bool tryFlush_synonymOrSuperType(const eTypeExpression* type) {
  // A type application is written as it stands, without following what it names; only plain names
  // go through the chain below.
  if (is<eTypeExpression::typeapplication>(type)) return tryFlush_SynonymRecord(type);
  if (is<eTypeExpression::arrowtype>(type)) {
    const eDomainInfo* origin = predicateDomainOrigin(type);
    if (!origin) return false;
    stream()._plain(brw::synonymDomain{_domainInfo2fisTypeName(*origin)});
    return true;
  }
  if (!is<eTypeExpression::typename_>(type)) return false;
  const eTypeName* name = as<eTypeExpression::typename_>(type).name;
  // A name that does not lead to a domain gives false, and the caller tries the next form.
  const eDomainInfo* domain = name->info ? _tryGetDomainInfo_TNI(*name->info) : nullptr;
  if (!domain) return false;
  // Seeded with the starting domain so that a loop back to it is noticed. For a type naming B,
  // where B names C and C names B again, the walk moves to C, finds B already in the set, and
  // writes C.
  std::unordered_set<const eDomainInfo*> seen{domain};
  for (;;) {
    // The step also accepts a named supertype, so the chain can run through synonyms and
    // supertypes mixed.
    const eTypeExpression* next = _tryGetSynonymOrSuperType(*domain);
    if (!next || !is<eTypeExpression::typename_>(next)) break;
    const eTypeName* nextName = as<eTypeExpression::typename_>(next).name;
    const eDomainInfo* nextDomain = nextName->info ? _tryGetDomainInfo_TNI(*nextName->info) : nullptr;
    if (!nextDomain || !seen.insert(nextDomain).second) break;
    // The type and its domain move together: the type is what gets written, the domain is where
    // the next step starts.
    type = next;
    domain = nextDomain;
  }
  return tryFlush_SynonymRecord(type);
}

bool tryFlush_declaredSynonym(const eDomainInfo& domain) {
  const eTypeExpression* synonym = _tryGetSynonymOrSuperType(domain);
  return synonym && tryFlush_synonymOrSuperType(synonym);
}

bool tryFlush_synonymType_IfAny(const eDomainInfo& domain, const eTypeExpression* type) {
  // The declared synonym goes first. Only when it gives no record is the domain's own type
  // considered, as a type application or as a name.
  if (tryFlush_declaredSynonym(domain)) return true;
  if (is<eTypeExpression::typeapplication>(type)) return tryFlush_SynonymRecord(type);
  if (is<eTypeExpression::typename_>(type)) {
    // A plain name counts as a synonym here only if the base domain's synonym is an object type.
    // Otherwise the result is false and the other forms are tried.
    const eTypeExpression* baseSynonym = domain._getInfoOfBaseDomain()->_tryGetSynonymType();
    if (baseSynonym && is<eTypeExpression::objecttype>(baseSynonym)) return tryFlush_SynonymRecord(type);
  }
  return false;
}

bool tryFlush_unionType_IfAny(const eDomainInfo& domain) {
  // A union without components is not settled here, so that the remaining forms get their turn.
  if (!domain.isFunctorlessUnion() || domain.unionComponents().empty()) return false;
  for (const eDomainInfo* component : domain.unionComponents()) {
    const eTypeExpression* type = component->_getMayBeNormalizedType();
    if (is<eTypeExpression::compoundtype>(type)) {
      eList<eMemberDeclaration> alternatives = as<eTypeExpression::compoundtype>(type).functors;
      // A component contributes its alternative only when it has exactly one; components with none
      // or several are passed over.
      if (alternatives.size() == 1) flush_domainFunctorAlternative(alternatives[0]);
    }
  }
  // True even if no component gave a record: the domain is a union, and no other form may be
  // written for it.
  return true;
}

void flush_predicateDomainDefinition(const eDomainInfo& domain, const eTypeExpression* arrow) {
  const eDomainInfo* origin = predicateDomainOrigin(arrow);
  // An arrow taken from another domain is written as a reference to that domain by name; otherwise
  // the argument list is spelled out in this domain's record.
  if (origin && origin != &domain) {
    stream()._plain(brw::synonymDomain{_domainInfo2fisTypeName(*origin)});
    return;
  }
  flush_arrowArguments(as<eTypeExpression::arrowtype>(arrow));
}

void flush_domain_Definition(const eDomainInfo& domain, const eTypeExpression* type) {
  // The order matters, since the first form that succeeds ends the definition. A type that fits
  // none of the forms leaves the domain record without a definition.
  if (tryFlush_unionType_IfAny(domain) || tryFlush_synonymType_IfAny(domain, type)) return;
  if (is<eTypeExpression::arrowtype>(type)) return flush_predicateDomainDefinition(domain, type);
  if (is<eTypeExpression::compoundtype>(type))
    for (const eMemberDeclaration* alternative : as<eTypeExpression::compoundtype>(type).functors)
      flush_domainFunctorAlternative(alternative);
}

void flush_domain(const eDomainInfo& domain, const eMemberName* name) {
  const eTypeExpression* type = domain._getType();
  // Stays open to the end of the function, so the definition and then the attributes become its
  // children.
  memberRecord record(
      brw::domainInfoStart{memberNameText(name), _get_fisTypeParameters(domain._getTypeParameterList()),
                           _getDomainKind(domain, type), _getCursorRange(domain._getCursor())});
  flush_domain_Definition(domain, type);
  flush_MemberAttributes(domain);
}

// --- Constants, predicates, properties --------------------------------------------------------

void flush_constant(const eConstantInfo& constant, const eMemberName* name) {
  // Converted before the record starts because the type is one of its fields. If that fails,
  // neither the constant nor its attributes are written.
  std::optional<brw::typeExpression> type = _eTypeExpression_2_brwTypeExpression(constant.originalType());
  if (!type) return;
  memberRecord record(
      brw::constantInfo{memberNameText(name), std::move(*type), _getCursorRange(constant._getCursor())});
  flush_MemberAttributes(constant);
}

// The bits come from the caller because they are computed from the declaration, while this
// function sees only the predicate's info and name. Without an arrow type nothing is written.
void flush_predicate(const ePredicateInfo& predicate, const eMemberName* name, std::uint8_t bits) {
  const eTypeExpression* arrow = _tryGetPredicateArrowType(predicate);
  if (!arrow) return;
  const auto& arrowType = as<eTypeExpression::arrowtype>(arrow);
  memberRecord record(brw::predicateInfoStart{
      memberNameText(name), bits, _convertArity(static_cast<std::int32_t>(arrowType.arguments->_getArity())),
      _getCursorRange(predicate._getCursor())});
  flush_arrowArguments(arrowType);
  flush_MemberAttributes(predicate);
}

void flush_property(const eMemberDeclaration* member, ePropertyInfo& property, eMemberKind kind) {
  // The block closes the property's record before the predicate's begins, making the two siblings.
  // The predicate is written even when the property's type could not be converted.
  if (std::optional<brw::typeExpression> type =
          _eTypeExpression_2_brwTypeExpression(property.originalType())) {
    memberRecord record(brw::propertyInfo{memberNameText(member->name), std::move(*type),
                                          _getProperty_flowKind(property), _property_2_predBits(member),
                                          _getCursorRange(property._getCursor())});
    flush_MemberAttributes(property);
  }
  const eMemberDeclaration* predicate = property._tryCreatePropertyPredicateDeclaration(member->name, kind);
  if (predicate && is<eMemberDeclaration::predicate>(predicate))
    flush_predicate(*static_cast<const ePredicateInfo*>(predicate->info), predicate->name,
                    _predicate_2_predBits(predicate));
}

void flush_eMemberDeclaration(const eMemberDeclaration* member) {
  // The kind decides what the untyped info really is, so each cast is valid only under its own
  // case. Constructors share the predicate's info type.
  switch (static_cast<eMemberDeclaration::Kind>(member->kind)) {
  case eMemberDeclaration::Kind::constant:
    return flush_constant(*static_cast<const eConstantInfo*>(member->info), member->name);
  case eMemberDeclaration::Kind::predicate:
  case eMemberDeclaration::Kind::constructor:
    return flush_predicate(*static_cast<const ePredicateInfo*>(member->info), member->name,
                           _predicate_2_predBits(member));
  case eMemberDeclaration::Kind::domain:
    return flush_domain(*static_cast<const eDomainInfo*>(member->info), member->name);
  case eMemberDeclaration::Kind::property:
    return flush_property(member, *static_cast<ePropertyInfo*>(member->info),
                          as<eMemberDeclaration::property>(member).memberKind);
  default:
    return; // facts are written as the alternatives of their fact-database domain
  }
}

} // namespace

const eTypeExpression* _tryGetPredicateArrowType(const ePredicateInfo& predicate) {
  const eTypeExpression* declared = predicate.originalType();
  // A declared type application has its arrow only behind the resolved type; in the other cases
  // the declared type is used, as it was written. A null result makes flush_predicate write
  // nothing, and makes the clause writer fall back to the predicate's own arity.
  if (declared && is<eTypeExpression::typeapplication>(declared))
    return _tryGetArrowType(predicate._getType());
  return _tryGetArrowType(declared);
}

void flush_arrowArguments(const eTypeExpression::arrowtype& arrow) {
  // The return type is written first and marked by its flow kind, which is how it is told apart
  // from the arguments that follow.
  flush_FormalArgument(arrow.returnType, flowKind::returnValue);
  flush_predicateArguments(arrow.arguments->list(), arrow.flowPattern);
}

// Also consulted for the member a clause belongs to, so a member refused here loses its clause
// records as well as its declaration.
bool isMemberDeclNeedToBrowse(const eMemberDeclaration* member) {
  if (isInternalOrRetiredMember(member)) return false;
  switch (static_cast<eMemberDeclaration::Kind>(member->kind)) {
  case eMemberDeclaration::Kind::domain:
    return !static_cast<const eDomainInfo*>(member->info)->isCompileTimeType();
  case eMemberDeclaration::Kind::predicate: {
    auto special = static_cast<const ePredicateInfo*>(member->info)->speciallyHandledPredicateOpt();
    // Being specially handled is not enough to be left out; only predicates that are operations
    // are.
    return !special || !eTools::isOperation(*special);
  }
  case eMemberDeclaration::Kind::constant:
    return !eTools::isFactDbConstant(*static_cast<const eConstantInfo*>(member->info));
  default:
    return true;
  }
}

void flush_ScopeMemberDeclarations(eScope* scope) {
  eScopeSupport* support = scope->_scopeSupport();
  if (!support) return;
  support->_getMemberDeclaration_nd([scope](const eMemberDeclaration* member) {
    if (isMemberDeclNeedToBrowse(member)) {
      flush_eMemberDeclaration(member);
      // Done only for members that are written, so the types of refused members add no dependency
      // to the scope.
      addScopeDependency_eTypeExpression(scope, eTools::_getMemberNormalizedType(member));
    }
    return true;
  });
}

} // namespace cvx::compiler::browse::browseETree
