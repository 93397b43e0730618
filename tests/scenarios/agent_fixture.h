#pragma once

// The agent as a user runs it: a demo desktop with the layout "Work" saved and applied
// automatically, and `stowmere` with the test's own layout, preferences and runtime folders.

#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/process.h"
#include "support/temporary_folder.h"

namespace stowmere::testing {

inline constexpr const char* kStudio = "9A1B7F3C-5E2D-4F6A-8B1C-3D4E5F6A7B8C";
// Generous: the agent waits for the displays to settle (about 0.75 s) and then applies in real
// time, on a machine that may be busy with other tests.
inline constexpr auto kPatience = std::chrono::seconds(30);

class AgentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::mkdir((folder / "run").c_str(), 0700);
    ::mkdir((folder / "agent").c_str(), 0700);
    ASSERT_EQ(stowmere({"sim", "init", world, "--preset", "demo"}).exitCode, 0);
    const auto saved = stowmere({"--window-system", "sim:" + world, "save", "Work"});
    ASSERT_EQ(saved.exitCode, 0) << saved.err;
    const auto automatic = stowmere({"--window-system", "sim:" + world, "auto", "Work", "on"});
    ASSERT_EQ(automatic.exitCode, 0) << automatic.err;
  }

  // stowmere --data-dir … --config-dir … ARGS
  ProcessResult stowmere(std::vector<std::string> args) const {
    return runStowmere(withFolders(std::move(args)), environment());
  }
  // stowmere --window-system sim:WORLD --data-dir … --config-dir … ARGS
  ProcessResult onDesktop(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--window-system", "sim:" + world});
    return stowmere(std::move(args));
  }
  std::vector<std::string> withFolders(std::vector<std::string> args) const {
    args.insert(args.begin(), {"--data-dir", (folder / "data").string(), "--config-dir",
                               (folder / "config").string()});
    return args;
  }
  std::map<std::string, std::string> environment() const {
    return {{"XDG_RUNTIME_DIR", (folder / "run").string()}, {"DISPLAY", ""}};
  }
  std::vector<std::string> agentArguments() const {
    return withFolders({"--window-system", "sim:" + world, "run"});
  }
  // Starts the agent and waits until it has applied "Work" at start, which it does once it runs.
  RunningProcess startAgent(const std::string& name = "agent") const {
    ::mkdir((folder / name).c_str(), 0700);
    auto agent = startStowmere(agentArguments(), folder / name, environment());
    EXPECT_TRUE(agent.waitForOutput("“Work” was applied automatically.", kPatience))
        << agent.out() << agent.err();
    return agent;
  }

  // Every window's display and frame.
  nlohmann::json places() const {
    const auto shown = stowmere({"sim", "show", world, "--json"});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    nlohmann::json result = nlohmann::json::object();
    const auto desktop = nlohmann::json::parse(shown.out);
    for (const auto& window : desktop.at("windows")) {
      result[std::to_string(window.at("id").get<std::int64_t>())] = {window.at("display"),
                                                                     window.at("frame")};
    }
    return result;
  }

  TemporaryFolder folder;
  std::string world = (folder / "world.json").string();
};

}  // namespace stowmere::testing
