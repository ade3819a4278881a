// What the engine needs to know of the window's font: the width of a run of units and the row
// height. The control measures with the window's font; tests and cvxedrun use FixedMetrics.
#pragma once

#include <string_view>

namespace cvx::edit {

class TextMetrics {
public:
  virtual ~TextMetrics() = default;
  virtual int width(std::u16string_view units) const = 0;
  virtual int ascent() const = 0;
  virtual int descent() const = 0;
  int rowHeight() const { return ascent() + descent() + 1; }
};

// Every unit 8 pixels wide, ascent 12, descent 3: a row is 16 pixels high.
class FixedMetrics : public TextMetrics {
public:
  int width(std::u16string_view units) const override { return 8 * static_cast<int>(units.size()); }
  int ascent() const override { return 12; }
  int descent() const override { return 3; }
};

} // namespace cvx::edit
