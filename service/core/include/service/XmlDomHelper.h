// Reading values out of an XML text with the platform's XML DOM document:
// COM for the calling thread, the document's creation and load, and the
// text of the first element of a name. The caller owns the document and
// releases it. Narrow texts are UTF-8.
#pragma once

#include <string>

#include "msxml/xml_dom.h"

// Joins the calling thread to a single-threaded apartment: S_OK, or
// RPC_E_CHANGED_MODE on a thread of the other kind; any other result (also
// S_FALSE, already joined) throws std::runtime_error "CoInitializeEx error.".
HRESULT ComInitialize();
// Once for each ComInitialize that gave S_OK.
void ComUninitialize();
// Sets *document (null first) to a new DOM document; throws
// std::runtime_error "CoCreateInstance DOMDocument60 error." on failure.
void CreateDomDocument(IXMLDOMDocument** document);
// Loads `xml`; any result other than S_OK, a text that does not parse
// among them, throws std::runtime_error "loadXML error.".
void LoadXml(IXMLDOMDocument* document, const std::string& xml);
// The text of the first element named `name` at any depth, in document
// order; empty when there is none or it cannot be read.
std::string GetNodeText(IXMLDOMDocument* document, const std::string& name);
