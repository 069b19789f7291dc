/*
 * Entry point that hands control to the shell's run function.
 */
#include "shell/app.hpp"

int main() { return pv::shell::run(); }
