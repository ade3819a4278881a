#include "cvxc/cvx2c/predicateDeclarations.h"

#include "cvxc/Support/message/message.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/cvx2c/domainWriters.h"
#include "cvxc/cvx2c/smallContainers.h"
#include "cvxc/cvx2c/typeTexts.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eTools.h"

#include <unordered_set>
#include <vector>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

using namespace eTree;
using T = eTypeExpression;

// The predicate type behind a type: itself, the type of the predicate domain a name names, or
// the type under a formal name.
const T::arrowtype* predicateTypeOf(const T* type) {
  for (;;) {
    if (is<T::arrowtype>(type)) return &as<T::arrowtype>(type);
    if (is<T::formallynamedtype>(type)) {
      type = as<T::formallynamedtype>(type).type;
      continue;
    }
    if (is<T::typename_>(type)) {
      const eTypeName* name = as<T::typename_>(type).name;
      if (!name->info->isDeclared()) return nullptr;
      const T* domainType = name->info->domainInfo()->_getType();
      return is<T::arrowtype>(domainType) ? &as<T::arrowtype>(domainType) : nullptr;
    }
    return nullptr;
  }
}

// A qualification with type arguments has no C++ form.
bool isPlainScope(const eScopeExprOpt* scope) {
  return is<eScopeExprOpt::noscope>(scope) || as<eScopeExprOpt::scope>(scope).expr->parameters.empty();
}

// The first declaration of a name and arity keeps the name; later ones get "_1", "_2", ...
// The name as declared after `before` earlier declarations of it.
[[gnu::always_inline]] inline void appendNumberedName(textBuffer& out, std::u16string_view name,
                                                      unsigned before) {
  if (before == 0) {
    appendAvoidingCppKeywords(out, name);
    return;
  }
  appendJoinedAvoidingCppKeywords(out, name, u"_"sv, decimalUnits(before));
}

[[gnu::always_inline]] inline void appendDeclaredName(textBuffer& out, scopeGenerator& gen,
                                                      std::u16string_view name, std::int32_t arity) {
  appendNumberedName(out, name, gen.declaredNames.findOrAdd({name, static_cast<std::uint32_t>(arity)})++);
}

// A domain's name, bare or under formal names, is not generic, nor is a missing result; anything
// else is walked.
bool isGenericTypeOrWalk(const T* type) {
  if (is<T::notypeexpression>(type)) return false;
  const T* bare = type;
  while (is<T::formallynamedtype>(bare)) bare = as<T::formallynamedtype>(bare).type;
  return !is<T::typename_>(bare) && isGenericType(type);
}

// A predicate over a generic type gets no declaration.
bool hasGenericType(eList<T> arguments, const T* result) {
  for (const T* argument : arguments)
    if (isGenericTypeOrWalk(argument)) return true;
  return isGenericTypeOrWalk(result);
}

} // namespace

namespace {

// Whether the type is a domain name, bare, under formal names or boxed, whose domain is known to
// have a C++ form.
bool isKnownCppFormName(const T* type, domainFacts& domains) {
  while (is<T::formallynamedtype>(type) || is<T::boxtype>(type))
    type = is<T::boxtype>(type) ? as<T::boxtype>(type).type : as<T::formallynamedtype>(type).type;
  if (!is<T::typename_>(type)) return false;
  const eTypeName* name = as<T::typename_>(type).name;
  return name->info->isDeclared() && isPlainScope(name->scope) &&
         domains.isBaseKnownToHaveCppForm(name->info->domainInfo());
}

// Accelerate the common case: a predicate type of a C++ convention whose result and arguments
// (`arguments`, the arrow's own list, which is known) are all such names has a C++ form, and the
// walk of hasCppForm would record no new domain.
bool isKnownCppFormArrow(const T::arrowtype& arrow, eList<T> arguments, domainFacts& domains) {
  std::optional<eCallingConvention> convention = arrow.info->_tryGetCallingConvention();
  if (!convention || *convention == eCallingConvention::cc_ravave) return false;
  if (!is<T::notypeexpression>(arrow.returnType) && !isKnownCppFormName(arrow.returnType, domains))
    return false;
  for (const T* argument : arguments)
    if (!isKnownCppFormName(argument, domains)) return false;
  return true;
}

bool isKnownCppFormPredicate(const T* type, domainFacts& domains) {
  if (!is<T::arrowtype>(type)) return false;
  const auto& arrow = as<T::arrowtype>(type);
  eList<T> arguments;
  return arrow.arguments && arrow.arguments->_tryGetList(arguments) &&
         isKnownCppFormArrow(arrow, arguments, domains);
}

bool walkHasCppForm(const T* root, domainFacts& domains);

// A domain name that is declared and named without type arguments of its scope; null for any
// other type.
const eTypeName* plainDomainName(const T* type) {
  if (!is<T::typename_>(type)) return nullptr;
  const eTypeName* name = as<T::typename_>(type).name;
  return name->info->isDeclared() && isPlainScope(name->scope) ? name : nullptr;
}

// The result's text of a known C++ form: " void" for none, else as domainFacts keeps it.
bool appendKnownCppFormResult(textBuffer& out, const T* result, domainFacts& domains) {
  if (is<T::notypeexpression>(result)) {
    out += u" void"sv;
    return true;
  }
  const T* bare = result;
  while (is<T::formallynamedtype>(bare)) bare = as<T::formallynamedtype>(bare).type;
  const eTypeName* name = plainDomainName(bare);
  return name && domains.appendTextIfKnownCppForm(out, result, name, domainFacts::parameterForm::result);
}

// The parameter list of known C++ form: every argument an input or output domain name, bare or
// under one formal name, known to have a C++ form. A C++ convention boxes nothing.
bool appendKnownCppFormParameters(textBuffer& out, eList<T> arguments, const eFlowPattern* pattern,
                                  domainFacts& domains) {
  using form = domainFacts::parameterForm;
  const eList<eFlow> flows = flowsOf(pattern);
  if (flows.size() < arguments.size()) return false;
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) out += u", "sv;
    const T* type = arguments[i];
    const eFlow::Kind flow = static_cast<eFlow::Kind>(flows[i]->kind);
    if (flow == eFlow::Kind::compound) return false;
    const T* inner = is<T::formallynamedtype>(type) ? as<T::formallynamedtype>(type).type : type;
    const eTypeName* name = plainDomainName(inner);
    if (!name || !domains.appendTextIfKnownCppForm(out, type, name,
                                                   flow == eFlow::Kind::input ? form::input : form::output))
      return false;
    if (inner != type) out += as<T::formallynamedtype>(type).formalName;
  }
  return true;
}

// Accelerate the common case: a predicate type of a C++ convention whose result and arguments are
// all domain names known to have a C++ form is tested and written in one walk, straight into the
// header. Answers false when the general way must decide; the header's text is then cut back and
// the name's declaration taken back, as if nothing had been tried.
bool writeKnownCppFormPredicate(scopeGenerator& gen, ePredicateInfo& predicate, const T::arrowtype& arrow,
                                eList<T> arguments, bool isVirtual) {
  const std::optional<eCallingConvention> convention = arrow.info->_tryGetCallingConvention();
  if (!convention || *convention == eCallingConvention::cc_ravave) return false;
  textBuffer& text = gen.out.textToExtend();
  const std::size_t start = text.size();
  text += gen.out.ident();
  if (isVirtual)
    text += u"virtual "sv;
  else
    text += u"static "sv;
  if (!appendKnownCppFormResult(text, arrow.returnType, gen.domains)) {
    text.truncate(start);
    return false;
  }
  text += u' ';
  appendCallingConvention(text, *convention);
  text += u' ';
  const eText name = predicate.originalName();
  unsigned& declared = gen.declaredNames.findOrAdd({name, static_cast<std::uint32_t>(predicate.getArity())});
  appendNumberedName(text, name, declared++);
  text += u'(';
  if (!appendKnownCppFormParameters(text, arguments, arrow.flowPattern, gen.domains)) {
    --declared; // a count of none reads as a name never declared
    text.truncate(start);
    return false;
  }
  if (isVirtual)
    text += u") = 0 ;\r\n"sv;
  else
    text += u");\r\n"sv;
  return true;
}

} // namespace

bool hasCppForm(const T* root, domainFacts& domains) {
  return isKnownCppFormPredicate(root, domains) || walkHasCppForm(root, domains);
}

namespace {

bool walkHasCppForm(const T* root, domainFacts& domains) {
  smallStack<const T*> pending(root);
  smallPointerSet<const eDomainInfo*> visitedDomains; // a domain reaching itself is checked once
  while (!pending.empty()) {
    const T* type = pending.pop();
    switch (static_cast<T::Kind>(type->kind)) {
    case T::Kind::notypeexpression:
    case T::Kind::typevariable:
    case T::Kind::typelibtype:
      return false;
    case T::Kind::formallynamedtype:
      pending.push(as<T::formallynamedtype>(type).type);
      break;
    case T::Kind::boxtype:
      pending.push(as<T::boxtype>(type).type);
      break;
    case T::Kind::typename_: {
      const eTypeName* name = as<T::typename_>(type).name;
      if (!name->info->isDeclared() || !isPlainScope(name->scope)) return false;
      const eDomainInfo* base = name->info->domainInfo()->_getInfoOfBaseDomain();
      if (domains.isKnownToHaveCppForm(base)) break;
      if (visitedDomains.insert(base)) pending.push(eTools::_unfoldSynonymType(base->_getType()));
      break;
    }
    case T::Kind::typemetavariable: {
      const T* bound = as<T::typemetavariable>(type).info->_tryGetType();
      if (!bound) return false;
      pending.push(bound);
      break;
    }
    case T::Kind::typeapplication: {
      const eTypeName* name = as<T::typeapplication>(type).name;
      if (!name->info->isDeclared() || !isAllowedPolymorphicDomain(name->name.text) ||
          !isPlainScope(name->scope))
        return false;
      break;
    }
    case T::Kind::arrowtype: {
      const auto& arrow = as<T::arrowtype>(type);
      std::optional<eCallingConvention> convention = arrow.info->_tryGetCallingConvention();
      eList<T> arguments;
      if (!convention || *convention == eCallingConvention::cc_ravave || !arrow.arguments ||
          !arrow.arguments->_tryGetList(arguments))
        return false;
      if (!is<T::notypeexpression>(arrow.returnType)) pending.push(arrow.returnType);
      for (std::uint32_t i = arguments.size(); i-- > 0;) pending.push(arguments[i]);
      break;
    }
    case T::Kind::objecttype:
      if (!as<T::objecttype>(type).parameters.empty()) return false;
      break;
    case T::Kind::integraltype:
    case T::Kind::floattype:
    case T::Kind::compoundtype:
    case T::Kind::builtintype:
      break;
    }
  }
  // Everything each visited domain reaches was walked and has a C++ form.
  visitedDomains.forEach([&](const eDomainInfo* domain) { domains.recordHasCppForm(domain); });
  return true;
}

} // namespace

bool isGenericType(const T* root) {
  // Accelerate the common case: a domain's name, bare or under formal names, is not generic.
  const T* bare = root;
  while (is<T::formallynamedtype>(bare)) bare = as<T::formallynamedtype>(bare).type;
  if (is<T::typename_>(bare)) return false;
  smallStack<const T*> pending(root);
  while (!pending.empty()) {
    const T* type = pending.pop();
    if (is<T::formallynamedtype>(type)) {
      pending.push(as<T::formallynamedtype>(type).type);
    } else if (is<T::typeapplication>(type)) {
      for (const T* argument : as<T::typeapplication>(type).parameters) pending.push(argument);
    } else if (is<T::typevariable>(type)) {
      const eTypeVariable* variable = as<T::typevariable>(type).variable;
      if (!is<eTypeVariable::name>(variable)) continue;
      eText name = as<eTypeVariable::name>(variable).variable.text;
      // A leading capital, digit or "_" marks a variable of the declaration.
      if (!name.empty() && !(name.front() >= u'a' && name.front() <= u'z')) return true;
    }
  }
  return false;
}

void writePredicate(scopeGenerator& gen, ePredicateInfo& predicate) {
  const eText name = predicate.originalName();
  if (name == u"classInfo"sv || name == u"new"sv) return;
  const T* type = predicate._getType();
  const T::arrowtype* arrow = predicateTypeOf(type);
  // The argument list is asked for once: the tests and the parameter list share it (empty when it
  // is not known).
  eList<T> arguments;
  const bool argumentsKnown = arrow && arrow->arguments && arrow->arguments->_tryGetList(arguments);
  if (!argumentsKnown) arguments = {};
  const bool isVirtual = predicate.getOwnScope() && predicate.getOwnScope()->_isInterfaceDefinition();
  if (type == arrow && argumentsKnown &&
      writeKnownCppFormPredicate(gen, predicate, *arrow, arguments, isVirtual))
    return;
  if (arrow && hasGenericType(arguments, arrow->returnType)) return;
  // Headers are written only for a unit without errors, where every predicate's type is a
  // predicate domain (c200 otherwise).
  if (!arrow)
    messageMgr::internalError(predicate._getCursor(), u"cvx2c:do_predicate: not a predicate type");
  headerText& out = gen.out;
  out.write(out.ident());
  // Literals of known length are copied without a call, so each is appended on its own branch.
  if (isVirtual)
    out.write(u"virtual "sv);
  else
    out.write(u"static "sv);
  eCallingConvention convention = arrow->info->_getCallingConvention();
  if (convention == eCallingConvention::cc_ravave ||
      !((type == arrow && argumentsKnown && isKnownCppFormArrow(*arrow, arguments, gen.domains)) ||
        walkHasCppForm(type, gen.domains))) {
    unsigned number = ++gen.placeholders;
    textBuffer& text = out.textToExtend();
    text += u"void RAVAVE_CALL "sv;
    appendDeclaredName(text, gen, name, predicate.getArity());
    text += u"__RAVAVE__"sv;
    text += decimalUnits(number);
    text += u"();\r\n"sv;
    return;
  }
  textBuffer& text = out.textToExtend();
  text += constIfTailed(arrow->returnType, gen.domains);
  appendTypeTextWithoutName(text, arrow->returnType, gen.domains);
  text += u' ';
  appendCallingConvention(text, convention);
  text += u' ';
  appendDeclaredName(text, gen, name, predicate.getArity());
  text += u'(';
  appendParametersText(text, arguments, arrow->flowPattern, convention, gen.domains);
  if (isVirtual)
    text += u") = 0 ;\r\n"sv;
  else
    text += u");\r\n"sv;
}

} // namespace cvx::compiler::cvx2c
