#include "app/program_main.hpp"

int main(int argc, char** argv) { return lumivane::program_main(argc, argv); }
