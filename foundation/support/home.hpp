// The user's home folder, looked up in this one place for the whole program.
#pragma once

#include <filesystem>

namespace lumivane {

// HOME when it is set, not empty and valid UTF-8, otherwise the user database's home folder;
// empty when neither is known. Read at every call, so tests may point HOME elsewhere.
std::filesystem::path home_folder();

}  // namespace lumivane
