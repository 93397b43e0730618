// The layout commands: each runs the model's command of the same purpose, exactly as the panel's
// button would, waits on the event loop until the command has completed, and prints its outcome. `show` and `status` print what the panel shows for a layout and for the
// setup.

#include <CLI/CLI.hpp>
#include <memory>
#include <nlohmann/json.hpp>

#include "agent/agent_protocol.h"
#include "agent/status_document.h"
#include "cli/agent_client.h"
#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "texts/layout_details.h"
#include "texts/status_texts.h"

namespace stowmere::cli {
namespace {

// One instance serves every layout subcommand: each subcommand binds its options to these fields,
// and each bound action reads them after parsing. Only the fields the chosen subcommand set mean
// anything: newName for rename, onOff for auto, dryRun for apply.
struct LayoutArguments {
  std::string name;
  std::string newName;
  std::string onOff;
  bool dryRun = false;  // apply: only say what it would do
};

// The returned function holds the model by reference, so it must not be called after the session
// that owns the model ends. It passes the display's UUID, saved name and number straight to
// displayName.
texts::DisplayNaming namingOf(const AppModel& model) {
  return [&model](const std::string& uuid, const std::optional<std::string>& saved,
                  std::int64_t number) { return model.displayName(uuid, saved, number); };
}

// An apply's result: the report window by window on standard error (as progress detail: the
// notice on standard output stays the result), or with --json in the object beside the notice.
ExitStatus printApplied(const CommandContext& context, const CommandOutcome& outcome) {
  // Starts as an empty object, so printOutcome always receives an object, even when the outcome
  // carries no report.
  nlohmann::json extra = nlohmann::json::object();
  if (const auto& report = outcome.report) {
    // The report goes into the JSON extra in both modes. Without --json its events are also
    // written to standard error, one message per line, so standard output keeps only the notice.
    extra["report"] = agent::reportToJson(*report);
    if (!context.options.json) {
      for (const auto& event : report->events) context.streams.err << event.message << '\n';
    }
  }
  return printOutcome(context, outcome, std::move(extra));
}

// An agent's answer as the outcome it reports.
CommandOutcome outcomeOfAnswer(const agent::Result& result) {
  // The report is copied over so that an apply run by the agent prints the same window-by-window
  // report as one run in this process.
  auto outcome = outcomeOf(result.notice, result.outcome);
  outcome.report = result.report;
  return outcome;
}

// Through the running agent when there is one, with its result printed by `print`; otherwise
// `inProcess`.
ExitStatus routed(const CommandContext& context, const agent::Request& request,
                  const std::function<ExitStatus(const agent::Result&)>& print,
                  const std::function<ExitStatus()>& inProcess) {
  // throughAgent gives no status when no agent listens or the agent works on another desktop; only
  // then does the command run here. Failing to talk to an agent that does listen returns a failure
  // status and does not fall back.
  if (const auto status = throughAgent(context, request, print)) return *status;
  return inProcess();
}

// The lambda holds the context by reference and is only called during the command's own call,
// while the context is alive.
std::function<ExitStatus(const agent::Result&)> printingNotice(const CommandContext& context) {
  return [&context](const agent::Result& result) {
    return printOutcome(context, outcomeOfAnswer(result));
  };
}

// A dry run's result: with --json the plan in the object beside the notice, otherwise its lines
// before the notice. Printed the same whether the agent planned or this process did.
ExitStatus printPlanned(const CommandContext& context, const CommandOutcome& outcome,
                        const std::optional<agent::PlanAnswer>& plan) {
  nlohmann::json extra = nlohmann::json::object();
  // Without a plan only the notice is printed. With --json the plan document goes beside the
  // notice; otherwise its lines go to standard output before the notice.
  if (plan && context.options.json) extra["plan"] = plan->document;
  if (plan && !context.options.json) {
    for (const auto& line : plan->lines) context.streams.out << line << '\n';
  }
  return printOutcome(context, outcome, std::move(extra));
}

// A command on the stored layouts: through the running agent when there is one, so that its
// model stays right and no change of it races another; otherwise in-process, the outcome of the
// model's command printed.
ExitStatus onStoredLayouts(const CommandContext& context, const agent::Request& request,
                           const std::function<void(ModelSession&, CommandCompletion)>& command) {
  // In-process these commands need only the layout store (storeOnly), not the window system.
  // session.run hands the completion to `command` and waits on the loop until the model's command
  // calls it.
  return routed(context, request, printingNotice(context), [&] {
    return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
      return printOutcome(context, session.run([&](CommandCompletion done) {
        command(session, std::move(done));
      }));
    });
  });
}

ExitStatus save(const CommandContext& context, const LayoutArguments& arguments) {
  // The agent request carries just the name. In-process, the model's profile name is set first,
  // because saveCurrentLayout takes no name and saves under the one the model holds.
  return routed(context, {agent::Command::save, arguments.name}, printingNotice(context), [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      return printOutcome(context, session.run([&](CommandCompletion done) {
        session.model().setProfileName(arguments.name);
        session.model().saveCurrentLayout(std::move(done));
      }));
    });
  });
}

ExitStatus update(const CommandContext& context, const LayoutArguments& arguments) {
  return routed(context, {agent::Command::update, arguments.name}, printingNotice(context), [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      // The layout is looked up by name before the model's command starts, and that one copy is
      // what updateProfile receives.
      const auto layout = session.layoutNamed(arguments.name);
      return printOutcome(context, session.run([&](CommandCompletion done) {
        session.model().updateProfile(layout, std::move(done));
      }));
    });
  });
}

ExitStatus apply(const CommandContext& context, const LayoutArguments& arguments) {
  // A dry run sends the plan command instead of apply and returns here, so no apply request is
  // ever built for it.
  if (arguments.dryRun) {
    // Through the agent too: it plans on the windows as they are once its running operation has
    // ended, and names the displays as it knows them.
    const auto printPlan = [&](const agent::Result& result) {
      return printPlanned(context, outcomeOfAnswer(result), result.plan);
    };
    return routed(context, {agent::Command::plan, arguments.name}, printPlan, [&] {
      return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
        const auto layout = session.layoutNamed(arguments.name);
        const auto outcome = session.run([&](CommandCompletion done) {
          session.model().planApply(layout, std::move(done));
        });
        std::optional<agent::PlanAnswer> plan;
        // Converted with the model's own display naming, so the in-process plan reads exactly like
        // the PlanAnswer an agent sends.
        if (outcome.plan) plan = agent::planAnswer(*outcome.plan, session.model().displayNaming());
        return printPlanned(context, outcome, plan);
      });
    });
  }
  // Prints the agent's answer through printApplied, so the report comes out as it does for an
  // in-process apply.
  const auto printResult = [&](const agent::Result& result) {
    return printApplied(context, outcomeOfAnswer(result));
  };
  return routed(context, {agent::Command::apply, arguments.name}, printResult, [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      const auto layout = session.layoutNamed(arguments.name);
      return printApplied(context, session.run([&](CommandCompletion done) {
        session.model().applyProfile(layout, std::move(done));
      }));
    });
  });
}

ExitStatus rename(const CommandContext& context, const LayoutArguments& arguments) {
  // The new name travels in its own field of the request; the positional name stays the layout to
  // rename.
  agent::Request request{agent::Command::rename, arguments.name};
  request.newName = arguments.newName;
  return onStoredLayouts(context, request, [&](ModelSession& session, CommandCompletion done) {
    session.model().renameProfile(session.layoutNamed(arguments.name), arguments.newName,
                                  std::move(done));
  });
}

ExitStatus remove(const CommandContext& context, const LayoutArguments& arguments) {
  return onStoredLayouts(context, {agent::Command::remove, arguments.name}, [&](ModelSession& session, CommandCompletion done) {
    session.model().deleteProfile(session.layoutNamed(arguments.name), std::move(done));
  });
}

ExitStatus recover(const CommandContext& context, const LayoutArguments& arguments) {
  return onStoredLayouts(context, {agent::Command::recover, arguments.name}, [&](ModelSession& session, CommandCompletion done) {
    session.model().recoverPreviousVersion(session.layoutNamed(arguments.name), std::move(done));
  });
}

ExitStatus automatic(const CommandContext& context, const LayoutArguments& arguments) {
  agent::Request request{agent::Command::automatic, arguments.name};
  // CLI11 accepts only "on" or "off" for STATE, so this is true for "on" and false for "off"; the
  // same test feeds the in-process call below.
  request.on = arguments.onOff == "on";
  return onStoredLayouts(context, request, [&](ModelSession& session, CommandCompletion done) {
    session.model().setAutomaticApply(session.layoutNamed(arguments.name),
                                      arguments.onOff == "on", std::move(done));
  });
}

// show never goes through the agent: it only reads stored layouts, so it runs in-process with the
// store alone.
ExitStatus show(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    const auto layout = session.layoutNamed(arguments.name);
    const auto naming = namingOf(session.model());
    const auto details = texts::layoutDetails(layout, naming);
    auto& out = context.streams.out;
    if (context.options.json) {
      nlohmann::json displays = nlohmann::json::array();
      for (const auto& display : details) {
        nlohmann::json desktops = nlohmann::json::array();
        for (const auto& space : display.spaces) {
          // One JSON entry per Desktop of a display, keyed by its ordinal, with the application
          // text and whether it is empty.
          desktops.push_back({{"ordinal", space.ordinal},
                              {"applicationsText", space.applicationsText},
                              {"isEmpty", space.isEmpty}});
        }
        displays.push_back(
            {{"uuid", display.uuid},
             {"title", display.title},
             {"aspectRatio",
              display.aspectRatio ? nlohmann::json(*display.aspectRatio) : nlohmann::json()},
             {"desktops", std::move(desktops)}});
      }
      // The whole document is printed indented by two spaces: the stored profile, the two text
      // lines, the previous-version flag and the displays.
      out << nlohmann::json{{"profile", profileToJson(layout)},
                            {"displayLine", texts::displayLine(layout, naming)},
                            {"summaryLine", texts::summaryLine(layout)},
                            {"hasPreviousVersion",
                             session.state().profilesWithPreviousVersion.contains(layout.name)},
                            {"displays", std::move(displays)}}
                 .dump(2)
          << '\n';
      return ExitStatus::success;
    }
    out << layout.name << '\n'
        << texts::displayLine(layout, naming) << '\n'
        << texts::summaryLine(layout) << '\n';
    // This line and the next one appear only when they apply; a layout with neither prints just
    // its three heading lines.
    if (layout.autoRestoreEnabled)
      out << localized("Applied automatically when these displays are connected") << '\n';
    if (session.state().profilesWithPreviousVersion.contains(layout.name)) {
      out << localized("Previous version kept") << '\n';
    }
    for (const auto& display : details) {
      // Each display starts after a blank line, as its title, a middle dot and the count of its
      // Desktops.
      out << '\n'
          << display.title << " · "
          << texts::desktopCountText(static_cast<std::int64_t>(display.spaces.size())) << '\n';
      for (const auto& space : display.spaces) {
        out << "  " << localized("Desktop {}", space.ordinal) << ": " << space.applicationsText
            << '\n';
      }
    }
    return ExitStatus::success;
  });
}

// The setup conditions as `status` tells them; the document has every one of them.
std::vector<texts::SetupCondition> conditionsOf(const nlohmann::json& document) {
  // A key missing from the document counts as a condition not met, since value() falls back to
  // false.
  return texts::setupConditions(document.value("accessibilityTrusted", false),
                             document.value("separateSpacesEnabled", false),
                             document.value("spaceOrderStable", false));
}

// Anything but a string, such as JSON null, counts as no text.
std::optional<std::string> optionalText(const nlohmann::json& value) {
  return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// The status as text, from its document: in-process and through the agent alike.
ExitStatus printStatus(const CommandContext& context, const nlohmann::json& document) {
  auto& out = context.streams.out;
  // With --json the document is printed as it came, whether the agent built it or this process
  // did.
  if (context.options.json) {
    out << document.dump(2) << '\n';
    return ExitStatus::success;
  }
  const auto& windowSystem = document.at("windowSystem");
  // value() falls back to an empty line when the key is missing, while at() on windowSystem, its
  // name and identifier, and displays throws when those keys are absent.
  out << document.value("runtimeMessage", "") << '\n';
  out << texts::windowSystemLine(optionalText(windowSystem.at("name")),
                              windowSystem.value("reason", ""))
      << '\n';
  // The window manager section is printed only when it is an object; each of its lines appears
  // only when the matching field holds a string.
  if (const auto manager = document.value("windowManager", nlohmann::json()); manager.is_object()) {
    if (const auto name = optionalText(manager.value("name", nlohmann::json())))
      out << texts::windowManagerLine(*name) << '\n';
    if (const auto limitation = optionalText(manager.value("limitation", nlohmann::json())))
      out << "✗ " << *limitation << '\n';
  }
  // shownSetupConditions picks which conditions to show, given the window system identifier; each
  // one it returns is marked ✓ when met and ✗ otherwise.
  for (const auto& condition : texts::shownSetupConditions(
           conditionsOf(document), optionalText(windowSystem.at("identifier")))) {
    out << (condition.met ? "✓ " : "✗ ") << condition.title << ": " << condition.line << '\n';
  }
  for (const auto& display : document.at("displays")) {
    out << "  " << display.value("name", "") << " (" << display.value("uuid", "") << ")\n";
  }
  return ExitStatus::success;
}

ExitStatus status(const CommandContext& context) {
  const auto print = [&](const agent::Result& result) {
    // An agent answer without a status document is reported as a failure rather than printed as an
    // empty status.
    if (!result.status) return reportFailure(context, localized("The agent sent no status."));
    return printStatus(context, *result.status);
  };
  return routed(context, {agent::Command::status, {}}, print, [&] {
    return inSession(context, WindowSystemNeed::reported, [&](ModelSession& session) {
      // The in-process document is built from the session's state and window system choice; a
      // notice is added only when the state holds one, so the key can be missing.
      auto document = agent::statusDocument(session.state(), session.windowSystemChoice());
      if (const auto& notice = session.state().notice)
        document["notice"] = agent::noticeToJson(*notice);
      return printStatus(context, document);
    });
  });
}

// Every subcommand made here requires the layout's name as its first positional argument, written
// into the shared arguments.
CLI::App* withName(CLI::App& app, const char* command, const char* description,
                   LayoutArguments& arguments) {
  auto* subcommand = app.add_subcommand(command, description);
  subcommand->add_option("NAME", arguments.name, "the layout's name")->required();
  return subcommand;
}

}  // namespace

std::vector<CommandRegistration> addLayoutCommands(CLI::App& app) {
  // Held by a shared pointer because each action lambda keeps a copy, so the object outlives this
  // function. CLI11 writes into its fields through the options bound below while parsing.
  auto arguments = std::make_shared<LayoutArguments>();
  auto& args = *arguments;
  // Adapts a two-argument action into a CommandAction that reads the shared arguments when it
  // runs, which is after parsing.
  auto bind = [arguments](ExitStatus (*action)(const CommandContext&, const LayoutArguments&)) {
    return
        [arguments, action](const CommandContext& context) { return action(context, *arguments); };
  };
  std::vector<CommandRegistration> commands;
  commands.push_back(
      {withName(app, "show", "the displays and Desktops of a layout", args), bind(show)});
  commands.push_back(
      {withName(app, "save", "save the current windows as a new layout", args), bind(save)});
  commands.push_back(
      {withName(app, "update", "save the current windows into a layout", args), bind(update)});
  auto* applyCommand = withName(app, "apply", "put the windows where a layout has them", args);
  applyCommand->add_flag("--dry-run", args.dryRun,
                         "only say what applying would do; nothing changes");
  commands.push_back({applyCommand, bind(apply)});
  auto* renameCommand = withName(app, "rename", "give a layout another name", args);
  renameCommand->add_option("NEW", args.newName, "the new name")->required();
  commands.push_back({renameCommand, bind(rename)});
  commands.push_back({withName(app, "delete", "delete a layout", args), bind(remove)});
  commands.push_back(
      {withName(app, "recover", "swap a layout with its previous version", args), bind(recover)});
  auto* autoCommand =
      withName(app, "auto", "apply a layout automatically when its displays are connected", args);
  autoCommand->add_option("STATE", args.onOff, "on or off")
      ->required()
      ->check(CLI::IsMember({"on", "off"}));
  commands.push_back({autoCommand, bind(automatic)});
  // status takes no name, so its action is registered directly without bind.
  commands.push_back(
      {app.add_subcommand("status", "the runtime, the setup conditions and the displays"), status});
  return commands;
}

}  // namespace stowmere::cli
