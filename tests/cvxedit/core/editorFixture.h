// A fresh module and editor with fixed font metrics for the engine tests.
#pragma once

#include "cvxedit/core/editor.h"
#include "cvxedit/core/editorApi.h"
#include "cvxedit/core/editorModule.h"

#include <memory>
#include <string>

namespace cvx::edit::test {

struct EditorFixture {
  explicit EditorFixture(std::u16string_view text = u"", int pageLimit = maxPages,
                         EditorKind kind = EditorKind::plain, std::u16string_view title = u"t.cvx")
      : editor(module, kind, title, metrics, pageLimit) {
    editor.load(text);
  }
  std::u16string text() { return edit_GetText(editor); }

  EditorModule module;
  FixedMetrics metrics;
  Editor editor;
};

} // namespace cvx::edit::test
