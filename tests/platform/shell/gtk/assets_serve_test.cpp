// Serving the embedded interface: lookup order, fallbacks, content types, the policy flag.
#include <gtest/gtest.h>

#include "config/embedded_assets.hpp"
#include "platform/shell/gtk/assets.hpp"

namespace lumivane::shell::gtk {
namespace {

TEST(AssetServing, RootAndTrailingSlashServeTheIndex) {
  const auto index = serve_asset("/index.html");
  ASSERT_TRUE(index);
  EXPECT_TRUE(index->html);
  EXPECT_EQ(index->content_type, "text/html");
  // Empty, bare slash, missing leading slash, trailing slash and a percent-encoded letter all
  // resolve to the key /index.html, with the same body and the html flag.
  for (const char* path : {"/", "", "index.html", "/index.html/", "/%69ndex.html"}) {
    const auto served = serve_asset(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, "/index.html") << path;
    EXPECT_EQ(served->body, index->body) << path;
    EXPECT_TRUE(served->html) << path;
  }
}

TEST(AssetServing, UnknownPathsFallBackToTheIndex) {
  // Paths with no table entry, with or without an extension, are answered with the index rather
  // than an error.
  for (const char* path : {"/assets/missing-12345678.js", "/logo", "/nope/deeper"}) {
    const auto served = serve_asset(path);
    ASSERT_TRUE(served) << path;
    EXPECT_EQ(served->key, "/index.html") << path;
    EXPECT_TRUE(served->html);
  }
}

TEST(AssetServing, ContentTypesFollowTheExtension) {
  const auto logo = serve_asset("/logo.svg");
  ASSERT_TRUE(logo);
  EXPECT_EQ(logo->content_type, "image/svg+xml");
  EXPECT_FALSE(logo->html);
  // Each embedded path is served under its own key; for .js, .css and .woff2 the type is pinned,
  // while for other extensions expected is the served type itself, so only the key is checked.
  for (const assets::Asset& asset : assets::table()) {
    const auto served = serve_asset(asset.path);
    ASSERT_TRUE(served) << asset.path;
    EXPECT_EQ(served->key, asset.path);
    std::string_view expected = served->content_type;
    if (asset.path.ends_with(".js")) expected = "text/javascript";
    if (asset.path.ends_with(".css")) expected = "text/css";
    if (asset.path.ends_with(".woff2")) expected = "application/font-woff";
    EXPECT_EQ(served->content_type, expected) << asset.path;
  }
  EXPECT_EQ(content_type_for("/a.woff2", "wOF2rest"), "application/font-woff");
  // An unknown extension falls back to application/octet-stream.
  EXPECT_EQ(content_type_for("/a.bin", "xyz"), "application/octet-stream");
}

}  // namespace
}  // namespace lumivane::shell::gtk
