// The login item: where it goes, the bundle it opens, its text, and set_autostart.
#include "src/app/login_item.hpp"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shell/fake/fake_app.hpp"
#include "src/commands/dispatch.hpp"
#include "src/store/store.hpp"

namespace lumivane {
namespace {

namespace fs = std::filesystem;

// Returns the whole file as text. Binary mode avoids line-ending translation, and a missing file
// gives empty text.
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The full property list expected in the login item: /usr/bin/open with -g on the bundle, then
// --args --autostart for the program, run at load. The caller passes the bundle path already
// escaped.
std::string expected_text(std::string_view escaped_bundle) {
  return std::string(
             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
             "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
             "<plist version=\"1.0\">\n"
             "<dict>\n"
             "  <key>Label</key><string>be.quenmark.lumivane</string>\n"
             "  <key>ProgramArguments</key><array><string>/usr/bin/open</string><string>-g"
             "</string><string>") +
         std::string(escaped_bundle) +
         "</string><string>--args</string><string>--autostart</string></array>\n"
         "  <key>RunAtLoad</key><true/>\n"
         "</dict>\n"
         "</plist>\n";
}

// enclosing_bundle returns the nearest directory above the executable whose name ends in lowercase
// ".app" with something before the dot: the nested case gives Inner.app, not Outer.app. Other
// letter cases, a bare ".app" or no such directory give nullopt. A relative path gives a relative
// result.
TEST(LoginItem, FindsTheEnclosingBundle) {
  struct Case {
    const char* executable;
    std::optional<fs::path> bundle;
  };
  const Case cases[] = {
      {"/Applications/Lumivane.app/Contents/MacOS/lumivane", "/Applications/Lumivane.app"},
      {"/A/Outer.app/Contents/Inner.app/Contents/MacOS/x", "/A/Outer.app/Contents/Inner.app"},
      {"/Applications/Lumivane.APP/Contents/MacOS/lumivane", std::nullopt},
      {"/Applications/Lumivane.App/Contents/MacOS/lumivane", std::nullopt},
      {"/opt/.app/lumivane", std::nullopt},  // a name whose only dot comes first
      {"/opt/x.y.app/lumivane", "/opt/x.y.app"},
      {"/usr/bin/lumivane", std::nullopt},
      {"lumivane", std::nullopt},
      {"Lumivane.app/Contents/MacOS/lumivane", "Lumivane.app"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(enclosing_bundle(c.executable), c.bundle) << c.executable;
  }
}

// login_item_text escapes &, < and > but leaves quotes and apostrophes as they are. Invalid UTF-8,
// control characters and the noncharacter row are refused with an error that begins with a fixed
// prefix.
TEST(LoginItem, TextEscapesAndRefuses) {
  struct Case {
    std::string bundle;
    std::optional<std::string> escaped;  // none: refused
  };
  const Case cases[] = {
      {"/Applications/Lumivane.app", "/Applications/Lumivane.app"},
      {"/A & B/<x> \"q\" 'é'.app", "/A &amp; B/&lt;x&gt; \"q\" 'é'.app"},
      {"/bad\xff/L.app", std::nullopt},
      {"/ctl\x01/L.app", std::nullopt},
      {"/nonchar\xef\xbf\xbf/L.app", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    const auto text = login_item_text(c.bundle);
    if (c.escaped) {
      ASSERT_TRUE(text) << text.error();
      EXPECT_EQ(*text, expected_text(*c.escaped));
    } else {
      ASSERT_FALSE(text);
      EXPECT_TRUE(text.error().starts_with("Ouverture au démarrage impossible : "));
    }
  }
}

// The item lives under HOME in Library/LaunchAgents. A second switch-on rewrites the file for the
// new bundle, and no ".tmp" file is left beside it.
TEST(LoginItem, WritesAndRemovesUnderHome) {
  const fs::path item = login_item_path();
  EXPECT_EQ(item,
            fs::path(std::getenv("HOME")) / "Library/LaunchAgents/be.quenmark.lumivane.plist");
  ASSERT_TRUE(set_login_item_for(true, "/Applications/Lumivane.app/Contents/MacOS/lumivane"));
  EXPECT_EQ(read(item), expected_text("/Applications/Lumivane.app"));
  ASSERT_TRUE(set_login_item_for(true, "/Apps/Autre.app/Contents/MacOS/lumivane"));  // rewritten
  EXPECT_EQ(read(item), expected_text("/Apps/Autre.app"));
  EXPECT_FALSE(fs::exists(item.string() + ".tmp"));

  // An executable outside any bundle, or no executable path at all, gets the same message and
  // leaves the existing file untouched.
  EXPECT_EQ(set_login_item_for(true, "/usr/bin/lumivane").error(),
            "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer");
  EXPECT_EQ(set_login_item_for(true, std::nullopt).error(),
            "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer");
  EXPECT_EQ(read(item), expected_text("/Apps/Autre.app"));  // a failure leaves it as it was

  // Switching off deletes the file. Switching off again, with nothing left to delete, still
  // succeeds.
  ASSERT_TRUE(set_login_item_for(false, std::nullopt));
  EXPECT_FALSE(fs::exists(item));
  EXPECT_TRUE(set_login_item_for(false, std::nullopt));  // nothing to remove: success
}

TEST(LoginItem, FolderAndWriteFailures) {
  // A regular file named Library inside a made-up home stops the folder from being created. HOME
  // is restored right after the call so later steps see the real home.
  const std::string home = std::getenv("HOME");
  const fs::path blocked = fs::path(home) / "blocked";
  fs::create_directories(blocked);
  std::ofstream(blocked / "Library") << "a file where the folder should be";
  ::setenv("HOME", blocked.c_str(), 1);
  const auto folder = set_login_item_for(true, "/L.app/lumivane");
  ::setenv("HOME", home.c_str(), 1);
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), "Not a directory (os error 20)");  // the system's text alone

  // Root ignores directory permissions, so the read-only case runs only for other users.
  if (::geteuid() != 0) {
    const fs::path readonly = fs::path(home) / "readonly";
    fs::create_directories(readonly / "Library/LaunchAgents");
    // Read and execute without write: creating the file inside must fail with permission denied,
    // and that error carries the prefix.
    fs::permissions(readonly / "Library/LaunchAgents",
                    fs::perms::owner_read | fs::perms::owner_exec);
    ::setenv("HOME", readonly.c_str(), 1);
    const auto write = set_login_item_for(true, "/L.app/lumivane");
    ::setenv("HOME", home.c_str(), 1);
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error(), "Ouverture au démarrage impossible : Permission denied (os error 13)");
  }
}

// With HOME unset or empty, login_item_path falls back to the passwd entry's home directory for
// the effective user.
TEST(LoginItem, HomeUnsetFallsBackToTheUserDatabase) {
  const std::string home = std::getenv("HOME");
  ::unsetenv("HOME");
  const fs::path unset = login_item_path();
  ::setenv("HOME", "", 1);
  const fs::path empty = login_item_path();
  ::setenv("HOME", home.c_str(), 1);
  const passwd* user = ::getpwuid(::geteuid());
  ASSERT_NE(user, nullptr);
  const fs::path expected =
      fs::path(user->pw_dir) / "Library/LaunchAgents/be.quenmark.lumivane.plist";
  EXPECT_EQ(unset, expected);
  EXPECT_EQ(empty, expected);
}

// set_autostart through the dispatcher: the test program is no bundle, so switching on fails
// and changes nothing; switching off succeeds, stores the choice and tells the interface.
TEST(SetAutostart, StoresTheChoiceOnlyOnSuccess) {
  shell::Hooks hooks;
  // Routing invoke through the dispatcher lets app.invoke reach the set_autostart handler.
  hooks.invoke = [](shell::Call& call) { return commands::invoke_handler(call); };
  shell::FakeApp app(std::move(hooks));
  // Starting from true shows that the failed switch-on left the stored value alone, and lets the
  // later switch-off show a change.
  update_settings([](Settings& s) { s.general.autostart = true; });
  struct Answer {
    bool done = false, ok = false;
    std::string text;
  };
  // Sends one set_autostart request, serves the loop until the reply has run, and returns a copy
  // of the answer.
  auto call = [&](nlohmann::json args) {
    auto answer = std::make_shared<Answer>();
    app.invoke(shell::Call{"set_autostart", std::move(args), "main", &app,
                           shell::Reply([answer](bool ok, std::string text) {
                             answer->ok = ok;
                             answer->text = std::move(text);
                             answer->done = true;
                           })});
    app.serve_until([&] { return answer->done; });
    return *answer;
  };
  auto on = call({{"on", true}});
  EXPECT_FALSE(on.ok);
  EXPECT_EQ(on.text, "Ouvre Lumivane depuis l'appli (Lumivane.app) pour l'activer");
  EXPECT_TRUE(settings_snapshot().general.autostart);
  EXPECT_TRUE(app.events().empty());

  auto off = call({{"on", false}});
  EXPECT_TRUE(off.ok);
  EXPECT_EQ(off.text, "null");
  EXPECT_FALSE(settings_snapshot().general.autostart);
  ASSERT_EQ(app.events().size(), 1u);
  EXPECT_EQ(app.events()[0].name, "settings-changed");

  // A missing "on" key is refused with the dispatcher's invalid-args text.
  auto missing = call(nlohmann::json::object());
  EXPECT_FALSE(missing.ok);
  EXPECT_TRUE(missing.text.starts_with("invalid args `on` for command `set_autostart`"));
}

}  // namespace
}  // namespace lumivane
