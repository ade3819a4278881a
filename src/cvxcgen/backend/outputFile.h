// outputFile_interface: the open file under the buffered object-file stream, with the operations
// the stream needs (write at the current position, file pointer, flush, close). createOutputFile
// opens a real file; tests put their own implementation underneath to inject failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace cvx::cgen {

// A failed file operation: `operation` names it ("CreateFile", "WriteFile", "SetFilePointer",
// "FlushFileBuffers", "CloseHandle"), `systemMessage` is the system's text for the error.
class fileOperationError : public std::runtime_error {
public:
  fileOperationError(std::string operation, std::string systemMessage)
      : std::runtime_error(operation + ": " + systemMessage), operation(std::move(operation)),
        systemMessage(std::move(systemMessage)) {}
  std::string operation;
  std::string systemMessage;
};

class outputFile_interface {
public:
  virtual ~outputFile_interface() = default;
  // Writes at the file's current position and returns how many bytes the system took, which may
  // be fewer than asked; raises fileOperationError when the system reports an error.
  virtual size_t write(std::span<const std::byte> bytes) = 0;
  virtual int64_t getFilePointer() = 0;
  virtual void setFilePointer(int64_t fromBeginning) = 0;
  virtual void flushFileBuffers() = 0;
  virtual void closeHandle() = 0;
};

// Creates the file, truncating an existing one, open for writing only.
std::unique_ptr<outputFile_interface> createOutputFile(std::u16string_view fileName);
using openOutputFile_t = std::function<std::unique_ptr<outputFile_interface>(std::u16string_view fileName)>;

// File names are UTF-16 in the compiler and UTF-8 on this system's file interface.
std::string utf8FileName(std::u16string_view fileName);
std::u16string utf16Text(std::string_view utf8);

} // namespace cvx::cgen
