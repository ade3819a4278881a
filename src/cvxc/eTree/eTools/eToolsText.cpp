// Texts of terms, literals, locations and types for messages. Each text is built from a stack of
// pending pieces (fixed texts and nodes still to be written), never by machine recursion, so a
// term nested a hundred thousand deep is written like a flat one.
#include "cvxc/Support/basicTypes/compileTimeIntSupport.h"
#include "cvxc/Support/decimalText.h"
#include "cvxc/eTree/ClauseInfo/eNamedTermInfo.h"
#include "cvxc/eTree/ClauseInfo/eTermInfo.h"
#include "cvxc/eTree/DeclInfo/eFunctorInfo.h"
#include "cvxc/eTree/DeclInfo/eMemberInfo.h"
#include "cvxc/eTree/DeclInfo/ePropertyInfo.h"
#include "cvxc/eTree/Scope/eScope.h"
#include "cvxc/eTree/Scope/smallVector.h"
#include "cvxc/eTree/TypeInfo/eTypeExpressionList.h"
#include "cvxc/eTree/TypeInfo/eTypeMetaVariableInfo.h"
#include "cvxc/eTree/eTools/eAccessors.h"
#include "cvxc/eTree/eTools/eTools.h"
#include "cvxc/eTree/eTools/eTypeQueries.h"
#include "cvxc/eTree/genericNotation.h"
#include "runtimeCore/format2String.h"

#include <charconv>
#include <deque>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace cvx::compiler::eTree::eTools {
namespace {

// The text of a location, appended: the base location, then ".functor#index" for each functor
// component from the outermost parent in. The chain of parents is gathered first, so a deep
// component is written in a loop; locations name no terms, so no pending piece is needed.
void appendLocationText(std::u16string& out, const eLocation* location) {
  // Collects the components that are taken off the location on the way to its base.
  smallVector<const eLocation::functorcomponent*, 8> components;
  // The component nearest the base comes last in the vector, which is why the loop at the end runs
  // backwards. For components g#2, f#1 on the variable X the text is X.f#1.g#2.
  location = eTools::_baseOfComponents(location, components);
  using K = eLocation::Kind;
  switch (static_cast<K>(location->kind)) {
  case K::anonymous:
    out += u"_";
    break;
  case K::ellipsis:
    out += u"...";
    break;
  case K::variablename:
    out += as<eLocation::variablename>(location).name.text;
    break;
  case K::argument:
    out += u"@";
    appendDecimal(out, as<eLocation::argument>(location).index);
    break;
  case K::resultlocation:
    out += u"@@";
    break;
  // Nothing to write: the components have been taken off the base and are written by the loop
  // below.
  case K::functorcomponent:
    break;
  }
  // The index is unsigned, so it is tested before it is decremented; with no components the loop
  // ends at once.
  for (std::size_t k = components.size(); k-- > 0;) {
    out += u".";
    out += components[k]->functor->name.text;
    out += u"#";
    appendDecimal(out, components[k]->index);
  }
}

// A null symbol becomes an empty view, so callers can compare it without a test of their own.
std::u16string_view symbolText(eSymbol symbol) {
  return symbol ? std::u16string_view(symbol) : std::u16string_view();
}

// Compares the selector's symbol and ignores the scope of the named term.
bool namedTermCalled(const eTerm* t, std::u16string_view name) {
  return is<eTerm::namedterm>(t) && symbolText(as<eTerm::namedterm>(t).selector->name.symbol) == name;
}

// A piece still to be written: a fixed text, a node, or the end of a term reference's text.
struct piece {
  // The kind decides which other field counts: text uses the view, the rest use node, which run
  // casts back to the type that belongs to the kind. A piece made with the wrong kind would be
  // cast to the wrong type.
  enum class kind : std::uint8_t { text, term, literal, location, referenceEnd } k;
  // Not owned. The characters must outlive the piece's wait on the stack, so they come from
  // literals, from names in the tree or from keep.
  std::u16string_view text;
  const void* node = nullptr;
};

// Writes one text by working off a stack. Popping a node either appends its text to out_ or pushes
// the pieces it consists of. Text appended to out_ directly lands before everything still pending,
// so a case may append directly only what precedes the pieces it pushes.
class textWriter {
public:
  // The braces choose the initializer_list overload; a plain run(first) would call this same
  // method again.
  std::u16string run(piece first) { return run({first}); }
  std::u16string run(std::initializer_list<piece> pieces) {
    later(pieces);
    while (!pending_.empty()) {
      // The piece is copied and popped before it is written, because writing may push new pieces,
      // which can move the vector's storage and must land on top of what remains.
      piece p = pending_.back();
      pending_.pop_back();
      switch (p.k) {
      case piece::kind::text:
        out_ += p.text;
        break;
      case piece::kind::term:
        writeTerm(static_cast<const eTerm*>(p.node));
        break;
      case piece::kind::literal:
        writeLiteral(static_cast<const eLiteral*>(p.node));
        break;
      case piece::kind::location:
        writeLocation(static_cast<const eLocation*>(p.node));
        break;
      case piece::kind::referenceEnd:
        // All pieces of the reference's text have been popped by now, so a later sibling
        // occurrence is written in full again.
        openReferences_.erase(static_cast<const eTermReferenceInfo*>(p.node));
        break;
      }
    }
    // The result is moved out, so a writer serves for one text.
    return std::move(out_);
  }

private:
  // Pieces are pushed in reverse: the last pushed is written first.
  void later(std::initializer_list<piece> pieces) {
    // The iterator is decremented before it is read, since end() points past the last piece; an
    // empty list pushes nothing.
    for (auto it = pieces.end(); it != pieces.begin();) pending_.push_back(*--it);
  }
  static piece text(std::u16string_view t) { return {piece::kind::text, t, nullptr}; }
  static piece term(const eTerm* t) { return {piece::kind::term, {}, t}; }
  static piece location(const eLocation* l) { return {piece::kind::location, {}, l}; }
  static piece literal(const eLiteral* l) { return {piece::kind::literal, {}, l}; }

public:
  // The argument texts joined by ", " between the two brackets.
  void argumentList(eList<eTerm> arguments, std::u16string_view open, std::u16string_view close) {
    // Pushed from the closing bracket back to the opening one, so that popping gives the reading
    // order. Arguments a and b come out as (a, b), and an empty list leaves just the two brackets.
    pending_.push_back(text(close));
    for (std::uint32_t i = arguments.size(); i-- > 0;) {
      pending_.push_back(term(arguments[i]));
      // Pushed after its argument and therefore written before it; the first argument gets none.
      if (i > 0) pending_.push_back(text(u", "));
    }
    pending_.push_back(text(open));
  }
  // The elements of a list cell and what follows them, without brackets.
  void listElements(const eTerm* head, const eTerm* tail) {
    // The pieces are gathered in reading order first, because the end of the list is not known
    // until the tail has been walked.
    std::vector<piece> pieces{term(head)};
    // Follows the tail cell by cell, so a long list needs no recursion. A nil tail adds nothing,
    // and any other tail that is not a cell is written after a bar: elements 1 and 2 with tail T
    // give 1,2|T.
    for (;;) {
      if (isNilCell(tail)) break;
      if (std::optional<std::pair<const eTerm*, const eTerm*>> cell = isConsCell(tail)) {
        pieces.push_back(text(u","));
        pieces.push_back(term(cell->first));
        tail = cell->second;
        continue;
      }
      pieces.push_back(text(u"|"));
      pieces.push_back(term(tail));
      break;
    }
    // Pushed from the last piece to the first, which leaves the head on top of the stack.
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) pending_.push_back(*it);
  }
  // The text of an application of the applied term to the arguments.
  void application(const eTerm* applied, eList<eTerm> arguments) {
    // A list cell is shown in list notation instead of as a call of the bar functor. The closing
    // bracket is pushed first and the opening one last, around the elements.
    if (arguments.size() == 2 && namedTermCalled(applied, u"|")) {
      pending_.push_back(text(u"]"));
      listElements(arguments[0], arguments[1]);
      pending_.push_back(text(u"["));
    } else if (arguments.empty() && namedTermCalled(applied, u"[]")) {
      pending_.push_back(text(u"[]"));
    } else {
      argumentList(arguments, u"(", u")");
      // Pushed last so that it is written before the opening bracket. It is a node of its own, so
      // applications applied to further arguments also stay on the stack.
      pending_.push_back(term(applied));
    }
  }
  // Writes what argumentList, listElements or application have pushed; the empty list adds no
  // pieces of its own.
  std::u16string finish() { return run({}); }

private:
  // Keeps a made text alive while it waits on the stack.
  std::u16string_view keep(std::u16string made) {
    // Adding to a deque leaves its earlier strings in place. In a vector, growth would move them,
    // and the views into short strings, whose characters may lie inside the string object, would
    // dangle.
    kept_.push_back(std::move(made));
    return kept_.back();
  }

  // Simple terms append their text at once, while compound terms push their parts and return, so
  // the depth of the term never becomes depth of calls.
  void writeTerm(const eTerm* t) {
    using K = eTerm::Kind;
    switch (static_cast<K>(t->kind)) {
    case K::noterm:
    case K::boundnessoperation:
      break;
    case K::failterm:
      out_ += u"fail";
      break;
    case K::succeedterm:
      out_ += u"succeed";
      break;
    case K::cutterm:
    case K::cutscope:
      out_ += u"!";
      break;
    case K::erroneousvalue:
      out_ += u"erroneous";
      break;
    case K::typeexpressionterm: {
      const eTypeExpression* ty = as<eTerm::typeexpressionterm>(t).type;
      // Kept because the factdb case below leaves a view of it on the stack after this method has
      // returned.
      const std::u16string_view typeText = keep(_typeExpression2Message(ty));
      if (is<eTypeExpression::typename_>(ty) &&
          symbolText(as<eTypeExpression::typename_>(ty).name->name.symbol) == u"factdb")
        later({text(u"factdb("), text(typeText), text(u")")});
      else
        out_ += typeText;
      break;
    }
    case K::literalmatch:
      out_ += u"literalMatch";
      break;
    case K::commoncase:
      out_ += u"commonCase";
      break;
    case K::functormatch:
      out_ += u"functorMatch";
      break;
    case K::bind:
      // The location as the run time writes a value: in generic notation.
      later({text(keep(genericNotation(as<eTerm::bind>(t).where))), text(u"=="),
             term(as<eTerm::bind>(t).value)});
      break;
    case K::unify:
      later({term(as<eTerm::unify>(t).left), text(u"="), term(as<eTerm::unify>(t).right)});
      break;
    // Operands are written without brackets of their own; the separator alone tells a conjunction
    // from a disjunction.
    case K::andterm:
      later({term(as<eTerm::andterm>(t).left), text(u", "), term(as<eTerm::andterm>(t).right)});
      break;
    case K::orterm:
      later({term(as<eTerm::orterm>(t).left), text(u"; "), term(as<eTerm::orterm>(t).right)});
      break;
    case K::notterm:
      out_ += u"not";
      break;
    case K::ifthenelseterm:
      out_ += u"ifThenElseTerm";
      break;
    case K::foreachterm:
      out_ += u"foreach";
      break;
    case K::hasdomainterm:
      out_ += u"hasdomain";
      break;
    case K::trapterm:
      out_ += u"trap";
      break;
    case K::finallyterm:
      out_ += u"finally";
      break;
    case K::location:
      later({location(as<eTerm::location>(t).where)});
      break;
    case K::namedterm: {
      const auto& named = as<eTerm::namedterm>(t);
      // Scope and name can go straight to the output, since neither holds a term that has to wait
      // on the stack.
      out_ += _scopeExprOpt2Message(named.scope);
      out_ += named.selector->name.text;
      break;
    }
    case K::objectselectorapplication: {
      const auto& o = as<eTerm::objectselectorapplication>(t);
      later({term(o.object), text(u":"), text(o.selector->name.text)});
      break;
    }
    case K::termapplication:
      application(as<eTerm::termapplication>(t).applied, as<eTerm::termapplication>(t).arguments);
      break;
    // Box and unbox do not show in the text: just the value inside is written.
    case K::box:
      later({term(as<eTerm::box>(t).value)});
      break;
    case K::unbox:
      later({term(as<eTerm::unbox>(t).value)});
      break;
    case K::typelib:
      out_ += _typeName2Message(as<eTerm::typelib>(t).name);
      break;
    case K::factoperation: {
      // Indexed by the operation's value minus 1, so the order here must follow the enumeration,
      // whose values start at 1: value 3 picks factcall. A new operation needs its name at the
      // matching place.
      static constexpr std::u16string_view names[] = {u"assertiona", u"assertionz",    u"factcall",
                                                      u"retraction", u"retractionall", u"checkerroneous"};
      out_ += names[static_cast<int>(as<eTerm::factoperation>(t).operation) - 1];
      break;
    }
    case K::childthis:
      out_ += u"child$this";
      break;
    case K::findalloperation:
      out_ += u"findall";
      break;
    case K::tobooleanoperation:
      out_ += u"toboolean";
      break;
    case K::constant:
      later({literal(as<eTerm::constant>(t).literal)});
      break;
    case K::conversionoperation: {
      const auto& c = as<eTerm::conversionoperation>(t);
      // Stays for any conversion kind other than the two tested below.
      std::u16string_view keyword = u"convert";
      if (c.info->getConversionKind() == conversionKind::ck_try) keyword = u"tryconvert";
      if (c.info->getConversionKind() == conversionKind::ck_unchecked) keyword = u"uncheckedconvert";
      // The type text is made here and must be kept until the stack reaches it; the term is pushed
      // as a node because it may be deep. A try conversion of x to T gives tryconvert(T,x).
      later({text(keyword), text(u"("), text(keep(eTypeTools::_format(c.type))), text(u","), term(c.term),
             text(u")")});
      break;
    }
    case K::termreference: {
      // A reference met again inside its own text is written "..." instead of being followed
      // forever; references met side by side are each written in full.
      const eTermReferenceInfo* info = as<eTerm::termreference>(t).info;
      // The insertion fails exactly when the reference is already open, that is when its own text
      // is still being written.
      if (!openReferences_.insert(info).second) {
        out_ += u"...";
        break;
      }
      // The end marker lies beneath the term, so it is popped after the last piece of the term's
      // text. Erasing the reference any earlier would let a cyclic one be followed again.
      later({term(info->term()), {piece::kind::referenceEnd, {}, info}});
      break;
    }
    case K::anonymouspredicateterm: {
      const auto& a = as<eTerm::anonymouspredicateterm>(t);
      // The parts are pushed from back to front. With argument A, result R and body B the text
      // reads { (A) = R :- B }. A part that is noterm is left out together with its sign.
      pending_.push_back(text(u" }"));
      if (!is<eTerm::noterm>(a.body)) later({text(u" :- "), term(a.body)});
      if (!is<eTerm::noterm>(a.result)) later({text(u" = "), term(a.result)});
      // Absent arguments give no brackets, whereas an empty argument list still gives a pair of
      // them.
      if (a.arguments) argumentList(*a.arguments, u"(", u")");
      pending_.push_back(text(u"{ "));
      break;
    }
    }
  }

  void writeLiteral(const eLiteral* l) {
    using K = eLiteral::Kind;
    switch (static_cast<K>(l->kind)) {
    case K::predicate:
      out_ += as<eLiteral::predicate>(l).selector->name.text;
      break;
    case K::integral:
      out_ += compileTimeIntSupport::_compilerInt2String_ex(as<eLiteral::integral>(l).value);
      break;
    case K::float_:
      out_ += _compileTimeFloat2Message(as<eLiteral::float_>(l).value);
      break;
    case K::character:
      out_ += u"'";
      out_ += as<eLiteral::character>(l).value;
      out_ += u"'";
      break;
    case K::string:
      out_ += u"\"";
      out_ += as<eLiteral::string>(l).value;
      out_ += u"\"";
      break;
    case K::binary:
      // The elements are terms, so they are written through the stack like arguments, unlike the
      // raw bytes of a native binary, which are formatted at once.
      argumentList(as<eLiteral::binary>(l).bytes, u"$[", u"]");
      break;
    case K::nativebinary: {
      const eBinary& b = as<eLiteral::nativebinary>(l).value;
      out_ +=
          runtime::textForm(runtime::formatArgument::binary(std::span<const std::uint8_t>(b.bytes, b.size)));
      break;
    }
    }
  }

  void writeLocation(const eLocation* l) { appendLocationText(out_, l); }

  // The back is the next piece to be written.
  std::vector<piece> pending_;
  // References whose text is being written; each entry has one referenceEnd piece waiting in
  // pending_ that removes it.
  std::unordered_set<const eTermReferenceInfo*> openReferences_;
  std::deque<std::u16string> kept_; // stable: views into them wait on the stack
  std::u16string out_;
};

} // namespace

std::u16string _term2Message(const eTerm* term) {
  // Each call has a writer of its own, so no open reference or pending piece carries over from
  // another text.
  return textWriter().run({piece::kind::term, {}, term});
}

std::u16string _literal2Message(const eLiteral* literal) {
  return textWriter().run({piece::kind::literal, {}, literal});
}

std::u16string _location2Message(const eLocation* location) {
  // Room for a functor component of a generated name or two (one allocation, not several).
  std::u16string out;
  out.reserve(63);
  appendLocationText(out, location);
  return out;
}

std::u16string _compileTimeFloat2Message(double value) {
  return eTree::realText(value);
}

// A list cell is the bar functor applied to exactly two arguments, returned as head and tail. The
// pointers refer into the given term, and nothing is copied.
std::optional<std::pair<const eTerm*, const eTerm*>> isConsCell(const eTerm* term) {
  if (!is<eTerm::termapplication>(term)) return std::nullopt;
  const auto& app = as<eTerm::termapplication>(term);
  if (app.arguments.size() != 2 || !namedTermCalled(app.applied, u"|")) return std::nullopt;
  return std::pair{app.arguments[0], app.arguments[1]};
}

// Nil is the [] name applied to no arguments; the bare name without an application does not count.
bool isNilCell(const eTerm* term) {
  return is<eTerm::termapplication>(term) && as<eTerm::termapplication>(term).arguments.empty() &&
         namedTermCalled(as<eTerm::termapplication>(term).applied, u"[]");
}

// A predefined cursor has no place to show and gives an empty text. A cursor without a file still
// gives the bracketed part.
std::u16string _cursor2Message(const cursor& position) {
  if (basicTypes::isPredefinedCursor(position)) return {};
  std::u16string out = position.file ? position.file->_getFileNameForErrorMessage() : std::u16string();
  out += u"(";
  // The start packs two numbers: the low 12 bits hold the second and the bits above them the
  // first. A start of 0x5007 gives (5,7), and the second number cannot exceed 4095.
  appendDecimal(out, position.start >> 12);
  out += u",";
  appendDecimal(out, position.start & 0xFFF);
  out += u")";
  return out;
}

// Gives the same form as an objectselectorapplication term, for a caller that holds the object and
// the selector separately.
std::u16string _objectSelectorApplication2Message(const eTerm* object, const eSelector* selector) {
  return _term2Message(object) + u":" + std::u16string(selector->name.text);
}

// Pushes the application's pieces first and then writes them, so the text equals that of a
// termapplication term with the same parts.
std::u16string _termApplication2Message(const eTerm* applied, eList<eTerm> arguments) {
  textWriter writer;
  writer.application(applied, arguments);
  return writer.finish();
}

// The enclosing brackets are left to the caller.
std::u16string _list2Message(const eTerm* head, const eTerm* tail) {
  textWriter writer;
  writer.listElements(head, tail);
  return writer.finish();
}

// The text that continues a list whose earlier elements are already written: nil gives nothing, a
// cell holding 2 with a nil tail gives ,2 and any other tail T gives |T.
std::u16string _listTail2Message(const eTerm* tail) {
  if (isNilCell(tail)) return {};
  if (std::optional<std::pair<const eTerm*, const eTerm*>> cell = isConsCell(tail))
    return u"," + _list2Message(cell->first, cell->second);
  return u"|" + _term2Message(tail);
}

std::u16string _termList2Message(eList<eTerm> terms) {
  textWriter writer;
  writer.argumentList(terms, u"(", u")");
  return writer.finish();
}

// Separators but no brackets, so an empty list gives an empty text, where _termList2Message gives
// a pair of brackets.
std::u16string _termList2Message_inner(eList<eTerm> terms) {
  textWriter writer;
  writer.argumentList(terms, u"", u"");
  return writer.finish();
}

// Prefers the text of the declaring member; a functor without info, or whose info knows no member,
// falls back to its own name.
std::u16string _functor2Message(const eFunctor* functor) {
  if (const eMemberDeclaration* member = functor->info ? functor->info->_tryGetMemberDeclaration() : nullptr)
    return _member2Message(member);
  return std::u16string(functor->name.text);
}

bool isFact(const eMemberDeclaration* member) {
  if (is<eMemberDeclaration::fact>(member) || is<eMemberDeclaration::factvariable>(member)) return true;
  if (!is<eMemberDeclaration::functor>(member)) return false;
  // A functor member is a fact just when its info is an eFunctorInfo that carries fact info. The
  // cast gives null for a null or different info, which then counts as no fact.
  const auto* functor = dynamic_cast<const eFunctorInfo*>(member->info);
  return functor && functor->_tryGet_FactInfo() != nullptr;
}

message::message _getNotObjectSelectableMesssage(const eMemberDeclaration* member, std::u16string_view name) {
  // Facts are tested first, so they get their own message whatever the member's other traits are.
  if (isFact(member)) return message::illegalobjectqualificationoffact(std::u16string(name));
  // An object property can be qualified by an object, so the message is about its flow instead. If
  // the info is not an ePropertyInfo, the general message below is used.
  if (is<eMemberDeclaration::property>(member) &&
      as<eMemberDeclaration::property>(member).memberKind == eMemberKind::objectmember)
    if (const auto* property = dynamic_cast<const ePropertyInfo*>(member->info))
      return _getPropertyIllegalFlowMesssage(property);
  return message::objectpredicateorpropertyexpected(std::u16string(name));
}

message::message _getPropertyIllegalFlowMesssage(const ePropertyInfo* property) {
  // Passing noscope asks for the property's text without a scope in front.
  std::u16string text = _property2Message_withOptionalScope(mkScopeExprOpt::noscope(), property);
  // The message names the direction the property lacks: a read-only one is reported as not
  // writable, and any other as not readable.
  return property->isReadOnly() ? message::undeclaredwritableproperty(std::move(text))
                                : message::undeclaredreadableproperty(std::move(text));
}

} // namespace cvx::compiler::eTree::eTools
