// kt590-fwpack <folder>: writes the sample firmware package into the folder.
#include <cstdio>

#include "flash/SamplePackage.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kt590-fwpack <folder>\n");
    return 2;
  }
  if (!flash::WritePackage(argv[1], flash::SampleCarriers())) {
    std::fprintf(stderr, "kt590-fwpack: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
