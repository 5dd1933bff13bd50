// kt590-pki: makes the simulators' test signing chain.
//   kt590-pki make <folder> [--eid <32 digits>]
#include <cstdio>
#include <cstring>
#include <string>

#include "pki/pki.h"

int main(int argc, char** argv) {
  if (argc < 3 || std::strcmp(argv[1], "make") != 0) {
    std::fprintf(stderr, "usage: kt590-pki make <folder> [--eid <32 digits>]\n");
    return 2;
  }
  std::string eid = sim::pki::kDefaultEid;
  // An --eid without a value after it ends up as an unknown argument. The ++i steps over the
  // value, and of several --eid options the last one counts.
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--eid") == 0 && i + 1 < argc) {
      eid = argv[++i];
    } else {
      std::fprintf(stderr, "kt590-pki: unknown argument %s\n", argv[i]);
      return 2;
    }
  }
  // Checked here because MakeCert copies the text as it stands; nothing is written before this
  // passes.
  if (eid.size() != 32 || eid.find_first_not_of("0123456789") != std::string::npos) {
    std::fprintf(stderr, "kt590-pki: an EID has 32 digits\n");
    return 2;
  }
  std::string error;
  if (!sim::pki::MakeChain(argv[2], eid, error)) {
    std::fprintf(stderr, "kt590-pki: %s\n", error.c_str());
    return 1;
  }
  std::printf("chain made in %s\n", argv[2]);
  return 0;
}
