// Variables of the stopped program: locating a variable in the thread's frame from its browse
// record, turning its type expression into a type proxy, value records with their display texts,
// and the value records of a value's sub-terms.
#pragma once

#include "cvxdebug/core/browseRecords.h"
#include "cvxdebug/core/subTerms.h"

namespace cvx::debug {

class variableAccess {
public:
  // The variable-argument list text holds at most this many characters.
  static constexpr std::size_t argumentListLimit = 1000;

  variableAccess(typeMap& types, valueFormatter& formatter) : types(types), formatter(formatter) {}

  // frameBase 0: computed from the thread.
  valueRecord variableValue(threadContext* thread, browseInfo* browse, const variableInfo& info,
                            std::uint32_t frameBase);
  // object: 0 for a class fact.
  valueRecord factArgumentValue(threadContext* thread, browseInfo* browse, const variableInfo& info,
                                std::uint32_t argumentAddress, std::uint32_t object);
  std::uint32_t numOfSubTerms(const valueRecord& value);
  std::vector<valueRecord> subTerms(threadContext* thread, browseInfo* browse, const valueRecord& value);

  // The frame base: the stack pointer plus the displacement while the thread stands on the frame
  // set-up instruction (lea ebp, [esp+d8]), else the frame register.
  std::uint32_t frameBaseOf(threadContext& thread);
  // A text the browse information gives for a value: a decimal number shown in the radix, other
  // texts escaped.
  std::u16string imageText(const std::u16string& text);

private:
  struct query;
  void locate(query& q, const variableInfo& info);
  void makeValueProxy(query& q, const variableInfo& info, std::uint32_t object);
  std::uint32_t registerValue(query& q, std::int32_t number);
  std::uint32_t typeLibraryAddress(query& q, const typeExpression& e, std::uint32_t object);
  localDescriptor* descriptorFor(query& q, const typeExpression& e, std::uint32_t object);
  typeRef typeLibraryOf(query& q, const typeExpression& e, std::uint32_t object, unsigned depth);
  typeRef libraryFromDebuggee(std::uint32_t address, unsigned depth);
  std::u16string displayText(query& q, bool boxed, bool indirect);
  std::u16string argumentListText(std::uint32_t address);
  std::u16string subTermName(query& parent, std::uint32_t i);
  bool withinStack(threadContext* thread, std::uint32_t address);

  typeMap& types;
  valueFormatter& formatter;
};

} // namespace cvx::debug
