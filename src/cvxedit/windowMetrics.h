// The engine's text measure in an editor window's font, through the window services: widths from
// the window's text extent, the row height from the extent's height (ascent four fifths of it).
#pragma once

#include "cvxedit/core/textMetrics.h"

namespace cvx::edit {

class WindowMetrics : public TextMetrics {
public:
  long window = 0;
  int width(std::u16string_view units) const override;
  int ascent() const override;
  int descent() const override;

private:
  int height() const;
};

} // namespace cvx::edit
