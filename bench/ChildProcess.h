#pragma once

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <unistd.h>

// A program started by a benchmark, with pipes on its standard input and output.
struct ChildProcess
{
    pid_t pid = -1;  // -1 when it could not be started
    int input = -1;  // write end of the child's standard input
    int output = -1; // read end of the child's standard output

    // Starts the program with the extra environment; its standard error goes to errorFile, or
    // stays the benchmark's when that is empty.
    static ChildProcess start(const std::filesystem::path &program,
                              const std::map<std::string, std::string> &environment = {},
                              const std::string &errorFile = {})
    {
        int toChild[2];
        int fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0) {
            for (const auto &[name, value] : environment)
                setenv(name.c_str(), value.c_str(), 1);
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            if (!errorFile.empty())
                if (FILE *errors = std::fopen(errorFile.c_str(), "w"))
                    dup2(fileno(errors), 2);
            close(toChild[1]);
            close(fromChild[0]);
            execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        return {pid, toChild[1], fromChild[0]};
    }
};
