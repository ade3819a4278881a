// The cost-centre timer: a stack of open cost centres; stopping one adds its time to it and to
// the nested time of the one below it.
#include "cvxc/compiler/costCentreTimer.h"

#include "runtimeCore/format2String.h"

namespace cvx::compiler {

std::size_t costCentreTimer::find(std::u16string_view name) {
  for (std::size_t i = 0; i < centres_.size(); ++i)
    if (centres_[i].name == name) return i;
  centres_.push_back({std::u16string(name)});
  return centres_.size() - 1;
}

void costCentreTimer::start(std::u16string_view name) {
  stack_.push_back({find(name), clock::now()});
}

void costCentreTimer::stop(std::u16string_view name) {
  // A stop that names another centre than the one open stops that open one and is noted.
  if (stack_.empty()) {
    mismatches_.emplace_back(std::u16string(name), u"");
    return;
  }
  open top = stack_.back();
  stack_.pop_back();
  centre& c = centres_[top.centre];
  if (c.name != name) mismatches_.emplace_back(std::u16string(name), c.name);
  double elapsed = std::chrono::duration<double>(clock::now() - top.started).count();
  c.calls += 1;
  c.total += elapsed;
  c.nested += top.nested;
  if (!stack_.empty()) stack_.back().nested += elapsed;
}

void costCentreTimer::clear() {
  centres_.clear();
  stack_.clear();
  mismatches_.clear();
}

void costCentreTimer::printTable(platform::textOutput& out) {
  using runtime::format2String;
  const std::u16string separator =
      u"+-------------------+-------+------------+------------+------------+-----------+\n";
  out.write(u"\n| Predicate | Calls | AvgNet | Netto | Average | Total |\n");
  out.write(separator);
  for (const centre& c : centres_)
    out.write(format2String(u"| %-17.17s | %5d |%11.7f | %10.6f | %10.6f | %10.6f|\n",
                            {c.name, c.calls, c.averageNet(), c.netto(), c.average(), c.total}));
  out.write(separator);
  for (const auto& [named, openOne] : mismatches_)
    out.write(format2String(u"%-25.25s : %s\n", {named, openOne}));
  clear();
}

} // namespace cvx::compiler
