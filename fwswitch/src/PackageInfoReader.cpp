/*
 * Turns the XML of a package description into CarrierPackage entries, with limits on file size,
 * carrier count and text length. Whatever is missing becomes an empty text instead of an error.
 */
#include "fwswitch/PackageInfoReader.h"

#include <tinyxml2.h>

#include <string>

namespace fwswitch {

namespace {

// Accepts a null element, so a carrier without "FWImage" or "CustPack" needs no test of its own.
// The length limit counts bytes, before the conversion to wide characters.
CStringW Attribute(const tinyxml2::XMLElement* element, const char* name) {
  const char* value = element ? element->Attribute(name) : nullptr;
  if (!value) return CStringW();
  std::string text(value);
  if (text.size() > kMaxPackageTextChars) text.resize(kMaxPackageTextChars);
  return CStringW(text.c_str());
}

}  // namespace

void ReadPackageInfo(const char* data, std::size_t size, const CStringW& folder, std::list<CarrierPackage>& out) {
  if (!data || size > kMaxPackageInfoBytes) return;
  tinyxml2::XMLDocument doc;
  // Parsing is complete before the first append, so a malformed description leaves out as it was.
  if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) return;
  const tinyxml2::XMLElement* root = doc.FirstChildElement();
  const tinyxml2::XMLElement* list = root ? root->FirstChildElement("CarrierList") : nullptr;
  if (!list) return;
  std::size_t count = 0;
  for (const tinyxml2::XMLElement* carrier = list->FirstChildElement("Carrier");
       carrier && count < kMaxCarriersPerFile; carrier = carrier->NextSiblingElement("Carrier"), ++count) {
    CarrierPackage p;
    p.carrierId = Attribute(carrier, "id");
    p.fwImage = Attribute(carrier->FirstChildElement("FWImage"), "file");
    p.custPack = Attribute(carrier->FirstChildElement("CustPack"), "file");
    p.folder = folder;
    out.push_back(std::move(p));
  }
}

}  // namespace fwswitch
