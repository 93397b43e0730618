// The layout commands: each runs the model's command of the same purpose, exactly as the panel's
// button would, waits on the event loop until the model has handled its result, and prints the
// notice the model set. `show` and `status` print what the panel shows for a layout and for the
// setup.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <variant>

#include "agent/agent_host.h"
#include "app/agent_protocol.h"
#include "cli/agent_client.h"
#include "cli/command.h"
#include "cli/model_session.h"
#include "model/localization.h"
#include "model/profile_json.h"
#include "restore/restore_planning.h"
#include "restore/window_verification.h"
#include "ui/layout_details.h"
#include "ui/status_texts.h"

namespace stowmere::cli {
namespace {

struct LayoutArguments {
  std::string name;
  std::string newName;
  std::string onOff;
  bool dryRun = false;  // apply: only say what it would do
};

ui::DisplayNaming namingOf(const AppModel& model) {
  return [&model](const std::string& uuid, const std::optional<std::string>& saved,
                  std::int64_t number) { return model.displayName(uuid, saved, number); };
}

// An apply's result: the report window by window on standard error (as progress detail: the
// notice on standard output stays the result), or with --json in the object beside the notice.
ExitStatus printApplied(const CommandContext& context, const std::optional<UserNotice>& notice,
                        const std::optional<RestoreReport>& report) {
  nlohmann::json extra = nlohmann::json::object();
  if (report) {
    extra["report"] = agent::reportToJson(*report);
    if (!context.options.json) {
      for (const auto& event : report->events) context.streams.err << event.message << '\n';
    }
  }
  return printOutcome(context, notice, std::move(extra));
}

// Through the running agent when there is one, with its result printed by `print`; otherwise
// `inProcess`.
ExitStatus routed(const CommandContext& context, const agent::Request& request,
                  const std::function<ExitStatus(const agent::Result&)>& print,
                  const std::function<ExitStatus()>& inProcess) {
  if (const auto status = throughAgent(context, request, print)) return *status;
  return inProcess();
}

std::function<ExitStatus(const agent::Result&)> printingNotice(const CommandContext& context) {
  return [&context](const agent::Result& result) { return printOutcome(context, result.notice); };
}

const char* matchName(WindowMatchReason reason) {
  switch (reason) {
    case WindowMatchReason::folder: return "folder";
    case WindowMatchReason::title: return "title";
    case WindowMatchReason::ordinal: return "ordinal";
    case WindowMatchReason::firstFree: return "firstFree";
  }
  return "firstFree";
}

std::string matchText(WindowMatchReason reason) {
  switch (reason) {
    case WindowMatchReason::folder: return localized("found by its folder");
    case WindowMatchReason::title: return localized("found by its title");
    case WindowMatchReason::ordinal: return localized("found by its place among the app’s windows");
    case WindowMatchReason::firstFree: return localized("the app’s first free window");
  }
  return {};
}

// A planned placement that gets a window, found or still to be opened.
struct PlannedTarget {
  const PendingWindowRestore& target;
  bool opened;  // the window is one its application opens
  bool newDesktop;
};

std::optional<PlannedTarget> plannedTarget(const RestorePlan& plan,
                                           const RestorePlan::Placement& placement) {
  const auto& outcome = placement.outcome.outcome;
  const auto* found = std::get_if<PendingWindowRestore>(&outcome);
  const auto* opened = std::get_if<PreparedRestore::OpenedWindow>(&outcome);
  if (found == nullptr && opened == nullptr) return std::nullopt;
  const auto& target = found ? *found : opened->target;
  const bool newDesktop = std::any_of(
      plan.desktops.begin(), plan.desktops.end(), [&](const RestorePlan::DesktopCreation& d) {
        return d.display.uuid == target.display.uuid && target.spaceOrdinal > d.existing;
      });
  return PlannedTarget{target, opened != nullptr, newDesktop};
}

// The line the apply's report would give for a placement.
RestoreEvent plannedEvent(const RestorePlan::Placement& placement) {
  return std::visit(
      [](const auto& outcome) -> RestoreEvent {
        using T = std::decay_t<decltype(outcome)>;
        if constexpr (std::is_same_v<T, PendingWindowRestore>) {
          return placedEvent(outcome);
        } else if constexpr (std::is_same_v<T, PreparedRestore::OpenedWindow>) {
          return placedEvent(outcome.target);
        } else {
          return outcome.event;
        }
      },
      placement.outcome.outcome);
}

nlohmann::json displayJson(const ManagedDisplay& display) {
  return {{"uuid", display.uuid}, {"index", display.index}};
}

nlohmann::json planJson(const RestorePlan& plan) {
  nlohmann::json placements = nlohmann::json::array();
  for (const auto& placement : plan.placements) {
    const auto& saved = placement.saved;
    nlohmann::json entry{
        {"app", saved.app},
        {"bundleIdentifier",
         saved.bundleIdentifier ? nlohmann::json(*saved.bundleIdentifier) : nlohmann::json()},
        {"title", saved.title},
        {"event", agent::restoreEventToJson(plannedEvent(placement))}};
    const auto& outcome = placement.outcome.outcome;
    if (const auto planned = plannedTarget(plan, placement)) {
      const auto& target = planned->target;
      entry["outcome"] = "place";
      entry["window"] = planned->opened ? nlohmann::json()
                                        : nlohmann::json{{"number", target.windowID},
                                                         {"title", target.windowTitle}};
      entry["match"] = planned->opened ? "openedWindow" : matchName(target.match);
      entry["display"] = displayJson(target.display);
      entry["desktop"] = target.spaceOrdinal;
      entry["newDesktop"] = planned->newDesktop;
      const auto frame = targetFrame(target);
      entry["frame"] = frame ? nlohmann::json{{"x", frame->x},
                                              {"y", frame->y},
                                              {"w", frame->width},
                                              {"h", frame->height}}
                             : nlohmann::json();
    } else if (std::holds_alternative<PreparedRestore::Skipped>(outcome)) {
      entry["outcome"] = "skip";
    } else if (std::holds_alternative<PreparedRestore::Informational>(outcome)) {
      entry["outcome"] = "info";
    } else {
      entry["outcome"] = "fail";
    }
    placements.push_back(std::move(entry));
  }
  nlohmann::json desktops = nlohmann::json::array();
  for (const auto& desktop : plan.desktops) {
    desktops.push_back({{"display", displayJson(desktop.display)},
                        {"existing", desktop.existing},
                        {"create", desktop.needed - desktop.existing}});
  }
  nlohmann::json applications = nlohmann::json::array();
  for (const auto& application : plan.applications) {
    applications.push_back({{"bundleIdentifier", application.bundleIdentifier},
                            {"app", application.app},
                            {"reopensFolders", application.reopensFolders}});
  }
  return {{"placements", std::move(placements)},
          {"desktops", std::move(desktops)},
          {"applications", std::move(applications)},
          {"placed", plan.placedCount()},
          {"notPlaced", plan.notPlacedCount()}};
}

// One line per placement, then the Desktops to create and the apps to open.
void printPlan(std::ostream& out, const RestorePlan& plan, const AppModel& model) {
  for (const auto& placement : plan.placements) {
    const auto planned = plannedTarget(plan, placement);
    if (!planned) {
      out << plannedEvent(placement).message << '\n';
      continue;
    }
    const auto& target = planned->target;
    const auto window =
        planned->opened
            ? localized("{} “{}”", target.appName, placement.saved.title)
            : localized("{} “{}” (window {})", target.appName, target.windowTitle, target.windowID);
    const auto desktop =
        planned->newDesktop
            ? localized("Display {}, new Desktop {}", target.displayIndex, target.spaceOrdinal)
            : localized("Display {}, Desktop {}", target.displayIndex, target.spaceOrdinal);
    const auto frame = targetFrame(target);
    const auto where = frame ? localized("{} at {}, {}, {} × {}", desktop, frame->x, frame->y,
                                         frame->width, frame->height)
                             : desktop;
    const auto why =
        planned->opened ? localized("a window {} opens", target.appName) : matchText(target.match);
    out << localized("{} → {}: {}", window, where, why) << '\n';
  }
  if (!plan.desktops.empty()) out << localized("Desktops to create:") << '\n';
  for (const auto& desktop : plan.desktops) {
    const auto& display = desktop.display;
    out << "  "
        << localized("Display {} ({}): {} (now {})", display.index,
                     model.displayName(display.uuid, std::nullopt, display.index),
                     desktop.needed - desktop.existing, desktop.existing)
        << '\n';
  }
  if (!plan.applications.empty()) out << localized("Apps to open:") << '\n';
  for (const auto& application : plan.applications) {
    out << "  "
        << (application.reopensFolders
                ? localized("{} ({}): its saved folders", application.app,
                            application.bundleIdentifier)
                : localized("{} ({})", application.app, application.bundleIdentifier))
        << '\n';
  }
}

ExitStatus planApply(const CommandContext& context, ModelSession& session,
                     const StowmereProfile& layout) {
  session.model().planApply(layout);
  session.runUntilIdle();
  nlohmann::json extra = nlohmann::json::object();
  if (const auto& plan = session.state().lastRestorePlan) {
    if (context.options.json) {
      extra["plan"] = planJson(*plan);
    } else {
      printPlan(context.streams.out, *plan, session.model());
    }
  }
  return session.finish(std::move(extra));
}

ExitStatus save(const CommandContext& context, const LayoutArguments& arguments) {
  return routed(context, {agent::Command::save, arguments.name}, printingNotice(context), [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      session.model().setProfileName(arguments.name);
      session.model().saveCurrentLayout();
      session.runUntilIdle();
      return session.finish();
    });
  });
}

ExitStatus update(const CommandContext& context, const LayoutArguments& arguments) {
  return routed(context, {agent::Command::update, arguments.name}, printingNotice(context), [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      session.model().updateProfile(session.layoutNamed(arguments.name));
      session.runUntilIdle();
      return session.finish();
    });
  });
}

ExitStatus apply(const CommandContext& context, const LayoutArguments& arguments) {
  if (arguments.dryRun) {
    // A dry run changes nothing, so it never needs to wait for the agent: it reads in-process.
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      return planApply(context, session, session.layoutNamed(arguments.name));
    });
  }
  const auto printResult = [&](const agent::Result& result) {
    return printApplied(context, result.notice, result.report);
  };
  return routed(context, {agent::Command::apply, arguments.name}, printResult, [&] {
    return inSession(context, WindowSystemNeed::required, [&](ModelSession& session) {
      session.model().applyProfile(session.layoutNamed(arguments.name));
      session.runUntilIdle();
      return printApplied(context, session.state().notice, session.state().lastRestoreReport);
    });
  });
}

ExitStatus rename(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    session.model().renameProfile(session.layoutNamed(arguments.name), arguments.newName);
    return session.finish();
  });
}

ExitStatus remove(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    session.model().deleteProfile(session.layoutNamed(arguments.name));
    return session.finish();
  });
}

ExitStatus recover(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    session.model().recoverPreviousVersion(session.layoutNamed(arguments.name));
    return session.finish();
  });
}

ExitStatus automatic(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    session.model().setAutomaticApply(session.layoutNamed(arguments.name), arguments.onOff == "on");
    return session.finish();
  });
}

ExitStatus show(const CommandContext& context, const LayoutArguments& arguments) {
  return inSession(context, WindowSystemNeed::storeOnly, [&](ModelSession& session) {
    const auto layout = session.layoutNamed(arguments.name);
    const auto naming = namingOf(session.model());
    const auto details = ui::layoutDetails(layout, naming);
    auto& out = context.streams.out;
    if (context.options.json) {
      nlohmann::json displays = nlohmann::json::array();
      for (const auto& display : details) {
        nlohmann::json desktops = nlohmann::json::array();
        for (const auto& space : display.spaces) {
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
      out << nlohmann::json{{"profile", profileToJson(layout)},
                            {"displayLine", ui::displayLine(layout, naming)},
                            {"summaryLine", ui::summaryLine(layout)},
                            {"hasPreviousVersion",
                             session.state().profilesWithPreviousVersion.contains(layout.name)},
                            {"displays", std::move(displays)}}
                 .dump(2)
          << '\n';
      return ExitStatus::success;
    }
    out << layout.name << '\n'
        << ui::displayLine(layout, naming) << '\n'
        << ui::summaryLine(layout) << '\n';
    if (layout.autoRestoreEnabled)
      out << localized("Applied automatically when these displays are connected") << '\n';
    if (session.state().profilesWithPreviousVersion.contains(layout.name)) {
      out << localized("Previous version kept") << '\n';
    }
    for (const auto& display : details) {
      out << '\n'
          << display.title << " · "
          << ui::desktopCountText(static_cast<std::int64_t>(display.spaces.size())) << '\n';
      for (const auto& space : display.spaces) {
        out << "  " << localized("Desktop {}", space.ordinal) << ": " << space.applicationsText
            << '\n';
      }
    }
    return ExitStatus::success;
  });
}

// The setup conditions as `status` tells them; the document has every one of them.
std::vector<ui::SetupCondition> conditionsOf(const nlohmann::json& document) {
  return ui::setupConditions(document.value("accessibilityTrusted", false),
                             document.value("separateSpacesEnabled", false),
                             document.value("spaceOrderStable", false));
}

std::optional<std::string> optionalText(const nlohmann::json& value) {
  return value.is_string() ? std::optional(value.get<std::string>()) : std::nullopt;
}

// The status as text, from its document: in-process and through the agent alike.
ExitStatus printStatus(const CommandContext& context, const nlohmann::json& document) {
  auto& out = context.streams.out;
  if (context.options.json) {
    out << document.dump(2) << '\n';
    return ExitStatus::success;
  }
  const auto& windowSystem = document.at("windowSystem");
  out << document.value("runtimeMessage", "") << '\n';
  out << ui::windowSystemLine(optionalText(windowSystem.at("name")),
                              windowSystem.value("reason", ""))
      << '\n';
  if (const auto manager = document.value("windowManager", nlohmann::json()); manager.is_object()) {
    if (const auto name = optionalText(manager.value("name", nlohmann::json())))
      out << ui::windowManagerLine(*name) << '\n';
    if (const auto limitation = optionalText(manager.value("limitation", nlohmann::json())))
      out << "✗ " << *limitation << '\n';
  }
  for (const auto& condition : ui::shownSetupConditions(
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
    if (!result.status) return reportFailure(context, localized("The agent sent no status."));
    return printStatus(context, *result.status);
  };
  return routed(context, {agent::Command::status, {}}, print, [&] {
    return inSession(context, WindowSystemNeed::reported, [&](ModelSession& session) {
      auto document = agent::statusDocument(session.state(), session.windowSystemChoice());
      if (const auto& notice = session.state().notice)
        document["notice"] = agent::noticeToJson(*notice);
      return printStatus(context, document);
    });
  });
}

CLI::App* withName(CLI::App& app, const char* command, const char* description,
                   LayoutArguments& arguments) {
  auto* subcommand = app.add_subcommand(command, description);
  subcommand->add_option("NAME", arguments.name, "the layout's name")->required();
  return subcommand;
}

}  // namespace

std::vector<CommandRegistration> addLayoutCommands(CLI::App& app) {
  auto arguments = std::make_shared<LayoutArguments>();
  auto& args = *arguments;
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
  commands.push_back(
      {app.add_subcommand("status", "the runtime, the setup conditions and the displays"), status});
  return commands;
}

}  // namespace stowmere::cli
