// The process entry: reads the command line and runs the application.
#pragma once

namespace lumivane {

int program_main(int argc, char** argv);

}  // namespace lumivane
