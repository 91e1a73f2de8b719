/*
 * Program entry: hands the arguments to run, which never returns.
 */
#include "shell/run.h"

int main(int argc, char** argv) { tillora::shell::run(argc, argv); }
