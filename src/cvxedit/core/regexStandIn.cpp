// Stand-in for the regular-expression library: it finds nothing by guessing, it reports 998
// (not implemented) for every call, so that a regular-expression search never gives a wrong
// answer. The issue that links the library deletes this file.
#include "cvxedit/core/editorError.h"
#include "cvxedit/core/regexPort.h"

namespace cvx::edit {

namespace {

[[noreturn]] void notImplemented() {
  raiseEditorError(998, u"regular expressions are not implemented yet");
}

class RegexStandIn : public RegexPort {
public:
  int compile(std::u16string_view, bool) override { notImplemented(); }
  bool hasCompiled() const override { return false; }
  int searchRange(std::u16string_view, int&, int&, int, int) override { notImplemented(); }
  int searchRangeCompile(std::u16string_view, std::u16string_view, int&, int&, int, int, bool) override {
    notImplemented();
  }
  int replace(std::u16string_view, std::u16string_view, std::u16string&) override { notImplemented(); }
};

} // namespace

std::unique_ptr<RegexPort> makeRegexStandIn() {
  return std::make_unique<RegexStandIn>();
}

} // namespace cvx::edit
