// A scope's members as text, one line each in name-table order: kind, name as written (with the
// key where it differs), arity, type, and whatever of mode, calling convention, link name, special
// value, value, unify kind and the internal and compile-time flags the member has. Types are
// written compactly by this writer itself, so that a reviewer can check each line against the
// tables of the built-in scope.
#pragma once

#include "cvxc/eTree/DeclInfo/eConstantInfo.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/ePredicateInfo.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"

#include <cstdio>
#include <string>

namespace cvx::compiler::eTree::testing {

// Builds a text listing by walking a scope's declarations and joining, for each one, pieces made
// by small text helpers. Control runs from memberListing through memberLine to typeText and
// termText, which call each other because a type can hold bound terms and a conversion term holds
// a type. The helpers for enums look the number up in a fixed table, so each table must keep the
// order of its enum. Nothing here changes the scope, and a type or term shape without its own
// branch shows up as "?type" or "?term". Characters outside ASCII become "?", so the result is
// plain ASCII.
inline std::string narrowText(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 0x80 ? static_cast<char>(c) : '?';
  return out;
}

// The enumerator's number is the index and is not range-checked, so a new mode needs its entry at
// the same position here. Number 0 gives an empty text.
inline std::string modeText(basicTypes::predicateMode m) {
  static const char* names[] = {"", "erroneous", "failure", "procedure", "determ", "multi", "nondeterm"};
  return names[static_cast<int>(m)];
}
inline std::string conventionText(eCallingConvention c) {
  static const char* names[] = {"", "ravave", "c", "stdcall", "apicall", "nocall"};
  return names[static_cast<int>(c)];
}
inline std::string unifyText(basicTypes::unifyOperationKind u) {
  static const char* names[] = {"", "string", "string8", "binary", "unsigned", "signed", "real"};
  return names[static_cast<int>(u)];
}
// Indexed by the number of the kind: 7 gives "signedintegral" and 25, the last entry, gives "any".
// An entry inserted in the middle would shift the names of all that follow.
inline std::string typeKindText(runtime::TypeKind k) {
  static const char* names[] = {"",
                                "string",
                                "symbol",
                                "string8",
                                "character",
                                "binary",
                                "pointer",
                                "signedintegral",
                                "unsignedintegral",
                                "float",
                                "factdb",
                                "compound",
                                "functorless",
                                "alignedfunctorless",
                                "enumeric",
                                "classfactsdatabase",
                                "objectfactsdatabase",
                                "ravavearrow",
                                "othersarrow",
                                "interface",
                                "signed64integral",
                                "unsigned64integral",
                                "handle",
                                "inline",
                                "functorlessunion",
                                "any"};
  return names[static_cast<int>(k)];
}
// Same scheme as the other tables, with 4 giving "eq" and 28, the last, "mustunify". memberLine
// calls this only after checking that the member has such a value.
inline std::string specialText(basicTypes::speciallyHandledPredicates s) {
  static const char* names[] = {
      "",         "fail",      "succeed", "errorexit",     "eq",          "ne",       "lt",
      "le",       "gt",        "ge",      "plus",          "minus",       "mul",      "pow",
      "realdiv",  "intdiv",    "quot",    "mod",           "rem",         "tostring", "tobinary",
      "toterm",   "trytoterm", "sizeof",  "retractfactdb", "iserroneous", "compare",  "toany",
      "mustunify"};
  return names[static_cast<int>(s)];
}

// Declared ahead of its body because termText needs it for the type in a conversion, while
// typeText needs termText for sizes and bounds.
std::string typeText(const eTypeExpression* type);

inline std::string termText(const eTerm* term) {
  if (is<eTerm::noterm>(term)) return "none";
  if (is<eTerm::constant>(term)) {
    const eLiteral* literal = as<eTerm::constant>(term).literal;
    if (is<eLiteral::integral>(literal)) {
      // The suffix keeps signed and unsigned literals of equal value apart, as in 5s and 5u.
      // Without the cast, an unsigned literal whose stored value is -1 would not be written as
      // 18446744073709551615u.
      const auto v = as<eLiteral::integral>(literal).value;
      return v.isSigned ? std::to_string(v.value) + "s"
                        : std::to_string(static_cast<std::uint64_t>(v.value)) + "u";
    }
    if (is<eLiteral::float_>(literal)) {
      // Seventeen significant digits are enough to tell any two doubles apart, so 0.1 comes out as
      // 0.10000000000000001. The longest such text is about 24 characters, which fits the buffer.
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", as<eLiteral::float_>(literal).value);
      return buffer;
    }
    // A literal of any other kind leaves this block without returning and ends at "?term", as the
    // two tests below do not match a constant.
    if (is<eLiteral::string>(literal)) return "\"" + narrowText(as<eLiteral::string>(literal).value) + "\"";
  }
  if (is<eTerm::namedterm>(term)) return narrowText(as<eTerm::namedterm>(term).selector->name.text);
  if (is<eTerm::conversionoperation>(term)) {
    const auto& c = as<eTerm::conversionoperation>(term);
    return "unchecked(" + typeText(c.type) + ", " + termText(c.term) + ")";
  }
  return "?term";
}

inline std::string listText(eList<eTypeExpression> types) {
  std::string text;
  // The separator goes before every element but the first, so an empty list gives an empty text
  // and an arrow without arguments reads "()".
  for (std::uint32_t i = 0; i < types.size(); ++i) text += (i ? ", " : "") + typeText(types[i]);
  return text;
}

inline std::string typeText(const eTypeExpression* type) {
  using K = eTypeExpression::Kind;
  switch (static_cast<K>(type->kind)) {
  case K::notypeexpression:
    return "-";
  case K::typename_: {
    const eName& name = as<eTypeExpression::typename_>(type).name->name;
    std::string text = narrowText(name.text);
    // The key is added in brackets only where it differs from the written name, which keeps
    // ordinary type names short.
    if (std::u16string_view(name.symbol) != name.text) text += "[" + narrowText(name.symbol) + "]";
    return text;
  }
  case K::typevariable: {
    const auto* v = as<eTypeExpression::typevariable>(type).variable;
    // A variable that is not a named one has no text to show and is written as "_".
    return is<eTypeVariable::name>(v) ? narrowText(as<eTypeVariable::name>(v).variable.text) : "_";
  }
  case K::typeapplication: {
    const auto& a = as<eTypeExpression::typeapplication>(type);
    // Only "*" with exactly one parameter is written as a suffix, so "*" applied to integer gives
    // "integer*". With any other number of parameters it takes the general form with braces.
    if (a.name->name.text == u"*" && a.parameters.size() == 1) return typeText(a.parameters[0]) + "*";
    return narrowText(a.name->name.text) + "{" + listText(a.parameters) + "}";
  }
  case K::arrowtype: {
    const auto& a = as<eTypeExpression::arrowtype>(type);
    std::string text = "(" + listText(a.arguments->list());
    // The comma depends on whether arguments came before: "(...)" for none, "(integer, ...)" after
    // one.
    if (is<eEllipsisType::ellipsis>(a.ellipsis)) text += a.arguments->list().empty() ? "..." : ", ...";
    text += ")";
    // Without a return type the arrow is left out altogether, which sets such a type apart from
    // one that returns something.
    if (!is<eTypeExpression::notypeexpression>(a.returnType)) text += " -> " + typeText(a.returnType);
    return text;
  }
  case K::integraltype: {
    const auto& t = as<eTypeExpression::integraltype>(type);
    std::string text = "integral(bits " + termText(t.sizeInBits);
    // One bound is enough to print the range, and the missing one then reads "none": a lower bound
    // of 0u alone gives ", 0u .. none". With neither bound, only the bits are written.
    if (!is<eTerm::noterm>(t.range->lower) || !is<eTerm::noterm>(t.range->upper))
      text += ", " + termText(t.range->lower) + " .. " + termText(t.range->upper);
    if (t.info->isPlatformDependent()) text += ", by platform";
    return text + ")";
  }
  case K::floattype: {
    const auto& t = as<eTypeExpression::floattype>(type);
    // Unlike the integral case, the range is always written, so absent bounds show as "none ..
    // none".
    return "real(digits " + termText(t.digits) + ", " + termText(t.range->lower) + " .. " +
           termText(t.range->upper) + ")";
  }
  case K::compoundtype: {
    const auto& c = as<eTypeExpression::compoundtype>(type);
    std::string text;
    // Only the functor names are listed, not their arguments. Two functors a and b give "a | b".
    for (std::uint32_t i = 0; i < c.functors.size(); ++i)
      text += (i ? " | " : "") + narrowText(c.functors[i]->name->name.text);
    return text;
  }
  case K::builtintype: {
    const auto* a = as<eTypeExpression::builtintype>(type).attributes;
    std::string text = "machine(" + typeKindText(a->runtimeKind) + ", size " +
                       std::to_string(a->sizeInMemory) + ", align " + std::to_string(a->sizeOnStack);
    // The base type is optional and goes through typeText again, so it may be any type form
    // handled here.
    if (!is<eTypeExpression::notypeexpression>(a->baseType)) text += ", as " + typeText(a->baseType);
    return text + ")";
  }
  case K::typelibtype:
    return "typelib(" + typeText(as<eTypeExpression::typelibtype>(type).type) + ")";
  default:
    return "?type";
  }
}

inline std::string arrowDetails(const eTypeExpression* type) {
  // Only arrow types carry a mode and a calling convention. Others give an empty text, which lets
  // memberLine append the result without a test of its own.
  if (!is<eTypeExpression::arrowtype>(type)) return "";
  const eArrowTypeInfo* info = as<eTypeExpression::arrowtype>(type).info;
  return " | " + modeText(info->_getMode()) + " " + conventionText(info->_getCallingConvention());
}

inline std::string memberLine(const eMemberDeclaration* d) {
  // Indexed by the declaration's kind number, so the order must follow the declaration kinds: 1 is
  // "constant", 7 is "domain".
  static const char* kinds[] = {"",        "constant", "predicate", "constructor", "fact",
                                "factvar", "functor",  "domain",    "reserved",    "property"};
  const eMemberInfo* info = d->info;
  std::string line = std::string(kinds[d->kind]) + " " + narrowText(d->name->name.text);
  if (std::u16string_view(d->name->name.symbol) != d->name->name.text)
    line += " [" + narrowText(d->name->name.symbol) + "]";
  // The original name is shown only if it differs from both the name and the key, since either of
  // those may already be on the line.
  if (info->originalName() != d->name->name.text && info->originalName() != d->name->name.symbol)
    line += " (written " + narrowText(info->originalName()) + ")";
  line += "/" + std::to_string(info->getArity()) + " : " + typeText(info->_getType());
  line += arrowDetails(info->_getType());
  if (is<eMemberDeclaration::predicate>(d)) {
    // This static_cast is unchecked and relies on the test of the declaration's kind just above.
    // The same holds for the casts in the branches below, so each test and its cast must stay
    // paired.
    const auto* p = static_cast<const ePredicateInfo*>(info);
    const eTerm* link = as<eMemberDeclaration::predicate>(d).linkName;
    if (!is<eTerm::noterm>(link)) line += " | link " + termText(link);
    if (p->speciallyHandledPredicateOpt())
      line += " | special " + specialText(*p->speciallyHandledPredicateOpt());
  }
  if (is<eMemberDeclaration::reservedterm>(d)) {
    const auto* r = static_cast<const eReservedTermInfo*>(info);
    if (r->_tryGetSpeciallyHandledPredicates())
      line += " | special " + specialText(*r->_tryGetSpeciallyHandledPredicates());
  }
  if (is<eMemberDeclaration::constant>(d))
    line += " = " + termText(static_cast<const eConstantInfo*>(info)->_tryGetValueTerm());
  if (is<eMemberDeclaration::domain>(d)) {
    const auto* domain = static_cast<const eDomainInfo*>(info);
    const auto& parameters = as<eMemberDeclaration::domain>(d).parameters;
    if (!parameters.empty()) {
      line += " | over";
      // Each parameter is taken to be a named type variable. The "_" that typeText writes for
      // other variables has no counterpart here.
      for (std::uint32_t i = 0; i < parameters.size(); ++i)
        line += " " + narrowText(as<eTypeVariable::name>(parameters[i]).variable.text);
    }
    // For a domain whose type is a list of functors the unify kind is left out, so its absence
    // from a line says that the type is compound.
    if (!is<eTypeExpression::compoundtype>(info->_getType()))
      line += " | unify " + unifyText(domain->unifyOperationKind());
    if (domain->isCompileTimeType()) line += " | compile time";
    if (domain->isInline()) line += " | inline " + std::to_string(domain->inlinedSizeInTypeElements());
  }
  if (info->isInternal()) line += " | internal";
  return line;
}

// Every member of the scope, in name-table order.
inline std::string memberListing(eScope* scope) {
  std::string text;
  scope->_scopeSupport()->_getMemberDeclaration_nd([&](const eMemberDeclaration* d) {
    text += memberLine(d) + "\n";
    // True is returned for each member so that the walk goes on to the next one, and the lines
    // keep the order in which the scope hands the members out.
    return true;
  });
  return text;
}

} // namespace cvx::compiler::eTree::testing
