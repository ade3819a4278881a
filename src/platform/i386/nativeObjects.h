// Whether an address belongs to native code or data: the program and the shared objects that the
// system's dynamic loader mapped (never an image that the program loader mapped itself).
#pragma once

namespace cvx::platform {

// True when the address lies in the span that the dynamic loader mapped for the program or one of
// its shared objects.
bool liesInNativeObject(const void* address);

} // namespace cvx::platform
