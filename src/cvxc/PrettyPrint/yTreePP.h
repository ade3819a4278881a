// The syntax-tree printer: writes a parsed file's syntax tree into the diagnostic log as
// source-like text. Every piece is written with the stream's `write`; line breaks and leading
// blanks are characters inside the written texts, so the indentation level stays 0.
#pragma once

#include "cvxc/PrettyPrint/ppOutputStream.h"
#include "cvxc/yTree/yTree.h"

#include <string_view>

namespace cvx::compiler::PrettyPrint {

// Walks a parsed tree from the top down and writes each node's text as soon as the walk reaches
// it. pp_ySyntaxTree is the way in; the private methods follow the tree's child links and call one
// another, roughly one method per kind of node. The class adds no data member, so the only state
// shared between calls is that of the base stream. The order of the calls is therefore the order
// of the text: a method must write its keyword or separator before it descends into the child that
// follows it.
class yTreePP : public ppOutputStream {
public:
  static constexpr std::u16string_view classNameText = u"PrettyPrint/yTreePP";

  // The base's default argument starts the stream at level 0. Only nl() marks a line start there,
  // so a "\n" inside a written text never makes the stream add indentation. The stream keeps a
  // reference to out, which must outlive the printer.
  explicit yTreePP(platform::textOutput& out) : ppOutputStream(out) {}

  // The units of the tree in order; a null tree prints nothing.
  void pp_ySyntaxTree(const yTree::ySyntaxTree* tree);

private:
  using yTerm = yTree::yTerm;

  // Names, literals and terms.
  void pp_yName(const yTree::yName* name);
  void pp_yNameSpace(yTree::yList<yTree::yName> path);
  void pp_yVariable(const yTree::yVariable* variable);
  void pp_yLiteral(const yTree::yLiteral* literal);
  void pp_yTerm(const yTerm* term);
  void pp_yTermBody(const yTerm* term);
  void pp_yTermList(yTree::yList<yTerm> terms);
  void pp_termApplication(const yTerm::termapplication& application);
  void pp_yTryHandler(const yTree::yTryHandler* handler);
  // The declaration methods call this last before their closing ".\n", so attributes stand in
  // front of the period.
  void pp_Attributes(yTree::yList<yTerm> attributes);
  static bool isOperator(const yTerm* term);
  // Takes only the lead-in, such as " = " or " as ", with its blanks included. The declarations
  // pass the same term to pp_yTerm right afterwards, present or not, so writing the term here as
  // well would print it twice.
  void ifNotNoTermThenWrite(const yTerm* term, std::u16string_view text);

  // Types, scope expressions, formal arguments, flows and predicate properties.
  void pp_yRange(const yTree::yRange* range);
  void pp_yScopeExpr(const yTree::yScopeExpr* scope);
  void pp_yScopeExprOpt(const yTree::yScopeExprOpt* scope);
  void pp_yScopeExprList(yTree::yList<yTree::yScopeExpr> scopes);
  void pp_yTypeName(const yTree::yTypeName* name);
  void pp_yTypeNameOpt(const yTree::yTypeName* name);
  void pp_yTypeExpression(const yTree::yTypeExpression* type);
  void pp_yTypeExpressionBody(const yTree::yTypeExpression* type);
  void pp_yTypeExpressionList(yTree::yList<yTree::yTypeExpression> types);
  void pp_yNumericProperty(const yTree::yNumericProperty* property, std::u16string_view keyword);
  void pp_yFormalArgument(const yTree::yFormalArgument* argument);
  void pp_yFormalArgumentList(yTree::yList<yTree::yFormalArgument> arguments);
  void pp_yParameterName(const yTree::yParameterName* name);
  void pp_yReturnValue(const yTree::yReturnValue* value);
  void pp_yFlow(const yTree::yFlow* flow);
  void pp_yFlowBody(const yTree::yFlow* flow);
  void pp_yFlowPattern(yTree::yList<yTree::yFlow> flows);
  void pp_yFlowPatternItemList(yTree::yList<yTree::yFlowPatternItem> items);
  void pp_yModeWithCursor(const yTree::yModeWithCursor* mode);
  void pp_yCallingConvention(const yTree::yCallingConvention* convention);
  void pp_yPredicateProperty(const yTree::yPredicateProperty* property);
  void pp_yPredicatePropertyList(yTree::yList<yTree::yPredicateProperty> properties);
  // The counterpart for types: pp_yConstantDeclaration passes " : " here and then hands the type
  // to pp_yTypeExpression in either case.
  void ifNotNoTypeExprThenWrite(const yTree::yTypeExpression* type, std::u16string_view text);
  void ifNotNoneParameterNameThenWrite(const yTree::yParameterName* name, std::u16string_view text);

  // Units, directives and the structure of scopes.
  void pp_yUnit(const yTree::yUnit* unit);
  void pp_yUnitBody(const yTree::yUnit* unit);
  void pp_yUnitList(yTree::yList<yTree::yUnit> units);
  void pp_yConditionalUnitExpression(const yTree::yConditionalUnitExpression* condition);
  void pp_yScopeKind(const yTree::yScopeKind* kind);
  void pp_yScopeBodyItem(const yTree::yScopeBodyItem* item);
  void pp_yScopeBodyItemBody(const yTree::yScopeBodyItem* item);
  void pp_yScopeQualifierSection(const yTree::yScopeQualifierSection* section);
  void pp_PredicatesOrPropertiesFromSection(std::u16string_view opening, const yTree::yScopeExpr* scope,
                                            yTree::yList<yTree::yPredicateResolution> resolutions);
  void pp_yCompilerDirective(const yTree::yCompilerDirective* directive);
  void pp_yDirectiveExternallySubject(const yTree::yDirectiveExternallySubject* subject);
  void ifNotNoScopeExprThenWrite(const yTree::yScopeExprOpt* scope, std::u16string_view text);

  // Sections, declarations, clauses, resolutions and delegations.
  void pp_yUsualSection(const yTree::yUsualSection* section);
  // Called before the section's keyword is written; the qualifier text brings its own trailing
  // blank.
  void pp_ySectionQualifier(const yTree::ySectionQualifier* qualifier);
  void writeBlank();
  void pp_yConstantDeclaration(const yTree::yConstantDeclaration* constant);
  void pp_yPredicateDeclaration(const yTree::yPredicateDeclaration* predicate);
  void pp_yFactDeclaration(const yTree::yFactDeclaration* fact);
  void pp_DomainDeclaration(const yTree::yDomainDeclaration* domain);
  void pp_yPropertyDeclaration(const yTree::yPropertyDeclaration* property);
  void pp_yDomainName(const yTree::yDomainName* name);
  void pp_yDomainDefinition(const yTree::yDomainDefinition* definition);
  void pp_yFunctorDeclaration(const yTree::yFunctorDeclaration* functor);
  void pp_yClause(const yTree::yClause* clause);
  void pp_yClauseHead(const yTree::yClauseHead* head);
  void pp_yEndClause(const yTree::yEndClause* end);
  // Used both for single entries in pp_yResolution and pp_yDelegation and for the elements of
  // pp_yPredicatesFromList, so a change to its text shows in all of these.
  void pp_yPredicateResolution(const yTree::yPredicateResolution* resolution);
  void pp_yPredicatesFromList(yTree::yList<yTree::yPredicateResolution> resolutions);
  void pp_yResolution(const yTree::yResolution* resolution);
  void pp_yDelegation(const yTree::yDelegation* delegation);

  // Writes the elements with `each`, `separator` between two of them.
  template <class T, class Each>
  void separated(yTree::yList<T> elements, std::u16string_view separator, Each&& each) {
    // The flag puts the separator before each element except the first, so none trails the last
    // one. With "; " and the functors a and b, the writes begin with a's text, then "; ", then b's
    // text; an empty list writes nothing.
    bool first = true;
    for (const T* element : elements) {
      if (!first) write(separator);
      first = false;
      // The callable runs once per element, so it is called as it stands and not forwarded, which
      // could let the first call use it up.
      each(element);
    }
  }
};

} // namespace cvx::compiler::PrettyPrint
