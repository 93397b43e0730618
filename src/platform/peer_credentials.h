#pragma once

// Whether the program at the other end of a local socket runs as this process's user: the agent
// serves only its own user, and a client only trusts an agent of its own user.

namespace stowmere {

class PeerUserChecking {
 public:
  virtual ~PeerUserChecking() = default;
  // `socket` is a connected local socket; false also when the kernel can't tell.
  virtual bool isThisUser(int socket) = 0;
};

}  // namespace stowmere
