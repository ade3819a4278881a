// One description of every node's fields, in the model's order, for the code that treats all
// nodes alike: the dumper, structural equality and the walkers that must not recurse on the
// machine stack. visitFields hands each field of a node to the visitor; child nodes are handed
// over, never entered, so that callers keep their own explicit stacks.
#pragma once

#include "cvxc/eTree/eTree.h"

#include <cstdint>
#include <string_view>

namespace cvx::compiler::eTree {

class eFieldVisitor {
public:
  virtual void child(const char* name, const eNode* node) = 0;        // nullptr: none
  virtual void info(const char* name, const eInfoObject* object) = 0; // nullptr: none
  virtual void symbolText(const char* name, eName value) = 0;
  virtual void text(const char* name, std::u16string_view value) = 0;
  virtual void number(const char* name, std::int64_t value) = 0;
  virtual void real(const char* name, double value) = 0;
  virtual void cursorField(const char* name, const cursor& value) = 0;
  // A scope, interface or substitution held by reference (texts for dumps, identity for equality).
  virtual void scope(const char* name, eScope* value) = 0;
  virtual void substitution(const char* name, typeSubstitution* value) = 0;
  virtual void argumentList(const char* name, eTypeExpressionList* list) = 0;
  virtual void beginList(const char* name, std::uint32_t size) = 0;
  virtual void endList() = 0;

protected:
  ~eFieldVisitor() = default;
};

// The node type's name ("eTerm") and the alternative's name ("andterm"; the record's name for a
// record).
std::u16string_view nodeTypeName(const eNode* node);
std::u16string_view alternativeName(const eNode* node);

// Hands the node's fields to the visitor in the model's order (the alternative itself is not a
// field).
void visitFields(const eNode* node, eFieldVisitor& visitor);

} // namespace cvx::compiler::eTree
