// The module's carrier settings: a lock to one carrier, a manually selected
// carrier, automatic selection and the factory-default carrier. The id 65535
// stands for no carrier in the lock and the manual selection.
#pragma once

namespace sim {

struct CarrierModel {
  static constexpr int kNoCarrier = 65535;
  static constexpr int kMinId = 1;
  static constexpr int kMaxId = 65534;

  bool locked = false;
  int lockedId = kNoCarrier;
  int manualId = kNoCarrier;
  bool automatic = true;
  int factoryId = 10001;

  static bool ValidId(int id) { return id >= kMinId && id <= kMaxId; }
};

}  // namespace sim
