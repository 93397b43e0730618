// The agent's socket on a real main loop (the poll(2) one, which every system has), with real
// clients: lines however they arrive, a line that is too long, a connection of another user
// (through the peer check's port), a client that hangs up, and a stale socket file. Real time,
// briefly: labelled integration.

#include "platform/posix/unix_line_socket.h"

#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/posix/poll_event_loop.h"
#include "platform/testing/manual_scheduler.h"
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
  bool serves(LineSocketServer::ClientId client) const override { return served.contains(client); }
  void check() {
    if (done && done()) loop->quit();
  }

  MainLoop* loop = nullptr;
  LineSocketServer* server = nullptr;
  std::function<bool()> done;
  std::vector<std::string> events;
  std::set<LineSocketServer::ClientId> served;  // the clients it owes an answer
};

class UnixLineSocketTest : public ::testing::Test {
 protected:
  void serve(PeerUserChecking& peers, LineSocketServer::Limits limits = {}) {
    server_.emplace(loop_, ListeningSocket::open(path_), peers, "refused", "busy", limits,
                    &timers_);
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
  // Runs the loop until the client has something to read (5 s at most, only when failing): for
  // what the server does without telling the handler.
  void runUntilReadable(const LineSocketClient& client) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    pollfd entry{client.descriptor(), POLLIN, 0};
    while (::poll(&entry, 1, 0) == 0 && std::chrono::steady_clock::now() < deadline) {
      loop_.runReady();
      entry.revents = 0;
      ::poll(&entry, 1, 10);
    }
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
  // The silence timers run in virtual time; the sockets and the loop are real.
  VirtualClock clock_;
  ManualScheduler timers_{clock_};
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

// A client that connects and says nothing, or never ends its line, is closed after the silence
// allowed; one that waits for an answer is not, however long it waits.
TEST_F(UnixLineSocketTest, ASilentConnectionIsClosedUnlessItWaitsForAnAnswer) {
  serve(realPeers_, {.idle = 5s});
  auto mute = connect();
  auto unfinished = connect();
  auto waiting = connect();
  runUntil(3);
  ASSERT_EQ(::send(unfinished.descriptor(), "{\"version\"", 11, 0), 11);
  recorder_.served.insert(3);
  waiting.send("apply Work");
  runUntil(4);
  timers_.advanceBy(4s);
  loop_.runReady();
  EXPECT_THAT(recorder_.events, ElementsAre("connected 1", "connected 2", "connected 3",
                                            "line apply Work"));
  timers_.advanceBy(1s);
  runUntil(6);
  // The two are dropped in whichever order the loop finds them.
  EXPECT_THAT(recorder_.events,
              UnorderedElementsAre("connected 1", "connected 2", "connected 3",
                                   "line apply Work", "gone 1", "gone 2"));
  EXPECT_EQ(mute.readLine(1s), std::nullopt);
  EXPECT_EQ(unfinished.readLine(1s), std::nullopt);
  timers_.advanceBy(60s);
  // Answered once its request has run, the waiting client is closed like any other.
  recorder_.served.erase(3);
  server_->send(3, "done");
  EXPECT_EQ(waiting.readLine(1s), "echo apply Work");
  EXPECT_EQ(waiting.readLine(1s), "done");
  timers_.advanceBy(5s);
  runUntil(7);
  EXPECT_EQ(recorder_.events.back(), "gone 3");
}

// Clients that hold every connection open keep no one out: a new client takes the place of the
// one silent the longest that waits for nothing, and is answered at once, in no time at all; when
// every connection waits for an answer, the new one is told the agent is busy.
TEST_F(UnixLineSocketTest, HeldOpenConnectionsMakeRoomForANewClient) {
  serve(realPeers_, {.connections = 3});
  auto first = connect();
  auto second = connect();
  auto third = connect();
  runUntil(3);
  first.send("early");
  runUntil(4);
  recorder_.served.insert(2);
  auto newcomer = connect();
  newcomer.send("status");
  runUntil(7);
  // The third was silent longest of those that wait for nothing: the first spoke since.
  EXPECT_THAT(recorder_.events, ElementsAre("connected 1", "connected 2", "connected 3",
                                            "line early", "gone 3", "connected 4", "line status"));
  EXPECT_EQ(newcomer.readLine(1s), "echo status");
  EXPECT_EQ(third.readLine(1s), std::nullopt);

  recorder_.served.insert({1, 4});
  auto turnedAway = connect();
  runUntilReadable(turnedAway);
  EXPECT_EQ(turnedAway.readLine(1s), "busy");
  EXPECT_EQ(turnedAway.readLine(1s), std::nullopt);
  EXPECT_EQ(recorder_.events.size(), 7u);
}

}  // namespace
}  // namespace stowmere
