#pragma once

// Unix-domain stream sockets that carry lines of text: the agent's listening side on the main
// loop, and the command line's blocking client side. The agent reads and writes without blocking,
// so a slow or stuck client never holds it up, and refuses a connection from another user before
// reading anything from it; the client trusts only a listener of its own user. What the lines
// mean is not this file's business.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "model/errors.h"
#include "platform/main_loop.h"
#include "platform/peer_credentials.h"

namespace stowmere {

// The kernel's word on a socket's peer (SO_PEERCRED, getpeereid): its user is this process's
// effective user.
class SocketPeerCredentials final : public PeerUserChecking {
 public:
  bool isThisUser(int socket) override;
};

// A bound, listening socket and its file, removed again when this ends.
class ListeningSocket {
 public:
  // Listens at `path`, replacing whatever is there: the caller holds the lock that says no one
  // else listens (a socket left there is a crashed agent's). The file is the user's alone (0600).
  // SystemError when it can't be made (ENAMETOOLONG for a path longer than a socket address holds).
  static ListeningSocket open(const std::filesystem::path& path);
  ListeningSocket(ListeningSocket&& other) noexcept;
  ListeningSocket& operator=(ListeningSocket&&) = delete;
  ListeningSocket(const ListeningSocket&) = delete;
  ~ListeningSocket();

  int descriptor() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  ListeningSocket(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
  int fd_ = -1;
  std::filesystem::path path_;
};

class LineSocketServer {
 public:
  using ClientId = std::uint64_t;

  // Called on the main loop; never from inside `send` or `close`.
  class Handler {
   public:
    virtual ~Handler() = default;
    virtual void connected(ClientId client) = 0;
    // One line, without its line feed (or carriage return and line feed). A last line that the
    // client ended with the end of its output instead of a line feed counts too.
    virtual void received(ClientId client, std::string line) = 0;
    // The client sent more than `Limits::lineBytes` without a line feed; nothing more is read
    // from it.
    virtual void tooLong(ClientId client) = 0;
    // The client hung up or could not be written to; nothing reaches it any more.
    virtual void disconnected(ClientId client) = 0;
    // Whether the client waits for something from the handler (an answer, events it follows).
    // Only a connection that doesn't is closed when it falls silent, or to make room for another.
    virtual bool serves(ClientId /*client*/) const { return false; }
  };

  struct Limits {
    std::size_t lineBytes = 64 * 1024;
    // Output a client has not read yet; a client that falls further behind is dropped.
    std::size_t pendingBytes = 4 * 1024 * 1024;
    // At this many connections a new one takes the place of the one silent the longest that
    // waits for nothing; when every one waits, the new one is told `busy` and closed.
    std::size_t connections = 64;
    // A connection that waits for nothing is closed when it has sent no complete line for this
    // long (since it connected or since its last line): a client that holds a connection open,
    // or never ends its line, keeps no room from others.
    Duration idle = std::chrono::seconds(5);
  };

  // `refusal` is the line sent to a connection from another user before it is closed, `busy` the
  // line sent to one that finds no room. The silence timers run on `timers` (the loop's own when
  // none is given).
  LineSocketServer(MainLoop& loop, ListeningSocket socket, PeerUserChecking& peers,
                   std::string refusal, std::string busy, Limits limits,
                   Scheduler* timers = nullptr);
  // Closes every connection (after a last attempt to send what is pending) and the socket.
  ~LineSocketServer();
  LineSocketServer(const LineSocketServer&) = delete;
  LineSocketServer& operator=(const LineSocketServer&) = delete;

  // Starts accepting connections; until then they wait in the socket's backlog.
  void serve(Handler& handler);
  // Queues `line` and a line feed; a client that is gone is ignored.
  void send(ClientId client, std::string_view line);
  // Closes the connection once what was sent has gone out.
  void close(ClientId client);

 private:
  struct Connection {
    int fd = -1;
    std::string input;
    std::string output;
    bool reading = true;
    bool closing = false;
    bool broken = false;
    std::uint64_t lastLine = 0;  // the server's count of lines and connections when it last spoke
    TaskHandle silence;
  };

  void accept();
  // The connection spoke (connected, or sent a complete line): its silence is counted anew.
  void heard(ClientId client);
  void silent(ClientId client);
  // Makes room for a new connection; false when every connection waits for something.
  bool makeRoom();
  void ready(ClientId client, short events);
  // Reads what is there and hands over complete lines; false once the connection was dropped.
  void read(ClientId client);
  void flush(Connection& connection);
  void rewatch(ClientId client);
  void drop(ClientId client);
  Connection* find(ClientId client);

  MainLoop& loop_;
  ListeningSocket socket_;
  PeerUserChecking& peers_;
  std::string refusal_;
  std::string busy_;
  Limits limits_;
  Scheduler& timers_;
  std::uint64_t spoken_ = 0;
  Handler* handler_ = nullptr;
  std::map<ClientId, Connection> connections_;
  ClientId nextClient_ = 1;
};

// A connection that belongs to another user: the client won't talk to it.
class ForeignSocketError final : public DescribedFailure {
 public:
  using DescribedFailure::DescribedFailure;
};

class LineSocketClient {
 public:
  // The connection to the listener at `path`, or nothing when no one listens there (no file, a
  // stale socket, a folder this user can't enter). ForeignSocketError when the listener runs as
  // another user; SystemError for other failures.
  static std::optional<LineSocketClient> connect(const std::filesystem::path& path,
                                                 PeerUserChecking& peers);
  LineSocketClient(LineSocketClient&& other) noexcept;
  LineSocketClient& operator=(LineSocketClient&&) = delete;
  LineSocketClient(const LineSocketClient&) = delete;
  ~LineSocketClient();

  // Writes `line` and a line feed. SystemError when the listener is gone.
  void send(std::string_view line);
  // The next line without its line feed, or nothing at the end of the stream. SystemError
  // (ETIMEDOUT) when `timeout` passes first, or when a line is longer than `maxBytes`.
  std::optional<std::string> readLine(std::optional<std::chrono::milliseconds> timeout = {},
                                      std::size_t maxBytes = 64 * 1024 * 1024);
  int descriptor() const { return fd_; }

 private:
  explicit LineSocketClient(int fd) : fd_(fd) {}
  int fd_ = -1;
  std::string buffer_;
};

}  // namespace stowmere
