// The dispatch of domains to their writers, predicate domains as function-pointer types, numeric
// and named domains as typedefs, and the declaration ahead of domains that others use.
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/cvx2c/domainWriters.h"
#include "cvxc/cvx2c/smallContainers.h"
#include "cvxc/cvx2c/typeTexts.h"
#include "cvxc/eTree/DeclInfo/eDomainInfo.h"
#include "cvxc/eTree/Scope/builtIn/embeddedScopesBuilder.h"
#include "cvxc/eTree/TypeInfo/eArrowTypeInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eCheckedAccessors.h"

#include <vector>

namespace cvx::compiler::cvx2c {
namespace {

using namespace eTree;
using T = eTypeExpression;
using builtIn::embeddedScopesBuilder;
using namespace std::string_view_literals;

bool isBuiltInOrGlobalScope(eScope* scope) {
  return embeddedScopesBuilder::isBuiltInClassDeclaration(scope) ||
         embeddedScopesBuilder::isGlobalClassDeclaration(scope) ||
         embeddedScopesBuilder::isPredefinedObjectInterface(scope);
}

// "typedef <type> name;": the type's text is appended by `appendType`.
template <class AppendType>
void writeSimpleDomain(headerText& out, std::u16string_view name, AppendType&& appendType) {
  textBuffer& text = out.textToExtend();
  text += out.ident();
  text += u"typedef "sv;
  appendType(text);
  text += u' ';
  appendAvoidingCppKeywords(text, name);
  text += u";\r\n"sv;
}

void appendNumericTypeName(textBuffer& out, const eDomainInfo& domain) {
  const eDomainInfo::numericProperties& numeric = *domain._tryGetNumericProperties();
  if (numeric.kind == eDomainInfo::numericProperties::Kind::floatproperties) {
    out += numeric.sizeInBytes == 8 ? u"double"sv : u"float"sv;
    return;
  }
  basicTypes::unifyOperationKind kind = domain.unifyOperationKind();
  bool isUnsigned = kind == basicTypes::unifyOperationKind::unifyas_unsigned;
  if (!isUnsigned && kind != basicTypes::unifyOperationKind::unifyas_signed)
    messageMgr::internalErrorf(domain._getCursor(), u"%s: Unexpected unification kind: %",
                               u"cvx2c::getNumericDomainName", static_cast<int>(kind));
  std::uint32_t bits = numeric.bitSize;
  if (bits > 16 && bits <= 32) {
    out += isUnsigned ? u"unsigned"sv : u"int"sv;
    return;
  }
  // A wide unsigned domain keeps its sign, so values above the signed range read right.
  if (isUnsigned) out += u"unsigned "sv;
  if (bits > 32)
    out += u"__int64"sv;
  else if (bits > 8)
    out += u"short"sv;
  else
    out += u"char"sv;
}

// "typedef <result> (<convention> * <name><suffix>) (<parameters>);"
void writeFunctionTypedef(scopeGenerator& gen, std::u16string_view name, std::u16string_view suffix,
                          const T::arrowtype& arrow, eCallingConvention convention) {
  headerText& out = gen.out;
  textBuffer& text = out.textToExtend();
  text += out.ident();
  text += u"typedef "sv;
  appendTypeText(text, arrow.returnType, gen.domains);
  text += u" ("sv;
  appendCallingConvention(text, convention);
  text += u" * "sv;
  text += name;
  text += suffix;
  text += u") ("sv;
  appendParametersText(text, argumentTypes(arrow), arrow.flowPattern, convention, gen.domains);
  text += u");\r\n"sv;
}

// A predicate of a foreign convention is a function pointer; a Corvex predicate value pairs the
// function (called with the C convention) with its object. A generic function pointer has no
// typedef (its type parameters would stand in it undeclared), as a predicate over one has no
// prototype.
void writePredicateDomain(scopeGenerator& gen, std::u16string_view name, const T::arrowtype& arrow,
                          eList<eTypeVariable> typeVariables) {
  headerText& out = gen.out;
  eCallingConvention convention = arrow.info->_getCallingConvention();
  if (convention != eCallingConvention::cc_ravave) {
    if (typeVariables.empty()) writeFunctionTypedef(gen, name, u""sv, arrow, convention);
    return;
  }
  if (typeVariables.empty()) {
    writeFunctionTypedef(gen, name, u"_"sv, arrow, eCallingConvention::cc_c);
    // Declared first inside the class, so that the pointer reaches the structure defined below
    // and not one of the enclosing namespace that is never defined.
    out.writeLineOf(u"struct _"sv, name, u"_struct;"sv);
    out.writeLineOf(u"typedef struct _"sv, name, u"_struct * "sv, name, u";"sv);
    out.writeLineOf(u"struct _"sv, name, u"_struct {"sv);
  } else {
    if (!isAllowedPolymorphicDomain(name)) return;
    textBuffer& text = out.textToExtend();
    text += out.ident();
    text += templateHead(typeVariables);
    text += u"struct "sv;
    appendTemplateNewName(text, gen, name);
    text += u" {\r\n"sv;
    writeFunctionTypedef(gen, name, u"_"sv, arrow, eCallingConvention::cc_c);
  }
  out.writeLineOf(out.ident(), name, u"_ predicate;"sv);
  out.writeLineOf(out.ident(), u"object_interface * object;"sv);
  out.writeLn(u"};"sv);
}

bool hasNamedTypeVariable(eList<T> types) {
  for (const T* type : types)
    if (is<T::typevariable>(type) && is<eTypeVariable::name>(as<T::typevariable>(type).variable)) return true;
  return false;
}

// A synonym is written when C++ can name what it stands for.
bool isWritableSynonym(const T* synonym) {
  if (is<T::arrowtype>(synonym)) return argumentTypes(as<T::arrowtype>(synonym)).empty();
  if (is<T::typeapplication>(synonym))
    return !hasNamedTypeVariable(as<T::typeapplication>(synonym).parameters);
  return is<T::objecttype>(synonym);
}

// Declares ahead the domains a base type names; of a generic application, those of its
// arguments (the applied domain is not visited).
void preGenerateDomainsOfType(scopeGenerator& gen, const T* root) {
  smallStack<const T*> pending(root);
  while (!pending.empty()) {
    const T* type = pending.pop();
    if (is<T::typeapplication>(type)) {
      eList<T> arguments = as<T::typeapplication>(type).parameters;
      for (std::uint32_t i = arguments.size(); i-- > 0;) pending.push(arguments[i]);
    } else if (const eMemberDeclaration* member = eTools::_tryGetMemberDeclaration_eTypeExpression(type)) {
      preGenerateDomain(gen, eTools::_getDomainInfo(member));
    }
  }
}

} // namespace

void writeDomain(scopeGenerator& gen, eDomainInfo* domain, std::u16string_view name,
                 eList<eTypeVariable> typeVariables) {
  if (!gen.generatedDomains.insert(domain)) return;
  const T* baseType = domain->_tryGetBaseType();
  if (baseType) preGenerateDomainsOfType(gen, baseType);
  const T* type = domain->_getType();
  if (is<T::compoundtype>(type)) {
    writeCompoundDomain(gen, domain, name, as<T::compoundtype>(type).functors, typeVariables);
  } else if (is<T::arrowtype>(type)) {
    writePredicateDomain(gen, name, as<T::arrowtype>(type), typeVariables);
  } else if (domain->_tryGetNumericProperties()) {
    writeSimpleDomain(gen.out, name, [&](textBuffer& text) { appendNumericTypeName(text, *domain); });
  } else if (baseType && is<T::typename_>(baseType)) {
    writeSimpleDomain(gen.out, name, [&](textBuffer& text) {
      gen.domains.appendReference(text, as<T::typename_>(baseType).name);
    });
  } else if (typeVariables.empty() || isAllowedPolymorphicDomain(name)) {
    const T* synonym = domain->_tryGetSynonymType();
    if (!synonym || isWritableSynonym(synonym))
      writeSimpleDomain(gen.out, name, [&](textBuffer& text) { appendTypeText(text, type, gen.domains); });
  }
}

void preGenerateDomain(scopeGenerator& gen, eDomainInfo* domain) {
  eScope* owner = domain->getOwnScope();
  if (!owner || isBuiltInOrGlobalScope(owner)) return;
  if (gen.generatedDomains.contains(domain) || gen.preDeclaredDomains.contains(domain)) return;
  const T* type = domain->_getType();
  if (is<T::compoundtype>(type) && isStructureDomain(as<T::compoundtype>(type).functors)) {
    preDeclareStructure(gen, domain);
    return;
  }
  if (owner == &gen.scope) writeDomain(gen, domain, domain->originalName(), {});
}

} // namespace cvx::compiler::cvx2c
