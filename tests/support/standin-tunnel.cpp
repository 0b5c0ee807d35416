// Stand-in tunnel engine for tests. It is built under the engine's own file name
// (tovrin-tunnel) in the folder standin/ beside the test programs, so a provider pointed at
// that folder runs it as its tunnel engine, as a real child process.
//
// Environment:
//   TOVRIN_STANDIN_DIR     folder for the records of each run (required). Every start makes
//                          the first free subfolder "run-1", "run-2", ... and writes there:
//                            pid           the process id, written at start
//                            arguments     one command-line argument per line
//                            start-line    the bytes of standard input up to and including
//                                          the first line feed (all of them when the input
//                                          closes before one arrives)
//                            later-input   the bytes that followed the start line, written
//                                          when standard input reaches its end
//                            stdin-closed  created when standard input reaches its end
//   TOVRIN_STANDIN_SCRIPT  file with the script (optional; no script means: print nothing).
//
// Script, one command per line, run after the start line was read:
//   after <ms>          wait that many milliseconds
//   print <text>        write <text> and a line feed to standard output
//   raw <text>          write <text> to standard output, without a line feed
//   fill <bytes>        write that many "x" to standard output, without a line feed
//   flood <n> <text>    write <text> and a line feed n times, in large writes
//   stderr <text>       write <text> and a line feed to standard error
//   ignore-close        from here on, the end of standard input no longer ends the run
//   exit <code>         exit at once with that code
// Empty lines and lines starting with "#" are skipped. When the script runs out, the engine
// waits for standard input to close and exits with code 0, the way the real engine shuts
// down; after "ignore-close" it then waits until it is killed. While the engine waits (in
// "after" or at the end), the end of standard input ends it with code 0 unless
// "ignore-close" was given.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::mutex inputMutex;
std::condition_variable inputChanged;
bool startLineRead = false;
bool inputClosed = false;
bool ignoreClose = false;

fs::path makeRunFolder(const fs::path &base)
{
    for (int n = 1;; ++n) {
        const fs::path candidate = base / ("run-" + std::to_string(n));
        std::error_code error;
        if (fs::create_directory(candidate, error))
            return candidate;
        if (error)
            std::exit(90);
    }
}

void writeFile(const fs::path &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary);
    out << content;
}

// Reads standard input to its end: the start line first, then whatever follows it.
void readInput(fs::path runFolder)
{
    std::string startLine;
    std::string laterInput;
    char c = 0;
    bool lineDone = false;
    while (std::cin.get(c)) {
        if (lineDone) {
            laterInput.push_back(c);
            continue;
        }
        startLine.push_back(c);
        if (c == '\n') {
            lineDone = true;
            writeFile(runFolder / "start-line", startLine);
            std::lock_guard lock(inputMutex);
            startLineRead = true;
            inputChanged.notify_all();
        }
    }
    if (!lineDone)
        writeFile(runFolder / "start-line", startLine);
    writeFile(runFolder / "later-input", laterInput);
    writeFile(runFolder / "stdin-closed", "");
    std::lock_guard lock(inputMutex);
    startLineRead = true;
    inputClosed = true;
    inputChanged.notify_all();
}

[[noreturn]] void finish(int code)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

// Waits until the deadline passes (or forever without one); the end of standard input ends
// the run unless it is ignored.
void waitUntil(std::chrono::steady_clock::time_point deadline, bool forever)
{
    std::unique_lock lock(inputMutex);
    for (;;) {
        if (inputClosed && !ignoreClose)
            finish(0);
        if (forever)
            inputChanged.wait(lock);
        else if (inputChanged.wait_until(lock, deadline) == std::cv_status::timeout)
            return;
    }
}

std::vector<std::string> readScript()
{
    std::vector<std::string> lines;
    const char *path = std::getenv("TOVRIN_STANDIN_SCRIPT");
    if (!path)
        return lines;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line.front() != '#')
            lines.push_back(line);
    }
    return lines;
}

void writeOutput(const std::string &text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

// Writes `unit` `count` times in writes of about a megabyte; blocks while the reader lags.
void writeRepeated(const std::string &unit, long long count)
{
    const long long perChunk =
        std::max<long long>(1, (1 << 20) / static_cast<long long>(unit.size()));
    std::string chunk;
    for (long long i = 0; i < std::min(count, perChunk); ++i)
        chunk += unit;
    for (long long left = count; left > 0; left -= perChunk)
        std::fwrite(chunk.data(), 1, unit.size() * std::size_t(std::min(left, perChunk)), stdout);
    std::fflush(stdout);
}

void runCommand(const std::string &line)
{
    const auto space = line.find(' ');
    const std::string command = line.substr(0, space);
    const std::string argument =
        space == std::string::npos ? std::string() : line.substr(space + 1);
    if (command == "after") {
        waitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::stol(argument)),
                  false);
    } else if (command == "print") {
        std::fputs((argument + "\n").c_str(), stdout);
        std::fflush(stdout);
    } else if (command == "raw") {
        writeOutput(argument);
    } else if (command == "fill") {
        writeRepeated(std::string(1, 'x'), std::stoll(argument));
    } else if (command == "flood") {
        const auto gap = argument.find(' ');
        writeRepeated(argument.substr(gap + 1) + "\n", std::stoll(argument.substr(0, gap)));
    } else if (command == "stderr") {
        std::fputs((argument + "\n").c_str(), stderr);
        std::fflush(stderr);
    } else if (command == "ignore-close") {
        std::lock_guard lock(inputMutex);
        ignoreClose = true;
    } else if (command == "exit") {
        finish(std::stoi(argument));
    } else {
        std::fprintf(stderr, "standin-tunnel: unknown command: %s\n", line.c_str());
        finish(91);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const char *base = std::getenv("TOVRIN_STANDIN_DIR");
    if (!base)
        return 92;
    const fs::path runFolder = makeRunFolder(base);
    writeFile(runFolder / "pid", std::to_string(getpid()));
    std::ostringstream arguments;
    for (int i = 1; i < argc; ++i)
        arguments << argv[i] << '\n';
    writeFile(runFolder / "arguments", arguments.str());

    std::thread(readInput, runFolder).detach();
    {
        std::unique_lock lock(inputMutex);
        inputChanged.wait(lock, [] { return startLineRead; });
    }
    for (const std::string &line : readScript())
        runCommand(line);
    waitUntil({}, true);
}
