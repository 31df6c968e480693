// Answers a request of the application's scheme from the embedded asset table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumivane::shell::gtk {

struct ServedAsset {
  std::string key;  // the table entry finally served ("/index.html", …)
  std::string body;
  std::string_view content_type;
  bool html = false;  // carries the content security policy
};

// path: the URL's path as requested (percent escapes undecoded). Nothing when even
// "/index.html" is missing or a stream does not decompress.
std::optional<ServedAsset> serve_asset(std::string_view path);

// Content type by the key's extension; fonts are recognised from their first bytes.
std::string_view content_type_for(std::string_view key, std::string_view body);

}  // namespace lumivane::shell::gtk
