// The folder descriptor behind folderHandle. It is opened for path look-ups only where the system
// has that mode, so a folder that may be searched but not listed can be kept too.
#include "platform/folderHandle.h"

#include <fcntl.h>
#include <unistd.h>

namespace cvx::platform {

namespace {

#if defined(O_PATH)
constexpr int lookUpOnly = O_PATH;
#else
constexpr int lookUpOnly = O_RDONLY;
#endif

} // namespace

folderHandle::folderHandle(const std::string& hostFolder)
    : descriptor_(hostFolder.empty() ? AT_FDCWD
                                     : ::open(hostFolder.c_str(), lookUpOnly | O_DIRECTORY | O_CLOEXEC)),
      isOpen_(hostFolder.empty() || descriptor_ >= 0) {}

folderHandle::~folderHandle() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

} // namespace cvx::platform
