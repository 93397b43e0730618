/*
 * Tests the workspace lifecycle monitor through a notifier driven by hand. Wake and session-active
 * events are delivered through the handler the monitor registered at start. Together they give one
 * resume, one second after the last event. Events sent before start are ignored, and destroying
 * the monitor stops the notifier and drops the pending resume.
 */
#include "automation/workspace_lifecycle_monitor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "virtual_main_loop.h"

namespace stowmere::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WorkspaceLifecycleMonitorTest : public ::testing::Test, protected VirtualMainLoop {
 protected:
  FakeNotifier<WorkspaceEventNotifying, WorkspaceEvent> events;
  std::vector<std::chrono::milliseconds> resumes;
  // The monitor waits 1 s. Each resume records the virtual time it ran, so the test sees both how
  // many resumes there were and when.
  std::unique_ptr<WorkspaceLifecycleMonitor> monitor = std::make_unique<WorkspaceLifecycleMonitor>(
      &events, mainLoop, 1s, [this] { resumes.push_back(elapsed()); });
};

TEST_F(WorkspaceLifecycleMonitorTest, AWakeAndAnUnlockResumeOnceAfterTheLast) {
  monitor->start();
  events.handler(WorkspaceEvent::wake);
  // The unlock at 300 ms restarts the 1 s wait, so the single resume lands at 1300 ms rather than
  // at 1000 ms.
  mainLoop.advanceBy(300ms);
  events.handler(WorkspaceEvent::sessionActive);
  mainLoop.advanceBy(5s);
  EXPECT_THAT(resumes, ElementsAre(1300ms));
}

TEST_F(WorkspaceLifecycleMonitorTest, IgnoresEventsBeforeStartAndNothingRunsAfterDestruction) {
  monitor->eventReceived(WorkspaceEvent::wake);
  mainLoop.advanceBy(5s);
  EXPECT_THAT(resumes, IsEmpty());

  monitor->start();
  events.handler(WorkspaceEvent::wake);
  // Destroying the monitor while a resume is pending must keep that resume from ever running.
  monitor.reset();
  mainLoop.advanceBy(5s);
  EXPECT_TRUE(events.stopped);
  EXPECT_THAT(resumes, IsEmpty());
}

}  // namespace
}  // namespace stowmere::testing
