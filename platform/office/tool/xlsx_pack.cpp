// xlsx-pack OUTPUT FOLDER PART...: zips the named parts of the folder, in
// that order, into the workbook package OUTPUT (replaced whole).
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: xlsx-pack OUTPUT FOLDER PART...\n");
    return 2;
  }
  const std::string output = argv[1];
  // The package is built beside OUTPUT and renamed at the end, so a failed run leaves the old file
  // alone. ZIP_EXCL refuses an existing file, so a leftover goes first.
  const std::string temp = output + ".new";
  std::remove(temp.c_str());
  int code = 0;
  zip_t* zip = zip_open(temp.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!zip) {
    std::fprintf(stderr, "xlsx-pack: cannot create %s\n", temp.c_str());
    return 1;
  }
  std::vector<std::string> contents;
  // libzip keeps pointers into these strings until zip_close reads them. Reserving more than the
  // argc - 3 parts keeps the vector from reallocating and moving them.
  contents.reserve(static_cast<std::size_t>(argc));
  for (int i = 3; i < argc; ++i) {
    std::ifstream in(std::string(argv[2]) + "/" + argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "xlsx-pack: cannot read %s\n", argv[i]);
      zip_discard(zip);
      return 1;
    }
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    zip_source_t* src = zip_source_buffer(zip, contents.back().data(), contents.back().size(), 0);
    if (!src || zip_file_add(zip, argv[i], src, ZIP_FL_ENC_UTF_8) < 0) {
      // zip_file_add takes over the source only on success.
      if (src) zip_source_free(src);
      zip_discard(zip);
      return 1;
    }
  }
  if (zip_close(zip) != 0 || std::rename(temp.c_str(), output.c_str()) != 0) {
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
