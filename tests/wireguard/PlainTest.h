/*
 * Registers test cases while static objects are built, then runs them from main and turns each
 * outcome into a printed line and an exit code. PLAIN_TEST appends a name and function to one
 * shared list, which run() walks in order. A failing check ends in fail(), which joins the
 * location, the text and the row names now in force into a Failure and throws it. run() catches
 * that, counts it and goes on to the next case.
 */
#pragma once

// A small test runner without Qt, for the WireGuard library's tests that also build as Windows
// programs (and run there under Wine). A case is a function declared with PLAIN_TEST; CHECK,
// CHECK_WHY and CHECK_EQUAL end the case at the first failure, naming the expression, the values
// and the row being checked. The program runs every case, or those named on its command line, and
// exits non-zero when any failed.

#include <algorithm>
#include <cstdio>
#include <exception>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace plaintest {

struct Failure
{
    std::string message;
};

using Function = void (*)();

// A static inside the function is built on first use, so a Registration in any source file finds
// the list ready, whatever order static objects are initialised in.
inline std::vector<std::pair<const char *, Function>> &cases()
{
    static std::vector<std::pair<const char *, Function>> all;
    return all;
}

inline std::vector<std::string> &rows()
{
    static std::vector<std::string> names;
    return names;
}

struct Registration
{
    Registration(const char *name, Function function) { cases().emplace_back(name, function); }
};

// Names the table row a block checks, for the failure message.
class Row
{
public:
    // Rows form a stack: nested blocks push in turn and the destructor pops the last name. Copying
    // is deleted because a copy would pop a second time.
    explicit Row(std::string name) { rows().push_back(std::move(name)); }
    ~Row() { rows().pop_back(); }
    Row(const Row &) = delete;
    Row &operator=(const Row &) = delete;
};

[[noreturn]] inline void fail(const char *file, int line, const std::string &what)
{
    std::ostringstream message;
    message << file << ':' << line << ": " << what;
    for (const std::string &row : rows())
        message << " [row: " << row << ']';
    // Unwinding from here destroys the open Row objects, so their names have to be in the message
    // already.
    throw Failure{message.str()};
}

template <typename T> std::string describe(const T &value)
{
    // The test is made at compile time, so a type without operator<< can still be compared; its
    // failure text then holds a placeholder.
    if constexpr (requires(std::ostream & out) { out << value; }) {
        std::ostringstream text;
        text << value;
        return text.str();
    } else {
        return "(a value that cannot be printed)";
    }
}

template <typename A, typename E>
void checkEqual(const A &actual, const E &expected, const char *actualText,
                const char *expectedText, const char *file, int line)
{
    if (!(actual == expected)) {
        fail(file, line,
             std::string(actualText) + " == " + expectedText +
                 "\n    actual:   " + describe(actual) + "\n    expected: " + describe(expected));
    }
}

inline int run(int argc, char **argv)
{
    const std::vector<std::string> wanted(argv + 1, argv + argc);
    int failed = 0;
    int ran = 0;
    for (const auto &[name, function] : cases()) {
        if (!wanted.empty() &&
            std::find(wanted.begin(), wanted.end(), std::string(name)) == wanted.end())
            continue;
        ++ran;
        rows().clear();
        try {
            function();
            std::printf("PASS   %s\n", name);
        } catch (const Failure &failure) {
            ++failed;
            std::printf("FAIL!  %s\n   %s\n", name, failure.message.c_str());
        } catch (const std::exception &error) {
            ++failed;
            std::printf("FAIL!  %s\n   exception: %s\n", name, error.what());
        }
    }
    std::printf("Totals: %d passed, %d failed\n", ran - failed, failed);
    std::fflush(stdout);
    // Zero cases run counts as failure: a command line whose names match nothing must not look
    // like a pass.
    return failed == 0 && ran > 0 ? 0 : 1;
}

} // namespace plaintest

// The function is declared first so that the registration can take its address before the body,
// which follows the macro.
#define PLAIN_TEST(name)                                                                           \
    static void name();                                                                            \
    static const plaintest::Registration name##Registration(#name, name);                          \
    static void name()

// The do/while wrapper makes the macro one statement, so it can stand before an else.
#define CHECK(expression)                                                                          \
    do {                                                                                           \
        if (!(expression))                                                                         \
            plaintest::fail(__FILE__, __LINE__, #expression);                                      \
    } while (false)

#define CHECK_WHY(expression, why)                                                                 \
    do {                                                                                           \
        if (!(expression))                                                                         \
            plaintest::fail(__FILE__, __LINE__, std::string(#expression) + " (" + (why) + ")");    \
    } while (false)

#define CHECK_EQUAL(actual, expected)                                                              \
    plaintest::checkEqual((actual), (expected), #actual, #expected, __FILE__, __LINE__)

#define PLAIN_TEST_MAIN                                                                            \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        return plaintest::run(argc, argv);                                                         \
    }
