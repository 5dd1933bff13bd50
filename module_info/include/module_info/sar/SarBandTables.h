// SarBandTables: the SAR pages' vocabulary: RAT names and codes, and for each
// RAT its band names and their mask texts ("0x" and 2^(band-1) in lower-case
// hexadecimal). Built once, on first use, and never changed afterwards, so
// any thread may read it.
#pragma once

#include <map>
#include <string>

class SarBandTables {
 public:
  using Table = std::map<std::string, std::string>;

  static const SarBandTables& Get();

  // The value of a key, or null; a lookup never adds to a table.
  static const std::string* Find(const Table& table, const std::string& key);

  Table ratNameToCode;  // "WCDMA" "0", "LTE" "1", "NR" "2", "ENDC"/"ENDC-LTE"/"ENDC-NR" "3"
  Table ratCodeToName;  // "0" "WCDMA", ... "3" "ENDC"
  Table wcdmaNameToMask, lteNameToMask, nrNameToMask;
  Table wcdmaMaskToName, lteMaskToName, nrMaskToName;

  // The name-to-mask table of a RAT code ("0", "1", "2"), or null.
  const Table* NameToMaskByCode(const std::string& code) const;

 private:
  SarBandTables();
};

// The mask text of band n (n from 1).
std::string SarBandMaskText(int band);
