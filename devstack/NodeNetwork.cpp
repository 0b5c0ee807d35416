#include "NodeNetwork.h"

#include <asio/executor_work_guard.hpp>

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
    for (const auto &node : nodes) {
        if (node->id() == id || node->hasRoute(id))
            return node.get();
    }
    return nullptr;
}

bool NodeNetwork::setSilent(const std::string &id, bool silent)
{
    DevNode *node = nodeFor(id);
    return node && node->setSilent(id, silent);
}
