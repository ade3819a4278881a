// The code generator's message sink: the object that phase 16 hands to the back end when it
// writes the object file. A file error becomes error c025 (the run goes on with the next source
// file); an exceeded format limit becomes fatal error c750. The object has no state.
#pragma once

#include "cvxcgen/backend/messageSink_interface.h"

namespace cvx::compiler {

class backendMessageSink final : public cvx::cgen::messageSink_interface {
public:
  void fileError(std::u16string_view fileName, std::u16string_view operation,
                 std::u16string_view systemMessage) override;
  void numberOfEntitiesExceedsTheLimit(std::u16string_view what, std::uint32_t count,
                                       std::uint32_t limit) override;
};

} // namespace cvx::compiler
