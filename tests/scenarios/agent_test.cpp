// The agent as a user runs it: `stowmere run` on a simulated desktop, with its displays
// disconnected and connected again, a wake after the windows were scattered, and SIGTERM at the
// end; every other step is the real binary too.

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::HasSubstr;

constexpr const char* kStudio = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";
// Generous: the agent waits for the displays to settle (about 0.75 s) and then applies in real
// time, on a machine that may be busy with other tests.
constexpr auto kPatience = 30s;

class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(stowmere({"sim", "init", world, "--preset", "demo"}).exitCode, 0);
    const auto saved = stowmere({"--window-system", "sim:" + world, "save", "Work"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto automatic = stowmere({"--window-system", "sim:" + world, "auto", "Work", "on"});
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
  }

  ProcessResult stowmere(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", (folder / "data").string(), "--config-dir",
                               (folder / "config").string()});
    return runStowmere(args, environment());
  }
  std::map<std::string, std::string> environment() const {
    return {{"XDG_RUNTIME_DIR", (folder / "run").string()}};
  }
  std::vector<std::string> agentArguments() const {
    return {"--data-dir",
            (folder / "data").string(),
            "--config-dir",
            (folder / "config").string(),
            "--window-system",
            "sim:" + world,
            "run"};
  }

  // Every window's display and frame.
  json places() const {
    const auto shown = stowmere({"sim", "show", world, "--json"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    json result = json::object();
    const auto desktop = json::parse(shown.out);
    for (const auto& window : desktop.at("windows")) {
      result[std::to_string(window.at("id").get<std::int64_t>())] = {window.at("display"),
                                                                     window.at("frame")};
    }
    return result;
  }

  TemporaryFolder folder;
  std::string world = (folder / "world.json").string();
};

TEST_F(AgentTest, PutsTheWindowsBackWhenTheDisplayReturnsAndAfterWake) {
  ::mkdir((folder / "run").c_str(), 0700);
  ::mkdir((folder / "agent").c_str(), 0700);
  const auto saved = places();
  auto agent = startStowmere(agentArguments(), folder / "agent", environment());
  const auto applied = "“Work” was applied automatically.";
  // At start the windows are already where the layout has them: nothing is moved, but the start
  // counts as an apply for that topology.
  ASSERT_TRUE(agent.waitForOutput(applied, kPatience)) << agent.out() << agent.err();

  ASSERT_EQ(stowmere({"sim", "disconnect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(agent.waitForOutput("External Display Disconnected", kPatience))
      << agent.out() << agent.err();
  ASSERT_EQ(stowmere({"sim", "connect", world, kStudio}).exitCode, 0);
  ASSERT_TRUE(agent.waitForOutput("Work Applied: Your windows were moved to their saved positions.",
                                  kPatience))
      << agent.out() << agent.err();
  EXPECT_THAT(agent.out(), HasSubstr("External Display Connected: A matching layout will be "
                                     "applied automatically when available."));
  ASSERT_TRUE(agent.waitForOutput(applied, kPatience, 2));
  EXPECT_EQ(places(), saved);

  ASSERT_EQ(stowmere({"sim", "shuffle", world, "--seed", "3"}).exitCode, 0);
  ASSERT_NE(places(), saved);
  ASSERT_EQ(stowmere({"sim", "wake", world}).exitCode, 0);
  ASSERT_TRUE(agent.waitForOutput(applied, kPatience, 3)) << agent.out() << agent.err();
  EXPECT_EQ(places(), saved);
  // Each automatic decision is in the log.
  EXPECT_THAT(agent.err(), HasSubstr("started (matched_profile)"));

  // A second agent for the same layouts is refused while the first runs.
  const auto second = stowmere({"--window-system", "sim:" + world, "run"});
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_THAT(second.err, HasSubstr("already running (process " + std::to_string(agent.pid())));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

// Ending the agent while it applies stops the apply through its token and waits for it: the
// agent exits 0 and the desktop's file is whole.
TEST_F(AgentTest, SigtermDuringAnApplyStopsItAndEndsCleanly) {
  ::mkdir((folder / "run").c_str(), 0700);
  ::mkdir((folder / "agent").c_str(), 0700);
  auto agent = startStowmere(agentArguments(), folder / "agent", environment());
  ASSERT_TRUE(agent.waitForOutput("“Work” was applied automatically.", kPatience))
      << agent.out() << agent.err();
  // Terminal has to be opened again: the apply then waits for its windows.
  ASSERT_EQ(stowmere({"sim", "quit", world, "com.apple.Terminal"}).exitCode, 0);
  ASSERT_EQ(stowmere({"sim", "wake", world}).exitCode, 0);
  ASSERT_TRUE(agent.waitForError("Opening apps…", kPatience, 2)) << agent.err();

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
  EXPECT_THAT(agent.out(), HasSubstr("The layout was stopped before it finished."));
  EXPECT_EQ(stowmere({"sim", "show", world}).exitCode, 0);
}

}  // namespace
}  // namespace stowmere::testing
