// A folder kept open while many files in it are read, so that each is opened by its own name
// relative to the folder instead of by a path resolved component by component every time.
#pragma once

#include <string>

namespace cvx::platform {

class folderHandle {
public:
  // Opens the folder at a host path; the empty path is the current directory, which needs no
  // opening. A folder that cannot be opened (missing, not a directory, not searchable) leaves the
  // handle closed: callers then go by full paths, which report the failure themselves.
  explicit folderHandle(const std::string& hostFolder);
  ~folderHandle();
  folderHandle(const folderHandle&) = delete;
  folderHandle& operator=(const folderHandle&) = delete;

  bool isOpen() const { return isOpen_; }
  // For the *at system calls: the folder's descriptor, or the current directory's marker.
  int descriptor() const { return descriptor_; }

private:
  int descriptor_;
  bool isOpen_;
};

} // namespace cvx::platform
