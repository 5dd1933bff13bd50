// The one skin that both display backends draw in the tests, so that the
// headless picture and the X server's picture can be set side by side.
#pragma once

namespace duilib_test {

inline const char* kBackendSkin =
    "<Window size=\"300,200\">\n"
    "  <VerticalLayout name=\"root\" bkcolor=\"#FF202020\" inset=\"10,10,10,10\" childpadding=\"10\">\n"
    "    <Button name=\"ok\" height=\"40\" text=\"OK\" bkcolor=\"#FF00A2E8\" textcolor=\"#FFFFFFFF\"/>\n"
    "    <Label name=\"label\" height=\"30\" text=\"status\" textcolor=\"#FFAAAAAA\"/>\n"
    "    <Control name=\"rest\" bkcolor=\"#FF339900\"/>\n"
    "  </VerticalLayout>\n"
    "</Window>\n";

}  // namespace duilib_test
