// The command line and the running agent over its socket, all real binaries on a simulated
// desktop: routed commands print what they print in-process, apply and undo go through the
// agent's own model, events follow it until it ends, and bad input, a client that goes away,
// stale and live sockets and another user's connection are handled.

#include <csignal>
#include <cstring>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "agent_fixture.h"
#include "platform/posix/unix_line_socket.h"

namespace stowmere::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using ::testing::HasSubstr;
using ::testing::Not;

// Prefix the agent writes to its stderr for each request it serves. Tests append a request's
// description to prove that the agent, and not the client's own process, handled a command, and
// wrap it in Not(HasSubstr) to prove that it did not.
constexpr const char* kRequestLog = "stowmere [Agent] request: ";

// Adds helpers on top of AgentTest for reaching the agent's socket directly, below the command
// line, so that tests can send raw lines and check which socket file exists.
class AgentSocketTest : public AgentTest {
 protected:
  // The agent's socket: the one socket file in the runtime folder.
  fs::path socketPath() const {
    // Returns the first ".sock" entry the directory iteration yields. When there is none it
    // returns an empty path, and tests use that to check that an agent which ended removed its
    // socket.
    for (const auto& entry : fs::directory_iterator(folder / "run" / "stowmere")) {
      if (entry.path().extension() == ".sock") return entry.path();
    }
    return {};
  }
  // Connects with LineSocketClient instead of the stowmere binary, so a test can send lines the
  // command line would never produce.
  LineSocketClient connectRaw() const {
    SocketPeerCredentials peers;
    auto client = LineSocketClient::connect(socketPath(), peers);
    // Throws instead of returning an empty client, so a test whose agent isn't listening fails at
    // once rather than later on a null client.
    if (!client) throw std::runtime_error("no agent listens");
    return std::move(*client);
  }
  // The fixed seed scatters the windows the same way on every run, so the positions before and
  // after an apply differ in a way that repeats.
  ProcessResult shuffle() const { return stowmere({"sim", "shuffle", world, "--seed", "3"}); }
};

TEST_F(AgentSocketTest, RoutedCommandsPrintWhatTheyPrintInProcess) {
  // In-process first, with no agent.
  const auto status = onDesktop({"status"});
  const auto statusJson = onDesktop({"--json", "status"});
  // The windows are scattered first so that the dry run and the apply have moves to plan and make.
  ASSERT_EQ(shuffle().exitCode, 0);
  const auto planned = onDesktop({"apply", "Work", "--dry-run"});
  const auto plannedJson = onDesktop({"--json", "apply", "Work", "--dry-run"});
  ASSERT_EQ(planned.exitCode, 0) << planned.err;
  // This apply leaves the windows at Work's positions, which is why they are shuffled again at
  // 126: the routed apply then has the same moves to make and can print the same JSON.
  const auto applied = onDesktop({"--json", "apply", "Work"});
  ASSERT_EQ(applied.exitCode, 0) << applied.err;
  // The failing cases are captured too, so that error text and exit codes can be compared across
  // both paths.
  const auto missing = onDesktop({"apply", "Nowhere"});
  const auto missingPlan = onDesktop({"apply", "Nowhere", "--dry-run"});

  auto agent = startAgent();
  ASSERT_EQ(shuffle().exitCode, 0);
  // The dry run too: planned by the agent's model, printed as this process would print it.
  for (const auto& [routed, inProcess] :
       {std::pair{onDesktop({"apply", "Work", "--dry-run"}), planned},
        std::pair{onDesktop({"--json", "apply", "Work", "--dry-run"}), plannedJson}}) {
    // Only the exit code and stdout are compared for dry runs. The status and failure cases below
    // also compare stderr.
    EXPECT_EQ(routed.exitCode, inProcess.exitCode);
    EXPECT_EQ(routed.out, inProcess.out);
  }
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "dry run of “Work”"));
  const auto routedApply = onDesktop({"--json", "apply", "Work"});
  EXPECT_EQ(routedApply.exitCode, applied.exitCode);
  EXPECT_EQ(routedApply.out, applied.out);
  // The agent prints the routed apply's notice on its own output as well; waiting for it, rather
  // than reading out() at once, gives the line time to arrive.
  ASSERT_TRUE(agent.waitForOutput("“Work” was applied.\n", kPatience)) << agent.out();
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "apply “Work”"));

  // Shuffled again so that the human-readable apply below has windows to move and reports its
  // progress phases.
  ASSERT_EQ(shuffle().exitCode, 0);
  const auto human = onDesktop({"apply", "Work"});
  EXPECT_EQ(human.exitCode, 0);
  EXPECT_EQ(human.out, "“Work” was applied.\n");
  // The progress lines reach the client's stderr even though the agent did the work.
  EXPECT_THAT(human.err, HasSubstr("Applying “Work”…\nPreparing Desktops…\n"));

  // Status, and both outcomes of an unknown layout, must match the in-process runs on exit code,
  // stdout and stderr alike.
  for (const auto& [routed, inProcess] :
       {std::pair{onDesktop({"status"}), status},
        std::pair{onDesktop({"--json", "status"}), statusJson},
        std::pair{onDesktop({"apply", "Nowhere"}), missing},
        std::pair{onDesktop({"apply", "Nowhere", "--dry-run"}), missingPlan}}) {
    EXPECT_EQ(routed.exitCode, inProcess.exitCode);
    EXPECT_EQ(routed.out, inProcess.out);
    EXPECT_EQ(routed.err, inProcess.err);
  }
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "status"));
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "apply “Nowhere”"));

  const auto saved = onDesktop({"save", "Desk"});
  EXPECT_EQ(saved.exitCode, 0) << saved.err;
  // The demo desktop has one full-screen window, which a save leaves out and names in its notice.
  EXPECT_EQ(saved.out, "“Desk” was saved.\n1 window was left out: Keynote “Roadmap” is full "
                       "screen.\n");
  EXPECT_THAT(saved.err, HasSubstr("Saving “Desk”…"));
  const auto updated = onDesktop({"--json", "update", "Desk"});
  EXPECT_EQ(updated.exitCode, 0) << updated.err;
  // Parsed JSON is compared, so key order and whitespace in the client's output do not matter.
  EXPECT_EQ(json::parse(updated.out),
            (json{{"outcome", "done"},
                  {"notice", {{"kind", "success"}, {"message", "“Desk” was updated."}}}}));
  // The agent prints each notice on one line.
  EXPECT_THAT(agent.out(), HasSubstr("“Desk” was saved. · 1 window was left out: Keynote "
                                     "“Roadmap” is full screen.\n“Desk” was updated.\n"));

  // A command for another desktop than the agent's runs in its own process, as before.
  const auto other = (folder / "other.json").string();
  ASSERT_EQ(stowmere({"sim", "init", other, "--preset", "demo"}).exitCode, 0);
  // The window system names a different world file, so this command does not route to the agent;
  // the absence of its request in the agent's log at 179 shows that.
  const auto elsewhere = stowmere({"--window-system", "sim:" + other, "save", "Other"});
  EXPECT_EQ(elsewhere.out, "“Other” was saved.\n1 window was left out: Keynote “Roadmap” is "
                           "full screen.\n");
  EXPECT_THAT(agent.err(), Not(HasSubstr("save “Other”")));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

TEST_F(AgentSocketTest, UndoPutsBackWhatTheAgentApplied) {
  auto agent = startAgent();
  ASSERT_EQ(shuffle().exitCode, 0);
  // The positions from just before the apply; the undo must bring back exactly these.
  const auto shuffled = places();
  ASSERT_EQ(onDesktop({"apply", "Work"}).exitCode, 0);
  // This guards against an apply that moved nothing, which would make the undo check below pass
  // without proving anything.
  ASSERT_NE(places(), shuffled);

  const auto undone = onDesktop({"undo"});
  EXPECT_EQ(undone.exitCode, 0) << undone.err;
  EXPECT_EQ(undone.out, "Your windows are back in their previous positions.\n");
  EXPECT_THAT(undone.err, HasSubstr("Restoring previous positions…"));
  EXPECT_EQ(places(), shuffled);

  // Once the one undo has been used, a second has nothing to restore: it exits 1 with a "failed"
  // outcome.
  const auto again = onDesktop({"--json", "undo"});
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(json::parse(again.out),
            (json{{"outcome", "failed"},
                  {"notice", {{"kind", "failure"}, {"message", "There’s nothing to undo."}}}}));

  agent.signal(SIGTERM);
  ASSERT_EQ(agent.wait(kPatience), 0) << agent.err();
  // With no agent left, undo runs in-process and fails, and its message explains why.
  const auto alone = onDesktop({"undo"});
  EXPECT_EQ(alone.exitCode, 1);
  EXPECT_EQ(alone.err,
            "There’s nothing to undo: only the running agent (“stowmere run”) keeps the positions "
            "from before an apply.\n");
}

// With the agent running, the terminal's layout commands are its requests: they never race it,
// and marking a layout automatic applies it at once, with no display change or wake.
TEST_F(AgentSocketTest, LayoutCommandsGoThroughTheAgentAndAutoOnAppliesAtOnce) {
  auto agent = startAgent();
  // The layout is switched off first, so that turning it on below is a change for the agent to act
  // on, and the shuffle isn't answered by an automatic apply.
  ASSERT_EQ(onDesktop({"auto", "Work", "off"}).exitCode, 0);
  ASSERT_EQ(shuffle().exitCode, 0);
  const auto shuffled = places();

  const auto automatic = onDesktop({"auto", "Work", "on"});
  EXPECT_EQ(automatic.exitCode, 0) << automatic.err;
  EXPECT_EQ(automatic.out,
            "“Work” will be applied automatically when these displays are connected.\n");
  // The third argument counts occurrences. The agent's start already printed this line once, so
  // the second occurrence is the apply caused by "auto on".
  ASSERT_TRUE(agent.waitForOutput("“Work” was applied automatically.", kPatience, 2))
      << agent.out() << agent.err();
  // The windows have left their shuffled positions, so the apply really ran.
  EXPECT_NE(places(), shuffled);

  const auto renamed = onDesktop({"--json", "rename", "Work", "Office"});
  EXPECT_EQ(renamed.exitCode, 0) << renamed.err;
  EXPECT_EQ(json::parse(renamed.out),
            (json{{"outcome", "done"},
                  {"notice", {{"kind", "success"}, {"message", "The layout was renamed."}}}}));
  const auto recovered = onDesktop({"recover", "Office"});
  EXPECT_EQ(recovered.exitCode, 1);  // it has no previous version
  const auto deleted = onDesktop({"delete", "Office"});
  EXPECT_EQ(deleted.exitCode, 0) << deleted.err;
  EXPECT_EQ(deleted.out, "“Office” was deleted.\n");
  // Each layout command, including the failing recover, appears in the agent's request log, which
  // shows that it went through the agent.
  for (const auto* request : {"automatic apply of “Work” off", "automatic apply of “Work” on",
                              "rename “Work” to “Office”", "recover “Office”",
                              "delete “Office”"}) {
    EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + request));
  }

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

// An apply the agent's ending stops: the client says so and exits with the stopped status.
TEST_F(AgentSocketTest, AStoppedApplyExitsWithItsNoticeAndStatus) {
  auto agent = startAgent();
  // Terminal has to be opened again: the apply then waits for its windows.
  ASSERT_EQ(stowmere({"sim", "quit", world, "com.apple.Terminal"}).exitCode, 0);
  ::mkdir((folder / "client").c_str(), 0700);
  // The client is started in the background, with its own folder and the agent's window system, so
  // its apply routes to the agent and the test can signal the agent while the apply waits for
  // Terminal.
  auto client = startStowmere(withFolders({"--window-system", "sim:" + world, "--json", "apply",
                                           "Work"}),
                              folder / "client", environment());
  // This waits until the agent's stderr shows the line for the second time, which means the
  // client's apply is in its app-opening phase.
  ASSERT_TRUE(agent.waitForError("Opening apps…", kPatience, 2)) << agent.err();

  agent.signal(SIGTERM);
  // The agent's SIGTERM stops the apply. The client still receives its JSON answer and exits with
  // 4, the stopped status.
  EXPECT_EQ(client.wait(kPatience), 4) << client.err();
  const auto answer = json::parse(client.out());
  EXPECT_EQ(answer.at("outcome"), "stopped");
  EXPECT_EQ(answer.at("notice"),
            (json{{"kind", "info"}, {"message", "The layout was stopped before it finished."}}));
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

TEST_F(AgentSocketTest, EventsFollowAnAutomaticApplyAndEndWithTheAgent) {
  // Without an agent, events has nothing to follow: it exits 1 and says so.
  const auto none = stowmere({"events"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_THAT(none.err, HasSubstr("agent isn’t running"));

  auto agent = startAgent();
  ::mkdir((folder / "human").c_str(), 0700);
  // Two subscribers, one human-readable and one JSON, each with its own folder.
  auto human = startStowmere(withFolders({"events"}), folder / "human", environment());
  ::mkdir((folder / "json").c_str(), 0700);
  auto lines = startStowmere(withFolders({"--json", "events"}), folder / "json", environment());
  // Waiting for the second "events" request means both subscribers are registered before the
  // display changes, so no event is sent before they listen.
  ASSERT_TRUE(agent.waitForError(std::string(kRequestLog) + "events", kPatience, 2)) << agent.err();

  ASSERT_EQ(stowmere({"sim", "disconnect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(human.waitForOutput("External Display Disconnected", kPatience)) << human.out();
  ASSERT_EQ(stowmere({"sim", "connect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(human.waitForOutput("“Work” was applied automatically.", kPatience)) << human.out();
  // The notification comes after the notice, on its own line: wait for it too.
  ASSERT_TRUE(human.waitForOutput("Work Applied", kPatience)) << human.out();
  // Both waits are needed: the notification line follows the notice on the JSON stream as well.
  ASSERT_TRUE(lines.waitForOutput("applied automatically", kPatience)) << lines.out();
  ASSERT_TRUE(lines.waitForOutput("Work Applied", kPatience)) << lines.out();
  EXPECT_THAT(human.out(), HasSubstr("[AutomaticApply] started (matched_profile)"));
  EXPECT_THAT(human.out(), HasSubstr("Applying “Work”…\nPreparing Desktops…\n"));
  EXPECT_THAT(human.out(),
              HasSubstr("Work Applied: Your windows were moved to their saved positions."));

  // Each line is one object with a single key, the event kind. Later lines of the same kind
  // overwrite earlier ones in kinds, so the checks below see the last event of each kind.
  json kinds = json::object();
  std::istringstream stream(lines.out());
  for (std::string line; std::getline(stream, line);) {
    const auto event = json::parse(line);  // every line is one object
    ASSERT_EQ(event.size(), 1u) << line;
    kinds[event.begin().key()] = event.begin().value();
  }
  EXPECT_THAT(kinds.at("decision").get<std::string>(), HasSubstr("(matched_profile)"));
  EXPECT_TRUE(kinds.at("progress").is_string());
  EXPECT_EQ(kinds.at("notification"),
            (json{{"title", "Work Applied"},
                  {"body", "Your windows were moved to their saved positions."}}));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
  // The events clients end with 0 when the agent they follow ends.
  EXPECT_EQ(human.wait(kPatience), 0) << human.err();
  EXPECT_EQ(lines.wait(kPatience), 0) << lines.err();
}

TEST_F(AgentSocketTest, BadLinesAreAnsweredAndTheAgentKeepsServing) {
  auto agent = startAgent();
  auto client = connectRaw();
  // The first line on any connection is the agent's greeting, with its protocol version, pid and
  // window system.
  const auto hello = json::parse(client.readLine(kPatience).value());
  EXPECT_EQ(hello.at("type"), "hello");
  EXPECT_EQ(hello.at("version"), 2);
  EXPECT_EQ(hello.at("pid"), agent.pid());
  EXPECT_EQ(hello.at("windowSystem"), "sim:" + world);

  // A line that isn't JSON gets a "malformed" answer, but the connection stays open for the next
  // line.
  client.send("apply Work");
  EXPECT_EQ(json::parse(client.readLine(kPatience).value()).at("code"), "malformed");
  // A request of another protocol version is answered with a "version" code, again without closing
  // the connection.
  client.send(R"({"version": 3, "command": "status"})");
  EXPECT_EQ(json::parse(client.readLine(kPatience).value()).at("code"), "version");
  client.send(R"({"version": 2, "command": "status"})");
  const auto status = json::parse(client.readLine(kPatience).value());
  EXPECT_EQ(status.at("type"), "result");
  EXPECT_EQ(status.at("status").at("runtimeReady"), true);

  // A line far longer than a normal request is answered with "too-long", and then the agent closes
  // this connection.
  client.send(std::string(70 * 1024, 'x'));
  EXPECT_EQ(json::parse(client.readLine(kPatience).value()).at("code"), "too-long");
  EXPECT_EQ(client.readLine(kPatience), std::nullopt);  // that connection is closed

  // A new connection is still served, so the bad lines did not stop the agent.
  const auto after = onDesktop({"status"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "status"));
  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

TEST_F(AgentSocketTest, AClientThatGoesAwayMidApplyDoesNotStopIt) {
  auto agent = startAgent();
  // Terminal has to be opened again: the apply then waits for its windows.
  ASSERT_EQ(stowmere({"sim", "quit", world, "com.apple.Terminal"}).exitCode, 0);
  ::mkdir((folder / "client").c_str(), 0700);
  auto client = startStowmere(withFolders({"--window-system", "sim:" + world, "apply", "Work"}),
                              folder / "client", environment());
  // Waiting on the client's stderr shows that the agent's apply is under way before the client is
  // killed.
  ASSERT_TRUE(client.waitForError("Opening apps…", kPatience)) << client.err();
  // SIGKILL ends the client without any chance to close its connection cleanly.
  client.signal(SIGKILL);
  client.wait(kPatience);

  ASSERT_TRUE(agent.waitForOutput("“Work” was applied.\n", kPatience))
      << agent.out() << agent.err();
  // The apply ran to its end: nothing reports it as stopped.
  EXPECT_THAT(agent.out(), Not(HasSubstr("stopped before it finished")));
  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

TEST_F(AgentSocketTest, AStaleSocketIsReplacedAndALiveOneNever) {
  {
    auto crashed = startAgent("crashed");
    // SIGKILL gives the agent no chance to remove its socket file, which leaves a stale one
    // behind.
    crashed.signal(SIGKILL);
    crashed.wait(kPatience);
  }
  ASSERT_FALSE(socketPath().empty());  // what the crashed agent left
  // Nobody listens there: the command runs in its own process.
  const auto alone = onDesktop({"status"});
  EXPECT_EQ(alone.exitCode, 0) << alone.err;

  auto agent = startAgent();
  struct stat before {};
  // The socket's inode is recorded, so it can be shown that the refused second agent neither
  // removed nor re-created the live socket.
  ASSERT_EQ(::stat(socketPath().c_str(), &before), 0);
  // "run" while an agent listens is refused, and the message names the live agent's pid.
  const auto second = onDesktop({"run"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_THAT(second.err, HasSubstr("already running (process " + std::to_string(agent.pid())));
  struct stat after {};
  ASSERT_EQ(::stat(socketPath().c_str(), &after), 0);
  // Same inode: the live socket is the same file as before.
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(onDesktop({"status"}).exitCode, 0);
  EXPECT_THAT(agent.err(), HasSubstr(std::string(kRequestLog) + "status"));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
  EXPECT_TRUE(socketPath().empty());  // an agent that ends takes its socket with it
}

// An agent of another version of Stowmere: the command says so instead of guessing.
TEST_F(AgentSocketTest, AnAgentOfAnotherProtocolVersionGetsAClearMessage) {
  {
    // A real agent is started and ended cleanly, which leaves its lock files in the runtime
    // folder; the fake listener below takes the place of its socket.
    auto agent = startAgent();
    agent.signal(SIGTERM);
    ASSERT_EQ(agent.wait(kPatience), 0);
  }
  // The socket where the agent had it, greeting as a later agent would.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  for (const auto& entry : fs::directory_iterator(folder / "run" / "stowmere")) {
    // The layout folder's lock names the socket; the desktop's lock has none.
    if (entry.path().extension() == ".lock" &&
        !entry.path().filename().string().starts_with("desktop-")) {
      auto socket = entry.path();
      socket.replace_extension(".sock");
      // Copying at most size − 1 bytes leaves the zeroed last byte of sun_path as the terminator.
      std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    }
  }
  // A listener of the test's own now sits where the client will look for the agent.
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(fd, 1), 0);
  // The thread accepts one connection, sends a greeting with version 3 and pid 4321, and then
  // closes the connection; the client must decide from the greeting alone.
  std::thread later([fd] {
    const int connection = ::accept(fd, nullptr, nullptr);
    const std::string hello = R"({"type": "hello", "version": 3, "pid": 4321})"
                              "\n";
    [[maybe_unused]] auto sent = ::send(connection, hello.data(), hello.size(), MSG_NOSIGNAL);
    ::close(connection);
  });
  // This call blocks until the client has run, after which the thread has finished and can be
  // joined.
  const auto applied = onDesktop({"apply", "Work"});
  later.join();
  ::close(fd);
  EXPECT_EQ(applied.exitCode, 1);
  // The message names the pid from the fake greeting and both protocol versions.
  EXPECT_EQ(applied.err,
            "The running agent (process 4321) speaks version 3 of the agent protocol, and this "
            "stowmere version 2. Restart the agent (“stowmere run”) so that both are the same "
            "version of Stowmere.\n");
}

// A real second user, where the tests run as root: the agent refuses it before reading a byte.
TEST_F(AgentSocketTest, AnotherUsersConnectionIsRefused) {
  // Switching to a second user needs setuid, so without root the test skips.
  if (::getuid() != 0) GTEST_SKIP() << "needs root to act as a second user";
  auto agent = startAgent();
  const auto path = socketPath();
  // Let the other user reach the socket at all; the agent's own check is what must refuse it.
  for (auto folderOnTheWay = path.parent_path(); folderOnTheWay != fs::path("/");
       folderOnTheWay = folderOnTheWay.parent_path()) {
    struct stat status {};
    ::stat(folderOnTheWay.c_str(), &status);
    ::chmod(folderOnTheWay.c_str(), (status.st_mode & 07777) | 0011);
  }
  ::chmod(path.c_str(), 0666);

  // The child writes everything it receives into this pipe; the parent reads the pipe and checks
  // it.
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(answer[0]);
    // setgid comes before setuid, because once the uid is dropped the gid can no longer be
    // changed. Exit codes 3 and 4 tell failures to switch user or to connect apart from success.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) ::_exit(4);
    const std::string request = "{\"version\": 2, \"command\": \"status\"}\n";
    // The agent may have closed the connection already: no SIGPIPE for that.
    [[maybe_unused]] auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[4096];
    ssize_t length = 0;
    // Reads until the agent closes the connection, so every byte of the answer is forwarded to the
    // parent.
    while ((length = ::read(fd, buffer, sizeof buffer)) > 0) {
      [[maybe_unused]] auto copied = ::write(answer[1], buffer, static_cast<std::size_t>(length));
    }
    ::_exit(0);
  }
  ::close(answer[1]);
  std::string received;
  char buffer[4096];
  // The parent closed its write end at 462, so this read sees end-of-file once the child exits.
  for (ssize_t length = 0; (length = ::read(answer[0], buffer, sizeof buffer)) > 0;)
    received.append(buffer, static_cast<std::size_t>(length));
  ::close(answer[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the second user could not connect";
  const auto refusal = json::parse(received);  // one line, and then the connection ends
  EXPECT_EQ(refusal.at("code"), "refused");
  EXPECT_THAT(refusal.at("message").get<std::string>(), HasSubstr("only answers"));
  // No request was logged, which shows the agent refused the connection before reading its
  // request.
  EXPECT_THAT(agent.err(), Not(HasSubstr(kRequestLog)));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

}  // namespace
}  // namespace stowmere::testing
