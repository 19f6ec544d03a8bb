#pragma once
// Failures of the Focus subsystem. Callers tell them apart by type: a transport
// failure moves the controller to the cloud, a refusal is shown, a format error
// is neither of the two.

#include <exception>
#include <string>

namespace focus {

// The blocking service could not be reached or answered with something unreadable.
class FocusUnavailable : public std::exception {
public:
    // The only texts a transport failure carries.
    static constexpr const char* notRunning = "Zavrik Focus is not running on this PC.";
    static constexpr const char* busy = "Zavrik Focus is busy. Try again.";
    static constexpr const char* closed = "Zavrik Focus closed the connection.";
    static constexpr const char* noAnswer = "Zavrik Focus did not answer.";
    static constexpr const char* unreadable = "Zavrik Focus sent an unreadable answer.";

    explicit FocusUnavailable(std::string message) : _message(std::move(message)) {}
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

// The service answered and refused the request.
class FocusServiceError : public std::exception {
public:
    FocusServiceError(std::string code, std::string message)
        : _code(std::move(code)), _message(std::move(message)) {}
    const std::string& code() const noexcept { return _code; }
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _code;
    std::string _message;
};

// A reply held a value of the wrong type; neither a refusal nor a transport failure.
class FormatError : public std::exception {
public:
    explicit FormatError(std::string message) : _message(std::move(message)) {}
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

// A refused list name or blocking pattern; the message is shown as it is.
class PatternException : public std::exception {
public:
    explicit PatternException(std::string message) : _message(std::move(message)) {}
    const std::string& message() const noexcept { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _message;
};

}  // namespace focus
