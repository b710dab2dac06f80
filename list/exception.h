#pragma once
// CException: raised (by pointer, allocated with new) when an internal invariant breaks
// or a library reports a fatal error. Whoever catches it deletes it.
#include <string>

class CException {
public:
    CException(const char* file, const char* function, int line, const char* message);
    virtual ~CException();

    const std::string& functionName() const { return function; }
    const std::string& fileName() const { return file; }
    const std::string& text() const { return message; }
    int lineNumber() const { return line; }
    // "file(line) function: message", for error reports and logs.
    std::string describe() const;

private:
    std::string function;
    std::string file;
    std::string message;
    int line;
};
