// Every command a client can ask for completes once with its own outcome: the notice it showed
// (or, for a refusal the views never show, the one its caller is told), the report or plan, and
// the class the command line exits with. Each row compares the outcome with what that command
// says, never with the state before and after it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/app_model_harness.h"

namespace stowmere {
namespace {

using testing::ModelHarness;

// One row per command: what to arrange, how to issue the command with a completion, and what that
// single completion must carry.
struct OutcomeCase {
  std::string name;
  // What the row needs before its command: "Work" is saved on the demo desktop already.
  std::function<void(ModelHarness&)> arrange;
  // Receives the completion the test records, and must hand it to the model call it makes.
  std::function<void(ModelHarness&, CommandCompletion)> command;
  std::optional<UserNotice> notice;
  OutcomeClass outcomeClass;
  // Only "Apply" expects a report and only "DryRun" a plan; both count the demo desktop's 9
  // windows.
  bool hasReport = false;
  bool hasPlan = false;
};
// Lets gtest name a failing row by its name instead of dumping its function members.
void PrintTo(const OutcomeCase& row, std::ostream* out) { *out << row.name; }

void nothing(ModelHarness&) {}
// Moves the world's windows so an apply or plan has windows out of place.
void shuffle(ModelHarness& harness) {
  harness.edit([](World& world) { userShuffle(world, 7); });
}
// Shuffles and then applies "Work" to the end, leaving a previous arrangement for "Undo" to bring
// back.
void applied(ModelHarness& harness) {
  shuffle(harness);
  harness.model->applyProfile(harness.profile("Work"));
  harness.settle();
}
// With automatic Space rearrangement on, turning automatic apply on is refused rather than failed.
void unstableDesktopOrder(ModelHarness& harness) {
  harness.spaceOrder.status = SpaceOrderSafetyStatus::automaticRearrangementEnabled;
}

// Every row starts after "Work" has been saved on the demo desktop. The "Save" notice names the
// one full-screen window the demo desktop leaves out of a layout.
const OutcomeCase kCases[] = {
    {"Save", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->setProfileName("Home");
       h.model->saveCurrentLayout(std::move(done));
     },
     testing::success(
        "“Home” was saved.\n1 window was left out: Keynote “Roadmap” is full screen."), OutcomeClass::success},
    {"SaveADuplicate", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->setProfileName("Work");
       h.model->saveCurrentLayout(std::move(done));
     },
     testing::failure("A layout named “Work” already exists."), OutcomeClass::failure},
    {"Update", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->updateProfile(h.profile("Work"), std::move(done));
     },
     testing::success("“Work” was updated."), OutcomeClass::success},
    {"Rename", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->renameProfile(h.profile("Work"), "Office", std::move(done));
     },
     testing::success("The layout was renamed."), OutcomeClass::success},
    {"Delete", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->deleteProfile(h.profile("Work"), std::move(done));
     },
     testing::success("“Work” was deleted."), OutcomeClass::success},
    {"Recover",
     [](ModelHarness& h) {
       // One update with no completion, settled, gives "Work" a previous version for "Recover" to
       // bring back.
       h.model->updateProfile(h.profile("Work"));
       h.settle();
     },
     [](ModelHarness& h, CommandCompletion done) {
       h.model->recoverPreviousVersion(h.profile("Work"), std::move(done));
     },
     testing::success("The previous version was recovered. Apply it when you’re ready."),
     OutcomeClass::success},
    {"AutomaticOn", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->setAutomaticApply(h.profile("Work"), true, std::move(done));
     },
     testing::success("“Work” will be applied automatically when these displays are connected."),
     OutcomeClass::success},
    {"AutomaticOff", nothing,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->setAutomaticApply(h.profile("Work"), false, std::move(done));
     },
     testing::success("“Work” will no longer be applied automatically."), OutcomeClass::success},
    {"AutomaticOnWithAnUnstableDesktopOrder", unstableDesktopOrder,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->setAutomaticApply(h.profile("Work"), true, std::move(done));
     },
     testing::warning("Turn off “Automatically rearrange Spaces based on most recent use” in "
                      "System Settings > Desktop & Dock, then try again."),
     OutcomeClass::refused},
    {"Apply", shuffle,
     [](ModelHarness& h, CommandCompletion done) {
       h.model->applyProfile(h.profile("Work"), std::move(done));
     },
     testing::success("“Work” was applied."), OutcomeClass::success, true},
    {"ApplyWithoutAccess",
     [](ModelHarness& h) { h.accessibility.trusted = false; },
     [](ModelHarness& h, CommandCompletion done) {
       // Without access the model asks for it; the outcome is refused, with the instruction as an
       // info notice.
       h.model->applyProfile(h.profile("Work"), std::move(done));
     },
     testing::info("Allow Stowmere in System Settings > Privacy & Security > Accessibility."),
     OutcomeClass::refused},
    {"DryRun", shuffle,
     [](ModelHarness& h, CommandCompletion done) {
       // A plan changes nothing, so the row expects a plan and no report.
       h.model->planApply(h.profile("Work"), std::move(done));
     },
     testing::info("Applying “Work” would place 9 windows. Nothing was changed."),
     OutcomeClass::success, false, true},
    {"Undo", applied,
     [](ModelHarness& h, CommandCompletion done) { h.model->undoLastLayout(std::move(done)); },
     testing::success("Your windows are back in their previous positions."),
     OutcomeClass::success},
    // The views offer no undo then and show nothing; whoever asked is told.
    {"UndoWithNothingToUndo", nothing,
     [](ModelHarness& h, CommandCompletion done) { h.model->undoLastLayout(std::move(done)); },
     testing::failure("There’s nothing to undo."), OutcomeClass::failure},
    {"Status", nothing,
     [](ModelHarness& h, CommandCompletion done) { h.model->refreshStatus(std::move(done)); },
     std::nullopt, OutcomeClass::success},
};

class CommandOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

// Each row runs on a fresh harness with "Work" saved, then its own arrangement, then its command,
// settled until the background work is done.
TEST_P(CommandOutcomeTest, CompletesOnceWithItsOwnOutcome) {
  const auto& row = GetParam();
  ModelHarness harness;
  harness.start();
  harness.save("Work");
  row.arrange(harness);

  std::vector<CommandOutcome> outcomes;
  row.command(harness, [&](const CommandOutcome& outcome) { outcomes.push_back(outcome); });
  harness.settle();

  // Asserting on exactly one recorded outcome catches a completion that is dropped or called
  // twice.
  ASSERT_EQ(outcomes.size(), 1u);
  const auto& outcome = outcomes[0];
  EXPECT_EQ(outcome.notice, row.notice);
  EXPECT_EQ(outcome.outcomeClass, row.outcomeClass);
  EXPECT_EQ(outcome.report.has_value(), row.hasReport);
  EXPECT_EQ(outcome.plan.has_value(), row.hasPlan);
  if (row.hasReport) {
    EXPECT_EQ(outcome.report->restored, 9);
  }
  if (row.hasPlan) {
    EXPECT_EQ(outcome.plan->placedCount(), 9);
  }
}

// The row's name becomes the test's suffix, so names must be unique and made only of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Commands, CommandOutcomeTest, ::testing::ValuesIn(kCases),
                         [](const auto& row) { return row.param.name; });

// A command refused while another operation runs completes at once as refused, with no notice of
// its own, although a notice is shown (the running save's, once it ends): the outcome is the
// command's own.
TEST(CommandOutcomeBusyTest, ARefusalWhileBusyCompletesAtOnceAsRefused) {
  ModelHarness harness;
  harness.start();
  harness.save("Work");
  const auto work = harness.profile("Work");
  harness.model->setProfileName("Home");
  // Saved without a completion and not yet settled, so the model stays busy with it for the calls
  // below.
  harness.model->saveCurrentLayout();
  ASSERT_TRUE(harness.model->state().isBusy);

  std::vector<std::pair<std::string, CommandOutcome>> outcomes;
  // Each completion keeps its own copy of the name and shares `outcomes` by reference, so the
  // order of entries shows the order of completion.
  const auto record = [&](std::string name) {
    return [&outcomes, name](const CommandOutcome& outcome) {
      outcomes.emplace_back(name, outcome);
    };
  };
  auto& model = *harness.model;
  // A second save is refused like any other command while the first one runs.
  model.saveCurrentLayout(record("save"));
  model.updateProfile(work, record("update"));
  model.renameProfile(work, "Office", record("rename"));
  model.deleteProfile(work, record("delete"));
  model.recoverPreviousVersion(work, record("recover"));
  model.setAutomaticApply(work, true, record("auto"));
  model.applyProfile(work, record("apply"));
  model.planApply(work, record("plan"));
  model.undoLastLayout(record("undo"));
  const std::vector<std::string> names{"save",    "update", "rename", "delete", "recover",
                                       "auto",    "apply",  "plan",   "undo"};
  // Every command completes before `settle`, in the order it was issued, as the loop checks name
  // by name.
  ASSERT_EQ(outcomes.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(outcomes[i].first, names[i]);
    EXPECT_EQ(outcomes[i].second, refusedWhileBusy()) << names[i];
  }

  // Settling ends the running save, whose notice is the one shown; a refused command's outcome
  // never took on that notice.
  harness.settle();
  EXPECT_EQ(harness.model->state().notice, testing::success(
        "“Home” was saved.\n1 window was left out: Keynote “Roadmap” is full screen."));
  EXPECT_EQ(outcomes.size(), names.size());  // nothing completes twice
}

}  // namespace
}  // namespace stowmere
