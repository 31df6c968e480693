// The desktop pictures: the pairing and the AppleScript string alone, then list_wallpapers and
// set_wallpaper through the real dispatcher (lumivane-invoke, whose main thread answers AppKit),
// over the emulated Mac's displays and its System Events.
#include "src/mac/desktop/wallpapers.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/mac/machine.hpp"
#include "tests/common/invoke.hpp"
#include "tests/common/temp_home.hpp"
#include "tests/mac/displays/emulated_displays.hpp"

namespace lumivane::desktop {
namespace {

namespace machine = mac::machine;
using displays::testing::display;
using Json = nlohmann::json;

// Builds a display whose y mirrors x, so an entry written from it shows both signs (x -5 gives y
// 5). Its width does not fit in an i32, and the JSON check in the pairing test shows it written as
// 2147483647.
displays::DisplayInfo info(std::string id, std::int32_t x) {
  displays::DisplayInfo display;
  display.id = std::move(id);
  display.x = x;
  display.y = -x;
  display.width = 4000000000u;  // beyond i32: the widest an entry can say
  display.height = 900;
  return display;
}

// System Events answers one line of paths joined by ", ". Each display, in list order, takes the
// next piece. Displays without a piece get an empty path, and pieces beyond the last display are
// dropped.
TEST(WallpaperPairing, PicturesGoToDisplaysByPosition) {
  const std::vector<displays::DisplayInfo> two = {info("a", 0), info("b", 1440)};
  // `output` is the raw System Events text; `paths` holds the path each of the two displays should
  // get, in order.
  struct Case {
    std::string output;
    std::vector<std::string> paths;
  } cases[] = {
      {"/one.png", {"/one.png", ""}},
      {"", {"", ""}},
      {"/one.png, /two.png, /three.png", {"/one.png", "/two.png"}},
      {"/with, comma.png, /next.png", {"/with", "comma.png"}},
      {" /padded.png ,\t/tab.png", {"/padded.png ,\t/tab.png", ""}},
      {"/a.png,  /b.png ", {"/a.png", "/b.png"}},
      {", /second.png", {"", "/second.png"}},
  };
  // Only the two-character ", " splits. "/with, comma.png" is cut in two, while ",\t" does not
  // split. Blanks around each piece are trimmed, as " /b.png " becoming "/b.png" shows, and an
  // empty first piece stays an empty path instead of being skipped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    const auto wallpapers = pair_wallpapers(c.output, two);
    // The result always has exactly one entry per display, whatever the number of pieces.
    ASSERT_EQ(wallpapers.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) EXPECT_EQ(wallpapers[i].path, c.paths[i]);
  }
  // With one display, only the first of three pieces is kept.
  EXPECT_EQ(pair_wallpapers("/one.png, /two.png, /three.png", std::vector{info("a", 0)}).size(),
            1u);
  // Members are written in the order monitorId, path, x, y, width, height. The quote in the id is
  // escaped, and the width is clamped to the i32 maximum.
  EXPECT_EQ(json::to_text(pair_wallpapers("/x.png", std::vector{info("a\"", -5)})),
            R"([{"monitorId":"a\"","path":"/x.png","x":-5,"y":5,"width":2147483647,)"
            R"("height":900}])");
}

// Backslashes are doubled before quotes are escaped. With the reverse order, `/a\"b` would come
// out with five backslashes, because the backslash added before the quote would be doubled too. A
// newline passes through as is, and an empty path gives two quotes.
TEST(WallpaperPairing, TheAppleScriptStringDoublesBackslashesThenEscapesQuotes) {
  EXPECT_EQ(applescript_string("/plain.png"), R"("/plain.png")");
  EXPECT_EQ(applescript_string(R"(/a\b.png)"), R"("/a\\b.png")");
  EXPECT_EQ(applescript_string(R"(/a"b.png)"), R"("/a\"b.png")");
  EXPECT_EQ(applescript_string(R"(/a\"b.png)"), R"("/a\\\"b.png")");
  EXPECT_EQ(applescript_string("/two\nlines.png"), "\"/two\nlines.png\"");
  EXPECT_EQ(applescript_string(""), R"("")");
}

// One lumivane-invoke run in a home folder of its own, whose emulated Mac `prepare` changed.
class Wallpapers : public ::testing::Test {
 protected:
  // Runs `prepare` on the Mac of the run's home, then the calls; answers the output lines.
  std::string invoke(const std::string& input) {
    // Any nonzero exit status is appended to the output, so a failing run shows up in the compared
    // text.
    auto run = lumivane::testing::run_invoke({}, input, home_.path());
    if (run.status != 0) run.out += "exit status " + std::to_string(run.status);
    return run.out;
  }

  // Runs `body` with HOME naming the run's home, so machine calls reach its Mac.
  void in_home(const std::function<void()>& body) {
    // The guard lives only for the call to `body`, so HOME points at this run's home just while
    // the machine calls run.
    const testing::ScopedHome in_home(home_.path());
    body();
  }

  // An ASSERT inside the lambda only leaves the lambda, but the failure is still recorded for the
  // test.
  void edit(const std::function<void(machine::Document&)>& change) {
    in_home([&] { ASSERT_TRUE(machine::update(change)); });
  }

  void add_fault(Json fault) {
    in_home([&] { ASSERT_TRUE(machine::add_fault(std::move(fault))); });
  }

  // System Events answers exactly `output` once.
  void pictures_output(const std::string& output) {
    // Despite its kind, this fault makes osascript exit with status 0 and print `output`. With
    // `times` 1 it is used up by one call, and queued faults answer successive calls in the order
    // they were added.
    add_fault({{"call", "tool.osascript"},
               {"kind", "tool_fails"},
               {"status", 0},
               {"stdout", output + "\n"},
               {"times", 1}});
  }

  Json state() {
    Json doc;
    // Reads the whole emulated Mac document of this run's home, so tests can check what a command
    // stored.
    in_home([&] { doc = **machine::snapshot(); });
    return doc;
  }

  // Collects the argument list of every logged osascript call, in log order; calls to other tools
  // are skipped.
  std::vector<Json> osascript_runs() {
    std::vector<Json> runs;
    in_home([&] {
      for (const auto& entry : machine::read_log()) {
        if (entry.value("tool", "") == "osascript") runs.push_back(entry["args"]);
      }
    });
    return runs;
  }

  // `home_` holds the emulated Mac of the run; `files_` holds the image files that set_wallpaper
  // is given, outside that home.
  const lumivane::testing::TempDir home_{"wallpapers-home"};
  const lumivane::testing::TempDir files_{"wallpapers-files"};
};

// The seeded Mac's built-in display and its external one, as the display list names them.
constexpr const char* builtin = "610-a050-u1";
constexpr const char* dell = "10ac-a179-4248314c";

// The path goes through Json so that its quotes and backslashes are escaped exactly as the answer
// writes them; `rect` is the geometry members, already written.
std::string entry(const std::string& id, const std::string& path, const std::string& rect) {
  return R"({"monitorId":")" + id + R"(","path":)" + Json(path).dump() + "," + rect + "}";
}
// The geometry of the two seeded displays as the list reports it.
const std::string builtin_rect = R"("x":0,"y":0,"width":1440,"height":900)";
const std::string dell_rect = R"("x":1440,"y":-540,"width":2560,"height":1440)";

// Three queued answers serve the first three list calls in order. The fourth finds no fault left
// and gets the pictures the seeded Mac stores.
TEST_F(Wallpapers, ListsOnePicturePerDisplayWhateverSystemEventsAnswers) {
  edit([](machine::Document&) {});
  pictures_output("/only.png");
  pictures_output("/a.png, /b.png, /c.png");
  pictures_output("/x, y.png, /z.png");
  EXPECT_EQ(
      invoke("list_wallpapers\nlist_wallpapers\nlist_wallpapers\nlist_wallpapers\n"),
      "ok [" + entry(builtin, "/only.png", builtin_rect) + "," + entry(dell, "", dell_rect) +
          "]\nok [" + entry(builtin, "/a.png", builtin_rect) + "," +
          entry(dell, "/b.png", dell_rect) + "]\nok [" + entry(builtin, "/x", builtin_rect) + "," +
          entry(dell, "y.png", dell_rect) + "]\nok [" +
          entry(builtin, "/System/Library/Desktop Pictures/Sequoia.heic", builtin_rect) + "," +
          entry(dell, "/System/Library/Desktop Pictures/Sequoia Sunrise.heic", dell_rect) + "]\n");
  // Each of the four list calls ran the same single osascript command.
  EXPECT_EQ(osascript_runs(),
            std::vector<Json>(4, Json{"-e",
                                      "tell application \"System Events\" to get picture of "
                                      "every desktop"}));
}

TEST_F(Wallpapers, OneDisplayTakesTheFirstOfThreePictures) {
  // Display 7 has no vendor, model or serial, so its id is "0-0-u7".
  edit(
      [](machine::Document& doc) { doc["displays"] = Json::array({display(7, 0, 0, 1280, 800)}); });
  pictures_output("/a.png, /b.png, /c.png");
  EXPECT_EQ(invoke("list_wallpapers\n"),
            "ok [" + entry("0-0-u7", "/a.png", R"("x":0,"y":0,"width":1280,"height":800)") + "]\n");
}

// The added display comes last in the document but second in the list, which puts the primary
// display first and then orders by x. set_wallpaper addresses it as desktop 2, its list position,
// not desktop 3, its document position.
TEST_F(Wallpapers, ADisplayLeftOfTheMainOneIsListedAndSetInDisplayListOrder) {
  edit([](machine::Document& doc) {
    doc["displays"].push_back(
        display(9, -1920, 0, 1920, 1080, {{"desktop_picture", "/left.heic"}}));
  });
  // The image must really exist, because set_wallpaper refuses a missing image.
  const auto picture = files_.path() / "gauche.png";
  lumivane::testing::write_file(picture, "png");
  const std::string left = R"("x":-1920,"y":0,"width":1920,"height":1080)";
  // set_wallpaper accepts a "fit" member and answers with the whole list after the change.
  EXPECT_EQ(invoke(R"(list_wallpapers)"
                   "\n"
                   R"(set_wallpaper {"monitorId":"0-0-u9","path":)" +
                   Json(picture.string()).dump() + R"(,"fit":"fill"})" + "\n"),
            "ok [" + entry(builtin, "/System/Library/Desktop Pictures/Sequoia.heic", builtin_rect) +
                "," + entry("0-0-u9", "/left.heic", left) + "," +
                entry(dell, "/System/Library/Desktop Pictures/Sequoia Sunrise.heic", dell_rect) +
                "]\nok [" +
                entry(builtin, "/System/Library/Desktop Pictures/Sequoia.heic", builtin_rect) +
                "," + entry("0-0-u9", picture.string(), left) + "," +
                entry(dell, "/System/Library/Desktop Pictures/Sequoia Sunrise.heic", dell_rect) +
                "]\n");
  // The document keeps its own order: index 2 is the added display and index 1 is the external
  // one, whose picture is unchanged.
  const Json displays = state()["displays"];
  EXPECT_EQ(displays[2]["desktop_picture"], picture.string());
  EXPECT_EQ(displays[1]["desktop_picture"],
            "/System/Library/Desktop Pictures/Sequoia Sunrise.heic");
  EXPECT_EQ(
      osascript_runs().at(1),
      (Json{"-e", "tell application \"System Events\" to tell desktop 2 to set picture to \"" +
                      picture.string() + "\""}));
}

// The image is checked before the display. A directory paired with an unknown id still answers the
// image error. Dangling links, missing files and an empty path are refused. A link to a real file
// passes the image check, but an empty id then matches no display. Ids are compared with their
// case, so "610-A050-U1" is unknown.
TEST_F(Wallpapers, RefusesAMissingImageFirstThenAnUnknownDisplay) {
  const auto picture = files_.path() / "image.png";
  lumivane::testing::write_file(picture, "png");
  std::filesystem::create_symlink(picture, files_.path() / "link.png");
  std::filesystem::create_symlink(files_.path() / "gone.png", files_.path() / "dangling.png");
  const auto path = [&](const char* name) { return Json((files_.path() / name).string()).dump(); };
  EXPECT_EQ(
      invoke(R"(set_wallpaper {"monitorId":"nope","path":)" + Json(files_.path()).dump() + "}\n" +
             R"(set_wallpaper {"path":)" + path("dangling.png") + "}\n" +
             R"(set_wallpaper {"path":)" + path("missing.png") + "}\n" +
             R"(set_wallpaper {"path":""})" + "\n" + R"(set_wallpaper {"monitorId":"","path":)" +
             path("link.png") + "}\n" + R"(set_wallpaper {"monitorId":"610-A050-U1","path":)" +
             path("image.png") + "}\n"),
      "err \"Image introuvable\"\nerr \"Image introuvable\"\nerr \"Image introuvable\"\n"
      "err \"Image introuvable\"\nerr \"Écran introuvable\"\nerr \"Écran introuvable\"\n");
  // No refusal reaches System Events.
  EXPECT_TRUE(osascript_runs().empty());
}

TEST_F(Wallpapers, AQuoteAndScriptPathIsStoredUnchangedOnEveryDesktop) {
  // The name holds quotes, a semicolon, backslashes and ", ", so the escaping and the list
  // splitting are both exercised.
  const std::string name = R"(a"; do shell script "touch pwned"; "\b\", c.png)";
  const auto picture = files_.path() / name;
  lumivane::testing::write_file(picture, "png");
  // The filesystem must accept the name before anything else is checked.
  ASSERT_TRUE(std::filesystem::is_regular_file(picture));
  // A null monitorId sets the picture on every desktop.
  const std::string out =
      invoke(R"(set_wallpaper {"monitorId":null,"path":)" + Json(picture.string()).dump() + "}\n");
  ASSERT_TRUE(out.starts_with("ok [")) << out;
  const Json displays = state()["displays"];
  EXPECT_EQ(displays[0]["desktop_picture"], picture.string());
  EXPECT_EQ(displays[1]["desktop_picture"], picture.string());
  // Rebuilds the expected AppleScript text in the same order: backslashes first, then quotes.
  // Stepping `at` by 2 skips both the inserted backslash and the character found, so the same
  // character is not found again. For example, `\"` becomes `\\"` and then `\\\"`.
  std::string escaped = picture.string();
  for (std::size_t at = 0; (at = escaped.find('\\', at)) != std::string::npos; at += 2) {
    escaped.insert(at, 1, '\\');
  }
  for (std::size_t at = 0; (at = escaped.find('"', at)) != std::string::npos; at += 2) {
    escaped.insert(at, 1, '\\');
  }
  EXPECT_EQ(
      osascript_runs().at(0),
      (Json{"-e", "tell application \"System Events\" to tell every desktop to set picture to \"" +
                      escaped + "\""}));
  // The answer cuts the stored path at its ", ", as System Events' list is read.
  const std::string cut = picture.string().substr(0, picture.string().find(", "));
  EXPECT_TRUE(out.starts_with("ok [" + entry(builtin, cut, builtin_rect))) << out;
}

// With System Events refused, listing and setting both answer the same guidance. The image exists,
// so the refusal cannot be the missing-image one.
TEST_F(Wallpapers, SystemEventsRefusedAnswersTheAutomationGuidance) {
  edit([](machine::Document& doc) { doc["permissions"]["automation"]["System Events"] = false; });
  const auto picture = files_.path() / "image.png";
  lumivane::testing::write_file(picture, "png");
  const std::string guidance =
      "\"macOS demande ton accord : Réglages Système › Confidentialité et sécurité › "
      "Automatisation › autorise Lumivane\"";
  EXPECT_EQ(
      invoke("list_wallpapers\nset_wallpaper {\"path\":" + Json(picture.string()).dump() + "}\n"),
      "err " + guidance + "\nerr " + guidance + "\n");
}

}  // namespace
}  // namespace lumivane::desktop
