// Saves the settings in a tight loop until killed; prints each completed save's number.
// Used by the crash-safety tests, which kill it at random moments. With a second argument it
// first reports the theme it loaded on standard error ("loaded THEME").
#include <cstdio>
#include <string>

#include "src/store/store.hpp"

int main(int argc, char** argv) {
  const std::string tag = argc > 1 ? argv[1] : "run";
  lumivane::start_store(false);
  if (!lumivane::store_writes()) {
    std::fprintf(stderr, "save loop: another process is using the settings folder %s\n",
                 lumivane::data_path().parent_path().c_str());
    return 3;
  }
  if (argc > 2) {
    std::fprintf(stderr, "loaded %s\n", lumivane::settings_snapshot().general.theme.c_str());
  }
  for (unsigned long n = 1;; ++n) {
    const std::string theme = tag + ":" + std::to_string(n);
    lumivane::update_settings([&](lumivane::Settings& s) {
      s.general.theme = theme;
      s.displays.disabled.assign(n % 64, theme);  // vary the size of the file
    });
    lumivane::save_settings_file();
    if (lumivane::storage_error()) {
      std::fprintf(stderr, "%s\n", lumivane::storage_error()->c_str());
      return 1;
    }
    std::printf("%lu\n", n);
    std::fflush(stdout);
  }
}
