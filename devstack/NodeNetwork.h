#pragma once

#include "DevNode.h"

#include <asio/io_context.hpp>

#include <memory>
#include <string>
#include <thread>
#include <vector>

// Every WireGuard node of the stack and the one thread that carries their routes' datagrams.
// The nodes' devices run their own worker threads; the relays run on this network's thread.
class NodeNetwork
{
public:
    struct NodeSpec
    {
        std::string id;
        std::vector<DevNode::Route> routes;
    };

    NodeNetwork() = default;
    ~NodeNetwork();
    NodeNetwork(const NodeNetwork &) = delete;
    NodeNetwork &operator=(const NodeNetwork &) = delete;

    // Brings up every node and route, then starts the thread. Empty on success, else what
    // failed (nothing is left running then).
    std::string start(const std::vector<NodeSpec> &specs);
    void stop();

    // The node that has this node id or route id, or none.
    DevNode *nodeFor(const std::string &id);
    // Cuts or restores a node (all its routes) or one route; false for an unknown id.
    bool setSilent(const std::string &id, bool silent);

private:
    asio::io_context io;
    std::vector<std::unique_ptr<DevNode>> nodes;
    std::thread worker;
};
