/*
 * Sets up a peer, whose cookie state is bound to its public key.
 */
#include "wireguard/Peer.h"

namespace wireguard {

Peer::Peer(const Key &publicKey) : key(publicKey), cookies(publicKey) {}

} // namespace wireguard
