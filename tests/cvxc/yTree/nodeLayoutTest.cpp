// The packed layout of the smallest nodes: a variable occurrence (term and variable in one
// block), a named term and a name each keep their whole cursor, their text as written and their
// symbol, whatever the text's length and however the names of the same symbol before it were
// written, also when further nodes are made right after them in the same memory. The texts a
// builder makes live in its text memory and outlive the nodes; a name written as a name of its
// symbol was written before reads the same units. List cells lie in the chunk that was current when
// they were made.
#include "cvxc/yTree/yTools.h"
#include "cvxc/yTree/yTreeChecker.h"
#include "treeMaker.h"

#include <gtest/gtest.h>
#include <memory>
#include <memory_resource>
#include <stdexcept>

namespace cvx::compiler::yTree::testing {
namespace {

struct layoutCase {
  const char* what;
  char kind; // 'v' variable, 'n' named term, 'm' name, '_' anonymous variable, '.' ellipsis
  std::u16string_view text;
};

const layoutCase cases[] = {
    {"variable of one unit", 'v', u"X"},
    {"variable of two units", 'v', u"Ab"},
    {"variable of three units", 'v', u"Abc"},
    {"variable of four units", 'v', u"Abcd"},
    {"variable of five units", 'v', u"Abcde"},
    {"variable of a symbol met before, written otherwise", 'v', u"AB"},
    {"variable of a symbol met before, written as before", 'v', u"AB"},
    {"variable of a symbol met before, written otherwise again", 'v', u"aB"},
    {"variable written as its symbol", 'v', u"_x"},
    {"anonymous variable", '_', u"_"},
    {"ellipsis", '.', u"..."},
    {"named term written as its symbol", 'n', u"foo"},
    {"named term of three units of its own", 'n', u"Foo"},
    {"named term of four units of its own", 'n', u"FooB"},
    {"named term of a symbol met before, written otherwise", 'n', u"fOO"},
    {"name written as its symbol", 'm', u"bar"},
    {"name of one unit of its own", 'm', u"B"},
    {"name of two units of its own", 'm', u"Ba"},
    {"name of five units of its own", 'm', u"BaR1x"},
};

TEST(NodeLayout, SmallNodesKeepTheirCursorTextAndSymbol) {
  treeMaker t;
  yTreeBuilder& b = t.b();
  // What the nodes made right after each case are made of, made beforehand (so that those nodes
  // follow the case's node directly).
  const basicTypes::cursor elsewhere = t.at(1, 1);
  const yTerm* operand = t.named(1, 1, u"Zz");
  for (const layoutCase& c : cases) {
    const unsigned line = 70000; // a position with bits in every byte of its packed form
    const unsigned column = 300;
    const auto width = static_cast<unsigned>(c.text.size());
    const basicTypes::cursor where = t.at(line, column, width);
    const yTerm* term = nullptr;
    const yName* name = nullptr;
    switch (c.kind) {
    case 'v':
      term = t.var(line, column, c.text);
      name = as<yVariable::variablename>(as<yTerm::variable>(term).value()).name;
      break;
    case 'n':
      term = t.named(line, column, c.text);
      name = as<yTerm::namedterm>(term).name;
      break;
    case 'm':
      name = t.name(line, column, c.text);
      break;
    case '_':
      term = b.mk_AnonymousVariable(where);
      break;
    case '.':
      term = b.mk_EllipsisVariable(where);
      break;
    }
    // Nodes made right after, in the memory that follows.
    for (int i = 0; i < 3; ++i) b.mk_AndTerm(elsewhere, operand, operand);
    const basicTypes::cursor read = term ? yTools::_getCursor_yTerm(term) : basicTypes::cursor(name->cursor);
    EXPECT_EQ(read.file, where.file) << c.what;
    EXPECT_EQ(read.start, where.start) << c.what;
    EXPECT_EQ(read.end, where.end) << c.what;
    if (name) {
      EXPECT_EQ(name->text.view(), c.text) << c.what;
      EXPECT_EQ(ySymbol(name->symbol), treeMaker::lowerSymbol(c.text)) << c.what;
    }
  }
}

// Variables of symbols interned one after the other (texts of one unit lie a few bytes apart),
// each written as the last time its symbol was met, read the units made the first time: a file
// writes the same variables again and again.
TEST(NodeLayout, NamesWrittenAsBeforeShareTheirUnits) {
  treeMaker t;
  // Fresh symbols of one unit each (lower case), and the variables written in upper case.
  const char16_t* const lower[] = {u"\u0101", u"\u0103", u"\u0105", u"\u0107"};
  const char16_t* const written[] = {u"\u0100", u"\u0102", u"\u0104", u"\u0106"};
  runtime::Symbol symbols[std::size(lower)];
  for (std::size_t i = 0; i < std::size(lower); ++i) symbols[i] = runtime::InsertSymbol(lower[i]);
  const yName* first[std::size(written)] = {};
  for (int round = 0; round < 2; ++round) {
    for (std::size_t i = 0; i < std::size(written); ++i) {
      const yTerm* term = t.b().mk_Variable(t.at(1, 1), symbols[i], written[i]);
      const yName* name = as<yVariable::variablename>(as<yTerm::variable>(term).value()).name;
      ASSERT_EQ(name->text.view(), std::u16string_view(written[i]));
      if (round == 0)
        first[i] = name;
      else
        EXPECT_EQ(name->text.data(), first[i]->text.data()) << "variable " << i;
    }
  }
}

// A builder with a memory of its own for texts puts every text it keeps there: names' own units,
// literals and the other texts outlive the nodes' memory.
TEST(NodeLayout, TextsOutliveTheNodes) {
  auto nodes = std::make_unique<ChunkArena>(64 << 10);
  ChunkArena texts(64 << 10);
  yTreeBuilder b(*nodes, texts);
  const basicTypes::cursor& at = basicTypes::_createPredefinedCursor();
  const auto symbol = [](std::u16string_view text) { return treeMaker::lowerSymbol(text); };
  struct kept {
    const char* what;
    std::u16string_view expected;
    std::u16string_view read;
  };
  const auto variableName = [](const yTerm* term) {
    return as<yVariable::variablename>(as<yTerm::variable>(term).value()).name->text.view();
  };
  const auto literalText = [](const yTerm* term) {
    return as<yLiteral::string>(as<yTerm::literal>(term).value).text.view();
  };
  const kept read[] = {
      {"variable", u"Acc", variableName(b.mk_Variable(at, symbol(u"Acc"), u"Acc"))},
      {"named term", u"Name",
       as<yTerm::namedterm>(b.mk_NamedTerm(at, symbol(u"Name"), u"Name")).name->text.view()},
      {"name", u"Q", b.mk_Name(at, symbol(u"Q"), u"Q")->text.view()},
      {"string literal", u"some text", literalText(b.mk_StringLiteral(at, u"some text"))},
      {"parameter name", u"Count",
       as<yParameterName::parametername>(b.mk_ParameterName(at, u"Count")).text.view()},
  };
  nodes.reset(); // the nodes' pages go back to the system
  for (const kept& k : read) EXPECT_EQ(k.read, k.expected) << k.what;
}

// Every list cell lies in the chunk that is current when it is made, as every node does, although
// cells are taken from blocks made ahead of them: a reader that gives back the chunks behind what
// it has read relies on that.
TEST(NodeLayout, ListCellsLieInTheChunkCurrentWhenMade) {
  ChunkArena nodes(64 << 10);
  yTreeBuilder b(nodes);
  const basicTypes::cursor& at = basicTypes::_createPredefinedCursor();
  const auto named = [&] { return b.mk_NamedTerm(at, treeMaker::lowerSymbol(u"a"), u"a"); };
  const yTerm* before = named();
  for (int i = 0; i < 15000; ++i) { // about twelve chunks
    const yListCell* cell = b.newListCell(before);
    named(); // two nodes per cell: a chunk is not filled by whole blocks of cells with their nodes
    const yTerm* after = named();
    const std::uint64_t made = nodes.chunkOf(cell).number;
    ASSERT_TRUE(nodes.chunkOf(before).number <= made && made <= nodes.chunkOf(after).number) << "cell " << i;
    before = after;
  }
}

// References reach only the tree space: a builder or an attribute filter over memory elsewhere
// refuses to make anything there, whichever way the memory is asked for.
TEST(NodeLayout, MemoryOutsideTheTreeSpaceIsRefused) {
  std::pmr::monotonic_buffer_resource elsewhere;
  yTreeBuilder b(elsewhere);
  const basicTypes::cursor& at = basicTypes::_createPredefinedCursor();
  EXPECT_THROW(b.mk_EndClause(at), std::invalid_argument) << "a node";
  EXPECT_THROW(b.mk_IntegralLiteral(at, u"12"), std::invalid_argument) << "a text";
  EXPECT_THROW(b.mk_Variable(at, runtime::InsertSymbol(u"x"), u"X"), std::invalid_argument) << "a variable";
  EXPECT_THROW(b.newListCell(b.mk_DummyTerm()), std::invalid_argument) << "a list cell";
  treeMaker t;
  EXPECT_THROW(yTreeChecker::_checkAttributeAll(t.list({t.named(1, 1, u"inline")}), elsewhere),
               std::invalid_argument)
      << "an attribute list";
}

} // namespace
} // namespace cvx::compiler::yTree::testing
