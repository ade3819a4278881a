// The editor's regular-expression library behind RegexPort: patterns compile into programs for
// the matching machine; a search tries start offsets forward in one pass, or backward one start
// at a time. Every call is bounded by a step budget, so that no pattern can hang the editor; a
// call that runs out of it finds nothing and says so in lastError(). Fifty million steps take
// well under a second.
//
// Replacement templates: "\0" is the whole match, "\1".."\9" the groups, "\n" and "\t" a line
// feed and a tab, "\\" a backslash; any other unit stands for itself.
#include "cvxedit/core/regexMachine.h"
#include "cvxedit/core/regexPort.h"

#include <optional>

namespace cvx::edit {

namespace {

constexpr long long stepBudget = 50'000'000;

std::u16string widen(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

class RegexLibrary : public RegexPort {
public:
  int compile(std::u16string_view pattern, bool ignoreCase) override {
    lastError_.clear();
    lastMatch_.clear();
    budget_ = stepBudget;
    try {
      compiled_ = regex::compilePattern(pattern, ignoreCase);
      return 1;
    } catch (const regex::PatternError& error) {
      compiled_.reset();
      lastError_ = widen(error.what());
      return 0;
    }
  }

  bool hasCompiled() const override { return compiled_.has_value(); }

  int searchRange(std::u16string_view text, int& matchStart, int& matchLength, int startOffset,
                  int range) override {
    if (!compiled_) return -2;
    return run(*compiled_, text, matchStart, matchLength, startOffset, range, budget_);
  }

  int searchRangeCompile(std::u16string_view pattern, std::u16string_view text, int& matchStart,
                         int& matchLength, int startOffset, int range, bool ignoreCase) override {
    try {
      lastError_.clear();
      regex::Program program = regex::compilePattern(pattern, ignoreCase);
      long long budget = stepBudget;
      return run(program, text, matchStart, matchLength, startOffset, range, budget);
    } catch (const regex::PatternError& error) {
      lastError_ = widen(error.what());
      return -2;
    }
  }

  int replace(std::u16string_view text, std::u16string_view replacementTemplate,
              std::u16string& result) override {
    result.clear();
    if (!compiled_ || lastMatch_.empty() || lastMatch_[1] > static_cast<int>(text.size())) return 0;
    for (std::size_t k = 0; k < replacementTemplate.size(); ++k) {
      char16_t c = replacementTemplate[k];
      if (c != u'\\' || k + 1 == replacementTemplate.size()) {
        result.push_back(c);
        continue;
      }
      char16_t e = replacementTemplate[++k];
      if (e >= u'0' && e <= u'9') {
        int group = e - u'0';
        if (group > compiled_->groupCount) {
          lastError_ = u"replacement refers to group " + std::u16string(1, e) + u", which the pattern lacks";
          return 0;
        }
        int from = lastMatch_[2 * group];
        int to = lastMatch_[2 * group + 1];
        if (from >= 0 && to >= from) result.append(text.substr(from, to - from));
      } else {
        result.push_back(e == u'n' ? u'\n' : e == u't' ? u'\t' : e);
      }
    }
    return 1;
  }

  std::u16string lastError() const override { return lastError_; }

private:
  int run(const regex::Program& program, std::u16string_view text, int& matchStart, int& matchLength,
          int startOffset, int range, long long& budget) {
    int size = static_cast<int>(text.size());
    if (startOffset < 0 || startOffset > size) return -1;
    regex::Machine machine(program);
    auto found = [&]() {
      const std::vector<int>& slots = machine.captures();
      matchStart = slots[0];
      matchLength = slots[1] - slots[0];
      if (compiled_ && &program == &*compiled_) lastMatch_ = slots;
      return 1;
    };
    auto stopped = [&]() {
      lastError_ = u"regular expression search stopped: the pattern needs too much work on this text";
      return -2;
    };
    if (range >= 0) {
      int last = static_cast<int>(std::min<long long>(static_cast<long long>(startOffset) + range, size));
      regex::RunResult r = machine.search(text, startOffset, last, budget);
      if (r == regex::RunResult::tooMuchWork) return stopped();
      return r == regex::RunResult::found ? found() : -1;
    }
    int lowest = static_cast<int>(std::max<long long>(static_cast<long long>(startOffset) + range, 0));
    for (int start = startOffset; start >= lowest; --start) {
      regex::RunResult r = machine.search(text, start, start, budget);
      if (r == regex::RunResult::tooMuchWork) return stopped();
      if (r == regex::RunResult::found) return found();
    }
    return -1;
  }

  std::optional<regex::Program> compiled_;
  std::vector<int> lastMatch_;
  std::u16string lastError_;
  // Shared by the searches of one compiled pattern, so that one search step (which may search
  // again after empty or misplaced matches) is bounded as a whole.
  long long budget_ = 0;
};

} // namespace

std::unique_ptr<RegexPort> makeRegexLibrary() {
  return std::make_unique<RegexLibrary>();
}

} // namespace cvx::edit
