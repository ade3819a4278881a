// The sink through which an information object lists its fields for the dumper: each field by
// its name, unset required and empty at-most-one fields as such, references to other objects by
// their creation numbers, tree nodes to be dumped in their turn.
#pragma once

#include "cvxc/Support/basicTypes/basicTypes.h"
#include "cvxc/eTree/eTreeCommon.h"

#include <cstdint>
#include <string_view>

namespace cvx::compiler::eTree {

class eInfoDump {
public:
  virtual void flag(const char* name, bool value) = 0;
  virtual void number(const char* name, std::int64_t value) = 0;
  virtual void text(const char* name, std::u16string_view value) = 0;
  virtual void cursorField(const char* name, const basicTypes::cursor& value) = 0;
  // Another information object (printed as "#n"), nullptr for none.
  virtual void ref(const char* name, const eInfoObject* value) = 0;
  // A tree node (dumped in place), nullptr for none.
  virtual void node(const char* name, const eNode* value) = 0;
  // A field that holds no value (a required field not set, an empty at-most-one field).
  virtual void unset(const char* name) = 0;
  // A list field: begin, its elements as fields named by position, end.
  virtual void beginList(const char* name, std::size_t size) = 0;
  virtual void endList() = 0;

  // Convenience: a required or at-most-one field of references.
  template <class Field> void refField(const char* name, const Field& field) {
    if (const auto* value = field.peekValue())
      ref(name, *value);
    else
      unset(name);
  }

protected:
  ~eInfoDump() = default;
};

} // namespace cvx::compiler::eTree
