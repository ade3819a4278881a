// The syntax-tree printer's entry and the structure of a file: units, conditional units and
// blocks, scopes with their kinds, body items and qualifier sections, and compiler directives.
// A directive inside a scope prints nothing; directives print as units and as conditions.
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"
#include "cvxc/yTree/yTools.h"

namespace cvx::compiler::PrettyPrint {

using namespace yTree;

// A null tree is accepted and prints nothing; the nodes below it are read without such a test.
void yTreePP::pp_ySyntaxTree(const ySyntaxTree* tree) {
  if (tree) pp_yUnitList(tree->units);
}

void yTreePP::pp_yUnitList(yList<yUnit> units) {
  for (const yUnit* unit : units) pp_yUnit(unit);
}

// Units nest through the two branches of conditional units, and pp_yUnitList comes back here for
// each unit inside, so the stack switch covers every level.
void yTreePP::pp_yUnit(const yUnit* unit) {
  eTree::deepStack::call([&] { pp_yUnitBody(unit); });
}

void yTreePP::pp_yUnitBody(const yUnit* unit) {
  switch (unit->kind) {
  // Opening and closing kind, and opening and closing name, are separate fields of the node and
  // are printed as they stand. The end line thus shows what the tree holds and is not a copy of
  // the first line; without a closing name it stops after the kind.
  case yUnit::Kind::scope: {
    const auto& s = as<yUnit::scope>(unit);
    pp_yScopeKind(s.openingKind);
    write(u" ");
    pp_yScopeExpr(s.name);
    // The colon appears only with a construction type: `a : b` against a bare `a`.
    ifNotNoScopeExprThenWrite(s.constructionType, u" : ");
    pp_yScopeExprOpt(s.constructionType);
    if (!s.attributes.empty()) {
      write(u" ");
      pp_Attributes(s.attributes);
      write(u" ");
    }
    write(u"\n");
    // The items write their own line breaks, so nothing is put between them and `end` starts on
    // the line that the last item left open.
    for (const yScopeBodyItem* item : s.body) pp_yScopeBodyItem(item);
    write(u"end ");
    pp_yScopeKind(s.closingKind);
    write(u" ");
    pp_yScopeExprOpt(s.closingName);
    write(u"\n\n");
    return;
  }
  // No separator is written between the goal and its end clause; whatever stands there has to come
  // from pp_yEndClause.
  case yUnit::Kind::ravavegoal: {
    const auto& g = as<yUnit::ravavegoal>(unit);
    write(u"goal \n");
    write(u"    ");
    pp_yTerm(g.goal);
    pp_yEndClause(g.end);
    return;
  }
  // No line break is added here, since each directive ends its own line.
  case yUnit::Kind::directiveoutsidescope:
    pp_yCompilerDirective(as<yUnit::directiveoutsidescope>(unit).directive);
    return;
  // `#else` is written also when there are no else units, so the layout is the same for both
  // forms. The units of both branches go through pp_yUnitList, which is how conditional units
  // nest.
  case yUnit::Kind::conditionalunit: {
    const auto& c = as<yUnit::conditionalunit>(unit);
    write(u"#if ");
    pp_yConditionalUnitExpression(c.condition);
    write(u" #then\n");
    pp_yUnitList(c.thenUnits);
    write(u"#else\n");
    pp_yUnitList(c.elseUnits);
    write(u"\n#endif\n");
    return;
  }
  // The path is printed with its closing separator, so the path a, b gives the line `namespace
  // a\b\`.
  case yUnit::Kind::namespacedeclaration:
    write(u"namespace ");
    pp_yNameSpace(as<yUnit::namespacedeclaration>(unit).path);
    write(u"\n");
    return;
  }
}

// The condition of a unit is a formula or a directive; whatever is not an ifformula is read as an
// ifdirective. The conditional block inside a scope has a plain term in this place and does not
// come through here.
void yTreePP::pp_yConditionalUnitExpression(const yConditionalUnitExpression* condition) {
  if (is<yConditionalUnitExpression::ifformula>(condition)) {
    pp_yTerm(as<yConditionalUnitExpression::ifformula>(condition).formula);
    return;
  }
  pp_yCompilerDirective(as<yConditionalUnitExpression::ifdirective>(condition).directive);
}

void yTreePP::pp_yScopeKind(const yScopeKind* kind) {
  write(yTools::_yScopeKind2Message(kind, true));
}

// Conditional blocks hold further body items and call this method for each, so nested blocks get
// the stack switch at every level.
void yTreePP::pp_yScopeBodyItem(const yScopeBodyItem* item) {
  eTree::deepStack::call([&] { pp_yScopeBodyItemBody(item); });
}

void yTreePP::pp_yScopeBodyItemBody(const yScopeBodyItem* item) {
  switch (item->kind) {
  // The line break is added here because lists such as `supports a, b` end without one. The two
  // `from` sections end their own line already, so a blank line follows them.
  case yScopeBodyItem::Kind::scopequalifiersection:
    pp_yScopeQualifierSection(as<yScopeBodyItem::scopequalifiersection>(item).section);
    write(u"\n");
    return;
  case yScopeBodyItem::Kind::usualsection:
    pp_yUsualSection(as<yScopeBodyItem::usualsection>(item).section);
    return;
  case yScopeBodyItem::Kind::directiveinscope:
    return;
  // The layout matches that of conditional units, with `#else` present even for an empty branch.
  // The items are printed by a loop here since both branches are lists of body items.
  case yScopeBodyItem::Kind::conditionalblock: {
    const auto& b = as<yScopeBodyItem::conditionalblock>(item);
    write(u"#if ");
    pp_yTerm(b.condition);
    write(u" #then\n");
    for (const yScopeBodyItem* then : b.thenItems) pp_yScopeBodyItem(then);
    write(u"#else\n");
    for (const yScopeBodyItem* otherwise : b.elseItems) pp_yScopeBodyItem(otherwise);
    write(u"\n#endif\n");
    return;
  }
  }
}

// The keyword is written before the list is looked at, so a section with an empty list still
// prints its keyword. Keywords carry their trailing blank with them.
void yTreePP::pp_yScopeQualifierSection(const yScopeQualifierSection* section) {
  using Q = yScopeQualifierSection;
  switch (section->kind) {
  case Q::Kind::supportedinterfaces:
    write(u"supports ");
    pp_yScopeExprList(as<Q::supportedinterfaces>(section).scopes);
    return;
  case Q::Kind::inheritedclasses:
    write(u"inherits ");
    pp_yScopeExprList(as<Q::inheritedclasses>(section).scopes);
    return;
  case Q::Kind::openedscopes:
    write(u"open ");
    pp_yScopeExprList(as<Q::openedscopes>(section).scopes);
    return;
  // The two `from` sections differ in their opening words alone and share one method for the rest.
  case Q::Kind::predicatesfrom: {
    const auto& p = as<Q::predicatesfrom>(section);
    pp_PredicatesOrPropertiesFromSection(u"predicates from ", p.scope, p.entries);
    return;
  }
  case Q::Kind::resolutions:
    write(u"resolve ");
    separated(as<Q::resolutions>(section).entries, u", ", [&](const yResolution* r) { pp_yResolution(r); });
    return;
  case Q::Kind::delegations:
    write(u"delegate ");
    separated(as<Q::delegations>(section).entries, u", ", [&](const yDelegation* d) { pp_yDelegation(d); });
    return;
  case Q::Kind::propertiesfrom: {
    const auto& p = as<Q::propertiesfrom>(section);
    pp_PredicatesOrPropertiesFromSection(u"properties from ", p.scope, p.entries);
    return;
  }
  }
}

// The opening text must bring its own trailing blank, as the scope follows it directly. The
// entries go on an indented line of their own, and the closing line break is part of this layout.
void yTreePP::pp_PredicatesOrPropertiesFromSection(std::u16string_view opening, const yScopeExpr* scope,
                                                   yList<yPredicateResolution> resolutions) {
  write(opening);
  pp_yScopeExpr(scope);
  write(u"\n");
  write(u"    ");
  pp_yPredicatesFromList(resolutions);
  write(u"\n");
}

// Each directive ends with a line break, and callers rely on that: a unit adds none after it. A
// new case has to end the same way.
void yTreePP::pp_yCompilerDirective(const yCompilerDirective* directive) {
  using D = yCompilerDirective;
  switch (directive->kind) {
  case D::Kind::directiveinclude:
    write(u"#include ");
    pp_yTerm(as<D::directiveinclude>(directive).file);
    write(u"\n");
    return;
  // Each alternative gets a line of its own: a file with one alternative prints a `#require` line
  // and then an `#orrequire` line. Without alternatives the loop leaves just the first line.
  case D::Kind::directiverequire: {
    const auto& r = as<D::directiverequire>(directive);
    write(u"#require ");
    pp_yTerm(r.file);
    write(u"\n");
    for (const yTerm* alternative : r.alternatives) {
      write(u"#orrequire ");
      pp_yTerm(alternative);
      write(u"\n");
    }
    return;
  }
  case D::Kind::directiveerror:
    write(u"#error ");
    pp_yTerm(as<D::directiveerror>(directive).text);
    write(u"\n");
    return;
  case D::Kind::directivemessage:
    write(u"#message ");
    pp_yTerm(as<D::directivemessage>(directive).text);
    write(u"\n");
    return;
  case D::Kind::directiveexport:
    write(u"#export ");
    pp_yScopeExprList(as<D::directiveexport>(directive).scopes);
    write(u"\n");
    return;
  case D::Kind::directiveexternally:
    write(u"#externally ");
    separated(as<D::directiveexternally>(directive).subjects, u", ",
              [&](const yDirectiveExternallySubject* s) { pp_yDirectiveExternallySubject(s); });
    write(u"\n");
    return;
  case D::Kind::directiveoptions:
    write(u"#options ");
    pp_yTerm(as<D::directiveoptions>(directive).options);
    write(u"\n");
    return;
  }
}

// Prints a bare scope, or a scope with the component it comes from, as in `s #from c`. Whatever is
// not an externalscope is read as the second form.
void yTreePP::pp_yDirectiveExternallySubject(const yDirectiveExternallySubject* subject) {
  if (is<yDirectiveExternallySubject::externalscope>(subject)) {
    pp_yScopeExpr(as<yDirectiveExternallySubject::externalscope>(subject).scope);
    return;
  }
  const auto& s = as<yDirectiveExternallySubject::externalscopefromcomponent>(subject);
  pp_yScopeExpr(s.scope);
  write(u" #from ");
  pp_yTerm(s.component);
}

// Writes the text that leads in a scope, such as the colon before a construction type, and leaves
// the scope itself to pp_yScopeExprOpt.
void yTreePP::ifNotNoScopeExprThenWrite(const yScopeExprOpt* scope, std::u16string_view text) {
  if (!is<yScopeExprOpt::noscopeexpr>(scope)) write(text);
}

} // namespace cvx::compiler::PrettyPrint
