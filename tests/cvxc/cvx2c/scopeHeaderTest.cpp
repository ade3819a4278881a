// The frame of a header, byte for byte: guard, predeclarations, namespace block, template head,
// class head with its bases, "public:", the body one level in, and the closing lines.
#include "cvxc/cvx2c/scopeHeader.h"

#include <gtest/gtest.h>

namespace cvx::compiler::cvx2c {
namespace {

// One head with its body lines and the complete text they must give. Line ends and tabs are part
// of `expected`, so a stray blank or a bare "\n" fails the case.
struct headerCase {
  const char* title;
  scopeHead head;
  std::vector<std::u16string> bodyLines;
  std::u16string expected;
};

// The body lines go through the same headerText as the frame, from inside the callback, so their
// indentation is the level the writer has reached: one tab in a plain class, two in a generic one.
// An empty line still gets its tab, hence the "\t\r\n" in the first case.
std::u16string headerOf(const headerCase& c) {
  headerText out;
  writeScopeHeader(out, c.head, [&](headerText& body) {
    for (const std::u16string& line : c.bodyLines) body.writeLn(line);
  });
  // EXPECT_EQ does not leave the function, so an unbalanced level is reported and the text is
  // still compared.
  EXPECT_EQ(out.level(), 0u) << c.title << ": the indentation is balanced";
  return std::u16string(out.text());
}

TEST(ScopeHeader, LayoutOfTheFrame) {
  // The last field picks the suffix of the written name: true gives "drawable_interface", while
  // false, as for shapeFactory, gives "shapeFactory_class".
  const scopeName drawable{{u"geo"}, u"drawable", true};
  const scopeName canvas{{u"geo"}, u"canvas", true};
  // Each head lists its name, template parameters, bases, construction interface and predeclared
  // scopes, in that order. The construction interface comes out as a public base.
  const headerCase cases[] = {
      {"interface of a namespace with a base and a predeclaration of another namespace",
       {{{u"geo"}, u"shapeDrawer", true}, {}, {drawable}, std::nullopt, {canvas}},
       {u"virtual void RAVAVE_CALL draw__RAVAVE__1();", u"", u"virtual void RAVAVE_CALL area__RAVAVE__2();",
        u""},
       u"#pragma once\r\n"
       u"\r\n"
       u"namespace geo{ class canvas_interface; }\r\n"
       u"namespace geo{ \r\n"
       u"class shapeDrawer_interface : public geo::drawable_interface {\r\n"
       u"public:\r\n"
       u"\tvirtual void RAVAVE_CALL draw__RAVAVE__1();\r\n"
       u"\t\r\n"
       u"\tvirtual void RAVAVE_CALL area__RAVAVE__2();\r\n"
       u"\t\r\n"
       u"};\r\n"
       u"}\r\n"},
      {"class of the root namespace without bases or members",
       {{{}, u"shapeFactory", false}, {}, {}, std::nullopt, {}},
       {},
       u"#pragma once\r\n\r\nclass shapeFactory_class {\r\npublic:\r\n};\r\n"},
      {"root predeclarations in order, several bases",
       {{{}, u"both", true},
        {},
        {{{}, u"first", true}, {{u"a", u"b"}, u"second", true}},
        std::nullopt,
        {{{}, u"tool", false}, {{u"a", u"b"}, u"pen", true}}},
       {},
       u"#pragma once\r\n\r\n"
       u"class tool_class;\r\n"
       u"namespace a{ namespace b{ class pen_interface; } }\r\n"
       u"class both_interface : public first_interface, public a::b::second_interface {\r\n"
       u"public:\r\n"
       u"};\r\n"},
      {"generic class in nested namespaces with a construction interface",
       {{{u"a", u"b"}, u"box", false}, {u"Elem", u"Key"}, {}, scopeName{{u"a", u"b"}, u"boxed", true}, {}},
       {u"member"},
       u"#pragma once\r\n\r\n"
       u"namespace a{ \r\n"
       u"namespace b{ \r\n"
       u"template < typename Elem, typename Key >\r\n"
       u"\tclass box_class : public a::b::boxed_interface {\r\n"
       u"\tpublic:\r\n"
       u"\t\tmember\r\n"
       u"\t};\r\n"
       u"}\r\n"
       u"}\r\n"},
  };
  for (const headerCase& c : cases) EXPECT_EQ(headerOf(c), c.expected) << c.title;
}

} // namespace
} // namespace cvx::compiler::cvx2c
