#pragma once

#include <stdexcept>
#include <string>

namespace qm {

// A failure whose message is shown to the user as it stands (UTF-8).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A silent end of a command: the default error report shows nothing for it.
class AbortError : public Error {
public:
    AbortError() : Error(std::string()) {}
};

// The operating system's text for errno, ready to follow a message:
// trailing blanks, control characters and periods removed.
std::string systemErrorText(int errnoValue);

// Removes trailing blanks, control characters and periods.
std::string trimMessageTail(std::string text);

} // namespace qm
