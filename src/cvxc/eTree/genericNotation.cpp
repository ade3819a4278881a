// The generic notation of tree nodes and values. A node's fields come from the model's one field
// description; the pieces of a node (texts and child nodes) go on an explicit stack in reverse,
// so that the text comes out in field order at any depth. Fields that hold enumerations are
// written with their value names.
#include "cvxc/eTree/genericNotation.h"

#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eTreeFields.h"
#include "runtimeCore/format2String.h"

#include <cstring>
#include <vector>

namespace cvx::compiler::eTree {

// Writes a tree node or a value as text, giving the same notation wherever a printer or message
// needs one. genericNotation takes pieces from a stack: a text piece goes straight to the output,
// while a node piece writes its alternative's name and is replaced by the pieces of its fields.
// Those pieces come from visitFields, which calls a fresh fieldCollector for each node. The
// collector turns simple fields into text through the quoting, decimal and enumeration helpers and
// leaves child nodes as pieces for later, so no call recurses into a child.
std::u16string realText(double value) {
  return runtime::textForm(runtime::formatArgument(value));
}

std::u16string quotedText(std::u16string_view text) {
  return runtime::textForm(runtime::formatArgument(text));
}

std::u16string quotedCharacter(char16_t c) {
  return runtime::textForm(runtime::formatArgument(c));
}

namespace {

// Values count from 1, so predicateMode 3 reads names[2], "pm_procedure". A value of 0 wraps round
// to the largest size_t and fails the same bounds test as a value that is too large; both give
// "?".
template <class E, std::size_t N> std::u16string_view nameIn(const std::u16string_view (&names)[N], E value) {
  const auto index = static_cast<std::size_t>(value) - 1;
  return index < N ? names[index] : std::u16string_view(u"?");
}

} // namespace

// The names stand in the order of the enumeration's values, since nameIn finds them by position; a
// new value needs its name at the same place. The view returned points to static text and stays
// valid.
std::u16string_view enumerationName(basicTypes::predicateMode value) {
  static constexpr std::u16string_view names[] = {u"pm_erroneous", u"pm_failure", u"pm_procedure",
                                                  u"pm_determ",    u"pm_multi",   u"pm_nondeterm"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(basicTypes::unifyOperationKind value) {
  static constexpr std::u16string_view names[] = {u"unifyas_string",   u"unifyas_string8", u"unifyas_binary",
                                                  u"unifyas_unsigned", u"unifyas_signed",  u"unifyas_real"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(basicTypes::predicateOrFunction value) {
  static constexpr std::u16string_view names[] = {u"predicatekind", u"functionkind"};
  return nameIn(names, value);
}

// The order follows the numbering and not the meaning, which is why the 64-bit integral kinds
// stand apart from the other integral ones. With 25 names, value 25 gives "anytype" and 26 gives
// "?".
std::u16string_view enumerationName(runtime::TypeKind value) {
  static constexpr std::u16string_view names[] = {u"stringtype",
                                                  u"symboltype",
                                                  u"string8type",
                                                  u"charactertype",
                                                  u"binarytype",
                                                  u"pointertype",
                                                  u"signedintegraltype",
                                                  u"unsignedintegraltype",
                                                  u"floattype",
                                                  u"factdbtype",
                                                  u"compoundtype",
                                                  u"functorlesstype",
                                                  u"alignedfunctorlesstype",
                                                  u"enumerictype",
                                                  u"classfactsdatabasetype",
                                                  u"objectfactsdatabasetype",
                                                  u"ravavearrowtype",
                                                  u"othersarrowtype",
                                                  u"interfacetype",
                                                  u"signed64integraltype",
                                                  u"unsigned64integraltype",
                                                  u"handletype",
                                                  u"inlinetype",
                                                  u"functorlessuniontype",
                                                  u"anytype"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(minOrMax value) {
  static constexpr std::u16string_view names[] = {u"min", u"max"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(eCallingConvention value) {
  static constexpr std::u16string_view names[] = {u"cc_ravave", u"cc_c", u"cc_stdcall", u"cc_apicall",
                                                  u"cc_nocall"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(eFactOperationKind value) {
  static constexpr std::u16string_view names[] = {u"assertiona", u"assertionz",    u"factcall",
                                                  u"retraction", u"retractionall", u"checkerroneous"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(eMemberKind value) {
  static constexpr std::u16string_view names[] = {u"classmember", u"objectmember"};
  return nameIn(names, value);
}

std::u16string_view enumerationName(eEllipsis value) {
  static constexpr std::u16string_view names[] = {u"noellipsis", u"ellipsis"};
  return nameIn(names, value);
}

namespace {

// The name of an enumeration value held in a numeric field, by the field's name; nothing for a
// field that holds a number.
std::u16string_view enumerationField(const char* field, std::int64_t value) {
  // Compares the characters, because equal field names need not be the same pointer. The names
  // must match those that visitFields passes; a field that matches none of them is written as a
  // number.
  const auto is = [&](const char* name) { return std::strcmp(field, name) == 0; };
  if (is("memberKind")) return enumerationName(static_cast<eMemberKind>(value));
  if (is("minMax")) return enumerationName(static_cast<minOrMax>(value));
  if (is("operation")) return enumerationName(static_cast<eFactOperationKind>(value));
  if (is("predicateOrFunction")) return enumerationName(static_cast<basicTypes::predicateOrFunction>(value));
  if (is("runtimeKind")) return enumerationName(static_cast<runtime::TypeKind>(value));
  if (is("unifyKind")) return enumerationName(static_cast<basicTypes::unifyOperationKind>(value));
  if (is("ellipsis")) return enumerationName(static_cast<eEllipsis>(value));
  if (is("isScopeParameter")) return value ? u"true" : u"false";
  // The empty view tells number() to write decimals. It cannot be mistaken for an unknown
  // enumeration value, since nameIn gives "?" for that.
  return {};
}

// A piece with a node stands for that node and its text is not read; a piece with a null node is
// finished text.
struct piece {
  std::u16string text;
  const eNode* node = nullptr;
};

// Collects the fields of one node as pieces: texts, and child nodes still to be written.
class fieldCollector final : public eFieldVisitor {
public:
  explicit fieldCollector(std::vector<piece>& pieces) : pieces_(pieces) {}

  void child(const char*, const eNode* node) override {
    separate();
    // A missing child has to become the text "none": a piece with a null node counts as text and
    // would write nothing.
    if (node)
      pieces_.push_back({{}, node});
    else
      add(u"none");
  }
  void info(const char*, const eInfoObject* object) override {
    separate();
    add(object ? std::u16string(object->className()) : u"none");
  }
  void symbolText(const char*, eName value) override {
    separate();
    add(quotedText(value.text));
  }
  void text(const char*, std::u16string_view value) override {
    separate();
    add(quotedText(value));
  }
  // The one method here that looks at the field's name, because an enumeration arrives as a plain
  // integer and its type can be told only from the name.
  void number(const char* name, std::int64_t value) override {
    separate();
    const std::u16string_view enumeration = enumerationField(name, value);
    add(enumeration.empty() ? decimalText(value) : std::u16string(enumeration));
  }
  void real(const char*, double value) override {
    separate();
    add(realText(value));
  }
  void cursorField(const char*, const cursor& value) override {
    separate();
    add(u"cursor(" + decimalText(value.start) + u"," + decimalText(value.end) + u")");
  }
  void scope(const char*, eScope* value) override {
    separate();
    add(value ? quotedText(value->_message()) : u"none");
  }
  void substitution(const char*, typeSubstitution* value) override {
    separate();
    add(value ? u"typeSubstitution" : u"none");
  }
  // Writes "none" for a missing list and "free" for one whose elements _tryGetList cannot give
  // yet. Otherwise the element types are pushed as node pieces between brackets. The whole list is
  // one field, so separate() runs once and the commas inside are added here.
  void argumentList(const char*, eTypeExpressionList* list) override {
    separate();
    eList<eTypeExpression> types;
    if (!list || !list->_tryGetList(types)) {
      add(list ? u"free" : u"none");
      return;
    }
    add(u"[");
    for (std::uint32_t i = 0; i < types.size(); ++i) {
      if (i) add(u",");
      pieces_.push_back({{}, types[i]});
    }
    add(u"]");
  }
  // separate() must run before the new flag is pushed: the comma before "[" belongs to the
  // enclosing level, while the first element inside needs none.
  void beginList(const char*, std::uint32_t) override {
    separate();
    add(u"[");
    first_.push_back(true);
  }
  void endList() override {
    // Goes back to the enclosing level, whose flag was already cleared by beginList, so the next
    // field there gets its comma.
    first_.pop_back();
    add(u"]");
  }

private:
  void add(std::u16string text) { pieces_.push_back({std::move(text), nullptr}); }
  // "," between fields and between list elements.
  void separate() {
    // back() is valid as long as beginList and endList come in pairs, since the flag of the node's
    // own fields stays at the bottom.
    if (first_.back())
      first_.back() = false;
    else
      add(u",");
  }

  std::vector<piece>& pieces_;
  // One flag per open level, true until something is written there. For a number 5 and a list of a
  // and b the flags give "5,[a,b]".
  std::vector<bool> first_{true};
};

} // namespace

std::u16string genericNotation(const eNode* root) {
  std::u16string out;
  // A null root makes a text piece with empty text, so the result is then an empty string.
  std::vector<piece> stack{{{}, root}};
  std::vector<piece> fields;
  while (!stack.empty()) {
    // The piece is moved out before pop_back destroys it; the pushes below may also reallocate the
    // stack.
    piece p = std::move(stack.back());
    stack.pop_back();
    if (!p.node) {
      out += p.text;
      continue;
    }
    out += alternativeName(p.node);
    fields.clear();
    // Integral literals are written here because their signedness decides the digits: a stored -1
    // gives "-1" when signed and 18446744073709551615 when unsigned.
    if (p.node->ntype == nodeType::eLiteral && p.node->kind == std::uint8_t(eLiteral::Kind::integral)) {
      const auto& value = as<eLiteral::integral>(static_cast<const eLiteral*>(p.node)).value;
      out += u"(";
      out += value.isSigned ? decimalText(value.value) : decimalText(std::uint64_t(value.value));
      out += u")";
      continue;
    }
    // The collector has no method for a single character, so the quoted form is made here.
    if (p.node->ntype == nodeType::eLiteral && p.node->kind == std::uint8_t(eLiteral::Kind::character)) {
      out +=
          u"(" + quotedCharacter(as<eLiteral::character>(static_cast<const eLiteral*>(p.node)).value) + u")";
      continue;
    }
    fieldCollector collector(fields);
    visitFields(p.node, collector);
    // A node without fields is written as its name alone, without empty parentheses.
    if (fields.empty()) continue;
    // Pushed back to front, because the last piece pushed is written first. For a node f with a
    // child g and the number 3, the top of the stack then reads "(", g, ",", "3", ")", and the
    // output becomes f(g,3). A child's own pieces land above the rest, so it is complete before
    // the next comma.
    stack.push_back({u")", nullptr});
    for (auto it = fields.rbegin(); it != fields.rend(); ++it) stack.push_back(std::move(*it));
    stack.push_back({u"(", nullptr});
  }
  return out;
}

} // namespace cvx::compiler::eTree
