// Plays another local user who got to the client's activation channel first: switches to the
// given user and group id, listens on a local socket at the given path, and reports on
// standard output "listening" (or "refused <error>" when it cannot), "connected" for every
// peer and "received <bytes>" for whatever a peer sends. Ends when its standard input closes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <grp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void report(const std::string &line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

int listenAt(const std::string &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (socket < 0)
        return -1;
    if (bind(socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        listen(socket, 8) != 0) {
        const int error = errno;
        close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 3)
        return 2;
    const auto user = static_cast<uid_t>(std::strtoul(argv[1], nullptr, 10));
    if (setgroups(0, nullptr) != 0 || setgid(user) != 0 || setuid(user) != 0) {
        report(std::string("cannot switch user: ") + std::strerror(errno));
        return 1;
    }

    const int server = listenAt(argv[2]);
    if (server < 0) {
        report(std::string("refused ") + std::strerror(errno));
    } else {
        chmod(argv[2], 0777); // anyone may connect, as a squatter wants
        report("listening");
    }

    std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
    if (server >= 0)
        watched.push_back({server, POLLIN, 0});
    for (;;) {
        if (poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR)
            return 1;
        if (watched[0].revents) {
            char buffer[64];
            if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return 0;
        }
        if (server >= 0 && watched[1].revents & POLLIN) {
            const int peer = accept(server, nullptr, nullptr);
            if (peer >= 0) {
                report("connected");
                watched.push_back({peer, POLLIN, 0});
            }
        }
        for (std::size_t i = 2; i < watched.size(); ++i) {
            if (!watched[i].revents)
                continue;
            char buffer[256];
            const ssize_t size = read(watched[i].fd, buffer, sizeof buffer);
            if (size > 0) {
                report("received " + std::string(buffer, size));
            } else {
                close(watched[i].fd);
                watched.erase(watched.begin() + i--);
            }
        }
    }
}
