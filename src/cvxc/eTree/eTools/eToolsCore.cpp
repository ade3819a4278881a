// Equality, cursors, meta-variables, effective and unfolded types, member and variable access,
// usage marks. Walks keep explicit stacks.
#include "cvxc/eTree/ClauseInfo/eAnonymousPredicateTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eVariableInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eRunContext.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeAnswers.h"
#include "cvxc/eTree/eTools/eTypeConstructors.h"
#include "cvxc/eTree/eTreeFields.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <utility>
#include <vector>

namespace cvx::compiler::eTree::eTools {

namespace {

// Compares two type-name nodes: the same declaration when both are resolved, else the same name.
bool sameTypeName(const eTypeName* a, const eTypeName* b) {
  if (a->info && b->info && a->info->isDeclared() && b->info->isDeclared())
    return a->info->domainInfo() == b->info->domainInfo();
  return a->name.symbol == b->name.symbol;
}

bool sameTypeVariable(const eTypeVariable* a, const eTypeVariable* b) {
  if (a->kind != b->kind) return false;
  if (is<eTypeVariable::anonymous>(a))
    return as<eTypeVariable::anonymous>(a).info->_getSequenceNumber() ==
           as<eTypeVariable::anonymous>(b).info->_getSequenceNumber();
  return as<eTypeVariable::name>(a).variable.symbol == as<eTypeVariable::name>(b).variable.symbol &&
         as<eTypeVariable::name>(a).isScopeParameter == as<eTypeVariable::name>(b).isScopeParameter;
}

} // namespace

bool isEqual_eTypeExpression(const eTypeExpression* a, const eTypeExpression* b) {
  std::vector<std::pair<const eTypeExpression*, const eTypeExpression*>> pending{{a, b}};
  auto pushLists = [&](eList<eTypeExpression> x, eList<eTypeExpression> y) {
    if (x.size() != y.size()) return false;
    for (std::uint32_t i = 0; i < x.size(); ++i) pending.emplace_back(x[i], y[i]);
    return true;
  };
  while (!pending.empty()) {
    auto [x, y] = pending.back();
    pending.pop_back();
    if (x == y) continue;
    if (x->kind != y->kind) return false;
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(x->kind)) {
    case K::notypeexpression:
      break;
    case K::formallynamedtype:
      pending.emplace_back(as<eTypeExpression::formallynamedtype>(x).type,
                           as<eTypeExpression::formallynamedtype>(y).type);
      break;
    case K::typename_:
      if (!sameTypeName(as<eTypeExpression::typename_>(x).name, as<eTypeExpression::typename_>(y).name))
        return false;
      break;
    case K::typevariable:
      if (!sameTypeVariable(as<eTypeExpression::typevariable>(x).variable,
                            as<eTypeExpression::typevariable>(y).variable))
        return false;
      break;
    case K::typemetavariable:
      if (as<eTypeExpression::typemetavariable>(x).info != as<eTypeExpression::typemetavariable>(y).info)
        return false;
      break;
    case K::typeapplication:
      if (!sameTypeName(as<eTypeExpression::typeapplication>(x).name,
                        as<eTypeExpression::typeapplication>(y).name) ||
          !pushLists(as<eTypeExpression::typeapplication>(x).parameters,
                     as<eTypeExpression::typeapplication>(y).parameters))
        return false;
      break;
    case K::arrowtype: {
      const auto& ax = as<eTypeExpression::arrowtype>(x);
      const auto& ay = as<eTypeExpression::arrowtype>(y);
      if (ax.ellipsis->kind != ay.ellipsis->kind || ax.flowPattern->kind != ay.flowPattern->kind)
        return false;
      if (ax.info->_tryGetMode() != ay.info->_tryGetMode() ||
          ax.info->_tryGetCallingConvention() != ay.info->_tryGetCallingConvention())
        return false;
      if (!pushLists(ax.arguments->_getListOrEmpty(), ay.arguments->_getListOrEmpty())) return false;
      pending.emplace_back(ax.returnType, ay.returnType);
      break;
    }
    case K::integraltype:
    case K::floattype:
    case K::compoundtype:
      return false; // distinct declarations are distinct types
    case K::builtintype: {
      const eTypeAttributes* p = as<eTypeExpression::builtintype>(x).attributes;
      const eTypeAttributes* q = as<eTypeExpression::builtintype>(y).attributes;
      if (p->runtimeKind != q->runtimeKind || p->sizeInMemory != q->sizeInMemory ||
          p->unifyKind != q->unifyKind)
        return false;
      break;
    }
    case K::boxtype:
      pending.emplace_back(as<eTypeExpression::boxtype>(x).type, as<eTypeExpression::boxtype>(y).type);
      break;
    case K::typelibtype:
      pending.emplace_back(as<eTypeExpression::typelibtype>(x).type,
                           as<eTypeExpression::typelibtype>(y).type);
      break;
    case K::objecttype:
      if (as<eTypeExpression::objecttype>(x).scope != as<eTypeExpression::objecttype>(y).scope ||
          !pushLists(as<eTypeExpression::objecttype>(x).parameters,
                     as<eTypeExpression::objecttype>(y).parameters))
        return false;
      break;
    }
  }
  return true;
}

namespace {
// The information object of a term alternative that answers _getCursor, for every alternative but
// the term reference (whose information is no eBaseInfo).
const eBaseInfo* baseTermInfo(const eTerm* t) {
  using K = eTerm::Kind;
  switch (static_cast<K>(t->kind)) {
  case K::noterm:
  case K::termreference:
    return nullptr;
  case K::failterm:
    return as<eTerm::failterm>(t).info;
  case K::succeedterm:
    return as<eTerm::succeedterm>(t).info;
  case K::cutterm:
    return as<eTerm::cutterm>(t).info;
  case K::erroneousvalue:
    return as<eTerm::erroneousvalue>(t).info;
  case K::typeexpressionterm:
    return as<eTerm::typeexpressionterm>(t).info;
  case K::literalmatch:
    return as<eTerm::literalmatch>(t).info;
  case K::commoncase:
    return as<eTerm::commoncase>(t).info;
  case K::functormatch:
    return as<eTerm::functormatch>(t).info;
  case K::bind:
    return as<eTerm::bind>(t).info;
  case K::unify:
    return as<eTerm::unify>(t).info;
  case K::cutscope:
    return as<eTerm::cutscope>(t).info;
  case K::andterm:
    return as<eTerm::andterm>(t).info;
  case K::orterm:
    return as<eTerm::orterm>(t).info;
  case K::notterm:
    return as<eTerm::notterm>(t).info;
  case K::ifthenelseterm:
    return as<eTerm::ifthenelseterm>(t).info;
  case K::foreachterm:
    return as<eTerm::foreachterm>(t).info;
  case K::hasdomainterm:
    return as<eTerm::hasdomainterm>(t).info;
  case K::trapterm:
    return as<eTerm::trapterm>(t).info;
  case K::finallyterm:
    return as<eTerm::finallyterm>(t).info;
  case K::location:
    return as<eTerm::location>(t).info;
  case K::namedterm:
    return as<eTerm::namedterm>(t).info;
  case K::objectselectorapplication:
    return as<eTerm::objectselectorapplication>(t).info;
  case K::termapplication:
    return as<eTerm::termapplication>(t).info;
  case K::box:
    return as<eTerm::box>(t).info;
  case K::unbox:
    return as<eTerm::unbox>(t).info;
  case K::typelib:
    return as<eTerm::typelib>(t).info;
  case K::factoperation:
    return as<eTerm::factoperation>(t).info;
  case K::childthis:
    return as<eTerm::childthis>(t).info;
  case K::findalloperation:
    return as<eTerm::findalloperation>(t).info;
  case K::tobooleanoperation:
    return as<eTerm::tobooleanoperation>(t).info;
  case K::constant:
    return as<eTerm::constant>(t).info;
  case K::boundnessoperation:
    return as<eTerm::boundnessoperation>(t).info;
  case K::conversionoperation:
    return as<eTerm::conversionoperation>(t).info;
  case K::anonymouspredicateterm:
    return as<eTerm::anonymouspredicateterm>(t).info;
  }
  return nullptr;
}

// A chain of term references ends at the term they stand for; followed in a loop.
const eTerm* followTermReferences(const eTerm* term) {
  for (std::uint32_t guard = 0; is<eTerm::termreference>(term) && guard < 1000000; ++guard)
    term = as<eTerm::termreference>(term).info->term();
  return term;
}
} // namespace

cursor _getCursor_eTerm(const eTerm* term) {
  // A term reference answers with the term it stands for (one that is still a reference after
  // the guard's count answers itself).
  term = followTermReferences(term);
  const eCursorInfo* info = is<eTerm::termreference>(term)
                                ? static_cast<const eCursorInfo*>(as<eTerm::termreference>(term).info)
                                : baseTermInfo(term);
  return info ? info->_getCursor() : basicTypes::_createPredefinedCursor();
}

const eBaseInfo* _tryGetCursorInfo_eTerm(const eTerm* term) {
  return baseTermInfo(followTermReferences(term));
}

const eTypeExpression* _mk_eTypeMetaVariable(eText name) {
  const std::uint32_t number = ++runContext().typeMetaVariableCounter;
  return eTypeMetaVariableInfo::_new(name, number)->term();
}

namespace {
bool needsPeeling(const eTypeExpression* type) {
  return is<eTypeExpression::formallynamedtype>(type) || is<eTypeExpression::typemetavariable>(type) ||
         is<eTypeExpression::boxtype>(type);
}

[[gnu::noinline]] const eTypeExpression* peeledEffectiveType(const eTypeExpression* type) {
  // Formal names and bound meta-variables are peeled in a loop; box types are rebuilt around the
  // effective type of their content, innermost first, and only where the content needs a box (an
  // unbound meta-variable, a type variable, a number wider than 32 bits): a box around an arrow or
  // a 32-bit number disappears, and a box of a box is one box.
  std::uint32_t boxes = 0;
  for (;;) {
    if (is<eTypeExpression::formallynamedtype>(type)) {
      type = as<eTypeExpression::formallynamedtype>(type).type;
    } else if (is<eTypeExpression::typemetavariable>(type) &&
               as<eTypeExpression::typemetavariable>(type).info->_tryGetType()) {
      type = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    } else if (is<eTypeExpression::boxtype>(type)) {
      ++boxes;
      type = as<eTypeExpression::boxtype>(type).type;
    } else {
      break;
    }
  }
  while (boxes-- > 0) type = _mk_boxType(type);
  return type;
}
} // namespace

const eTypeExpression* _getEffectiveType(const eTypeExpression* type) {
  // Accelerate the common case: a type with nothing to peel is its own effective type.
  if (!needsPeeling(type)) return type;
  return peeledEffectiveType(type);
}

namespace {
const eTypeExpression* computeUnfoldedSynonymType(const eTypeExpression* type);

// A declared domain's name, or its application to arguments, that is no synonym (or a name of
// no declared domain): its own unfolding.
[[gnu::always_inline]] inline bool isPlainDomainName(const eTypeExpression* type) {
  const eTypeName* name = nullptr;
  if (is<eTypeExpression::typename_>(type))
    name = as<eTypeExpression::typename_>(type).name;
  else if (is<eTypeExpression::typeapplication>(type))
    name = as<eTypeExpression::typeapplication>(type).name;
  else
    return false;
  if (!name || !name->info || !name->info->isDeclared()) return true;
  const eDomainInfo* domain = name->info->domainInfo();
  return domain->errorFlag() || !domain->_tryGetSynonymType();
}

// A box answer is made anew at each request, and stays so.
bool isNoBox(const eTypeExpression* type) {
  return !is<eTypeExpression::boxtype>(type);
}
typeAnswers::memo<const eTypeExpression*> unfoldedSynonymTypes;

// Kept out of line so that the common cases below take no frame for the remembered answers.
[[gnu::noinline]] const eTypeExpression* rememberedUnfolding(const eTypeExpression* type) {
  return unfoldedSynonymTypes(
      type, [&] { return computeUnfoldedSynonymType(type); }, isNoBox);
}
} // namespace

const eTypeExpression* _unfoldSynonymType(const eTypeExpression* type) {
  // Accelerate the common cases before the remembered answers (while no answers are kept, most
  // types asked about are of these kinds): bound meta-variables are followed, as the unfolding
  // would, and a declared domain that is no synonym, or a type that names no domain and holds no
  // box, is its own unfolding.
  while (is<eTypeExpression::typemetavariable>(type)) {
    const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
    if (!bound) return type;
    type = bound;
  }
  if (isPlainDomainName(type)) return type;
  if (!is<eTypeExpression::typename_>(type) && !is<eTypeExpression::typeapplication>(type) &&
      !is<eTypeExpression::boxtype>(type))
    return type;
  return rememberedUnfolding(type);
}

namespace {
const eTypeExpression* computeUnfoldedSynonymType(const eTypeExpression* type) {
  // Each step follows a bound meta-variable or unfolds one synonym; a domain
  // met twice ends the walk (a cyclic synonym is reported by the domain checks, not here). A box
  // is rebuilt around the unfolded content, so a context that a meta-variable bound to a box
  // stands for reads as that box where the content needs one (an unbound meta-variable, a type
  // variable, a number wider than 32 bits) and as the bare content otherwise: a 32-bit value is
  // the same word boxed or not.
  if (isPlainDomainName(type)) return type;
  smallVector<const eDomainInfo*, 8> seen;
  for (;;) {
    if (is<eTypeExpression::typemetavariable>(type)) {
      const eTypeExpression* bound = as<eTypeExpression::typemetavariable>(type).info->_tryGetType();
      if (!bound) return type;
      type = bound;
      continue;
    }
    if (is<eTypeExpression::boxtype>(type)) {
      const eTypeExpression* content = as<eTypeExpression::boxtype>(type).type;
      const eTypeExpression* unfolded = _unfoldSynonymType(content);
      const eTypeExpression* boxed = _mk_boxType(unfolded);
      if (!is<eTypeExpression::boxtype>(boxed)) return boxed;
      return unfolded == content ? type : boxed;
    }
    const eTypeName* name = nullptr;
    eList<eTypeExpression> arguments;
    if (is<eTypeExpression::typename_>(type))
      name = as<eTypeExpression::typename_>(type).name;
    else if (is<eTypeExpression::typeapplication>(type)) {
      name = as<eTypeExpression::typeapplication>(type).name;
      arguments = as<eTypeExpression::typeapplication>(type).parameters;
    }
    if (!name || !name->info || !name->info->isDeclared()) return type;
    const eDomainInfo* domain = name->info->domainInfo();
    for (const eDomainInfo* d : seen)
      if (d == domain) return type;
    seen.push_back(domain);
    const eTypeExpression* unfolded = name->info->_tryUnfoldSynonymTypeName(arguments);
    if (!unfolded) return type;
    type = unfolded;
  }
}
} // namespace

eMemberInfo* _getMemberInfo(const eMemberDeclaration* member) {
  return member->info;
}

ePredicateInfo* _tryGetPredicateInfo(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::predicate>(member) || is<eMemberDeclaration::constructor>(member))
    return static_cast<ePredicateInfo*>(member->info);
  return nullptr;
}

const eTypeExpression* _getMemberType_forInstance(const eNamedTermInfo& user,
                                                  const eMemberDeclaration* member) {
  // The declared type: the normalised type that phase 11 gives the declarations (THIS, type
  // libraries and a function's result as arguments) is not what a use in a clause sees.
  if (!is<eMemberDeclaration::property>(member)) return member->info->_getType();
  // A property is seen through its accessor: the get accessor keeps the declared type; an
  // assignment uses the set accessor's predicate type, a read the native type where there is one.
  const auto* property = static_cast<const ePropertyInfo*>(member->info);
  if (property->isReadOnly()) return property->_getType();
  if (user.isFactVariableOrPropertyAssign()) return property->_getPredicateArrowType();
  if (const eTypeExpression* native = property->_tryGetNativeArrowType()) return native;
  return property->_getPredicateArrowType();
}

eVariableInfo* _getEVariableInfo(const eLocation* location) {
  return location->info;
}

variableInfo* _getVariableInfo(const eLocation* location) {
  return location->info->_getVariableInfo();
}

bool is_Fact(const eMemberDeclaration* member) {
  // A fact variable is not a fact here.
  return is<eMemberDeclaration::fact>(member);
}

bool is_ObjectMember(const eMemberDeclaration* member) {
  using K = eMemberDeclaration::Kind;
  switch (static_cast<K>(member->kind)) {
  case K::predicate:
    return as<eMemberDeclaration::predicate>(member).memberKind == eMemberKind::objectmember;
  case K::fact:
    return as<eMemberDeclaration::fact>(member).memberKind == eMemberKind::objectmember;
  case K::factvariable:
    return as<eMemberDeclaration::factvariable>(member).memberKind == eMemberKind::objectmember;
  case K::property:
    return as<eMemberDeclaration::property>(member).memberKind == eMemberKind::objectmember;
  default:
    return false;
  }
}

} // namespace cvx::compiler::eTree::eTools
