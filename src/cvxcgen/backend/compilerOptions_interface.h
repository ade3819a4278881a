// The compiler options that the back end reads, as the compiler driver's options object offers
// them. The driver implements this interface; the back end never sees the options class itself.
#pragma once

namespace cvx::cgen {

class compilerOptions_interface {
public:
  virtual ~compilerOptions_interface() = default;
  virtual bool get_IsCheckCCCC() const = 0; // fill new frames with 0xCCCCCCCC
  virtual bool get_IsDebugFull() const = 0;
  virtual bool get_IsDebugLineNo() const = 0;          // line-number debug information
  virtual bool get_IsOptimizeBackTracking() const = 0; // inline backtrack and trap records
  virtual bool get_IsOptimizeSize() const = 0;
  virtual bool get_CoffExtension() const = 0; // line numbers may be stored relative 0
};

} // namespace cvx::cgen
