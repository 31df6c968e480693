// The stand-ins that report or change system facts: killall, pmset, networksetup, sw_vers,
// scutil, id, ioreg, open.
#include <filesystem>

#include "foundation/support/utf8.hpp"
#include "platform/tools/common.hpp"

namespace lumivane::tools {
namespace {

// A missing or non-string value gives the empty string, so absent facts print as empty fields
// rather than failing.
std::string text_of(const machine::Document* value) {
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

const machine::Document* system_member(const machine::Document& doc, std::string_view key) {
  return member(member(&doc, "system"), key);
}

// Dock, Finder and SystemUIServer are started again by launchd as soon as they end.
bool comes_back(std::string_view process) {
  // These three keep their entry under a new pid instead of being removed.
  return process == "Dock" || process == "Finder" || process == "SystemUIServer";
}

bool is_scheme_url(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == 0 || colon == std::string_view::npos) return false;
  for (char c : text.substr(0, colon)) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '.' && c != '+' && c != '-') {
      return false;
    }
  }
  return std::isalpha(static_cast<unsigned char>(text.front())) != 0;
}

}  // namespace

Outcome run_killall(const Args& args) {
  std::vector<std::string> names;
  for (const std::string& arg : args) {
    // Every argument starting with "-" is dropped. All others are process names, matched exactly
    // against process_name.
    if (!arg.starts_with("-")) names.push_back(arg);  // signal and matching options
  }
  if (names.empty()) {
    // Status 2 when no process name remains.
    return fail(
        "usage: killall [-delmsvqz] [-help] [-I] [-u user] [-t tty] [-c cmd] [-SIGNAL] [cmd]...\n",
        2);
  }
  bool found = false;
  if (auto failure = change_machine("killall", [&](machine::Document& doc) {
        auto& applications = doc["applications"];
        // The index advances only when an entry is kept, because erase shifts the following
        // entries down.
        for (std::size_t i = 0; i < applications.size();) {
          auto& app = applications[i];
          const std::string process = app.value("process_name", "");
          if (std::find(names.begin(), names.end(), process) == names.end()) {
            ++i;
            continue;
          }
          found = true;
          const auto old_pid = app.value("pid", std::int64_t{0});
          // With no frontmost_pid recorded, the null default is compared instead.
          const bool frontmost = doc.value("frontmost_pid", machine::Document()) == old_pid;
          if (comes_back(process)) {
            // A relaunched process gets a fresh pid, and frontmost_pid follows it if it was
            // frontmost.
            const auto new_pid = machine::allocate_pid(doc);
            app["pid"] = new_pid;
            if (frontmost) doc["frontmost_pid"] = new_pid;
            ++i;
          } else {
            // Other matches are removed, and a frontmost one leaves frontmost_pid null.
            applications.erase(i);
            if (frontmost) doc["frontmost_pid"] = nullptr;
          }
        }
      })) {
    return *failure;
  }
  // found is set only by the edit, which has already succeeded if this line is reached.
  if (!found) return fail("No matching processes belonging to you were found\n");
  return ok();
}

Outcome run_pmset(const Args& args) {
  // Only the exact single-argument forms are accepted. Counters start from 0 when absent, so the
  // first displaysleepnow stores 1.
  if (args.size() == 1 && args[0] == "displaysleepnow") {
    if (auto failure = change_machine("pmset", [](machine::Document& doc) {
          auto& power = doc["power"];
          power["display_sleep_count"] = power.value("display_sleep_count", 0) + 1;
          power["displays_asleep"] = true;
        })) {
      return *failure;
    }
    return ok();
  }
  if (args.size() == 1 && args[0] == "sleepnow") {
    if (auto failure = change_machine("pmset", [](machine::Document& doc) {
          auto& power = doc["power"];
          power["sleep_count"] = power.value("sleep_count", 0) + 1;
          power["asleep"] = true;
        })) {
      return *failure;
    }
    return ok("Sleeping now...\n");
  }
  return fail("Usage: pmset <options>\nSee pmset(1) for details: 'man pmset'\n");
}

Outcome run_networksetup(const Args& args) {
  auto state = read_machine("networksetup");
  if (state.failure) return *state.failure;
  const auto* ports = member(member(state.doc.get(), "network"), "hardware_ports");
  // A port counts as Wi-Fi only when its device matches and it has a power member, whatever that
  // member's type.
  const auto wifi_port = [&](const std::string& device) -> const machine::Document* {
    if (ports == nullptr || !ports->is_array()) return nullptr;
    for (const auto& port : *ports) {
      if (text_of(member(&port, "device")) == device && member(&port, "power") != nullptr) {
        return &port;
      }
    }
    return nullptr;
  };
  const auto not_wifi = [](const std::string& device) {
    return fail(device +
                " is not a Wi-Fi interface.\n** Error: Error obtaining wireless information.\n");
  };

  // Prints a block for each port, then the VLAN trailer; with no ports array only the leading
  // newline and the trailer appear.
  if (args.size() == 1 && args[0] == "-listallhardwareports") {
    std::string out = "\n";
    if (ports != nullptr && ports->is_array()) {
      for (const auto& port : *ports) {
        out += "Hardware Port: " + text_of(member(&port, "port")) + "\n";
        out += "Device: " + text_of(member(&port, "device")) + "\n";
        out += "Ethernet Address: " + text_of(member(&port, "address")) + "\n\n";
      }
    }
    return ok(out + "VLAN Configurations\n===================\n");
  }
  if (args.size() == 2 && args[0] == "-getairportpower") {
    const auto* port = wifi_port(args[1]);
    if (port == nullptr) return not_wifi(args[1]);
    const auto* power = member(port, "power");
    // A non-boolean power reads as Off.
    const bool on = power->is_boolean() && power->get<bool>();
    return ok("Wi-Fi Power (" + args[1] + "): " + (on ? "On" : "Off") + "\n");
  }
  if (args.size() == 3 && args[0] == "-setairportpower") {
    // on and off are matched ignoring ASCII case, so "ON" and "Off" work; anything else is a usage
    // error.
    const bool on = equals_ignoring_ascii_case(args[2], "on");
    if (!on && !equals_ignoring_ascii_case(args[2], "off")) {
      return fail("Usage: networksetup -setairportpower <device name> <on off>\n");
    }
    // Checked against the snapshot first. The edit then sets power on every port with that device
    // that has a power member.
    if (wifi_port(args[1]) == nullptr) return not_wifi(args[1]);
    if (auto failure = change_machine("networksetup", [&](machine::Document& doc) {
          for (auto& port : doc["network"]["hardware_ports"]) {
            if (port.value("device", "") == args[1] && port.contains("power")) port["power"] = on;
          }
        })) {
      return *failure;
    }
    return ok();
  }
  return fail(
      "Error: Unknown command or arguments. Use networksetup -help for a list of commands.\n");
}

Outcome run_sw_vers(const Args& args) {
  auto state = read_machine("sw_vers");
  if (state.failure) return *state.failure;
  const auto& doc = *state.doc;
  const std::string name = text_of(system_member(doc, "product_name"));
  const std::string version = text_of(system_member(doc, "product_version"));
  const std::string build = text_of(system_member(doc, "build_version"));
  // With no arguments all three lines print, empty where a fact is missing. -productVersionExtra
  // and any other argument reach the usage error.
  if (args.empty()) {
    return ok("ProductName:\t\t" + name + "\nProductVersion:\t\t" + version +
              "\nBuildVersion:\t\t" + build + "\n");
  }
  if (args.size() == 1 && args[0] == "-productName") return ok(name + "\n");
  if (args.size() == 1 && args[0] == "-productVersion") return ok(version + "\n");
  if (args.size() == 1 && args[0] == "-buildVersion") return ok(build + "\n");
  return fail("usage: sw_vers [-productName|-productVersion|-productVersionExtra|-buildVersion]\n");
}

Outcome run_scutil(const Args& args) {
  // Only `--get PREF` is handled; `--set` and other forms get the usage text.
  if (args.size() != 2 || args[0] != "--get") {
    return fail("usage: scutil --get pref\n       scutil --set pref [newval]\n");
  }
  auto state = read_machine("scutil");
  if (state.failure) return *state.failure;
  const std::string& pref = args[1];
  // Only these three preference names are known; any other is an invalid preference.
  const char* key = pref == "ComputerName"    ? "computer_name"
                    : pref == "LocalHostName" ? "local_host_name"
                    : pref == "HostName"      ? "host_name"
                                              : nullptr;
  if (key == nullptr) return fail("scutil: invalid preference: " + pref + "\n");
  const auto* value = system_member(*state.doc, key);
  // A missing or non-string fact reports "not set".
  if (value == nullptr || !value->is_string()) return fail(pref + ": not set\n");
  return ok(value->get<std::string>() + "\n");
}

Outcome run_id(const Args& args) {
  auto state = read_machine("id");
  if (state.failure) return *state.failure;
  const auto* user = system_member(*state.doc, "user");
  const std::string login = text_of(member(user, "login"));
  // A missing or non-integer uid or gid prints as "0".
  const auto number = [&](std::string_view key) {
    const auto* value = member(user, key);
    return value != nullptr && value->is_number_integer()
               ? std::to_string(value->get<std::int64_t>())
               : std::string("0");
  };
  if (args.size() == 1 && args[0] == "-F") return ok(text_of(member(user, "full_name")) + "\n");
  if (args.size() == 1 && (args[0] == "-un" || args[0] == "-nu")) return ok(login + "\n");
  if (args.size() == 1 && args[0] == "-u") return ok(number("uid") + "\n");
  if (args.size() == 1 && args[0] == "-g") return ok(number("gid") + "\n");
  // The group name "staff" and the extra groups are fixed text; only uid, gid and login come from
  // the state. Naming a user, or any other option, gives the usage text.
  if (args.empty()) {
    return ok("uid=" + number("uid") + "(" + login + ") gid=" + number("gid") + "(staff) groups=" +
              number("gid") + "(staff),12(everyone),61(localaccounts),80(admin)\n");
  }
  return fail(
      "usage: id [user]\n       id -A\n       id -F [user]\n       id -G [-n] [user]\n"
      "       id -M\n       id -P [user]\n       id -c\n       id -g [-nr] [user]\n"
      "       id -p [user]\n       id -u [-nr] [user]\n");
}

Outcome run_ioreg(const Args& args) {
  std::string wanted_class;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The last -c wins, and every other argument is ignored.
    if (args[i] == "-c" && i + 1 < args.size()) wanted_class = args[++i];
  }
  // For any other class, including none, it succeeds with no output and without reading the
  // machine state.
  if (wanted_class != "IOPlatformExpertDevice") return ok();  // nothing of that class
  auto state = read_machine("ioreg");
  if (state.failure) return *state.failure;
  const auto& doc = *state.doc;
  const std::string model = text_of(system_member(doc, "model"));
  // The model string fills the header line, "compatible" and "model"; the remaining entries are
  // fixed text.
  std::string out = "+-o " + model +
                    "  <class IOPlatformExpertDevice, id 0x100000110, registered, matched, "
                    "active, busy 0 (172 ms), retain 37>\n";
  out += "  {\n";
  out +=
      "    \"IOPlatformSerialNumber\" = \"" + text_of(system_member(doc, "serial_number")) + "\"\n";
  out += "    \"compatible\" = <\"" + model + "\">\n";
  out += "    \"IOBusyInterest\" = \"IOCommand is not serializable\"\n";
  out += "    \"IOPlatformUUID\" = \"" + text_of(system_member(doc, "platform_uuid")) + "\"\n";
  out += "    \"model\" = <\"" + model + "\">\n";
  out += "    \"manufacturer\" = <\"Apple Inc.\">\n";
  out += "  }\n";
  return ok(out);
}

Outcome run_open(const Args& args) {
  if (args.empty()) {
    return fail(
        "Usage: open [-e] [-t] [-f] [-W] [-R] [-n] [-g] [-h] [-s <partial SDK name>]"
        "[-b <bundle identifier>] [-a <application>] [-u URL] [filenames] [--args arguments]\n");
  }
  // Every target is checked before anything changes, so one bad target fails the whole call with
  // no edit.
  for (const std::string& target : args) {
    if (is_scheme_url(target)) {
      const std::string scheme = target.substr(0, target.find(':'));
      static constexpr std::string_view known[] = {"http", "https", "mailto",
                                                   "tel",  "file",  "x-apple.systempreferences"};
      // Schemes are compared ignoring ASCII case, so "HTTPS:" is accepted.
      if (std::find_if(std::begin(known), std::end(known), [&](std::string_view known) {
            return equals_ignoring_ascii_case(scheme, known);
          }) == std::end(known)) {
        return fail("No application knows how to open URL " + target +
                    " (Error Domain=NSOSStatusErrorDomain Code=-10814 \"kLSApplicationNotFoundErr: "
                    "E.g. non-existent or incompatible application\" UserInfo={_LSLine=1609, "
                    "_LSFunction=runEvaluator}).\n");
      }
      continue;
    }
    std::error_code error;
    // Anything not URL-shaped is a path, tested on the real file system relative to the working
    // directory. The error_code overloads report failures instead of throwing.
    if (!std::filesystem::exists(target, error)) {
      const auto absolute = std::filesystem::absolute(target, error);
      return fail("The file " + absolute.string() + " does not exist.\n");
    }
  }
  // Only System Settings URLs are recorded, and the last one given wins. This prefix match is
  // case-sensitive, unlike the scheme check above.
  if (auto failure = change_machine("open", [&](machine::Document& doc) {
        for (const std::string& target : args) {
          if (target.starts_with("x-apple.systempreferences:")) {
            doc["system_settings"]["last_url"] = target;
          }
        }
      })) {
    return *failure;
  }
  return ok();
}

}  // namespace lumivane::tools
