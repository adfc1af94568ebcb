#pragma once
// The runtime library's exception classes that the program raises and catches by kind.
// Every exception carries a complete message meant for a person; what() returns it.

#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    std::string Message() const { return what(); }
};

// The silent abort: ends the current user action without any message.
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted") {}
};

class EArgumentOutOfRangeException : public Exception {
public:
    EArgumentOutOfRangeException() : Exception("Argument out of range") {}
};

// An argument that the callee rejects, with the reason as its message.
class EArgumentException : public Exception {
public:
    using Exception::Exception;
};

// A list index outside its bounds: "List index out of bounds (N)".
class EListError : public Exception {
public:
    explicit EListError(int index);
};

// A failed operating-system call; ErrorCode is the Windows error code.
class EOSError : public Exception {
public:
    EOSError(const std::string& message, unsigned errorCode) : Exception(message), FErrorCode(errorCode) {}
    unsigned ErrorCode() const { return FErrorCode; }

private:
    unsigned FErrorCode;
};

// An input/output failure of the runtime library (for example no unique temporary name).
class EInOutError : public EOSError {
public:
    using EOSError::EOSError;
};

// A file that could not be created or opened as a stream.
class EFCreateError : public EOSError {
public:
    using EOSError::EOSError;
};

class EFOpenError : public EOSError {
public:
    using EOSError::EOSError;
};

// Faults of the processor that the operating system delivers (Win.RaiseNotify.h makes them
// from signals). EExternalException is a fault that has no more specific class.
class EExternal : public Exception {
public:
    using Exception::Exception;
};

class EAccessViolation : public EExternal {
public:
    using EExternal::EExternal;
};

class EDivByZero : public EExternal {
public:
    EDivByZero() : EExternal("Division by zero") {}
};

class EExternalException : public EExternal {
public:
    using EExternal::EExternal;
};
