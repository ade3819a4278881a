// Test support: builds syntax trees through the real builder with positions chosen by the test
// (line, column), and renders the diagnostics recorded by the message manager as short lines
// "L,C c150 Syntax error" with " / see L,C" for each see-also position.
#pragma once

#include "cvxc/Support/messageMgr/cMessageMgr.h"
#include "cvxc/Support/messageMgr/messageMgr.h"
#include "cvxc/yTree/yTree.h"
#include "cvxc/yTree/yTreeBuilder.h"
#include "cvxcgen/parser/chunkArena.h"
#include "cvxcgen/parser/inputSourceFile_interface.h"
#include "cvxcgen/parser/parser.h"

#include <cstdio>
#include <initializer_list>
#include <memory_resource>
#include <string>
#include <string_view>
#include <vector>

namespace cvx::compiler::yTree::testing {

class testSource final : public cgen::inputSourceFile_interface {
public:
  std::u16string _getFileName() const override { return u"t.cvx"; }
  std::u16string _getFileNameForErrorMessage() const override { return u"t.cvx"; }
  std::u16string _read() const override { return {}; }
};

inline std::string narrow(std::u16string_view text) {
  std::string out;
  for (char16_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

inline std::string position(const basicTypes::cursor& c) {
  if (basicTypes::isPredefinedCursor(c)) return "-";
  auto p = runtime::unpackCursor(c.start);
  return std::to_string(p.line) + "," + std::to_string(p.column);
}

// The diagnostics recorded since the last messageMgr::reset, in order.
inline std::vector<std::string> recordedLines() {
  std::vector<std::string> lines;
  for (const auto& m : messageMgr::recordedMessages()) {
    char code[8];
    std::snprintf(code, sizeof code, "c%03u", static_cast<unsigned>(m.code));
    std::string line = position(m.position) + " " + code + " " + narrow(m.text);
    for (const auto& also : m.seeAlso) line += " / see " + position(also);
    lines.push_back(line);
  }
  return lines;
}

// A text parsed by the real parser into the real builder, as phase 1 does; the tree (null when the
// parse gave none) lives as long as this object. The text is ASCII.
class parsedText {
public:
  explicit parsedText(std::string_view text) : text_(text.begin(), text.end()), builder_(memory_) {
    tree = cgen::syntax::Parser(&file_, text_.data(), &builder_, &messages_);
  }
  parsedText(const parsedText&) = delete;
  parsedText& operator=(const parsedText&) = delete;

private:
  std::u16string text_;
  ChunkArena memory_{64 << 10}; // nodes refer to each other inside the tree space
  yTreeBuilder builder_;
  cMessageMgr messages_;
  testSource file_;

public:
  const ySyntaxTree* tree = nullptr;
};

// `text` written `times` times in a row.
inline std::string repeat(std::string_view text, int times) {
  std::string out;
  out.reserve(text.size() * static_cast<std::size_t>(times));
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

class treeMaker {
public:
  treeMaker() { messageMgr::reset(); }

  yTreeBuilder& b() { return builder_; }
  testSource* source() { return &source_; }

  // A range on one line from `column` over `width` characters.
  basicTypes::cursor at(unsigned line, unsigned column, unsigned width = 1) {
    return *builder_.mk_Cursor(&source_, runtime::packCursor(line, column),
                               runtime::packCursor(line, column + width - 1));
  }
  // A name as written; its symbol is the lower-case form.
  const yName* name(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_Name(at(line, column, static_cast<unsigned>(text.size())), lowerSymbol(text), text);
  }
  static runtime::Symbol lowerSymbol(std::u16string_view text) {
    std::u16string lower(text);
    for (auto& c : lower)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return runtime::InsertSymbol(lower);
  }
  template <class T> yList<T> list(std::initializer_list<const T*> elements) {
    return builder_.makeList(elements);
  }

  const yTerm* named(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_NamedTerm(at(line, column, static_cast<unsigned>(text.size())), lowerSymbol(text),
                                 text);
  }
  const yTerm* str(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_StringLiteral(at(line, column, static_cast<unsigned>(text.size() + 2)), text);
  }
  const yTerm* integer(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_IntegralLiteral(at(line, column, static_cast<unsigned>(text.size())), text);
  }
  const yTerm* var(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_Variable(at(line, column, static_cast<unsigned>(text.size())), lowerSymbol(text),
                                text);
  }
  const yScopeExpr* scope(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_ScopeExpr1(name(line, column, text));
  }
  const yTypeExpression* type(unsigned line, unsigned column, std::u16string_view text) {
    return builder_.mk_TypeNameExpression(builder_.mk_SimpleTypeName(name(line, column, text)));
  }
  const yFormalArgument* argument(const yTypeExpression* type) {
    return builder_.mk_FormalArgument(type, {}, builder_.mk_DummyParameterName());
  }
  const yTerm* none() { return builder_.mk_DummyTerm(); }

private:
  ChunkArena memory_{64 << 10}; // nodes refer to each other inside the tree space
  yTreeBuilder builder_{memory_};
  testSource source_;
};

} // namespace cvx::compiler::yTree::testing
