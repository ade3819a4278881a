// The dumper. Each node or object met is turned into a list of pending items (lines, nodes and
// objects with their indentation) that go on the dumper's stack in reverse, so that the text
// comes out in field order.
#include "cvxc/eTree/eTreeDump.h"

#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/eInfoDump.h"
#include "cvxc/eTree/eInfoObject.h"
#include "cvxc/eTree/eTreeFields.h"
#include "cvxc/eTree/typeSubstitution/typeSubstitution.h"

#include <cmath>
#include <memory>
#include <sstream>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree {

namespace {

// Turns a graph of nodes and information objects into indented text, one line per item. A public
// call seeds `state::run` with one item; its loop pops an item, writes its line, lets a
// `collector` gather the fields one level deeper and pushes them back for later turns. The
// collector implements two interfaces because `visitFields` feeds it for nodes and `dumpFields`
// for information objects. The text and the set of objects already printed live in `state`, so
// they carry over from one root to the next.
std::u16string ascii(const char* text) {
  std::u16string out;
  for (; *text; ++text) out += char16_t(*text);
  return out;
}

// A position packs two numbers, the second in the low 12 bits: start 0x3005 and end 0x3009 give
// "3:5-3:9".
std::u16string cursorText(const cursor& c) {
  if (basicTypes::isPredefinedCursor(c)) return u"predefined";
  return decimalText(c.start >> 12) + u":" + decimalText(c.start & 0xFFF) + u"-" + decimalText(c.end >> 12) +
         u":" + decimalText(c.end & 0xFFF);
}

// `text` is read only for a line, `node` and `info` only for their own kinds. The pointers are
// borrowed, so the graph must outlive the run.
struct item {
  enum class kind : std::uint8_t { line, node, info } k;
  std::uint32_t indent;
  std::u16string label;
  std::u16string text;
  const eNode* node = nullptr;
  const eInfoObject* info = nullptr;
};

// Collects the fields of one node or object as items one level deeper.
class collector final : public eFieldVisitor, public eInfoDump {
public:
  collector(std::vector<item>& items, std::uint32_t indent) : items_(items), indent_(indent) {}

  void line(const char* name, std::u16string text) {
    items_.push_back(item{item::kind::line, indent_, label(name), std::move(text)});
  }

  // eFieldVisitor
  void child(const char* name, const eNode* node) override {
    // A missing child becomes a finished line, so `run` never meets a null node among the
    // collected fields.
    if (node)
      items_.push_back(item{item::kind::node, indent_, label(name), {}, node});
    else
      line(name, u"none");
  }
  void info(const char* name, const eInfoObject* object) override { ref(name, object); }
  void symbolText(const char* name, eName value) override {
    line(name, u"\"" + std::u16string(value.text) + u"\"");
  }
  void text(const char* name, std::u16string_view value) override {
    line(name, u"\"" + std::u16string(value) + u"\"");
  }
  void number(const char* name, std::int64_t value) override { line(name, decimalText(value)); }
  void real(const char* name, double value) override {
    std::ostringstream s;
    s << value;
    line(name, ascii(s.str().c_str()));
  }
  void cursorField(const char* name, const cursor& value) override { line(name, cursorText(value)); }
  // A scope is written as its message text and not entered, which keeps its contents out of the
  // dump.
  void scope(const char* name, eScope* value) override { line(name, value ? value->_message() : u"none"); }
  void substitution(const char* name, typeSubstitution* value) override { ref(name, value); }
  void argumentList(const char* name, eTypeExpressionList* list) override { ref(name, list); }
  void beginList(const char* name, std::uint32_t size) override {
    // The list's own label is made before the new counter is pushed, so a nested list takes its
    // number from the outer one. Two elements give "[2]", then "[0]" and "[1]" one level deeper.
    line(name, u"[" + decimalText(size) + u"]");
    ++indent_;
    inList_.push_back(0);
  }
  void endList() override {
    --indent_;
    inList_.pop_back();
  }

  // eInfoDump
  void flag(const char* name, bool value) override { line(name, value ? u"true" : u"false"); }
  void ref(const char* name, const eInfoObject* value) override {
    // Only queued here: whether the object prints in full is decided when `run` pops it, so the
    // first mention in the text gets the fields.
    if (value)
      items_.push_back(item{item::kind::info, indent_, label(name), {}, nullptr, value});
    else
      line(name, u"none");
  }
  void node(const char* name, const eNode* value) override { child(name, value); }
  void unset(const char* name) override { line(name, u"unset"); }
  void beginList(const char* name, std::size_t size) override {
    beginList(name, static_cast<std::uint32_t>(size));
  }

private:
  // Inside a list, elements are labelled by their position.
  std::u16string label(const char* name) {
    // Only nameless entries use up a position; a named field inside a list keeps its name.
    if (!inList_.empty() && !*name) return u"[" + decimalText(inList_.back()++) + u"]";
    return ascii(name);
  }

  std::vector<item>& items_;
  std::uint32_t indent_;
  // The next position in each open list, innermost last.
  std::vector<std::uint32_t> inList_;
};

} // namespace

// Level 32 still gets its 64 spaces; level 33 starts with "{33} " instead.
constexpr std::uint32_t maxIndent = 32;

struct eTreeDumper::state {
  std::unordered_set<const eInfoObject*> printed; // membership only: nothing is ordered by address
  std::u16string out;

  void run(item first) {
    std::vector<item> stack{std::move(first)};
    std::vector<item> collected;
    while (!stack.empty()) {
      // Taken out by value, since the pushes at the end of the round may move the stack's storage.
      item it = std::move(stack.back());
      stack.pop_back();
      // Deep levels show their depth as a number: indentation would make the text of a deep
      // tree grow with the square of its depth.
      if (it.indent <= maxIndent)
        out.append(2 * it.indent, u' ');
      else
        out += u"{" + decimalText(it.indent) + u"} ";
      out += it.label;
      out += u": ";
      collected.clear();
      collector fields(collected, it.indent + 1);
      switch (it.k) {
      case item::kind::line:
        out += it.text;
        break;
      case item::kind::node:
        out += nodeTypeName(it.node);
        out += u".";
        out += alternativeName(it.node);
        // Nodes are not remembered: one reached by two paths is written out twice, unlike an
        // information object.
        visitFields(it.node, fields);
        break;
      case item::kind::info:
        out += u"#" + decimalText(it.info->creationNumber());
        // The object is entered in the set before its fields are queued, so a cycle back to it
        // ends in a bare "#n".
        if (printed.insert(it.info).second) {
          out += u" ";
          out += it.info->className();
          it.info->dumpFields(fields);
        }
        break;
      }
      out += u"\n";
      // Fields a, b, c are pushed as c, b, a: a is popped next, and everything below it is written
      // before b.
      for (auto i = collected.rbegin(); i != collected.rend(); ++i) stack.push_back(std::move(*i));
    }
  }
};

eTreeDumper::eTreeDumper() : state_(new state) {}
eTreeDumper::~eTreeDumper() {
  delete state_;
}

void eTreeDumper::node(std::u16string_view label, const eNode* root) {
  state_->run(item{item::kind::node, 0, std::u16string(label), {}, root});
}

void eTreeDumper::info(std::u16string_view label, const eInfoObject* root) {
  state_->run(item{item::kind::info, 0, std::u16string(label), {}, nullptr, root});
}

std::u16string eTreeDumper::text() const& {
  return state_->out;
}

std::u16string eTreeDumper::text() && {
  return std::move(state_->out);
}

std::u16string dumpNode(const eNode* root) {
  eTreeDumper d;
  d.node(u"root", root);
  // `d` is a named object, so without the move the copying overload of `text` would be chosen.
  return std::move(d).text();
}

std::u16string dumpInfo(const eInfoObject* root) {
  eTreeDumper d;
  d.info(u"root", root);
  return std::move(d).text();
}

} // namespace cvx::compiler::eTree
