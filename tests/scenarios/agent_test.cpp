// The agent as a user runs it: `stowmere run` on a simulated desktop, with its displays
// disconnected and connected again, a wake after the windows were scattered, and SIGTERM at the
// end; every other step is the real binary too.

#include <csignal>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent_fixture.h"

namespace stowmere::testing {
namespace {

using ::testing::HasSubstr;

TEST_F(AgentTest, PutsTheWindowsBackWhenTheDisplayReturnsAndAfterWake) {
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
  // And so is one for the same desktop with layouts of its own: both would act on every wake.
  const auto elsewhere =
      runStowmere({"--data-dir", (folder / "other-data").string(), "--config-dir",
                   (folder / "other-config").string(), "--window-system", "sim:" + world, "run"},
                  environment());
  EXPECT_EQ(elsewhere.exitCode, 1);
  EXPECT_THAT(elsewhere.err,
              HasSubstr("already running (process " + std::to_string(agent.pid())));

  agent.signal(SIGTERM);
  EXPECT_EQ(agent.wait(kPatience), 0) << agent.err();
}

// Ending the agent while it applies stops the apply through its token and waits for it: the
// agent exits 0 and the desktop's file is whole.
TEST_F(AgentTest, SigtermDuringAnApplyStopsItAndEndsCleanly) {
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
