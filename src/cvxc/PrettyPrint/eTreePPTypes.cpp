// The semantic-tree printer's type texts: type expressions, type names with their scope
// prefixes, type variables, meta-variables with their print numbers, ranges, arrow types with
// argument attributes, mode, flow and calling convention, compound and built-in types; and the
// message printer that writes a box type as the boxed type alone.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/PrettyPrint/stringOutput.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/attribute/attribute.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/eTree/eTools/eFlowTexts.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/entityException.h"

#include <algorithm>
#include <unordered_map>

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {

// The next print number of each meta-variable name since the last reset.
std::unordered_map<std::u16string, std::uint32_t>& printNumbers() {
  // The map is created on first use and shared by all printers, so numbers run on from one printed
  // text to the next until the reset. The keys are strings of their own and do not depend on the
  // lifetime of the names passed in.
  static std::unordered_map<std::u16string, std::uint32_t> numbers;
  return numbers;
}

} // namespace

void eTreePP::resetPrintNumbers() {
  // This restarts the counters alone. A number already stored in a meta-variable's info stays
  // there.
  printNumbers().clear();
}

std::uint32_t eTreePP::_nextPrintNumber(eText name) {
  // The map holds the number to give out next. The first request for "T" stores 2 and returns 1;
  // the second returns 2 and stores 3.
  auto [it, added] = printNumbers().try_emplace(std::u16string(name), 2);
  if (added) return 1;
  return it->second++;
}

std::uint32_t eTreePP::_getPrintNumber(eText name, eTypeMetaVariableInfo* info) {
  // Zero means that no number has been given yet, which works because the numbers start at 1. A
  // number once stored is reused, so the same meta-variable keeps its text wherever it is printed.
  if (std::uint32_t held = info->_tryGetPrintNumber()) return held;
  const std::uint32_t number = _nextPrintNumber(name);
  info->setPrintNumber(number);
  return number;
}

namespace {

// Whether a name's text is its symbol written in other letter cases (built-in names are ASCII).
bool sameNameIgnoringCase(const eName& name) {
  const std::u16string_view symbol(name.symbol), text(name.text);
  const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  // The sizes are compared first because std::equal takes its length from the symbol alone and
  // would read past the end of a shorter text.
  return symbol.size() == text.size() &&
         std::equal(symbol.begin(), symbol.end(), text.begin(),
                    [&](char16_t a, char16_t b) { return lower(a) == lower(b); });
}

} // namespace

std::u16string eTreePP::_getScopeNamePrefix(eScope* scope) {
  // Names from the built-in and global classes get a bare "::", so the names of these two classes
  // do not appear in type texts.
  if (builtIn::embeddedScopesBuilder::isBuiltInClassDeclaration(scope) ||
      builtIn::embeddedScopesBuilder::isGlobalClassDeclaration(scope))
    return u"::";
  return std::u16string(scope->originalName()) + u"::";
}

std::u16string_view eTreePP::_mode2string(basicTypes::predicateMode mode) {
  // The modes count from 1, so the texts must stay in their order: mode 1 is "erroneous", mode 4
  // is "determ".
  static constexpr std::u16string_view names[] = {u"erroneous", u"failure", u"procedure",
                                                  u"determ",    u"multi",   u"nondeterm"};
  return names[static_cast<std::size_t>(mode) - 1];
}

std::u16string_view eTreePP::_cc2string(eCallingConvention convention) {
  // The conventions count from 1 as well, and a new one needs its text at the matching place.
  static constexpr std::u16string_view names[] = {u"ravave", u"c", u"stdcall", u"apicall", u"nocall"};
  return names[static_cast<std::size_t>(convention) - 1];
}

void eTreePP::pp_eTypeExpression(const eTypeExpression* type) {
  // Types nest through applications, arrows and bound meta-variables as deep as the source
  // allows; each level gets room on a fresh stack segment when the current one runs short.
  deepStack::call([&] {
    using K = eTypeExpression::Kind;
    switch (static_cast<K>(type->kind)) {
    case K::notypeexpression:
      write(u"<[none]>");
      break;
    case K::formallynamedtype: {
      const auto& t = as<eTypeExpression::formallynamedtype>(type);
      pp_eTypeExpression(t.type);
      write(u" ", t.formalName);
      break;
    }
    case K::typename_:
      pp_eTypeName(as<eTypeExpression::typename_>(type).name);
      break;
    case K::typevariable:
      pp_eTypeVariable(as<eTypeExpression::typevariable>(type).variable);
      break;
    case K::typemetavariable: {
      const auto& t = as<eTypeExpression::typemetavariable>(type);
      // The number passed along is ignored by pp_eTypeMetaVariable, which takes the print number
      // from the info instead.
      pp_eTypeMetaVariable(t.info, t.name(), t.number);
      break;
    }
    case K::typeapplication: {
      const auto& t = as<eTypeExpression::typeapplication>(type);
      // A type named "*" with a single parameter is written behind that parameter, as in "t*".
      // With another count of parameters it takes the general form "*{t, u}". The symbol is tested
      // for null before a view is made of it.
      if (t.name->name.symbol && std::u16string_view(t.name->name.symbol) == u"*" &&
          t.parameters.size() == 1) {
        pp_eTypeExpression(t.parameters[0]);
        write(u"*");
        break;
      }
      pp_eTypeName(t.name);
      write(u"{");
      lpp_typeList(t.parameters);
      write(u"}");
      break;
    }
    case K::arrowtype:
      lpp_arrowType(type);
      break;
    case K::integraltype: {
      const auto& t = as<eTypeExpression::integraltype>(type);
      // The base name may be absent, and then the text starts at the range. If both bounds are
      // missing too, an 8 bit type prints as " bitsize 8".
      lpp_typeNameOpt(t.base);
      pp_eRange(t.range);
      write(u" bitsize ", t.sizeInBits);
      break;
    }
    case K::floattype: {
      const auto& t = as<eTypeExpression::floattype>(type);
      lpp_typeNameOpt(t.base);
      pp_eRange(t.range);
      write(t.digits);
      break;
    }
    case K::compoundtype: {
      const auto& t = as<eTypeExpression::compoundtype>(type);
      incIndent_nl();
      lpp_FunctorList(t.functors);
      // The alignment is an optional term, and its absence is spelled out rather than passed over.
      if (is<eTerm::noterm>(t.alignment)) {
        write(u" default alignment");
      } else {
        write(u" align ");
        pp_eTerm(t.alignment);
      }
      decIndent();
      break;
    }
    case K::builtintype:
      lpp_builtinType(as<eTypeExpression::builtintype>(type).attributes);
      break;
    case K::boxtype:
      // The step goes through pp_boxType, and not directly to the boxed type, because
      // eTreePP_noBox has its own form for it.
      pp_boxType(as<eTypeExpression::boxtype>(type).type);
      break;
    case K::typelibtype:
      write(u"typeLib$(");
      pp_eTypeExpression(as<eTypeExpression::typelibtype>(type).type);
      write(u")");
      break;
    case K::objecttype: {
      const auto& t = as<eTypeExpression::objecttype>(type);
      write(u"::", t.scope->originalName());
      if (!t.parameters.empty()) {
        write(u"{");
        lpp_typeList(t.parameters);
        write(u"}");
      }
      break;
    }
    }
  });
}

void eTreePP::lpp_typeList(eList<eTypeExpression> types) {
  for (std::uint32_t i = 0; i < types.size(); ++i) {
    if (i) write(u", ");
    pp_eTypeExpression(types[i]);
  }
}

void eTreePP::lpp_arrowType(const eTypeExpression* type) {
  const auto& t = as<eTypeExpression::arrowtype>(type);
  incIndent();
  write(u"(");
  eList<eTypeExpression> arguments;
  // An argument list that is missing or cannot be obtained yet is marked by dots with a question
  // mark, which keeps it apart from an empty list, "()".
  if (!t.arguments || !t.arguments->_tryGetList(arguments)) {
    write(u"...?...");
  } else {
    const std::uint32_t originalArity = t.info ? t.info->originalArity() : 0;
    const eList<argumentAttribute> attributes =
        t.info ? t.info->argumentAttributeList() : eList<argumentAttribute>{};
    // Without attributes, or with an original arity of 0, there is nothing to place and the
    // arguments print as a plain list.
    if (originalArity > 0 && !attributes.empty()) {
      // The attributes belong to the last originalArity arguments (those before them are added
      // by the compiler); a shorter list would misplace them.
      if (arguments.size() < originalArity)
        raiseEntityException(classNameText, u"pp_eTypeExpression",
                             u"Argument list shorter than the original arity");
      // The check above keeps this unsigned subtraction from wrapping around. With 3 arguments and
      // an original arity of 2, added is 1: argument 1 gets no attributes, and arguments 2 and 3
      // look for the attribute numbers 1 and 2.
      const std::uint32_t added = arguments.size() - originalArity;
      for (std::uint32_t i = 1; i <= arguments.size(); ++i) {
        if (i > 1) write(u", ");
        pp_eTypeExpression(arguments[i - 1]);
        if (i <= added) continue;
        // The flag tells whether a bracket has been opened. Two attributes give "t [a, b]", and an
        // argument without any gets no brackets.
        bool first = true;
        // The whole attribute list is searched for each argument, so the attributes need not be
        // sorted by argument number.
        for (const argumentAttribute* a : attributes) {
          if (a->argumentNumber() != static_cast<basicTypes::argumentNumber>(i - added)) continue;
          write(first ? u" [" : u", ", a->_toMessage());
          first = false;
        }
        if (!first) write(u"]");
      }
    } else {
      lpp_typeList(arguments);
    }
  }
  if (t.ellipsis && is<eEllipsisType::ellipsis>(t.ellipsis)) write(u", ...");
  write(u")");
  // The arrow is decided on the effective type rather than on returnType itself, and it is left
  // out when that type is the empty one.
  const eTypeExpression* result = eTools::_getEffectiveType(t.returnType);
  if (!is<eTypeExpression::notypeexpression>(result)) {
    write(u" -> ");
    pp_eTypeExpression(result);
  }
  if (t.info)
    if (auto mode = t.info->_tryGetMode()) write(u" ", _mode2string(*mode));
  write(u" ", eTools::_flowPattern2Message(t.flowPattern));
  // The convention is named if it is known and is neither cc_ravave nor cc_nocall; for these two
  // the text ends after the flow pattern.
  if (t.info)
    if (auto convention = t.info->_tryGetCallingConvention(); convention &&
                                                              *convention != eCallingConvention::cc_ravave &&
                                                              *convention != eCallingConvention::cc_nocall)
      write(u" language ", _cc2string(*convention));
  decIndent();
}

void eTreePP::pp_eTypeName(const eTypeName* name) {
  // A scope given with the name takes precedence and is printed as it stands. The declaration is
  // not consulted then, so the literal type rule below does not apply to such names.
  if (is<eScopeExprOpt::scope>(name->scope)) {
    write(eTools::_scopeExpr2Message(as<eScopeExprOpt::scope>(name->scope).expr), u"::", name->name.text);
    return;
  }
  if (name->info && name->info->isDeclared()) {
    const eDomainInfo* domain = name->info->domainInfo();
    // A domain without an own scope gets no prefix. The prefix is written before the literal type
    // test, so it stands in front of the symbol as well as in front of the text.
    if (eScope* scope = domain->getOwnScope()) write(_getScopeNamePrefix(scope));
    // A compile-time literal type's text is the name of the built-in domain it stands for; a dump
    // names it by its own name, so that a literal's type is not taken for that domain.
    if (namesLiteralTypesByOwnName() && domain->isCompileTimeType() && name->name.symbol &&
        !sameNameIgnoringCase(name->name))
      return write(std::u16string_view(name->name.symbol));
  }
  write(name->name.text);
}

void eTreePP::lpp_typeNameOpt(const eTypeName* name) {
  if (name) pp_eTypeName(name);
}

void eTreePP::pp_eTypeVariable(const eTypeVariable* variable) {
  if (is<eTypeVariable::anonymous>(variable)) {
    write(u"_");
    const auto* info = as<eTypeVariable::anonymous>(variable).info;
    // The sequence number is shown from 2 on: the first anonymous variable is "_", the next "_#2".
    // Missing info also gives a plain "_".
    if (info && info->_getSequenceNumber() > 1) write(u"#", info->_getSequenceNumber());
    return;
  }
  const auto& named = as<eTypeVariable::name>(variable);
  // The "@" sets a type parameter of the scope apart from a type variable of the same name.
  if (named.isScopeParameter) write(u"@");
  write(named.variable.text);
}

void eTreePP::pp_eTypeMetaVariable(eTypeMetaVariableInfo* info, eText name, std::uint32_t) {
  // A bound meta-variable is shown as the type it is bound to. The return comes before a print
  // number is requested, so bound ones use up none.
  if (const eTypeExpression* bound = info->_tryGetType()) {
    pp_eTypeExpression(bound);
    return;
  }
  write(name, u"$");
  // Number 1 is not written, so three unbound meta-variables named T print as "T$", "T$2" and
  // "T$3" after a reset.
  if (const std::uint32_t number = _getPrintNumber(name, info); number != 1) write(number);
}

void eTreePP::pp_boxType(const eTypeExpression* boxed) {
  write(u"box$(");
  pp_eTypeExpression(boxed);
  write(u")");
}

void eTreePP::pp_eRange(const eRange* range) {
  // The range is dropped when both bounds are missing. With one bound the brackets and dots
  // remain, as in "[lower..]".
  if (is<eTerm::noterm>(range->lower) && is<eTerm::noterm>(range->upper)) return;
  write(u"[");
  pp_eTerm(range->lower);
  write(u"..");
  pp_eTerm(range->upper);
  write(u"]");
}

void eTreePP::lpp_FunctorList(eList<eMemberDeclaration> functors) {
  for (std::uint32_t i = 0; i < functors.size(); ++i) {
    const eMemberDeclaration* d = functors[i];
    const eTypeExpression* type =
        is<eMemberDeclaration::functor>(d) && d->info ? d->info->_getType() : nullptr;
    // The argument list is read from the arrow type below, so a declaration that is not a functor,
    // has no info or has another type is reported before that.
    if (!type || !is<eTypeExpression::arrowtype>(type))
      messageMgr::internalError(d->info ? d->info->_getCursor() : basicTypes::_createPredefinedCursor(),
                                u"Internal Error. Functor declarations excepted: ", genericNotation(d));
    if (i) {
      write(u";");
      nl();
    }
    write(d->name->name.text, u"(");
    const eTypeExpressionList* arguments = as<eTypeExpression::arrowtype>(type).arguments;
    // Just the argument types are printed, as in "f(t, u)"; a functor whose argument list is
    // unknown or empty gives "f()".
    lpp_typeList(arguments ? arguments->_getListOrEmpty() : eList<eTypeExpression>{});
    write(u")");
  }
}

void eTreePP::lpp_builtinType(const eTypeAttributes* a) {
  write(u"typeAttributes(", a->minMax, u",", a->baseType, u",", a->unifyKind, u", sizeInMemory = ",
        a->sizeInMemory, u", sizeOnStack = ", a->sizeOnStack, u", ", a->runtimeKind, u")");
}

void eTreePP_noBox::pp_boxType(const eTypeExpression* boxed) {
  // The boxed type is printed by the same printer, so boxes nested further inside lose their
  // "box$( )" too.
  pp_eTypeExpression(boxed);
}

std::u16string eTreePP_noBox::_format_eTypeExpression(const eTypeExpression* type) {
  // The text is declared before the printer that writes into it and so outlives it. It is taken
  // out once the whole type has been printed.
  stringOutput text;
  eTreePP_noBox printer(text);
  printer.pp_eTypeExpression(type);
  return text.take();
}

} // namespace cvx::compiler::PrettyPrint
