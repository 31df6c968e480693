// An owned GObject reference: released once, when the handle goes; moved, never copied.
#pragma once

#include <glib-object.h>

#include <utility>

namespace lumivane::shell::gtk {

template <typename T>
class GObjectRef {
 public:
  GObjectRef() = default;
  GObjectRef(const GObjectRef&) = delete;
  GObjectRef& operator=(const GObjectRef&) = delete;
  GObjectRef(GObjectRef&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectRef& operator=(GObjectRef&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~GObjectRef() { reset(); }

  // Takes over the caller's reference (what a "new" call or a transfer-full getter returns).
  static GObjectRef adopt(T* object) { return GObjectRef(object); }
  // Takes a reference of its own; a floating one (a fresh widget) is sunk instead.
  static GObjectRef retain(T* object) {
    if (object != nullptr) g_object_ref_sink(object);
    return GObjectRef(object);
  }

  T* get() const { return object_; }
  // Gives the reference up to the caller.
  T* release() { return std::exchange(object_, nullptr); }
  explicit operator bool() const { return object_ != nullptr; }
  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }

 private:
  explicit GObjectRef(T* object) : object_(object) {}
  T* object_ = nullptr;
};

template <typename T>
GObjectRef<T> adopt(T* object) {
  return GObjectRef<T>::adopt(object);
}

template <typename T>
GObjectRef<T> retain(T* object) {
  return GObjectRef<T>::retain(object);
}

}  // namespace lumivane::shell::gtk
