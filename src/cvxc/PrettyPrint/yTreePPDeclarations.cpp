// The syntax-tree printer's sections and what they hold: declarations of constants,
// predicates, facts, domains and properties (one line each, four blanks first), clauses with
// their heads and ends, predicate resolutions, resolutions and delegations.
#include "cvxc/PrettyPrint/yTreePP.h"
#include "cvxc/eTree/eTermVisitor/deepStack.h"

namespace cvx::compiler::PrettyPrint {

using namespace yTree;

// Turns a section into a keyword line followed by its members in list order, and each member into
// text by descending into its names, types, terms and attributes. pp_yUsualSection picks the
// section by its kind; the declaration and clause methods it calls write their own leading blanks
// and endings, so it puts nothing between members, and an empty section leaves just its keyword
// line. Resolutions and delegations work differently: they write bare fragments, with neither
// leading blanks nor a line end, and leave both to their caller.
void yTreePP::pp_yUsualSection(const yUsualSection* section) {
  using S = yUsualSection;
  // Each case reads the section through as<> with the alternative that its label names, and the
  // two must stay in step. There is no default, so a kind without a case would print nothing.
  switch (section->kind) {
  case S::Kind::domainssection:
    write(u"domains\n");
    for (const yDomainDeclaration* d : as<S::domainssection>(section).declarations) pp_DomainDeclaration(d);
    return;
  case S::Kind::constantssection:
    write(u"constants\n");
    for (const yConstantDeclaration* c : as<S::constantssection>(section).declarations)
      pp_yConstantDeclaration(c);
    return;
  case S::Kind::factssection:
    // The qualifier and the database's name are not printed.
    write(u"facts\n");
    for (const yFactDeclaration* f : as<S::factssection>(section).declarations) pp_yFactDeclaration(f);
    return;
  case S::Kind::predicatessection: {
    const auto& p = as<S::predicatessection>(section);
    // The qualifier has to come first because it shares the keyword's line: a class section opens
    // with "class predicates".
    pp_ySectionQualifier(p.qualifier);
    write(u"predicates\n");
    for (const yPredicateDeclaration* d : p.declarations) pp_yPredicateDeclaration(d);
    return;
  }
  // Constructors are held as predicate declarations and go through the same method, so a change to
  // the form of predicates changes constructors too.
  case S::Kind::constructorssection:
    write(u"constructors\n");
    for (const yPredicateDeclaration* d : as<S::constructorssection>(section).declarations)
      pp_yPredicateDeclaration(d);
    return;
  case S::Kind::clausessection:
    write(u"clauses\n");
    for (const yClause* c : as<S::clausessection>(section).clauses) pp_yClause(c);
    return;
  case S::Kind::propertiessection: {
    const auto& p = as<S::propertiessection>(section);
    pp_ySectionQualifier(p.qualifier);
    write(u"properties\n");
    for (const yPropertyDeclaration* d : p.declarations) pp_yPropertyDeclaration(d);
    return;
  }
  }
}

void yTreePP::pp_ySectionQualifier(const ySectionQualifier* qualifier) {
  // Any other qualifier writes nothing, and the keyword then opens the line.
  if (is<ySectionQualifier::classsectionqualifier>(qualifier)) write(u"class ");
}

// Writes one level of indentation as ordinary text, since the stream adds none at level 0. It has
// to be the first write of a line; without it the declaration would start at the left margin.
void yTreePP::writeBlank() {
  write(u"    ");
}

// A constant n of type t with value v begins "    n : t = v". Without a type the " : " is left
// out, but the " = " is written regardless.
void yTreePP::pp_yConstantDeclaration(const yConstantDeclaration* constant) {
  writeBlank();
  pp_yName(constant->name);
  ifNotNoTypeExprThenWrite(constant->type, u" : ");
  pp_yTypeExpression(constant->type);
  write(u" = ");
  pp_yTerm(constant->value);
  pp_Attributes(constant->attributes);
  write(u".\n");
}

void yTreePP::pp_yPredicateDeclaration(const yPredicateDeclaration* predicate) {
  writeBlank();
  // The first form prints a name n, domain d and link name l as "n : d as l"; without a link name
  // the " as " is left out.
  if (is<yPredicateDeclaration::predicatedomaininstance>(predicate)) {
    const auto& p = as<yPredicateDeclaration::predicatedomaininstance>(predicate);
    pp_yName(p.name);
    write(u" : ");
    pp_yTypeExpression(p.domain);
    ifNotNoTermThenWrite(p.linkName, u" as ");
    pp_yTerm(p.linkName);
    pp_Attributes(p.attributes);
  } else {
    // Whatever is not a domain instance is read as a full predicate. Nothing is written here
    // between the closing parenthesis, the return value, the properties and the attributes, so any
    // blank between them must come from the methods that print them.
    const auto& p = as<yPredicateDeclaration::predicate>(predicate);
    pp_yName(p.name);
    write(u" : (");
    pp_yFormalArgumentList(p.arguments);
    write(u")");
    pp_yReturnValue(p.returnValue);
    pp_yPredicatePropertyList(p.properties);
    pp_Attributes(p.attributes);
  }
  write(u".\n");
}

// The " : " and " := " are written also for the default mode and an absent initial value.
void yTreePP::pp_yFactDeclaration(const yFactDeclaration* fact) {
  writeBlank();
  if (is<yFactDeclaration::ordinaryfact>(fact)) {
    const auto& f = as<yFactDeclaration::ordinaryfact>(fact);
    pp_yName(f.name);
    write(u"(");
    pp_yFormalArgumentList(f.arguments);
    write(u")");
    write(u" : ");
    pp_yModeWithCursor(f.mode);
  } else {
    // Whatever is not an ordinary fact is read as a fact variable: f of type t with initial value
    // v gives "f : t := v".
    const auto& f = as<yFactDeclaration::factvariable>(fact);
    pp_yName(f.name);
    write(u" : ");
    pp_yTypeExpression(f.type);
    write(u" := ");
    pp_yTerm(f.initialValue);
  }
  write(u".\n");
}

void yTreePP::pp_DomainDeclaration(const yDomainDeclaration* domain) {
  writeBlank();
  pp_yDomainName(domain->name);
  write(u" = ");
  pp_yDomainDefinition(domain->definition);
  pp_Attributes(domain->attributes);
  write(u".\n");
}

void yTreePP::pp_yPropertyDeclaration(const yPropertyDeclaration* property) {
  writeBlank();
  pp_yName(property->name);
  write(u" : ");
  pp_yTypeExpression(property->type);
  // The flow patterns follow the type directly, so a separating blank has to come from the list's
  // own method.
  pp_yFlowPatternItemList(property->flowPatterns);
  pp_Attributes(property->attributes);
  write(u".\n");
}

void yTreePP::pp_yDomainName(const yDomainName* name) {
  // An application holds another domain name, so the method calls itself, and each level of that
  // recursion passes through deepStack::call. The returns inside leave only the lambda.
  eTree::deepStack::call([&] {
    if (is<yDomainName::domainname>(name)) {
      pp_yName(as<yDomainName::domainname>(name).name);
      return;
    }
    const auto& a = as<yDomainName::domainapplication>(name);
    pp_yDomainName(a.name);
    // Without parameters the braces are dropped too. An application of d to T prints "d{T}", and
    // applying that again to U prints "d{T}{U}", because the inner name is written first.
    if (a.parameters.empty()) return;
    write(u"{");
    pp_yTypeExpressionList(a.parameters);
    write(u"}");
  });
}

void yTreePP::pp_yDomainDefinition(const yDomainDefinition* definition) {
  if (is<yDomainDefinition::typeexpression>(definition)) {
    pp_yTypeExpression(as<yDomainDefinition::typeexpression>(definition).type);
    return;
  }
  const auto& c = as<yDomainDefinition::compound>(definition);
  // Functors stay on the declaration's single line, joined by "; ", with none after the last one.
  separated(c.functors, u"; ", [&](const yFunctorDeclaration* f) { pp_yFunctorDeclaration(f); });
  pp_yTerm(c.alignment);
}

void yTreePP::pp_yFunctorDeclaration(const yFunctorDeclaration* functor) {
  pp_yName(functor->name);
  // The parentheses are written even when the functor has no arguments.
  write(u"(");
  pp_yFormalArgumentList(functor->arguments);
  write(u")");
}

// A guard declaration prints neither value nor body.
void yTreePP::pp_yClause(const yClause* clause) {
  writeBlank();
  pp_yClauseHead(clause->head);
  if (!is<yClauseHead::clausehead_asguarddeclaration>(clause->head)) {
    // A clause p(X) with result r and body b, ended by a dot, comes out as "    p(X) = r :- " on
    // one line and "    b." on the next.
    ifNotNoTermThenWrite(clause->result, u" = ");
    pp_yTerm(clause->result);
    // The test governs only the ":-" and the line break. The break is plain text, so the body's
    // four blanks have to be written by hand, and they cover only its first line.
    if (!is<yTerm::noterm>(clause->body)) {
      write(u" :- \n");
      write(u"    ");
    }
    pp_yTerm(clause->body);
  }
  // Shared by both forms, so a guard declaration gets its ending here as well.
  pp_yEndClause(clause->end);
}

void yTreePP::pp_yClauseHead(const yClauseHead* head) {
  switch (head->kind) {
  case yClauseHead::Kind::clausehead: {
    const auto& h = as<yClauseHead::clausehead>(head);
    pp_yName(h.name);
    write(u"(");
    pp_yTermList(h.arguments);
    write(u")");
    return;
  }
  case yClauseHead::Kind::clauseheadwithoutarguments:
    pp_yName(as<yClauseHead::clauseheadwithoutarguments>(head).name);
    // A head without an argument list still prints its empty parentheses.
    write(u"()");
    return;
  case yClauseHead::Kind::clausehead_asguarddeclaration: {
    const auto& h = as<yClauseHead::clausehead_asguarddeclaration>(head);
    pp_yName(h.name);
    write(u" guard ");
    pp_yTerm(h.guard);
    return;
  }
  }
}

void yTreePP::pp_yEndClause(const yEndClause* end) {
  // Other ends write nothing, not even a line break, so whatever is printed next continues on the
  // same line.
  if (is<yEndClause::dot>(end)) write(u".\n");
}

// The blank after the name is written also when no properties follow.
void yTreePP::pp_yPredicateResolution(const yPredicateResolution* resolution) {
  pp_yName(resolution->name);
  write(u" ");
  // Without properties the entry ends here, after its name and one blank.
  if (!is<yPredicateResolutionProperties::predicateresolutionproperties>(resolution->properties)) return;
  const auto& p = as<yPredicateResolutionProperties::predicateresolutionproperties>(resolution->properties);
  // The parts are independent and keep this order: foo with arity 2, no ellipsis and the function
  // kind prints "foo /2->", while foo with the ellipsis alone prints "foo ...".
  if (is<yResolveArity::arity>(p.arity)) {
    write(u"/");
    write(as<yResolveArity::arity>(p.arity).text);
  }
  if (is<yEllipsis::ellipsis>(p.ellipsis)) write(u"...");
  if (p.predicateOrFunction == basicTypes::predicateOrFunction::functionkind) write(u"->");
}

void yTreePP::pp_yPredicatesFromList(yList<yPredicateResolution> resolutions) {
  // Entries without properties keep their trailing blank in front of the separator, so a and b
  // print as "a , b ".
  separated(resolutions, u", ", [&](const yPredicateResolution* r) { pp_yPredicateResolution(r); });
}

void yTreePP::pp_yResolution(const yResolution* resolution) {
  using R = yResolution;
  switch (resolution->kind) {
  case R::Kind::interfaceresolution: {
    const auto& r = as<R::interfaceresolution>(resolution);
    pp_yScopeExpr(r.interface);
    write(u" from ");
    pp_yScopeExpr(r.from);
    return;
  }
  case R::Kind::externalpredicateresolution:
    // The blank left by an entry without properties adds to the one that opens the next text: foo
    // gives "foo  externally" with two blanks. The " from " forms below behave the same way.
    pp_yPredicateResolution(as<R::externalpredicateresolution>(resolution).entry);
    write(u" externally");
    return;
  case R::Kind::externalfrompredicateresolution: {
    const auto& r = as<R::externalfrompredicateresolution>(resolution);
    pp_yPredicateResolution(r.entry);
    write(u" from ");
    pp_yTerm(r.library);
    return;
  }
  case R::Kind::fromscopepredicateresolution: {
    const auto& r = as<R::fromscopepredicateresolution>(resolution);
    pp_yPredicateResolution(r.entry);
    write(u" from ");
    pp_yScopeExpr(r.from);
    return;
  }
  case R::Kind::renamepredicateresolution: {
    const auto& r = as<R::renamepredicateresolution>(resolution);
    pp_yPredicateResolution(r.entry);
    write(u" from ");
    pp_yScopeExpr(r.from);
    write(u" ");
    // The name used inside the other scope comes last: entry a, renamed from b in scope s, reads
    // as a, then from s, then b.
    pp_yName(r.nameInScope);
    return;
  }
  }
}

void yTreePP::pp_yDelegation(const yDelegation* delegation) {
  // Both forms end with the name delegated to. They differ in what stands before " to ": a scope
  // expression for an interface, a predicate entry otherwise.
  if (is<yDelegation::interfacedelegation>(delegation)) {
    const auto& d = as<yDelegation::interfacedelegation>(delegation);
    pp_yScopeExpr(d.interface);
    write(u" to ");
    pp_yName(d.to);
    return;
  }
  const auto& d = as<yDelegation::predicatedelegation>(delegation);
  pp_yPredicateResolution(d.entry);
  write(u" to ");
  pp_yName(d.to);
}

} // namespace cvx::compiler::PrettyPrint
