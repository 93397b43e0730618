/*
 * Carries newline-ended lines over Unix-domain stream sockets. ListeningSocket binds a path;
 * LineSocketServer accepts on the main loop, refuses peers of other users, splits input into lines
 * for a Handler and buffers output until the socket takes it, dropping connections that stay idle,
 * overrun a limit or break. Connections live in connections_ by ClientId, and every step finds its
 * connection again, since a handler call may have closed or dropped it. LineSocketClient connects,
 * sends lines and reads them blocking, with an optional deadline.
 */
#include "platform/posix/unix_line_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include "model/localization.h"

namespace stowmere {
namespace {

sockaddr_un addressOf(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const auto& text = path.native();
  // sun_path must hold the path and its terminating NUL, so a path as long as sun_path itself is
  // refused too.
  if (text.size() >= sizeof address.sun_path)
    throw SystemError::fromErrno(ENAMETOOLONG, "Opening the socket", text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

#ifdef MSG_NOSIGNAL
// A peer that went away must not end the process with SIGPIPE.
constexpr int kNoSignal = MSG_NOSIGNAL;
#else
// Where sends take no such flag (macOS), the socket itself is told (SO_NOSIGPIPE).
constexpr int kNoSignal = 0;
#endif

// A socket of this process alone (closed on exec), non-blocking when asked, that never raises
// SIGPIPE; -1 with errno set when it can't be made so.
int prepared(int fd, bool nonBlocking) {
  // A failed socket() is passed through with its errno for the caller to report.
  if (fd < 0) return fd;
  const int flags = ::fcntl(fd, F_GETFL);
  // The && chain stops at the first failing call, whose errno is then the one reported.
  bool ok = ::fcntl(fd, F_SETFD, FD_CLOEXEC) == 0 && flags >= 0 &&
            (!nonBlocking || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0);
#ifdef SO_NOSIGPIPE
  const int on = 1;
  ok = ok && ::setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on) == 0;
#endif
  if (ok) return fd;
  // errno is kept across close so that the caller sees the failing call's error.
  const int error = errno;
  ::close(fd);
  errno = error;
  return -1;
}

// A line and what follows it, or nothing while no line feed has come.
std::optional<std::string> takeLine(std::string& buffer) {
  // A trailing carriage return is stripped: "ab\r\ncd" gives "ab" and leaves "cd" in the buffer.
  const auto end = buffer.find('\n');
  if (end == std::string::npos) return std::nullopt;
  std::string line = buffer.substr(0, end);
  buffer.erase(0, end + 1);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

// Compares the peer's user id with this process's effective one; credentials that can't be read
// count as another user.
bool SocketPeerCredentials::isThisUser(int socket) {
#ifdef SO_PEERCRED
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return false;
  const uid_t peer = credentials.uid;
#else
  uid_t peer = 0;
  gid_t group = 0;
  if (::getpeereid(socket, &peer, &group) != 0) return false;
#endif
  return peer == ::geteuid();
}

ListeningSocket ListeningSocket::open(const std::filesystem::path& path) {
  const auto address = addressOf(path);
  const int fd = prepared(::socket(AF_UNIX, SOCK_STREAM, 0), true);
  if (fd < 0) throw SystemError::fromErrno(errno, "Opening the socket", path.string());
  auto fail = [&](std::string_view operation) {
    const int error = errno;
    ::close(fd);
    throw SystemError::fromErrno(error, operation, path.string());
  };
  // bind fails on an existing path, so a socket file left from before is removed first.
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail("Removing the old socket");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    fail("Opening the socket");
  // Mode 0600 lets only the owner connect; if that or listen fails, the bound path is removed
  // again before the error is thrown.
  if (::chmod(path.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
    const int error = errno;
    ::unlink(path.c_str());
    errno = error;
    fail("Opening the socket");
  }
  return ListeningSocket(fd, path);
}

// The moved-from socket holds -1, so its destructor neither unlinks nor closes.
ListeningSocket::ListeningSocket(ListeningSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

ListeningSocket::~ListeningSocket() {
  if (fd_ < 0) return;
  // Still under the caller's lock: no newer agent can have put its socket there yet.
  ::unlink(path_.c_str());
  ::close(fd_);
}

// Idle timers run on the main loop unless a separate scheduler is given.
LineSocketServer::LineSocketServer(MainLoop& loop, ListeningSocket socket, PeerUserChecking& peers,
                                   std::string refusal, std::string busy, Limits limits,
                                   Scheduler* timers)
    : loop_(loop),
      socket_(std::move(socket)),
      peers_(peers),
      refusal_(std::move(refusal)),
      busy_(std::move(busy)),
      limits_(limits),
      timers_(timers != nullptr ? *timers : loop) {}

// Pending output gets one last non-blocking flush before each descriptor closes; what the socket
// won't take at once is lost.
LineSocketServer::~LineSocketServer() {
  loop_.unwatch(socket_.descriptor());
  for (auto& [client, connection] : connections_) {
    connection.silence.cancel();
    loop_.unwatch(connection.fd);
    if (!connection.broken) flush(connection);
    ::close(connection.fd);
  }
}

// Must be called before any connection arrives, since accept and every callback use handler_.
void LineSocketServer::serve(Handler& handler) {
  handler_ = &handler;
  loop_.watch(socket_.descriptor(), [this] { accept(); });
}

LineSocketServer::Connection* LineSocketServer::find(ClientId client) {
  const auto it = connections_.find(client);
  return it == connections_.end() ? nullptr : &it->second;
}

void LineSocketServer::accept() {
  while (true) {
    // The listening socket is non-blocking, so the loop takes every waiting connection and ends at
    // EAGAIN.
    const int accepted = ::accept(socket_.descriptor(), nullptr, nullptr);
    if (accepted < 0) return;  // EAGAIN: no more waiting; other errors concern that one connection
    const int fd = prepared(accepted, true);
    if (fd < 0) continue;
    // A foreign peer gets the refusal line, best effort, and is closed without ever entering
    // connections_ or reaching the handler.
    if (!peers_.isThisUser(fd)) {
      const auto line = refusal_ + "\n";
      [[maybe_unused]] const auto sent =
          ::send(fd, line.data(), line.size(), kNoSignal | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    // At the limit, one connection that the handler isn't serving may be dropped to let this one
    // in.
    if (connections_.size() >= limits_.connections && !makeRoom()) {
      const auto line = busy_ + "\n";
      [[maybe_unused]] const auto sent =
          ::send(fd, line.data(), line.size(), kNoSignal | MSG_DONTWAIT);
      ::close(fd);
      continue;
    }
    const auto client = nextClient_++;
    connections_[client].fd = fd;
    rewatch(client);
    // Starts the idle timer before the handler hears of the connection.
    heard(client);
    handler_->connected(client);
  }
}

// Picks, among connections the handler isn't serving, the one whose last line is oldest: with
// lastLine 3 and 7, the one at 3 goes. When every connection is being served, none is dropped and
// false is returned.
bool LineSocketServer::makeRoom() {
  std::optional<ClientId> quietest;
  std::uint64_t since = 0;
  for (const auto& [client, connection] : connections_) {
    if (handler_->serves(client)) continue;
    if (!quietest || connection.lastLine < since) {
      quietest = client;
      since = connection.lastLine;
    }
  }
  if (!quietest) return false;
  drop(*quietest);
  return true;
}

void LineSocketServer::heard(ClientId client) {
  auto* connection = find(client);
  if (connection == nullptr) return;
  // A running count, not a clock, orders connections by their last line; makeRoom only compares.
  connection->lastLine = ++spoken_;
  connection->silence.cancel();
  connection->silence = timers_.postAfter(limits_.idle, [this, client] { silent(client); });
}

void LineSocketServer::silent(ClientId client) {
  auto* connection = find(client);
  if (connection == nullptr || connection->closing) return;
  if (handler_->serves(client)) {
    // It waits for an answer or follows events: looked at again after another while.
    connection->silence = timers_.postAfter(limits_.idle, [this, client] { silent(client); });
    return;
  }
  // close, not drop, so that output already queued is still sent first.
  close(client);
}

// The line is tried at once; if more than pendingBytes stay unsent the connection is marked
// broken, and the watch then has ready drop it.
void LineSocketServer::send(ClientId client, std::string_view line) {
  auto* connection = find(client);
  if (connection == nullptr || connection->broken || connection->closing) return;
  connection->output.append(line);
  connection->output.push_back('\n');
  flush(*connection);
  if (connection->output.size() > limits_.pendingBytes) connection->broken = true;
  rewatch(client);
}

// Stops reading; the write watch set by rewatch lets ready drop it once its output is gone.
void LineSocketServer::close(ClientId client) {
  auto* connection = find(client);
  if (connection == nullptr) return;
  connection->closing = true;
  connection->reading = false;
  rewatch(client);
}

// Sends as much as the socket takes and erases that part; EAGAIN leaves the rest for the next
// POLLOUT, any other error marks it broken.
void LineSocketServer::flush(Connection& connection) {
  while (!connection.output.empty()) {
    const auto sent = ::send(connection.fd, connection.output.data(), connection.output.size(),
                             kNoSignal | MSG_DONTWAIT);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) connection.broken = true;
      return;
    }
    connection.output.erase(0, static_cast<std::size_t>(sent));
  }
}

// The connection's watch follows what it waits for. A broken or finished one is watched for
// writing, which such a socket reports at once, so that it is dropped from the loop and never
// inside a handler's call.
void LineSocketServer::rewatch(ClientId client) {
  auto* connection = find(client);
  if (connection == nullptr) return;
  short events = 0;
  if (connection->reading) events |= POLLIN;
  if (!connection->output.empty() || connection->broken || connection->closing) events |= POLLOUT;
  loop_.watch(connection->fd, events, [this, client](short ready) { this->ready(client, ready); });
}

void LineSocketServer::ready(ClientId client, short events) {
  auto* connection = find(client);
  if (connection == nullptr) return;
  if ((events & POLLIN) != 0 && connection->reading) {
    // The handler may drop the connection while reading, so it is looked up again.
    read(client);
    connection = find(client);
    if (connection == nullptr) return;
  }
  if ((events & POLLOUT) != 0 && !connection->broken) flush(*connection);
  // A hang-up counts only once reading has ended, so input that arrived before it is still read.
  const bool hungUp = (events & (POLLHUP | POLLERR)) != 0 && !connection->reading;
  if (connection->broken || hungUp || (connection->closing && connection->output.empty())) {
    drop(client);
    return;
  }
  rewatch(client);
}

// Reads up to four 16 KiB chunks, so 64 KiB per turn at most.
void LineSocketServer::read(ClientId client) {
  char chunk[16 * 1024];
  // A few chunks per turn: a client that writes without pause must not keep the loop from the
  // other connections; what is left is read on its next turn.
  for (int turn = 0; turn < 4; ++turn) {
    auto* connection = find(client);
    if (connection == nullptr || !connection->reading) return;
    const auto length = ::recv(connection->fd, chunk, sizeof chunk, MSG_DONTWAIT);
    if (length < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) connection->broken = true;
      return;
    }
    if (length == 0) {
      // The client has said all it will say; it may still wait for answers.
      connection->reading = false;
      // Input left without a line feed at the end is handed over as the last line.
      if (!connection->input.empty()) {
        heard(client);
        handler_->received(client, std::move(connection->input));
      }
      return;
    }
    connection->input.append(chunk, static_cast<std::size_t>(length));
    while (true) {
      // A handler call may have closed or dropped the connection since the last look.
      connection = find(client);
      if (connection == nullptr || !connection->reading) return;
      auto line = takeLine(connection->input);
      // A partial line within lineBytes waits for more. With lineBytes 100, 150 bytes with no line
      // feed, or a longer complete line, end reading with tooLong.
      if (!line && connection->input.size() <= limits_.lineBytes) break;
      if (!line || line->size() > limits_.lineBytes) {
        connection->reading = false;
        connection->input.clear();
        handler_->tooLong(client);
        return;
      }
      heard(client);
      handler_->received(client, std::move(*line));
    }
  }
}

// The connection is erased before the handler hears of it, so the handler finds it gone.
void LineSocketServer::drop(ClientId client) {
  auto* connection = find(client);
  if (connection == nullptr) return;
  connection->silence.cancel();
  loop_.unwatch(connection->fd);
  ::close(connection->fd);
  connections_.erase(client);
  handler_->disconnected(client);
}

// The socket stays blocking for send and readLine. A missing or refused socket gives nothing,
// meaning nobody is listening; other failures throw.
std::optional<LineSocketClient> LineSocketClient::connect(const std::filesystem::path& path,
                                                          PeerUserChecking& peers) {
  const auto address = addressOf(path);
  const int fd = prepared(::socket(AF_UNIX, SOCK_STREAM, 0), false);
  if (fd < 0) throw SystemError::fromErrno(errno, "Connecting to", path.string());
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    if (error == ENOENT || error == ECONNREFUSED || error == EACCES || error == ENOTDIR ||
        error == ENOTSOCK) {
      return std::nullopt;
    }
    throw SystemError::fromErrno(error, "Connecting to", path.string());
  }
  // Made before the user check so that its destructor closes the descriptor when the check throws.
  LineSocketClient client(fd);
  if (!peers.isThisUser(fd)) {
    throw ForeignSocketError(localized(
        "The socket “{}” belongs to another user; Stowmere won’t talk to it.", path.string()));
  }
  return client;
}

LineSocketClient::LineSocketClient(LineSocketClient&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), buffer_(std::move(other.buffer_)) {}

LineSocketClient::~LineSocketClient() {
  if (fd_ >= 0) ::close(fd_);
}

void LineSocketClient::send(std::string_view line) {
  std::string text(line);
  text.push_back('\n');
  std::size_t done = 0;
  while (done < text.size()) {
    // A blocking send loops until every byte, line feed included, is out.
    const auto sent = ::send(fd_, text.data() + done, text.size() - done, kNoSignal);
    if (sent < 0) {
      if (errno == EINTR) continue;
      throw SystemError::fromErrno(errno, "Writing to", "the agent’s socket");
    }
    done += static_cast<std::size_t>(sent);
  }
}

// A line already buffered is returned first. The deadline is set once, so the timeout bounds the
// whole call; maxBytes bounds the unfinished line held.
std::optional<std::string> LineSocketClient::readLine(
    std::optional<std::chrono::milliseconds> timeout, std::size_t maxBytes) {
  const auto deadline =
      timeout ? std::optional(std::chrono::steady_clock::now() + *timeout) : std::nullopt;
  while (true) {
    if (auto line = takeLine(buffer_)) return line;
    if (buffer_.size() > maxBytes)
      throw SystemError::fromErrno(EMSGSIZE, "Reading from", "the agent’s socket");
    if (deadline) {
      // Rounding up keeps a fraction of a millisecond left from becoming a poll that returns at
      // once: 0.3 ms left polls for 1 ms.
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(
          *deadline - std::chrono::steady_clock::now());
      pollfd entry{fd_, POLLIN, 0};
      const int ready =
          ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) throw SystemError::fromErrno(ETIMEDOUT, "Reading from", "the agent’s socket");
    }
    char chunk[16 * 1024];
    const auto length = ::recv(fd_, chunk, sizeof chunk, 0);
    if (length < 0) {
      if (errno == EINTR) continue;
      // A connection the agent dropped ends like one it closed.
      if (errno == ECONNRESET) return std::nullopt;
      throw SystemError::fromErrno(errno, "Reading from", "the agent’s socket");
    }
    // At the end, leftover text without a line feed comes back as a last line, and the next call
    // returns nothing.
    if (length == 0) {
      if (buffer_.empty()) return std::nullopt;
      return std::exchange(buffer_, {});
    }
    buffer_.append(chunk, static_cast<std::size_t>(length));
  }
}

}  // namespace stowmere
