// The unit's tables of laid texts. Each text is laid once per unit in a COMDAT section of its own,
// at a public name made of a prefix, the text's hash and the text, so that the linker keeps one
// copy per program: stringTable lays string values ("CVXStrs", "$$str$HHHHHHHH$text$$"),
// symbolTable symbol values ("CVXSymb", "$$sym$..."), which the unit's symbol dictionary lists.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace cvx::cgen {
struct TReferedEntity;
}

namespace cvx::compiler::Generation {

class stringTable {
public:
  static stringTable* _create();
  virtual ~stringTable() = default;

  // The entity of the text's entry, laid on the first request.
  cgen::TReferedEntity* _addString(std::u16string_view text);
  // The entity of the text's entry, or null when it has none; lays nothing.
  cgen::TReferedEntity* _tryGetStringRE(std::u16string_view text) const;
  // Every entry, in ascending code-unit order of its text; `visit` returns false to stop.
  void getStringInfo_nd(const std::function<bool(std::u16string_view, cgen::TReferedEntity*)>& visit) const;
  std::size_t size() const { return tree_.size(); }

  // "$$<prefix>$<hash as %08X>$<text>$$".
  static std::u16string _getMangledNameRE(std::u16string_view prefix, std::u16string_view text);

protected:
  stringTable() = default;
  // Lays a new copy of the text in a section of its own at its public name.
  virtual cgen::TReferedEntity* _string2Segment(std::u16string_view text);
  cgen::TReferedEntity* layText(std::u16string_view prefix, std::u16string_view text, bool isSymbol);

private:
  // Keys are interned texts (they live for the run); names are kept while the object file lives.
  std::map<std::u16string_view, cgen::TReferedEntity*> tree_;
  std::deque<std::u16string> names_;
};

class symbolTable final : public stringTable {
public:
  static symbolTable* _create();

protected:
  cgen::TReferedEntity* _string2Segment(std::u16string_view text) override;
};

} // namespace cvx::compiler::Generation
