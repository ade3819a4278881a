// Compound domains as C++ types: an enumeration when no functor has arguments; otherwise a
// structure with the functor enumeration, the tag field and a union of per-functor fields, held
// through a pointer typedef named like the domain.
#include "cvxc/cvx2c/domainWriters.h"
#include "cvxc/cvx2c/smallContainers.h"
#include "cvxc/cvx2c/typeTexts.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/ePredicateOrigins.h"
#include "cvxc/eTree/eTools/eTypeClassification.h"

#include <vector>

namespace cvx::compiler::cvx2c {

using namespace std::string_view_literals;
namespace {

using namespace eTree;
using T = eTypeExpression;

const T::arrowtype* functorArrow(const eMemberDeclaration* entry) {
  if (!is<eMemberDeclaration::functor>(entry)) return nullptr;
  const T* type = entry->info->_getType();
  return is<T::arrowtype>(type) ? &as<T::arrowtype>(type) : nullptr;
}

std::u16string_view functorName(const eMemberDeclaration* entry) {
  return entry->name->name.text;
}

// The enumerators count from 1 in declaration order, as functor numbers do. A list of one
// functor gets an enumeration only when asked (a functor-less domain of one functor), so that the
// header never names a type it does not declare.
template <class... TypeName>
void writeEnumeration(headerText& out, eList<eMemberDeclaration> functors, bool evenForOne,
                      const TypeName&... typeName) {
  if (functors.size() == 1 && !evenForOne) return;
  out.writeLn(u"typedef enum {"sv);
  out.incIdent();
  textBuffer& text = out.textToExtend();
  for (std::uint32_t i = 0; i < functors.size(); ++i) {
    text += out.ident();
    appendAvoidingCppKeywords(text, functors[i]->name->name.text);
    if (i == 0) text += u" = 1"sv;
    if (i + 1 < functors.size()) text += u',';
    text += u"\r\n"sv;
  }
  out.decIdent();
  text += out.ident();
  text += u"} "sv;
  ((text += std::u16string_view(typeName)), ...);
  text += u";\r\n"sv;
}

// A field's type and its storage: for a domain's name the text domainFacts keeps, else made here.
void appendFieldType(textBuffer& text, const T* type, eCallingConvention convention, domainFacts& domains) {
  using form = domainFacts::parameterForm;
  if (is<T::typename_>(type) &&
      domains.appendParameterType(text, type, as<T::typename_>(type).name,
                                  eTools::isCallingConventionRequireBoxing(convention) ? form::boxedField
                                                                                       : form::field))
    return;
  appendTypeText(text, type, domains);
  text += storageStar(convention, type, domains);
}

// A field of the type, named by the pieces.
template <class... Name>
void writeField(scopeGenerator& gen, const T* type, eCallingConvention convention, const Name&... name) {
  headerText& out = gen.out;
  textBuffer& text = out.textToExtend();
  text += out.ident();
  appendFieldType(text, type, convention, gen.domains);
  appendJoinedAvoidingCppKeywords(text, name...);
  text += u";\r\n"sv;
}

// Argument i (from 1): a formally named argument is named by its formal name alone.
void writeArgumentFields(scopeGenerator& gen, std::u16string_view functor, eList<T> arguments,
                         eCallingConvention convention) {
  headerText& out = gen.out;
  for (std::uint32_t i = 0; i < arguments.size(); ++i) {
    const T* argument = arguments[i];
    if (is<T::formallynamedtype>(argument)) {
      const auto& named = as<T::formallynamedtype>(argument);
      textBuffer& text = out.textToExtend();
      text += out.ident();
      appendFieldType(text, named.type, convention, gen.domains);
      text += named.formalName;
      text += u";\r\n"sv;
    } else {
      writeField(gen, argument, convention, functor, cppKeywordMark(functor), u"_Field_"sv,
                 decimalUnits(i + 1));
    }
  }
}

// One alternative inside the union: nothing without arguments, a single field for one argument,
// a structure of fields for several.
void writeAlternative(scopeGenerator& gen, const eMemberDeclaration* entry, eCallingConvention convention) {
  headerText& out = gen.out;
  const T::arrowtype* arrow = functorArrow(entry);
  if (!arrow) return;
  eList<T> arguments = argumentTypes(*arrow);
  const std::u16string_view name = functorName(entry);
  if (arguments.empty()) return;
  if (arguments.size() == 1) {
    const T* argument = arguments[0];
    if (is<T::formallynamedtype>(argument)) {
      const auto& named = as<T::formallynamedtype>(argument);
      writeField(gen, named.type, convention, name, u"_"sv, named.formalName);
    } else {
      writeField(gen, argument, convention, name, cppKeywordMark(name), u"_Field_1"sv);
    }
    return;
  }
  out.writeLn(u"struct {"sv);
  out.incIdent();
  writeArgumentFields(gen, name, arguments, convention);
  out.decIdent();
  out.writeLineOf(u"} _"sv, name, cppKeywordMark(name), u"_Fields;"sv);
}

// A single functor with other than one argument holds its fields directly; every other list
// puts its alternatives into a union.
void writeFields(scopeGenerator& gen, eList<eMemberDeclaration> functors, eCallingConvention convention) {
  headerText& out = gen.out;
  if (functors.size() == 1 && is<eMemberDeclaration::functor>(functors[0])) {
    const T* type = functors[0]->info->_getType();
    const T::arrowtype* arrow = is<T::arrowtype>(type) ? &as<T::arrowtype>(type) : nullptr;
    if (!arrow || argumentTypes(*arrow).size() != 1) {
      if (arrow) writeArgumentFields(gen, functorName(functors[0]), argumentTypes(*arrow), convention);
      return;
    }
  }
  out.writeLn(u"union {"sv);
  out.incIdent();
  for (const eMemberDeclaration* entry : functors) writeAlternative(gen, entry, convention);
  out.decIdent();
  out.writeLn(u"};"sv);
}

// Values wider than an address are held through pointers in a domain with several alternatives
// or with type parameters, directly in a single-alternative one.
eCallingConvention fieldConvention(std::int32_t arity, eList<eMemberDeclaration> functors) {
  if (arity == 0 && functors.size() == 1) return eCallingConvention::cc_c;
  return eCallingConvention::cc_ravave;
}

void preGenerateFunctors(scopeGenerator& gen, eList<eMemberDeclaration> functors) {
  for (const eMemberDeclaration* entry : functors)
    if (const T::arrowtype* arrow = functorArrow(entry))
      for (const T* argument : argumentTypes(*arrow)) preGenerateType(gen, argument);
}

} // namespace

bool isStructureDomain(eList<eMemberDeclaration> functors) {
  for (const eMemberDeclaration* entry : functors)
    if (const T::arrowtype* arrow = functorArrow(entry); arrow && !argumentTypes(*arrow).empty()) return true;
  return false;
}

void preDeclareStructure(scopeGenerator& gen, eDomainInfo* domain) {
  if (!gen.preDeclaredDomains.insert(domain)) return;
  if (domain->getOwnScope() != &gen.scope) return;
  const std::u16string_view name = domain->originalName();
  textBuffer& text = gen.out.textToExtend();
  text += gen.out.ident();
  text += u"struct _"sv;
  text += name;
  text += u"_struct;\r\n"sv;
  text += gen.out.ident();
  text += u"typedef struct _"sv;
  text += name;
  text += u"_struct * "sv;
  text += name;
  text += u";\r\n"sv;
}

void writeCompoundDomain(scopeGenerator& gen, eDomainInfo* domain, std::u16string_view name,
                         eList<eMemberDeclaration> functors, eList<eTypeVariable> typeVariables) {
  headerText& out = gen.out;
  const std::u16string_view mark = cppKeywordMark(name); // the name is written as name + mark
  if (!isStructureDomain(functors)) {
    preGenerateFunctors(gen, functors);
    writeEnumeration(out, functors, true, name, mark);
    out.writeLineOf(u"typedef "sv, name, mark, u" _"sv, name, mark, u"_Functors;"sv);
    return;
  }
  textBuffer& text = out.textToExtend();
  if (typeVariables.empty()) {
    preDeclareStructure(gen, domain);
    preGenerateFunctors(gen, functors);
    text += out.ident();
    text += u"struct "sv;
    appendTemplateNewName(text, gen, u"_"sv, name, u"_struct"sv);
  } else {
    if (!isAllowedPolymorphicDomain(name)) return;
    text += out.ident();
    text += templateHead(typeVariables);
    text += u"struct "sv;
    appendTemplateNewName(text, gen, name);
  }
  text += u" {\r\n"sv;
  out.incIdent();
  writeEnumeration(out, functors, false, u"_"sv, name, mark, u"_Functors"sv);
  if (functors.size() >= 2) out.writeLineOf(u"_"sv, name, mark, u"_Functors _functor;"sv);
  writeFields(gen, functors, fieldConvention(domain->getArity(), functors));
  out.decIdent();
  out.writeLn(u"};"sv);
}

void preGenerateType(scopeGenerator& gen, const T* root) {
  smallStack<const T*> pending(root);
  while (!pending.empty()) {
    const T* type = pending.pop();
    if (is<T::formallynamedtype>(type)) {
      pending.push(as<T::formallynamedtype>(type).type);
    } else if (is<T::arrowtype>(type)) {
      eList<T> arguments = argumentTypes(as<T::arrowtype>(type));
      for (std::uint32_t i = arguments.size(); i-- > 0;) pending.push(arguments[i]);
    } else if (is<T::typeapplication>(type)) {
      for (const T* argument : as<T::typeapplication>(type).parameters)
        if (eDomainInfo* domain = eTypeTools::_tryGetTypeBaseDomainInfo(argument))
          preGenerateDomain(gen, domain);
    } else if (const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(type);
               member && is<eMemberDeclaration::domain>(member)) {
      preGenerateDomain(gen, static_cast<eDomainInfo*>(member->info));
    } else if (eDomainInfo* domain = eTypeTools::_tryGetTypeBaseDomainInfo(type)) {
      preGenerateDomain(gen, domain);
    }
  }
}

bool isAllowedPolymorphicDomain(std::u16string_view name) {
  return name == u"optional"sv || name == u"*"sv;
}

std::u16string templateHead(eList<eTypeVariable> typeVariables) {
  if (typeVariables.empty()) return {};
  std::u16string text = u"template < ";
  for (std::uint32_t i = 0; i < typeVariables.size(); ++i) {
    if (i > 0) text += u", "sv;
    const eTypeVariable* variable = typeVariables[i];
    if (!is<eTypeVariable::name>(variable)) {
      text += u"typename_???"sv;
      continue;
    }
    const auto& named = as<eTypeVariable::name>(variable);
    text += u"typename "sv;
    text += named.variable.text;
    if (named.isScopeParameter) text += u"_scope"sv;
  }
  return text + u" > ";
}

} // namespace cvx::compiler::cvx2c
