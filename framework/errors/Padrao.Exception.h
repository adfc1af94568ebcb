#pragma once
// The framework's exceptions for messages meant for the user. The global error manager never
// reports an ERuntimeException or a descendant: it is shown, not mailed to support.

#include "platform/rtl/Rtl.Exceptions.h"

class ERuntimeException : public Exception {
public:
    using Exception::Exception;
};

// Validation and friendly failure messages of the framework (the mailer's, for example).
class ETovraException : public ERuntimeException {
public:
    using ERuntimeException::ERuntimeException;
};
