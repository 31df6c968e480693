// The owned GObject reference: every reference it takes or is handed is released exactly once.
#include "platform/shell/gtk/gobject_ref.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace lumivane::shell::gtk {
namespace {

// A fresh object that counts its finalisation.
struct Probe {
  explicit Probe(GType type = G_TYPE_OBJECT)
      : object(static_cast<GObject*>(g_object_new(type, nullptr))) {
    g_object_weak_ref(
        object, [](gpointer count, GObject*) { ++*static_cast<int*>(count); }, &finalised);
  }
  GObject* object;
  int finalised = 0;
};

TEST(GObjectRef, MovesHandOverAndReleaseOnce) {
  Probe a, b;
  {
    auto first = adopt(a.object);
    auto second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(second.get(), a.object);

    auto other = adopt(b.object);
    other = std::move(second);  // lets b go, takes a
    EXPECT_EQ(b.finalised, 1);
    EXPECT_EQ(a.finalised, 0);
    EXPECT_EQ(a.object->ref_count, 1u);

    other.reset();
    EXPECT_EQ(a.finalised, 1);
    other.reset();  // empty: nothing more to release
  }
  EXPECT_EQ(a.finalised, 1);
  EXPECT_EQ(b.finalised, 1);
}

TEST(GObjectRef, RetainTakesItsOwnReferenceAndSinksAFloatingOne) {
  Probe plain;
  { auto held = retain(plain.object); }
  EXPECT_EQ(plain.finalised, 0);
  EXPECT_EQ(plain.object->ref_count, 1u);
  g_object_unref(plain.object);
  EXPECT_EQ(plain.finalised, 1);

  Probe floating(G_TYPE_INITIALLY_UNOWNED);
  {
    auto sunk = retain(floating.object);
    EXPECT_FALSE(g_object_is_floating(floating.object));
    EXPECT_EQ(floating.object->ref_count, 1u);
  }
  EXPECT_EQ(floating.finalised, 1);
}

}  // namespace
}  // namespace lumivane::shell::gtk
