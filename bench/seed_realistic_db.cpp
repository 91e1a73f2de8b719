// seed_realistic_db FILE [SCALE]: writes the benchmarks' realistic household
// (realistic_db.h) into a new database file, for measurements that run the
// real programs against it.
#include "bench/realistic_db.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: seed_realistic_db FILE [SCALE]\n");
    return 2;
  }
  const std::string path = argv[1];
  if (std::filesystem::exists(path)) {
    std::fprintf(stderr, "seed_realistic_db: %s already exists\n", path.c_str());
    return 2;
  }
  try {
    tillora::bench::seed_realistic_database(path, argc == 3 ? std::stoi(argv[2]) : 1, 480);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "seed_realistic_db: %s\n", e.what());
    return 1;
  }
  return 0;
}
