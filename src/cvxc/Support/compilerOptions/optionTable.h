// The compiler's option vocabulary as data: the option table (every option with its minimal
// abbreviation, how many values it takes and which handler judges them), the value rows of each
// option and the named warning groups. Matching takes the first row that fits, so the order of
// the rows is part of the vocabulary.
#pragma once

#include "cvxc/Support/compilerOptions/paramValue.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace cvx::compiler::optionTable {

// What an option sets; selects its value rows.
enum class paramKind : std::uint8_t {
  checkkind = 1,
  nocheckkind,
  includekind,
  warningkind,
  debugkind,
  nodebugkind,
  listingkind,
  nolistingkind,
  goalkind,
  helpkind,
  optimizekind,
  objectdirkind,
  objectfilekind,
  listingfilekind,
  debugdirkind,
  debugfilekind,
  maxerrorskind,
  maxwarnigskind,
  versionkind,
  syntaxonlykind,
  readonlytermkind,
  cvx2ckind,
  profilekind,
  diagnostickind,
  koylistingkind,
  coffextensionkind,
  weaktypecheckkind,
  redirectkind,
  targetmachinekind,
  idevariablekind
};

// How many values an option takes.
enum class groupOptionKind : std::uint8_t { noparameters, only1parameter, manyparameters };

// The five ways an option's values are judged.
enum class handlerKind : std::uint8_t { onOff, onOffAdvanced, addParam, noParam, warning };

struct optionRow {
  groupOptionKind group;
  char16_t separator; // for manyparameters
  paramKind kind;
  bool warningNames; // for warningkind: the values are warning-group names
  std::uint32_t minLength;
  std::u16string_view name;
  handlerKind handler;
};

struct valueRow {
  std::uint32_t minLength;
  std::u16string_view name;
  valueAssigner assigner;
};

struct warningRow {
  std::span<const std::uint32_t> numbers;
  std::u16string_view name;
  std::uint32_t minLength;
};

// The option rows in table order.
std::span<const optionRow> options();
// The value rows of an option kind, in table order. For warningkind, `warningNames` false gives
// the three general values, true one row per warning group.
std::span<const valueRow> optionValues(paramKind kind, bool warningNames);
// The warning groups in table order.
std::span<const warningRow> warningTable();
// The numbers of the group whose full name equals `name` exactly.
std::optional<std::span<const std::uint32_t>> warningTable(std::u16string_view name);

} // namespace cvx::compiler::optionTable
