// The semantic-tree printer's compilation units and scopes: every interface, class declaration
// and class implementation with its opening line, qualification lists, member declarations and
// clause families, one level deeper than its opening. The embedded scopes are left out.
#include "cvxc/PrettyPrint/eTreePP.h"
#include "cvxc/eTree/Scope/eScope/eScopeSupport.h"
#include "cvxc/eTree/eCompilationUnit.h"
#include "cvxc/eTree/eScopeClasses.h"

#include <string_view>
#include <vector>

namespace cvx::compiler::PrettyPrint {

using namespace eTree;

namespace {

// The match is exact, letter case included, and an empty list of names gives false.
bool isNamed(eScope& scope, std::initializer_list<std::u16string_view> names) {
  for (std::u16string_view name : names)
    if (scope.originalName() == name) return true;
  return false;
}

// The list in the platform's notation of lists: "[", the elements separated by ",", "]".
template <class T> std::u16string genericList(const std::vector<const T*>& elements) {
  // Two elements give "[a,b]" with no blank after the comma, and an empty vector gives "[]".
  std::u16string text = u"[";
  for (std::size_t i = 0; i < elements.size(); ++i) {
    if (i > 0) text += u',';
    text += genericNotation(elements[i]);
  }
  return text + u"]";
}

} // namespace

void eTreePP::pp_eCompilationUnit(eCompilationUnit& unit) {
  // Three separate enumerations run one after the other, so the output is grouped by kind:
  // interfaces, then class declarations, then class implementations.
  unit._getInterfaceDefinition_nd([&](eInterfaceDefinition* i) {
    pp_eInterfaceDefinition(*i);
    return true;
  });
  unit._getClassDeclaration_nd([&](eClassDeclaration* c) {
    pp_eClassDeclaration(*c);
    return true;
  });
  unit._getClassImplementation_nd([&](eClassImplementation* c) {
    pp_eClassImplementation(*c);
    return true;
  });
}

// The built-in root interface is left out.
void eTreePP::pp_eInterfaceDefinition(eInterfaceDefinition& interface) {
  if (std::u16string_view(interface.name()) == u"object") return;
  // The opening leaves the printer one indentation level deeper. The decIndent_nl before the end
  // keyword takes that level back, so a return between the two would shift everything printed
  // afterwards.
  lpp_escopeOpening(u"interface", interface);
  lpp_eScopeExpr_list(u"supports", supportedInterfaces(interface));
  lpp_escopeMemberDeclarations(interface);
  decIndent_nl();
  write(u"end interface");
  nl();
  nl();
}

void eTreePP::pp_eClassDeclaration(eClassDeclaration& declaration) {
  if (isNamed(declaration, {u"_builtIn", u"_global", u"io"})) return;
  lpp_escopeOpening(u"class", declaration);
  lpp_escopeMemberDeclarations(declaration);
  decIndent_nl();
  write(u"end class");
  nl();
  nl();
}

void eTreePP::pp_eClassImplementation(eClassImplementation& implementation) {
  // Unlike a class declaration, an implementation named "_global" is printed; just "_builtIn" and
  // "io" are passed over here.
  if (isNamed(implementation, {u"_builtIn", u"io"})) return;
  lpp_escopeOpening(u"implement", implementation);
  lpp_eScopeExpr_list(u"supports", supportedInterfaces(implementation));
  // An implementation that is not an eClassImplementationScope goes straight on to its members,
  // with no inherits, delegates or resolve part.
  if (auto* scope = dynamic_cast<eClassImplementationScope*>(&implementation)) {
    // The expressions are gathered first because the list printer must know whether there are any
    // before it writes the keyword. The delegations and resolutions below are gathered for the
    // same reason.
    std::vector<const eScopeExpr*> inherited;
    scope->_getInheritedClass_nd([&](const eScopeExpr* e) {
      inherited.push_back(e);
      return true;
    });
    lpp_eScopeExpr_list(u"inherits", inherited);
    std::vector<const eDelegation*> delegations;
    scope->_getDelegation_nd([&](const eDelegation* d) {
      delegations.push_back(d);
      return true;
    });
    lpp_eDelegation_list(u"delegates", delegations);
    std::vector<const eResolution*> resolutions;
    scope->_getResolution_nd([&](const eResolution* r) {
      resolutions.push_back(r);
      return true;
    });
    lpp_eResolution_list(resolutions);
  }
  lpp_escopeMemberDeclarations(implementation);
  implementation._getClauseFamily_nd([&](eClauseFamily family) {
    pp_eClauseFamily(family);
    return true;
  });
  decIndent_nl();
  write(u"end implement");
  nl();
  nl();
}

std::vector<const eScopeExpr*> eTreePP::supportedInterfaces(eScope& scope) {
  // A scope may have no support object. It then yields an empty list, for which the list printer
  // writes nothing.
  eScopeSupport* support = scope._scopeSupport();
  return support ? support->_getSupportedInterfaceList() : std::vector<const eScopeExpr*>{};
}

void eTreePP::lpp_escopeOpening(std::u16string_view keyword, eScope& scope) {
  if (scope.isMonitor()) write(u"monitor ");
  write(keyword, u" ", scope._message());
  // A null from _isClassDeclaration stays null through dynamic_cast, so one test covers both a
  // scope without a class declaration and a declaration of another kind. With a construction
  // expression the line reads "class a : b", without one "class a".
  if (auto* declaration = dynamic_cast<eClassDeclarationScope*>(scope._isClassDeclaration())) {
    if (const eScopeExpr* construction = declaration->constructionExpr()) {
      write(u" : ");
      lpp_eScopeExpr(construction);
    }
  }
  // The level is raised before the open list because that list begins with its own line break and
  // belongs inside the scope. It is still raised on return, and the caller has to lower it.
  incIndent();
  eScopeSupport* support = scope._scopeSupport();
  lpp_eScopeExpr_list(u"open", support ? support->_getOpenedScopeList() : std::vector<const eScopeExpr*>{});
}

void eTreePP::lpp_eScopeExpr_list(std::u16string_view keyword, const std::vector<const eScopeExpr*>& scopes) {
  // An empty list leaves no trace, neither keyword nor line break. Two scopes under "open" give a
  // new line with "open a, b".
  if (scopes.empty()) return;
  nl();
  write(keyword);
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    write(i == 0 ? u" " : u", ");
    lpp_eScopeExpr(scopes[i]);
  }
}

void eTreePP::lpp_escopeMemberDeclarations(eScope& scope) {
  eScopeSupport* support = scope._scopeSupport();
  if (!support) return;
  support->_getMemberDeclaration_nd([&](const eMemberDeclaration* member) {
    // The break stands before each member rather than after it, so after the last one the output
    // ends at its full stop and the caller decides how to go on.
    nl();
    pp_eMemberDeclaration(member);
    write(u".");
    return true;
  });
}

void eTreePP::lpp_eDelegation_list(std::u16string_view keyword,
                                   const std::vector<const eDelegation*>& delegations) {
  if (delegations.empty()) return;
  nl();
  write(keyword, u" ", genericList(delegations));
}

// The separators carry their own line breaks and blanks: no indentation is added to them.
void eTreePP::lpp_eResolution_list(const std::vector<const eResolution*>& resolutions) {
  for (std::size_t i = 0; i < resolutions.size(); ++i) {
    // The keyword is part of the first separator, so it appears once, and an empty list writes
    // nothing.
    write(i == 0 ? u"\n    resolve\n        " : u",\n        ");
    lpp_eResolution(resolutions[i]);
  }
}

void eTreePP::lpp_eResolution(const eResolution* resolution) {
  if (is<eResolution::interfaceresolution>(resolution)) {
    const auto& r = as<eResolution::interfaceresolution>(resolution);
    write(u"interface ");
    lpp_eScopeExpr(r.interface);
    write(u" from ");
    lpp_eScopeExpr(r.from);
    return;
  }
  if (is<eResolution::externalpredicateresolution>(resolution)) {
    const ePredicateResolution* p = as<eResolution::externalpredicateresolution>(resolution).predicate;
    write(p->name.text, u" externally /* ", p->properties, u" */");
    return;
  }
  // A resolution of another kind has no layout of its own here; the whole node is handed to write.
  write(resolution);
}

} // namespace cvx::compiler::PrettyPrint
