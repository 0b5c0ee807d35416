#include "NodeNetwork.h"

#include <asio/executor_work_guard.hpp>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace {

// A datagram is held by a timer, so each delayed hop costs the relay thread one more wake-up;
// on a busy machine an ordinary thread can wait milliseconds for a processor after its timer
// fired. Where the system allows it (root, or a real-time limit), the relay thread takes the
// lowest real-time priority so it runs as soon as it is woken. It does little work, so it
// cannot starve the machine; elsewhere it stays an ordinary thread.
void preferPromptWakeUps()
{
#if defined(__linux__)
    sched_param parameters{};
    parameters.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameters);
#endif
}

} // namespace

NodeNetwork::~NodeNetwork()
{
    stop();
}

std::string NodeNetwork::start(const std::vector<NodeSpec> &specs)
{
    for (const NodeSpec &spec : specs) {
        auto node = std::make_unique<DevNode>(io, spec.id, spec.routes);
        if (!node->failure().empty()) {
            const std::string failure = node->failure();
            node.reset();
            stop();
            return failure;
        }
        nodes.push_back(std::move(node));
    }
    worker = std::thread([this] {
        preferPromptWakeUps();
        auto work = asio::make_work_guard(io);
        io.run();
    });
    return {};
}

void NodeNetwork::stop()
{
    io.stop();
    if (worker.joinable())
        worker.join();
    // The relays' handlers only ran on the thread that has now ended.
    nodes.clear();
}

DevNode *NodeNetwork::nodeFor(const std::string &id)
{
    for (const auto &node : nodes)
        if (node->id() == id || node->hasRoute(id))
            return node.get();
    return nullptr;
}

bool NodeNetwork::setSilent(const std::string &id, bool silent)
{
    DevNode *node = nodeFor(id);
    return node && node->setSilent(id, silent);
}
