/*
 * Tests the settings commands against the process-wide store, whose data file sits under the test
 * program's HOME. Each test first applies the default settings through a fake app. It then drives
 * save, reset, export and import, either directly or through the command rows the page calls, and
 * checks both the returned settings and the files left behind. Several tests pin the exact error
 * texts shown to the user and the single size cap shared by save, export and import.
 */
#include "src/store/settings_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "foundation/json/parse.hpp"
#include "platform/shell/fake/fake_app.hpp"
#include "src/store/commands.hpp"
#include "src/store/data_file.hpp"
#include "src/store/settings_json.hpp"
#include "src/store/store.hpp"
#include "tests/common/temp_home.hpp"

namespace lumivane {
namespace {

using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

// The process-wide store lives under the program's temporary HOME.
std::filesystem::path home() { return std::getenv("HOME"); }

class SettingsCommands : public ::testing::Test {
 protected:
  // The store is shared by the whole process, so applying defaults here keeps one test's settings
  // from leaking into the next.
  void SetUp() override { ASSERT_TRUE(apply_settings(app_, Settings{})); }
  std::filesystem::path file(std::string_view name) const { return home() / name; }

  // What the page receives from the command's row.
  commands::Outcome answer_of(std::string_view name, const nlohmann::json& args) {
    // Looks for the row with this name and calls its body with the fake app, the name, the
    // arguments and "main". An unknown name yields the error "no row".
    for (const commands::Row& row : store::command_rows()) {
      if (row.name == name) return row.body(commands::Context{app_, name, args, "main"});
    }
    return std::unexpected("no row");
  }

  shell::FakeApp app_;
};

Settings parsed(std::string_view json) { return *read_settings_text(json); }

TEST_F(SettingsCommands, TheDataFileLivesUnderHome) {
  EXPECT_EQ(data_path(), home() / "Library/Application Support/Lumivane/Lumivane.data");
}

TEST_F(SettingsCommands, SaveStoresWithVersionOneAndWritesLater) {
  // The input's version 5 comes back as 1.
  auto saved = save_settings(app_, parsed(R"({"version":5,"general":{"theme":"dark"}})"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->version, 1u);
  EXPECT_EQ(saved->general.theme, "dark");
  EXPECT_EQ(get_settings(), *saved);
  // The writer thread writes it about 1.5 s later.
  const auto end = std::chrono::steady_clock::now() + 15s;
  while (load_settings_file(data_path()).general.theme != "dark" &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_EQ(load_settings_file(data_path()).general.theme, "dark");
}

TEST_F(SettingsCommands, TheArgumentReaderRefusesAWrongType) {
  // A gap given as the string "8" is refused, and the message names the expected type u32.
  auto read = read_settings_value(*json::parse_arguments(R"({"windows":{"gap":"8"}})"));
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), "invalid type: string \"8\", expected u32");
}

TEST_F(SettingsCommands, ResetKeepsTextSizeAndThemeOnly) {
  // Sets textSize, theme, reviewAsked, scenarios and display aliases; after the reset only the
  // first two survive.
  ASSERT_TRUE(save_settings(
      app_, parsed(R"({"general":{"textSize":"large","theme":"dark","reviewAsked":true},)"
                   R"("scenarios":[{"id":"a"}],"displays":{"aliases":{"1":"x"}}})")));
  auto reset = reset_settings(app_);
  ASSERT_TRUE(reset);
  Settings expected;
  expected.general.text_size = "large";
  expected.general.theme = "dark";
  EXPECT_EQ(*reset, expected);
}

TEST_F(SettingsCommands, ExportThenImportGivesTheSameDocument) {
  const auto document =
      parsed(R"({"general":{"startupScenario":"s"},"windows":{"rules":[{"zone":{"x":0.5}}]},)"
             R"("scenarios":[{"id":"s","actions":{"volume":0.3}}]})");
  ASSERT_TRUE(save_settings(app_, document));
  // On success the row answers with the text "null".
  EXPECT_EQ(answer_of("export_settings", {{"path", file("export.json").string()}}), "null");
  const std::string text = read_file(file("export.json"));
  // The export is indented by two spaces, starts with the version and has no trailing newline.
  EXPECT_TRUE(text.starts_with("{\n  \"version\": 1,\n  \"general\": {\n"));
  EXPECT_TRUE(text.ends_with("\n}"));

  // Defaults are applied in between, so the equality below proves the import restored everything.
  ASSERT_TRUE(apply_settings(app_, Settings{}));
  auto imported = import_settings(app_, file("export.json").string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, document);
  EXPECT_EQ(get_settings(), *imported);
}

TEST_F(SettingsCommands, ExportFailuresLeaveTheOldFile) {
  // The parent folder does not exist, which gives ENOENT.
  auto missing = export_settings(file("missing/export.json").string());
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "Export impossible : No such file or directory (os error 2)");

  std::filesystem::create_directory(file("taken"));
  write_file(file("taken/keep"), "x");
  // Exporting onto an existing folder fails and leaves its contents untouched.
  auto onto_folder = export_settings(file("taken").string());
  ASSERT_FALSE(onto_folder);
  EXPECT_TRUE(onto_folder.error().starts_with("Export impossible : ")) << onto_folder.error();
  EXPECT_EQ(read_file(file("taken/keep")), "x");
  // No file with ".tmp-" in its name may remain in HOME after the failed export.
  for (const auto& entry : std::filesystem::directory_iterator(home())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
        << "a temporary sibling was left: " << entry.path();
  }

  // A three-byte path with an embedded NUL fails with EINVAL; it is not cut off at the NUL.
  auto with_nul = export_settings(std::string("a\0b", 3));
  EXPECT_EQ(with_nul.error(), "Export impossible : Invalid argument (os error 22)");
}

TEST_F(SettingsCommands, ImportFailuresChangeNothing) {
  ASSERT_TRUE(save_settings(app_, parsed(R"({"general":{"theme":"dark"}})")));
  const Settings before = get_settings();
  write_file(file("empty.json"), "");
  // A UTF-8 byte order mark before "{}" is refused as not a configuration, while the Latin-1 byte
  // in latin1.json fails earlier as invalid UTF-8.
  write_file(file("bom.json"), "\xEF\xBB\xBF{}");
  write_file(file("latin1.json"), "{\"general\":{\"theme\":\"caf\xE9\"}}");
  write_file(file("foreign.json"), R"({"general":{"theme":1}})");
  // Holds the data file's own bytes with their binary trailer, or "{}x" when that file is empty;
  // neither is accepted as an import.
  write_file(file("data.json"), read_file(data_path()).empty() ? "{}x" : read_file(data_path()));
  std::filesystem::create_directory(file("folder"));
  ASSERT_EQ(::mkfifo(file("fifo").c_str(), 0600), 0);
  // "{}" plus cap − 1 spaces is cap + 1 bytes, one over the limit.
  write_file(file("over.json"), "{}" + std::string(import_size_cap - 1, ' '));
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"empty.json", "Ce fichier n'est pas une configuration Lumivane valide"},
      {"bom.json", "Ce fichier n'est pas une configuration Lumivane valide"},
      {"foreign.json", "Ce fichier n'est pas une configuration Lumivane valide"},
      {"latin1.json", "Lecture impossible : stream did not contain valid UTF-8"},
      {"folder", "Lecture impossible : Is a directory (os error 21)"},
      {"absent.json", "Lecture impossible : No such file or directory (os error 2)"},
      // Read by a worker of the pool: none of these may block it or fill the memory.
      {"fifo", "Lecture impossible : not a regular file"},
      {"/dev/zero", "Lecture impossible : not a regular file"},
      {"over.json", "Lecture impossible : file too large"},
  };
  for (const auto& c : cases) {
    auto imported = import_settings(app_, file(c.name).string());
    ASSERT_FALSE(imported) << c.name;
    EXPECT_EQ(imported.error(), c.message) << c.name;
  }
  EXPECT_FALSE(import_settings(app_, file("data.json").string()));
  EXPECT_EQ(get_settings(), before);
}

TEST_F(SettingsCommands, AnImportAtTheSizeCapIsRead) {
  // The 28-byte JSON plus cap − 28 spaces is exactly cap bytes, and it is still read.
  write_file(file("cap.json"),
             R"({"general":{"theme":"dark"}})" + std::string(import_size_cap - 28, ' '));
  ASSERT_EQ(std::filesystem::file_size(file("cap.json")), import_size_cap);
  auto imported = import_settings(app_, file("cap.json").string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(imported->general.theme, "dark");
}

// One bound for both ways: a document whose export is exactly the import cap goes round (export,
// import, the data file reloaded); one byte more is refused by save, import and export alike.
TEST_F(SettingsCommands, ExportAndImportAgreeAtTheBound) {
  Settings at_bound;
  at_bound.scenarios.emplace_back().id = "s";
  at_bound.scenarios[0].hotkey = "Ctrl+Alt+S";
  std::string text;
  // The pretty text is measured with an empty name. The name is then padded so the pretty export
  // is exactly import_size_cap bytes, each 'n' adding one byte.
  serialize_settings_pretty(text, at_bound);
  at_bound.scenarios[0].name.assign(import_size_cap - text.size(), 'n');

  ASSERT_TRUE(save_settings(app_, at_bound));
  auto exported = export_settings(file("bound.json").string());
  ASSERT_TRUE(exported) << exported.error();
  EXPECT_EQ(std::filesystem::file_size(file("bound.json")), import_size_cap);
  ASSERT_TRUE(apply_settings(app_, Settings{}));
  auto imported = import_settings(app_, file("bound.json").string());
  ASSERT_TRUE(imported) << imported.error();
  EXPECT_EQ(*imported, at_bound);
  // Writes the data file now instead of waiting for the writer thread, so the reload checks that
  // the at-bound document also goes through the data file.
  save_settings_file();
  EXPECT_EQ(load_settings_file(data_path()), at_bound);

  Settings over = at_bound;
  over.scenarios[0].name += 'n';
  const Settings before = get_settings();
  auto saved = save_settings(app_, over);
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), "Réglages trop volumineux : plus de 16 Mio une fois exportés");
  // Compact JSON is shorter than the pretty form, so this file passes the read cap. Its refusal,
  // with the same text as save, shows that import measures the pretty export, not the file.
  write_file(file("compact.json"), settings_to_json(over));  // short enough to be read
  auto compact = import_settings(app_, file("compact.json").string());
  ASSERT_FALSE(compact);
  EXPECT_EQ(compact.error(), saved.error());
  EXPECT_EQ(get_settings(), before);

  // Reached without an apply (a data file written elsewhere, an in-place change).
  update_settings([&](Settings& settings) { settings = over; });
  // Export checks the bound itself and creates no file.
  auto refused = export_settings(file("beyond.json").string());
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "Export impossible : réglages trop volumineux, plus de 16 Mio que l’import refuserait");
  EXPECT_FALSE(std::filesystem::exists(file("beyond.json")));
}

TEST_F(SettingsCommands, ImportOfAPartialFileResetsTheRest) {
  ASSERT_TRUE(save_settings(app_, parsed(R"({"general":{"theme":"dark"}})")));
  write_file(file("power.json"), R"({"power":{"keepAwake":true}})");
  auto imported = import_settings(app_, file("power.json").string());
  ASSERT_TRUE(imported);
  Settings expected;
  expected.power.keep_awake = true;
  // Everything missing from the file, the theme "dark" included, returns to its default.
  EXPECT_EQ(*imported, expected);
}

}  // namespace
}  // namespace lumivane
