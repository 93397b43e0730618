/*
 * Turns texts written for the Mac into Linux wording through a text catalog that looks each
 * English text up in one fixed table of pairs. The table is a function-local static map from
 * English text to Linux text, built on first use and shared by every catalog object. A text the
 * table lacks yields nothing, so the caller keeps its English. linuxTextCatalog hands out a new
 * catalog object on each call, and installLinuxTexts passes one of them to installTextCatalog.
 */
#include "platform/linux/linux_texts.h"

#include <map>
#include <string>
#include <string_view>

namespace stowmere {
namespace {

// Has no state of its own: any two instances answer every lookup the same way, because both read
// the same static table.
class LinuxTextCatalog final : public TextCatalog {
 public:
  // Matches the whole key exactly, byte for byte, so typographic quotes and apostrophes must be
  // the same as in the key. For example, "Layouts stay on this Mac" gives "Layouts stay on this
  // computer", but the same sentence with a trailing space or a straight apostrophe gives nothing.
  std::optional<std::string> lookup(std::string_view englishKey) const override {
    // texts() returns the same map on every call, so this iterator and the end() on the next line
    // belong to one container.
    const auto it = texts().find(englishKey);
    if (it == texts().end()) return std::nullopt;
    // The text is copied into a std::string because the result owns its text. The views in the
    // table point at string literals, which live for the whole program.
    return std::string(it->second);
  }

 private:
  // On X11 moving windows needs no permission, only a window manager that follows the EWMH
  // conventions; Desktops are the window manager's, in an order that stays as it is.
  static const std::map<std::string_view, std::string_view, std::less<>>& texts() {
    // Each key that holds "{}" keeps exactly one "{}" in its Linux text, in the same role, because
    // the caller fills that placeholder after the lookup. A key must be spelled exactly as the
    // English source text, or it never matches.
    static const std::map<std::string_view, std::string_view, std::less<>> table{
        {"{} isn’t available on this Mac.", "{} isn’t available on this computer."},
        {"{} was skipped because it isn’t available on this Mac.",
         "{} was skipped because it isn’t available on this computer."},
        {"Accessibility access is ready", "Window control is ready"},
        {"Accessibility access is required", "Window control isn’t available"},
        {"Accessibility permission is required for Stowmere to move windows.",
         "Stowmere can’t move windows on this desktop. Check that a window manager is running."},
        {"Accessibility permission is required to apply “{}”.",
         "Stowmere can’t move windows on this desktop, so “{}” wasn’t applied."},
        {"Approve Open at Login in System Settings",
         "Approve Open at Login in your desktop’s settings"},
        {"Allow Accessibility access to apply “{}”.",
         "Check that a window manager is running to apply “{}”."},
        {"Allow Stowmere in System Settings > Privacy & Security > Accessibility.",
         "Stowmere needs a window manager that supports EWMH to move windows."},
        {"Also restore your layout when you return to your Mac.",
         "Also restore your layout when you return to your computer."},
        {"Allow Stowmere to control Finder in System Settings > Privacy & Security > Automation, "
         "then save the layout again.",
         "Stowmere couldn’t read the open folder windows. Save the layout again."},
        {"Allow Stowmere under Open at Login in System Settings.",
         "Add Stowmere to your desktop’s startup applications."},
        {"In System Settings, open Desktop & Dock, scroll to Mission Control, then turn off "
         "“Automatically rearrange Spaces based on most recent use.”",
         "In your window manager’s settings, turn off automatic reordering of desktops."},
        {"In System Settings, open Desktop & Dock, then turn on “Displays have separate Spaces.” "
         "macOS may ask you to log out once.",
         "In your window manager’s settings, turn on separate desktops for each display."},
        {"Keep automatic layouts available after restarting your Mac",
         "Keep automatic layouts available after restarting your computer"},
        {"Layouts stay on this Mac", "Layouts stay on this computer"},
        {"Open Desktop & Dock settings and turn off automatic Space rearrangement.",
         "Open your window manager’s settings and turn off automatic reordering of desktops."},
        {"Open System Settings", "Open Desktop Settings"},
        {"Reapply the matching layout when macOS wakes with the same displays",
         "Reapply the matching layout when your computer wakes with the same displays"},
        {"Save your current displays, Desktops, and window sizes. A copy of the previous version "
         "will be kept on this Mac.",
         "Save your current displays, Desktops, and window sizes. A copy of the previous version "
         "will be kept on this computer."},
        {"Stowmere can’t manage windows on this version of macOS.",
         "Stowmere can’t manage windows on this desktop."},
        {"Stowmere uses Accessibility access to move windows across displays and Desktops.",
         "Stowmere needs a window manager that supports EWMH to move windows across displays and "
         "Desktops."},
        {"System Settings couldn’t be opened.", "Your desktop’s settings couldn’t be opened."},
        {"Turn off “Automatically rearrange Spaces based on most recent use”",
         "Turn off automatic reordering of desktops"},
        {"Turn off “Automatically rearrange Spaces based on most recent use” before Stowmere "
         "applies a layout.",
         "Turn off automatic reordering of desktops before Stowmere applies a layout."},
        {"Turn off “Automatically rearrange Spaces based on most recent use” in System Settings > "
         "Desktop & Dock, then try again.",
         "Turn off automatic reordering of desktops in your window manager’s settings, then try "
         "again."},
        {"Turn on “Displays have separate Spaces”", "Give each display its own Desktops"},
        {"Turn on “Displays have separate Spaces” in Desktop & Dock settings.",
         "Turn on separate desktops for each display in your window manager’s settings."},
    };
    // The map is static, so the reference returned here stays valid for the life of the program.
    return table;
  }
};

}  // namespace

// Every call builds a new object, but all of them share the single table, so none of them holds
// anything that would need to be kept in step.
std::shared_ptr<const TextCatalog> linuxTextCatalog() {
  return std::make_shared<const LinuxTextCatalog>();
}

void installLinuxTexts() { installTextCatalog(linuxTextCatalog()); }

}  // namespace stowmere
