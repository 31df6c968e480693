/*
 * Serves the embedded, Brotli-compressed asset table for the application's scheme. serve_asset
 * percent-decodes and trims the requested path, then tries a fixed list of candidate keys, each
 * looked up by binary search. The first match is decompressed and given a content type from its
 * key's extension or, for fonts, from its first bytes.
 */
#include "platform/shell/gtk/assets.hpp"

#include <brotli/decode.h>

#include <algorithm>
#include <cstdint>

#include "config/embedded_assets.hpp"

namespace lumivane::shell::gtk {
namespace {

// lower_bound only works if the table is sorted by path in ascending order. The equality check
// afterwards rejects the neighbouring entry that lower_bound lands on when the key is absent.
const assets::Asset* find(std::string_view key) {
  const auto table = assets::table();
  const auto it =
      std::lower_bound(table.begin(), table.end(), key,
                       [](const assets::Asset& a, std::string_view k) { return a.path < k; });
  return it != table.end() && it->path == key ? &*it : nullptr;
}

// The -1 for a non-hex character makes percent_decode keep a malformed escape such as "%zz" as it
// is.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters: in "a%4", i is 1 and 1 + 2 < 3 fails, so the '%' is
    // kept. A decoded "%2F" becomes '/', so the key can gain path separators.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::optional<std::string> decompress(std::string_view packed) {
  std::string out;
  BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!state) return std::nullopt;
  std::size_t in_left = packed.size();
  const auto* in = reinterpret_cast<const std::uint8_t*>(packed.data());
  BrotliDecoderResult result;
  // The whole input is passed at once, so the loop only repeats while the 32 KB chunk fills up.
  // Input that runs out (NEEDS_MORE_INPUT) ends the loop and is then reported as a failure.
  do {
    std::uint8_t chunk[32768];
    std::size_t out_left = sizeof chunk;
    std::uint8_t* next = chunk;
    result = BrotliDecoderDecompressStream(state, &in_left, &in, &out_left, &next, nullptr);
    out.append(reinterpret_cast<const char*>(chunk), sizeof chunk - out_left);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);
  BrotliDecoderDestroyInstance(state);
  if (result != BROTLI_DECODER_RESULT_SUCCESS) return std::nullopt;
  return out;
}

}  // namespace

std::string_view content_type_for(std::string_view key, std::string_view body) {
  if (key.ends_with(".html")) return "text/html";
  if (key.ends_with(".js")) return "text/javascript";
  if (key.ends_with(".css")) return "text/css";
  if (key.ends_with(".svg")) return "image/svg+xml";
  // Font keys have no extension rule, so WOFF and WOFF2 files are told apart by their signatures.
  // Anything else unknown is served as octet-stream.
  if (body.starts_with("wOF2") || body.starts_with("wOFF")) return "application/font-woff";
  return "application/octet-stream";
}

std::optional<ServedAsset> serve_asset(std::string_view raw_path) {
  std::string path = percent_decode(raw_path);
  // Only one trailing slash and one leading slash are stripped: "/docs/" becomes "docs", and the
  // key becomes "/docs".
  if (path.ends_with('/')) path.pop_back();
  if (path.starts_with('/')) path.erase(0, 1);
  if (path.empty()) path = "index.html";
  const std::string key = "/" + path;
  // For "/docs" the order is "/docs", "/docs.html", "/docs/index.html", then "/index.html". Any
  // unknown path therefore falls back to the index page.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  for (const std::string& candidate : candidates) {
    const assets::Asset* asset = find(candidate);
    if (!asset) continue;
    auto body = decompress(asset->brotli);
    // A stream that does not decompress ends the search at once. Later candidates are not tried.
    if (!body) return std::nullopt;
    // The html flag follows the key actually served, so the index fallback for an unknown path
    // still counts as HTML.
    ServedAsset served{candidate, std::move(*body), {}, candidate.ends_with(".html")};
    served.content_type = content_type_for(served.key, served.body);
    return served;
  }
  return std::nullopt;
}

}  // namespace lumivane::shell::gtk
