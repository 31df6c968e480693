#include "platform/mac/attach.hpp"

#include <unistd.h>

#include <iostream>

#include "platform/mac/machine.hpp"

namespace lumivane::mac {

void attach(appkit::MainThreadProbe main_thread_probe) {
  appkit::set_main_thread_probe(std::move(main_thread_probe));
  if (auto attached = machine::attach_program(::getpid()); !attached) {
    std::cerr << "emulated Mac: cannot attach this program: " << attached.error() << "\n";
  }
}

}  // namespace lumivane::mac
