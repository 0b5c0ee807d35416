// A stand-in for tovrin-hopmeter, for tests of the client's side of the probe.
//
// It reads its standard input to the end, and appends what it read plus a line feed to the file
// named by TOVRIN_STANDIN_PROBE_LOG when that variable is set. Then the host of the "Endpoint"
// member decides what it does:
//   ms<N>-r<R>.test   prints {"ms":N,"replies":R} and exits 0
//   exit1.test        prints a result but exits 1
//   noreplies.test    prints {"ms":5} and exits 0
//   garbage.test      prints text that is not JSON and exits 0
//   hang.test         never exits on its own
// Anything else prints {"ms":-1,"replies":0}.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>

namespace {

std::string endpointHost(const std::string &input)
{
    static const std::regex endpoint(R"re("Endpoint":"([^":]*))re");
    std::smatch match;
    return std::regex_search(input, match, endpoint) ? match[1].str() : std::string();
}

} // namespace

int main()
{
    const std::string input{std::istreambuf_iterator<char>(std::cin),
                            std::istreambuf_iterator<char>()};
    if (const char *log = std::getenv("TOVRIN_STANDIN_PROBE_LOG"))
        std::ofstream(log, std::ios::app) << input << '\n';

    const std::string host = endpointHost(input);
    static const std::regex measured(R"(ms(-?\d+)-r(\d+)\.test)");
    std::smatch match;
    if (std::regex_match(host, match, measured)) {
        std::cout << R"({"ms":)" << match[1] << R"(,"replies":)" << match[2] << "}\n";
        return 0;
    }
    if (host == "exit1.test") {
        std::cout << R"({"ms":10,"replies":3})" << '\n';
        return 1;
    }
    if (host == "noreplies.test") {
        std::cout << R"({"ms":5})" << '\n';
        return 0;
    }
    if (host == "garbage.test") {
        std::cout << "not json\n";
        return 0;
    }
    if (host == "hang.test")
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(1));
    std::cout << R"({"ms":-1,"replies":0})" << '\n';
    return 0;
}
