#include "sim/module_state.h"

namespace sim {

char LuhnCheckDigit(const std::string& digits) {
  // Doubling starts with the rightmost digit, which is next to the check digit.
  int sum = 0;
  bool doubled = true;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    int d = *it - '0';
    if (doubled) {
      d *= 2;
      if (d > 9) d -= 9;
    }
    sum += d;
    doubled = !doubled;
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

ModuleState ModuleState::Default() {
  ModuleState s;
  s.manufacturer = "Quvenda";
  s.model = "KT590";
  s.firmware = "89590.1000.00.29.20.00";
  s.hardware = "V1.00";
  const std::string imeiBody = "86590304012345";  // reporting body, type code, serial
  s.imei = imeiBody + LuhnCheckDigit(imeiBody);
  s.serial = "QV590A24A0012345";
  s.iotService = 1;
  s.serviceMode = 1;
  s.deviceMode = 0;
  s.cfgElemVersion = "5001.1000.00.08";
  s.custDataVersion = "00.01.0008";
  s.gnssPower = false;
  s.fields = FieldState::Default();
  s.bodySar = BodySarState::Default();
  return s;
}

}  // namespace sim
