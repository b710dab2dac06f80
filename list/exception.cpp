/*
 * Builds and formats the error report object.
 */
#include "list/exception.h"

// std::string must not be built from null, so null arguments become empty text.
CException::CException(const char* file_, const char* function_, int line_, const char* message_)
    : function(function_ ? function_ : ""), file(file_ ? file_ : ""),
      message(message_ ? message_ : ""), line(line_) {}

CException::~CException() = default;

std::string CException::describe() const {
    return file + "(" + std::to_string(line) + ") " + function + ": " + message;
}
