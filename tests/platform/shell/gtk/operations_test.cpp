// The grants of the shell's own operations, as the bridge's table names them.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/shell/gtk/bridge.hpp"

namespace lumivane::shell::gtk {
namespace {

TEST(ShellOperations, GrantsFollowTheWindowLabel) {
  struct Case {
    std::string_view operation, label;
    bool allowed;
  };
  // Prefixed labels match by prefix ("snap-", "start-x", "tray-9"), but "snap" and "mainx" do not.
  // Some operations, such as window.show and shortcut.register, are refused even for main.
  const Case cases[] = {
      {"dialog.open", "main", true},         {"dialog.open", "tray-1", false},
      {"event.listen", "main", true},        {"event.listen", "snap-", true},
      {"event.listen", "start-x", true},     {"event.listen", "tray-9", true},
      {"event.listen", "ident-1", false},    {"event.listen", "snap", false},
      {"event.listen", "mainx", false},      {"window.is_maximized", "tray-2", true},
      {"window.close", "main", true},        {"window.close", "tray-2", false},
      {"window.show", "main", false},        {"window.set_focus", "main", false},
      {"opener.open_url", "main", true},     {"opener.open_url", "snap-1", false},
      {"opener.reveal_item", "main", false}, {"shortcut.register", "main", false},
      {"window.painted", "ident-1", true},   {"window.painted", "main", true},
      {"window.drop_tooltip", "main", true}, {"window.drop_tooltip", "ident-1", false},
  };
  for (const Case& c : cases) {
    // The streamed text names the failing row, since one loop covers every case.
    EXPECT_EQ(operation_allowed(c.operation, c.label), c.allowed)
        << c.operation << " in " << c.label;
  }
}

}  // namespace
}  // namespace lumivane::shell::gtk
