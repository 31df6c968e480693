/*
 * Turns the configuration compiled into the program into the main window settings and default
 * icon, and keeps one process-wide copy. make_app_context copies the "main" window entry and the
 * icon; make_app_context_on_large_stack runs it on a joined thread with an 8 MiB stack and ends
 * the process if that thread or the making fails. install_app_context publishes the first context
 * through an atomic pointer by compare-exchange. app_context reads that pointer, building and
 * installing a context itself when none is there, so any later install has no effect.
 */
#include "src/app/app_context.hpp"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "config/app_config.hpp"

namespace lumivane {
namespace {

// Null until the first install succeeds; acquire loads pair with the acq_rel exchange so readers
// see a fully built context.
std::atomic<const AppContext*> installed{nullptr};

// Carries the result out of the thread; failed is set only by the catch blocks.
struct Job {
  AppContext context;
  bool failed = false;
};

void* make_on_thread(void* data) {
  auto* job = static_cast<Job*>(data);
  try {
    job->context = make_app_context();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the generated application configuration failed during creation: %s\n",
                 e.what());
    job->failed = true;
  } catch (...) {
    std::fputs("the generated application configuration failed during creation\n", stderr);
    job->failed = true;
  }
  return nullptr;
}

}  // namespace

AppContext make_app_context() {
  AppContext context;
  if (const auto entry = config::window_entry("main")) {
    shell::WindowConfig window;
    window.label = std::string(entry->label);
    window.page = std::string(entry->page);
    window.title = std::string(entry->title);
    window.size = {entry->width, entry->height};
    // A minimum size is set only when either bound is positive: 0×0 leaves none, while 400×0 gives
    // 400×0.
    if (entry->min_width > 0 || entry->min_height > 0) {
      window.min_size = shell::Size{entry->min_width, entry->min_height};
    }
    window.centered = entry->centered;
    window.visible = entry->visible;
    window.decorations = entry->decorations;
    window.resizable = entry->resizable;
    window.background = shell::Rgba{entry->background[0], entry->background[1],
                                    entry->background[2], entry->background[3]};
    context.main_window = std::move(window);
  }
  if (const auto icon = config::default_icon()) {
    context.default_icon =
        shell::RgbaImage{{icon->rgba.begin(), icon->rgba.end()}, icon->width, icon->height};
  }
  return context;
}

AppContext make_app_context_on_large_stack() {
  constexpr std::size_t stack_size = 8 * 1024 * 1024;
  Job job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  int error = pthread_attr_setstacksize(&attributes, stack_size);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, &make_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(error));
    std::fflush(nullptr);
    std::abort();
  }
  pthread_setname_np(thread, "lumivane-config");
  pthread_join(thread, nullptr);
  // _Exit after flushing ends the process with 101 without running destructors or atexit handlers.
  if (job.failed) {
    std::fflush(nullptr);
    std::_Exit(101);
  }
  return std::move(job.context);
}

const AppContext& app_context() {
  if (const AppContext* context = installed.load(std::memory_order_acquire)) return *context;
  // Racing first callers may each build a context; only one install wins, and every caller then
  // reads the winner.
  install_app_context(make_app_context());
  return *installed.load(std::memory_order_acquire);
}

void install_app_context(AppContext context) {
  auto* made = new AppContext(std::move(context));  // never destroyed
  const AppContext* empty = nullptr;
  // A losing call deletes its own copy, keeping the first installed context unchanged.
  if (!installed.compare_exchange_strong(empty, made, std::memory_order_acq_rel)) delete made;
}

}  // namespace lumivane
