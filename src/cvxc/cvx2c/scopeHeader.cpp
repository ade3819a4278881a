/*
 * Writes a header as a frame around members that a callback supplies. writeScopeHeader runs the
 * steps in file order, from the predeclarations through the namespace blocks and the class head to
 * the closing braces. The indentation level that a template head opens is closed only after the
 * last brace.
 */
#include "cvxc/cvx2c/scopeHeader.h"

#include "cvxc/cvx2c/headerNames.h"

namespace cvx::compiler::cvx2c {
namespace {

std::u16string longName(const scopeName& scope) {
  return longScopeName(scope.namespaces, scope.name, scope.isInterface);
}

// A class of another namespace is predeclared inside its own namespace block, since C++ cannot
// declare a qualified name that was not declared before.
void writePredeclaration(headerText& out, const scopeName& scope) {
  std::u16string line;
  // Levels a and b nest on a single line, as "namespace a{ namespace b{ class ...; } }".
  for (const std::u16string& level : scope.namespaces) line += u"namespace " + level + u"{ ";
  line += u"class " + shortScopeName(scope.name, scope.isInterface) + u";";
  for (std::size_t i = 0; i < scope.namespaces.size(); ++i) line += u" }";
  out.writeLn(line);
}

void writeTemplateHead(headerText& out, const std::vector<std::u16string>& parameters) {
  out.write(u"template < ");
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    if (i > 0) out.write(u", ");
    out.write(u"typename " + parameters[i]);
  }
  out.write(u" >");
  out.incIdent();
  out.write(u"\r\n");
  // The class head continues this line, so its indentation is written by hand here; the level
  // opened above stays open until the end of writeScopeHeader.
  out.write(out.ident());
}

void writeClassHead(headerText& out, const scopeHead& head) {
  out.write(u"class " + shortScopeName(head.scope.name, head.scope.isInterface));
  // Two interfaces A and B give " : public A, public B".
  for (std::size_t i = 0; i < head.supportedInterfaces.size(); ++i)
    out.write((i == 0 ? u" : public " : u", public ") + longName(head.supportedInterfaces[i]));
  if (head.constructionInterface) out.write(u" : public " + longName(*head.constructionInterface));
  out.write(u" {\r\n");
}

} // namespace

void writeScopeHeader(headerText& out, const scopeHead& head, const std::function<void(headerText&)>& body) {
  out.writeLn(u"#pragma once\r\n");
  for (const scopeName& predeclared : head.predeclarations) writePredeclaration(out, predeclared);
  for (const std::u16string& level : head.scope.namespaces) out.write(u"namespace " + level + u"{ \r\n");
  bool generic = !head.typeParameters.empty();
  if (generic) writeTemplateHead(out, head.typeParameters);
  writeClassHead(out, head);
  out.writeLn(u"public:");
  out.incIdent();
  // The body must leave the indentation level as it found it, or the closing brace lands at the
  // wrong depth.
  body(out);
  out.decIdent();
  out.writeLn(u"};");
  for (std::size_t i = 0; i < head.scope.namespaces.size(); ++i) out.write(u"}\r\n");
  if (generic) out.decIdent();
}

} // namespace cvx::compiler::cvx2c
