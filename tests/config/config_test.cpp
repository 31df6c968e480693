// The compiled-in configuration: label patterns, grants, opener scope, main window, policy, icon.
#include <gtest/gtest.h>

#include "config/app_config.hpp"

namespace lumivane::config {
namespace {

// A '*' matches any run of characters, including none, and a pattern must cover the whole text.
// Case counts, so "tel:*" refuses "TEL:1", and "a*b*c" fails unless c is the last character.
TEST(Config, LabelPatternsMatchTheWholeLabel) {
  struct Case {
    std::string_view pattern, text;
    bool match;
  };
  const Case cases[] = {
      {"main", "main", true},          {"main", "main2", false},
      {"main", "mai", false},          {"snap-*", "snap-", true},
      {"snap-*", "snap-12", true},     {"snap-*", "snap", false},
      {"snap-*", "xsnap-1", false},    {"*", "", true},
      {"a*b*c", "aXbYbZc", true},      {"a*b*c", "aXbYcZ", false},
      {"https://*", "https://", true}, {"tel:*", "TEL:1", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pattern_matches(c.pattern, c.text), c.match) << c.pattern << " vs " << c.text;
  }
}

// The cases show the common grant held by "main" and by labels starting "snap-", "start-" or
// "tray-", the main grant held only by "main", and the any grant held by every label, including
// the empty one.
TEST(Config, GrantsCoverTheirWindowLabels) {
  struct Case {
    Grant grant;
    std::string_view label;
    bool held;
  };
  const Case cases[] = {
      {Grant::common, "main", true},
      {Grant::common, "snap-", true},
      {Grant::common, "start-x", true},
      {Grant::common, "tray-9", true},
      {Grant::common, "ident-1", false},
      {Grant::common, "snap", false},
      {Grant::common, "mainx", false},
      {Grant::main, "main", true},
      {Grant::main, "tray-2", false},
      {Grant::main, "snap-1", false},
      {Grant::main, "ident-1", false},
      {Grant::any, "ident-1", true},
      {Grant::any, "", true},
  };
  for (const Case& c : cases) {
    // The grant is printed as its integer so that a failure names the case.
    EXPECT_EQ(window_has_grant(c.grant, c.label), c.held)
        << static_cast<int>(c.grant) << " in " << c.label;
  }
}

// Only lowercase http, https, mailto and tel URLs pass; uppercase HTTPS, file, javascript and the
// empty string are refused.
TEST(Config, OpenerScopeIsMailTelephoneAndWeb) {
  EXPECT_TRUE(url_in_opener_scope("https://example.org/a"));
  EXPECT_TRUE(url_in_opener_scope("http://example.org"));
  EXPECT_TRUE(url_in_opener_scope("mailto:someone@example.org"));
  EXPECT_TRUE(url_in_opener_scope("tel:+3212345678"));
  EXPECT_FALSE(url_in_opener_scope("file:///etc/passwd"));
  EXPECT_FALSE(url_in_opener_scope("HTTPS://example.org"));
  EXPECT_FALSE(url_in_opener_scope("javascript:alert(1)"));
  EXPECT_FALSE(url_in_opener_scope(""));
}

// Only "main" has an entry; another label such as "snap-1" gives an empty result. The main window
// starts hidden, centred and without decorations.
TEST(Config, MainWindowEntry) {
  const auto entry = window_entry("main");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->page, "index.html");
  EXPECT_EQ(entry->title, "Lumivane");
  EXPECT_EQ(entry->width, 1240);
  EXPECT_EQ(entry->height, 800);
  EXPECT_EQ(entry->min_width, 980);
  EXPECT_EQ(entry->min_height, 640);
  EXPECT_TRUE(entry->centered);
  EXPECT_FALSE(entry->visible);
  EXPECT_FALSE(entry->decorations);
  EXPECT_EQ(entry->background[0], 0x0B);
  EXPECT_EQ(entry->background[1], 0x0D);
  EXPECT_EQ(entry->background[2], 0x1C);
  EXPECT_EQ(entry->background[3], 0xFF);
  EXPECT_FALSE(window_entry("snap-1"));
}

// Pins the product identity constants and the exact content security policy text.
TEST(Config, IdentityAndPolicy) {
  EXPECT_EQ(product_name, "Lumivane");
  EXPECT_EQ(version, "1.3.1");
  EXPECT_EQ(identifier, "be.quenmark.lumivane");
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; img-src 'self' data: asset: http://asset.localhost; "
            "media-src 'self' asset: http://asset.localhost; style-src 'self' 'unsafe-inline'; "
            "font-src 'self' data:");
}

// 32 by 32 pixels at four bytes each gives 4096 bytes. Byte 3 is the top-left pixel's alpha, and
// (16*32+16)*4+3 = 2115 is the alpha of the pixel at row 16, column 16.
TEST(Config, DefaultIconIsThirtyTwoSquareRgba) {
  const auto icon = default_icon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->rgba.size(), 4096u);
  // Corners are transparent (rounded square); the centre is opaque.
  EXPECT_EQ(icon->rgba[3], 0);
  EXPECT_EQ(icon->rgba[(16 * 32 + 16) * 4 + 3], 255);
}

}  // namespace
}  // namespace lumivane::config
