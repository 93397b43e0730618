// The agent's socket on a real main loop (the poll(2) one, which every system has), with real
// clients: lines however they arrive, a line that is too long, a connection of another user
// (through the peer check's port), a client that hangs up, and a stale socket file. Real time,
// briefly: labelled integration.

#include "platform/posix/unix_line_socket.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/poll_event_loop.h"
#include "support/temporary_folder.h"

namespace stowmere {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Answers the peer check with the given answers in turn, then with the last one.
struct ScriptedPeers final : PeerUserChecking {
  explicit ScriptedPeers(std::vector<bool> given) : answers(std::move(given)) {}
  bool isThisUser(int) override {
    const bool answer = answers.front();
    if (answers.size() > 1) answers.erase(answers.begin());
    return answer;
  }
  std::vector<bool> answers;
};

// Records what the server hands over and ends the loop once `done` says so; echoes each line.
struct Recorder final : LineSocketServer::Handler {
  void connected(LineSocketServer::ClientId client) override {
    events.push_back("connected " + std::to_string(client));
    check();
  }
  void received(LineSocketServer::ClientId client, std::string line) override {
    events.push_back("line " + line);
    server->send(client, "echo " + line);
    check();
  }
  void tooLong(LineSocketServer::ClientId client) override {
    events.push_back("too long");
    server->send(client, "too long");
    server->close(client);
    check();
  }
  void disconnected(LineSocketServer::ClientId client) override {
    events.push_back("gone " + std::to_string(client));
    check();
  }
  void check() {
    if (done && done()) loop->quit();
  }

  MainLoop* loop = nullptr;
  LineSocketServer* server = nullptr;
  std::function<bool()> done;
  std::vector<std::string> events;
};

class UnixLineSocketTest : public ::testing::Test {
 protected:
  void serve(PeerUserChecking& peers, LineSocketServer::Limits limits = {}) {
    server_.emplace(loop_, ListeningSocket::open(path_), peers, "refused", limits);
    recorder_.loop = &loop_;
    recorder_.server = &*server_;
    server_->serve(recorder_);
  }
  // Runs the loop until the recorder has seen `count` events (5 s at most, only when failing).
  void runUntil(std::size_t count) {
    recorder_.done = [this, count] { return recorder_.events.size() >= count; };
    auto guard = loop_.postAfter(5s, [this] { loop_.quit(); });
    if (!recorder_.done()) loop_.run();
    guard.cancel();
  }
  LineSocketClient connect() {
    SocketPeerCredentials peers;
    auto client = LineSocketClient::connect(path_, peers);
    EXPECT_TRUE(client);
    return std::move(*client);
  }

  testing::TemporaryFolder folder_;
  std::filesystem::path path_ = folder_ / "agent.sock";
  PollEventLoop loop_;
  SocketPeerCredentials realPeers_;
  Recorder recorder_;
  std::optional<LineSocketServer> server_;
};

TEST_F(UnixLineSocketTest, LinesAreFramedHoweverTheyArriveAndAnsweredInOrder) {
  serve(realPeers_);
  auto client = connect();
  // Two lines and a half in one write, a CRLF line, and a last line ended by the end of output.
  const int fd = client.descriptor();
  const std::string text = "first\nsecond\r\nthi";
  ASSERT_EQ(::send(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
  runUntil(3);
  ASSERT_EQ(::send(fd, "rd", 2, 0), 2);
  ::shutdown(fd, SHUT_WR);
  runUntil(4);
  EXPECT_THAT(recorder_.events,
              ElementsAre("connected 1", "line first", "line second", "line third"));
  EXPECT_EQ(client.readLine(1s), "echo first");
  EXPECT_EQ(client.readLine(1s), "echo second");
  EXPECT_EQ(client.readLine(1s), "echo third");
  EXPECT_EQ(::access(path_.c_str(), F_OK), 0);
}

TEST_F(UnixLineSocketTest, ALineTooLongIsRefusedAndItsConnectionClosedWhileOthersAreServed) {
  serve(realPeers_, {.lineBytes = 1000});
  auto flooding = connect();
  auto patient = connect();
  flooding.send(std::string(1500, 'x'));
  patient.send("still here");
  runUntil(5);  // two connections, too long, the line, the flooder dropped
  // The two clients are read in whichever order the loop finds them ready.
  EXPECT_THAT(recorder_.events, UnorderedElementsAre("connected 1", "connected 2", "too long",
                                                     "line still here", "gone 1"));
  EXPECT_EQ(flooding.readLine(1s), "too long");
  EXPECT_EQ(flooding.readLine(1s), std::nullopt);
  EXPECT_EQ(patient.readLine(1s), "echo still here");
}

TEST_F(UnixLineSocketTest, AnotherUsersConnectionIsRefusedBeforeAnythingIsRead) {
  ScriptedPeers peers({false, true});
  serve(peers);
  auto stranger = connect();
  stranger.send("apply Work");
  auto own = connect();
  runUntil(1);
  // The stranger never reached the handler: the only connection it saw is the user's own.
  EXPECT_THAT(recorder_.events, ElementsAre("connected 1"));
  EXPECT_EQ(stranger.readLine(1s), "refused");
  EXPECT_EQ(stranger.readLine(1s), std::nullopt);
}

TEST_F(UnixLineSocketTest, AClientThatHangsUpIsForgotten) {
  serve(realPeers_);
  {
    auto client = connect();
    client.send("bye");
  }
  runUntil(3);
  EXPECT_THAT(recorder_.events, ElementsAre("connected 1", "line bye", "gone 1"));
  // Sending to it now is ignored, not an error.
  server_->send(1, "late");
}

TEST_F(UnixLineSocketTest, AStaleSocketIsNoListenerAndIsReplaced) {
  {
    // What a crashed agent leaves: the file of a socket no one listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
  SocketPeerCredentials peers;
  EXPECT_FALSE(LineSocketClient::connect(path_, peers));
  EXPECT_FALSE(LineSocketClient::connect(folder_ / "none.sock", peers));

  serve(realPeers_);
  auto client = connect();
  client.send("hello");
  runUntil(2);
  EXPECT_EQ(client.readLine(1s), "echo hello");
  server_.reset();
  EXPECT_NE(::access(path_.c_str(), F_OK), 0);  // the agent's socket goes with it
}

TEST_F(UnixLineSocketTest, TheClientWontTalkToAListenerOfAnotherUser) {
  serve(realPeers_);
  ScriptedPeers stranger({false});
  EXPECT_THROW(LineSocketClient::connect(path_, stranger), ForeignSocketError);
}

}  // namespace
}  // namespace stowmere
