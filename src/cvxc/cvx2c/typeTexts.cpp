#include "cvxc/cvx2c/typeTexts.h"

#include "cvxc/Support/compilerState/compilerState.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/cvx2c/headerNames.h"
#include "cvxc/cvx2c/scopeNameOf.h"
#include "cvxc/cvx2c/smallContainers.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/eTools/eMemberKinds.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"
#include "cvxc/eTree/eTools/eTypeTools.h"

#include <algorithm>
#include <array>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

using namespace eTree;
using T = eTypeExpression;

// The words, sorted, so that a name is looked up by a binary search (no hash of every name).
constexpr std::array<std::u16string_view, 73> cppKeywords{
    u"bool",     u"break",        u"case",        u"catch",     u"char",
    u"class",    u"const",        u"const_cast",  u"continue",  u"default",
    u"delete",   u"deprecated",   u"dllexport",   u"dllimport", u"do",
    u"double",   u"dynamic_cast", u"else",        u"enum",      u"explicit",
    u"extern",   u"false",        u"float",       u"for",       u"friend",
    u"goto",     u"if",           u"inline",      u"int",       u"long",
    u"mutable",  u"naked",        u"namespace",   u"new",       u"noinline",
    u"noreturn", u"nothrow",      u"novtable",    u"operator",  u"private",
    u"property", u"protected",    u"public",      u"register",  u"reinterpret_cast",
    u"return",   u"selectany",    u"short",       u"signed",    u"size_t",
    u"sizeof",   u"static",       u"static_cast", u"struct",    u"switch",
    u"template", u"this",         u"thread",      u"throw",     u"true",
    u"try",      u"typedef",      u"typeid",      u"typename",  u"union",
    u"unsigned", u"using",        u"uuid",        u"virtual",   u"void",
    u"volatile", u"wchar_t",      u"while"};
static_assert(std::is_sorted(cppKeywords.begin(), cppKeywords.end()));

// For each lower-case letter, a bit per length that a word starting with it has; and a bit per
// letter that a word ends with. Most names fail one of them and are never searched.
struct keywordShapes {
  std::array<std::uint32_t, 26> lengthsByFirstLetter{};
  std::uint32_t lastLetters = 0;
};

constexpr keywordShapes shapesOf(const std::array<std::u16string_view, 73>& words) {
  keywordShapes shapes;
  for (std::u16string_view word : words) {
    shapes.lengthsByFirstLetter[word.front() - u'a'] |= 1u << word.size();
    shapes.lastLetters |= 1u << (word.back() - u'a');
  }
  return shapes;
}

constexpr keywordShapes cppKeywordShapes = shapesOf(cppKeywords);

// The generic's name in a type application: the list structure, or the declaring scope's short
// name and the domain's name.
void appendTemplateName(textBuffer& out, const eTypeName* name) {
  if (!name->name.text.empty() && name->name.text.front() == u'*') {
    out += u"__list_struct"sv;
    return;
  }
  eScope* scope = nullptr;
  if (is<eScopeExprOpt::scope>(name->scope))
    scope = eTools::_tryGetScopeFromScopeExpr(as<eScopeExprOpt::scope>(name->scope).expr);
  else if (name->info->isDeclared())
    scope = name->info->domainInfo()->getOwnScope();
  if (scope) {
    out += shortScopeName(scope->originalName(), scope->isInterface());
    out += u"::"sv;
  }
  out += name->name.text;
}

} // namespace

// Type arguments have no C++ form.
void appendObjectTypeText(textBuffer& out, const T::objecttype& object) {
  if (!object.parameters.empty())
    messageMgr::internalErrorf(object.scope->_getCursor(), u"Type Arguments not expected/handled: %",
                               object.scope->_message());
  appendTypeScopeName(out, *object.scope);
  out += u'*';
}

bool isCppKeyword(std::u16string_view name) {
  // Every word is at most 16 lower-case letters and "_", and starts and ends with a letter.
  if (name.empty() || name.size() > 16) return false;
  const char16_t first = name.front(), last = name.back();
  if (first < u'a' || first > u'z' || last < u'a' || last > u'z') return false;
  if (!(cppKeywordShapes.lengthsByFirstLetter[first - u'a'] >> name.size() & 1u) ||
      !(cppKeywordShapes.lastLetters >> (last - u'a') & 1u))
    return false;
  return std::binary_search(cppKeywords.begin(), cppKeywords.end(), name);
}

std::u16string avoidCppKeywords(std::u16string_view name) {
  std::u16string text(name);
  if (isCppKeyword(name)) text += u'_';
  return text;
}

void appendCallingConvention(textBuffer& out, eCallingConvention convention) {
  // Each word is appended as a literal of known length, which is copied without a call.
  switch (convention) {
  case eCallingConvention::cc_ravave:
    out += u"RAVAVE_CALL"sv;
    return;
  case eCallingConvention::cc_c:
    out += u"__cdecl"sv;
    return;
  case eCallingConvention::cc_stdcall:
  case eCallingConvention::cc_apicall:
    out += u"__stdcall"sv;
    return;
  case eCallingConvention::cc_nocall:
    break;
  }
  out += u"NO_CALL"sv;
}

// A type text holds at most one nested type text (the inner type of a formal name, the single
// argument of an application), so it is built in one loop: what goes before the nested text is
// written on the way in; the wrappers are kept, innermost last, to write what goes after it.
void appendTypeText(textBuffer& out, const T* type, domainFacts& domains) {
  // Accelerate the common case: a domain's name needs no stack.
  if (is<T::typename_>(type)) {
    domains.appendReference(out, as<T::typename_>(type).name);
    return;
  }
  smallStack<const T*> wrappers;
  auto leaf = [&]() -> const T* {
    for (;;) {
      switch (static_cast<T::Kind>(type->kind)) {
      case T::Kind::formallynamedtype:
        wrappers.push(type);
        type = as<T::formallynamedtype>(type).type;
        continue;
      case T::Kind::typeapplication: {
        const auto& application = as<T::typeapplication>(type);
        wrappers.push(type);
        appendTemplateName(out, application.name);
        out += u"< "sv;
        if (application.parameters.size() != 1) return nullptr;
        type = application.parameters[0];
        continue;
      }
      default:
        return type;
      }
    }
  }();
  if (!leaf) {
    out += u"void"sv;
  } else {
    switch (static_cast<T::Kind>(leaf->kind)) {
    case T::Kind::notypeexpression:
      out += u"void"sv;
      break;
    case T::Kind::typename_:
      domains.appendReference(out, as<T::typename_>(leaf).name);
      break;
    case T::Kind::typevariable: {
      const eTypeVariable* variable = as<T::typevariable>(leaf).variable;
      if (is<eTypeVariable::name>(variable))
        out += as<eTypeVariable::name>(variable).variable.text;
      else
        out += u"void*"sv;
      break;
    }
    case T::Kind::integraltype:
      out += u"int"sv;
      break;
    case T::Kind::floattype:
      out += u"double"sv;
      break;
    case T::Kind::objecttype:
      appendObjectTypeText(out, as<T::objecttype>(leaf));
      break;
    default:
      out += u"void*"sv;
      break;
    }
  }
  while (!wrappers.empty()) {
    const T* wrapper = wrappers.pop();
    if (is<T::formallynamedtype>(wrapper)) {
      out += u' ';
      out += as<T::formallynamedtype>(wrapper).formalName;
    } else {
      out += u" > *"sv;
    }
  }
}

void appendTypeTextWithoutName(textBuffer& out, const T* type, domainFacts& domains) {
  while (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
  appendTypeText(out, type, domains);
}

std::u16string_view constIfTailed(const T* type, domainFacts& domains) {
  return domains.isTailedValue(type) ? u" const "sv : u" "sv;
}

std::u16string_view storageStar(eCallingConvention convention, const T* type, domainFacts& domains) {
  if (eTools::isCallingConventionRequireBoxing(convention) && domains.isWideByValue(type)) return u" * "sv;
  return u" "sv;
}

namespace {

using form = domainFacts::parameterForm;

// The domain name a parameter's type is, bare or under one formal name; null for other types.
const eTypeName* parameterDomainName(const T* type) {
  if (is<T::formallynamedtype>(type)) type = as<T::formallynamedtype>(type).type;
  return is<T::typename_>(type) ? as<T::typename_>(type).name : nullptr;
}

// The formal name that follows a parameter's text: the type's own, or none.
void appendFormalName(textBuffer& text, const T* type) {
  if (is<T::formallynamedtype>(type)) text += as<T::formallynamedtype>(type).formalName;
}

void appendInputParameter(textBuffer& text, const T* type, eCallingConvention convention, bool boxing,
                          domainFacts& domains) {
  if (const eTypeName* name = parameterDomainName(type))
    if (domains.appendParameterType(text, type, name, boxing ? form::boxedInput : form::input)) {
      appendFormalName(text, type);
      return;
    }
  text += constIfTailed(type, domains);
  if (is<T::typename_>(type)) {
    domains.appendReference(text, as<T::typename_>(type).name);
    text += storageStar(convention, type, domains);
  } else if (is<T::formallynamedtype>(type)) {
    const auto& named = as<T::formallynamedtype>(type);
    appendTypeText(text, named.type, domains);
    text += storageStar(convention, type, domains);
    text += named.formalName;
  } else {
    appendTypeText(text, type, domains);
  }
}

void appendOutputParameter(textBuffer& text, const T* type, domainFacts& domains) {
  if (const eTypeName* name = parameterDomainName(type))
    if (domains.appendParameterType(text, type, name, form::output)) {
      appendFormalName(text, type);
      return;
    }
  if (is<T::formallynamedtype>(type)) {
    const auto& named = as<T::formallynamedtype>(type);
    appendTypeText(text, named.type, domains);
    text += u" * "sv;
    text += named.formalName;
  } else {
    appendTypeText(text, type, domains);
    text += u" * "sv;
  }
}

void appendParameter(textBuffer& text, const T* type, const eFlow* flow, eCallingConvention convention,
                     bool boxing, domainFacts& domains) {
  switch (static_cast<eFlow::Kind>(flow->kind)) {
  case eFlow::Kind::input:
    appendInputParameter(text, type, convention, boxing, domains);
    return;
  case eFlow::Kind::output:
    appendOutputParameter(text, type, domains);
    return;
  case eFlow::Kind::compound:
    break;
  }
  appendTypeText(text, type, domains);
}

} // namespace

eList<eFlow> flowsOf(const eFlowPattern* pattern) {
  if (is<eFlowPattern::flowpattern>(pattern)) return as<eFlowPattern::flowpattern>(pattern).flows;
  if (is<eFlowPattern::flowpatternwithellipsis>(pattern))
    return as<eFlowPattern::flowpatternwithellipsis>(pattern).flows;
  return {};
}

void appendParametersText(textBuffer& text, eList<T> types, const eFlowPattern* pattern,
                          eCallingConvention convention, domainFacts& domains) {
  eList<eFlow> flows = flowsOf(pattern);
  const bool boxing = eTools::isCallingConventionRequireBoxing(convention);
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    if (i > 0) text += u", "sv;
    if (i < flows.size())
      appendParameter(text, types[i], flows[i], convention, boxing, domains);
    else
      appendTypeText(text, types[i], domains);
  }
}

eList<T> argumentTypes(const T::arrowtype& arrow) {
  eList<T> types;
  if (arrow.arguments && arrow.arguments->_tryGetList(types)) return types;
  return {};
}

} // namespace cvx::compiler::cvx2c
