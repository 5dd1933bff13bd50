// PageTextField: one displayed text of the simple field pages, and the field
// records those pages keep and send as their "pageshow" payloads (a heap copy
// of the record, freed by the receiver).
#pragma once

#include "mfc/cstring.h"

struct PageTextField {
  CStringW text;
  int changed = 0;  // 1: show the text at the next "pageshow"
};

template <int N>
struct PageTextFields {
  static constexpr int kCount = N;
  PageTextField fields[N];

  // Copies the texts and changed marks into `out` and clears the marks here.
  void TakeSnapshot(PageTextFields& out) {
    for (int i = 0; i < N; ++i) {
      out.fields[i] = fields[i];
      fields[i].changed = 0;
    }
  }
};

using ConfigPageFields = PageTextFields<4>;     // page 101
using DataCallPageFields = PageTextFields<8>;   // page 103; the first entry holds the connect state as a number
using DevicePageFields = PageTextFields<8>;     // page 104
using TunablePageFields = PageTextFields<6>;    // page 106
using SimPageFields = PageTextFields<5>;        // page 108
using AuxiliaryPageFields = PageTextFields<2>;  // page 109
