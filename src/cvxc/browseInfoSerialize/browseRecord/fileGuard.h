// Runs a file operation under the named mutex of the file, "qzb_" with the file's base name, so
// that the development environment and other compilations never see a scope file or the
// all-scopes table half written. Files of one base name in different directories share a mutex.
// Guarded operations never nest (the mutex is not recursive); a nested one raises logic_error.
#pragma once

#include <functional>
#include <string>

namespace cvx::compiler::browseInfoSerialize {

// The mutex's name for a file.
std::u16string fileGuardName(const std::u16string& fileName);

// Creates or opens the mutex and waits for it; a failure there raises std::system_error before
// the operation runs. Then runs the operation and always closes the mutex, which gives it back;
// an exception of the operation passes through.
void guardFileOperation(const std::u16string& fileName, const std::function<void()>& operation);

// The same for an operation that may fail (false); the guard answers the operation's answer.
bool guardFileOperation_dt(const std::u16string& fileName, const std::function<bool()>& operation);

} // namespace cvx::compiler::browseInfoSerialize
