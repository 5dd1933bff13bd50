/*
 * Serves the flash settings and gives access to flash.dll. For an image request, ServeFlashRequest
 * calls ParserFlashXml, which reads a description XML, resolves the scatter path named in it and
 * has ParserScatterXml write scatter.ini, one line for each partition to download. The outcome
 * goes back to the client through FwImageLoaded, the same key that carried the request: 3 for
 * done, 4 for failure. Apart from that, flash_dll loads the library's entry points, and
 * GetFlashDllVersion reads the version from the file without loading it.
 */
#include "service/FlashRequests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <mutex>
#include <vector>

#include "service/ConfigFile.h"
#include "service/InstallDir.h"
#include "service/LogFolderCleanUp.h"
#include "service/NoFollowOpen.h"
#include "service/SafePath.h"
#include "service/ServiceLog.h"
#include "service/ServiceSettings.h"
#include "win32/errors.h"
#include "win32/host.h"
#include "win32/text.h"
#include "win32/version.h"

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// Reads a description or scatter file: a safe drive path naming a regular
// file of at most kMaxFlashXmlBytes, no link on the way; else false with
// the reason.
bool ReadXmlFile(const std::string& path, std::string* text, std::string* why) {
  const std::wstring wide = win32::Utf8ToWide(path);
  if (!IsSafeConfigPath(wide, 0, why)) return false;
  const int fd = OpenNoFollow(win32::host::ToNative(wide), O_RDONLY);
  if (fd < 0) {
    *why = errno == ELOOP ? "a symbolic link" : errno == EINVAL ? "not a regular file" : std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The size is taken from the open descriptor and not from the path, so the file measured is the
  // file read.
  if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) > kMaxFlashXmlBytes) {
    ::close(fd);
    *why = "larger than 16 MiB";
    return false;
  }
  text->assign(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text->size()) {
    const ssize_t n = ::read(fd, text->data() + got, text->size() - got);
    // A read broken off by a signal is tried again; end of file or another error ends the loop
    // with what has been read so far.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  // Cuts off the zero fill when fewer bytes arrived than the size promised, so the parser sees
  // only bytes from the file.
  text->resize(got);
  return true;
}

bool Load(XMLDocument& doc, const std::string& path, std::string* why) {
  std::string text;
  if (!ReadXmlFile(path, &text, why)) return false;
  // The local text may be freed afterwards, because tinyxml2 parses its own copy.
  if (doc.Parse(text.data(), text.size()) != tinyxml2::XML_SUCCESS) {
    *why = doc.ErrorStr() ? doc.ErrorStr() : "not XML";
    return false;
  }
  // A document can parse well and still hold no element, for instance only a comment. Both callers
  // use the root without a null test and rely on this check.
  if (!doc.FirstChildElement()) {
    *why = "no root element";
    return false;
  }
  return true;
}

// A text that would forge lines of scatter.ini.
bool BreaksIniLine(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Sets the file and the memory copy together, so that both show the same outcome.
void AnswerImageLoaded(int code) {
  WriteConfigValue(L"Modemflash", L"FwImageLoaded", std::to_wstring(code).c_str());
  g_settings.FwImageLoaded = code;
}

}  // namespace

void ServeFlashRequest() {
  constexpr const char* kName = "MonitorFlashThread";
  ServiceSettings& s = g_settings;
  if (s.StartFlash == 1) {
    VyxLog("%s: Start Flash button triggered...\n", kName);
    // Answered like the other requests, so that a client that leaves it at
    // 1 does not hold up the two below.
    s.StartFlash = 0;
    WriteConfigValue(L"Modemflash", L"StartFlash", L"0");
  }
  if (s.CleanFolder == 1) CleanLogFolder();
  if (s.FwImageLoaded == 1) {
    // The request is cleared before the parsing because the result goes into the same key; a reset
    // afterwards would wipe the 3 or 4.
    WriteConfigValue(L"Modemflash", L"FwImageLoaded", L"0");
    s.FwImageLoaded = 0;
    ParserFlashXml();
  }
}

// Joins a relative scatter path to the folder of the description file. For "C:\fw\a\desc.xml" and
// "../s.xml" there is one step, so two cuts remove "\desc.xml" and "\a", and the result is
// "C:\fw\s.xml". An empty result means failure, with the reason in why.
std::string ResolveScatterPath(const std::string& descriptionPath, const std::string& scatterText, std::string* why) {
  std::string t = scatterText;
  int steps = 0;
  while (t.compare(0, 3, "../") == 0) {
    ++steps;
    t.erase(0, 3);
  }
  // Only leading steps are counted, so a text such as "a/../b.xml" is refused.
  if (t.find("../") != std::string::npos) {
    *why = "\"../\" that is not a leading step";
    return {};
  }
  std::string m = descriptionPath;
  // Runs once more than there are steps, since the first cut takes off the file name.
  for (int cut = 0; cut <= steps; ++cut) {
    const auto at = m.rfind('\\');
    // For "C:\desc.xml" with one step, the first cut leaves "C:" and the second finds no
    // backslash, so the path is refused.
    if (at == std::string::npos) {
      *why = "more \"../\" steps than folders";
      return {};
    }
    m.erase(at);
  }
  return m + "\\" + t;
}

int ParserFlashXml() {
  constexpr const char* kName = "ParserFlashXml";
  const std::string image = g_settings.Text(&SettingsTexts::ModemImagePath);
  VyxLog("%s: local flash xml file: %s\n", kName, image.c_str());
  // Each failure leaves through here, so the client gets its 4 in the config and the caller gets
  // the same code.
  auto fail = [&](int code) {
    AnswerImageLoaded(code);
    return code;
  };
  // This mode keeps blanks around an element's text, so a blank before "../" makes
  // ResolveScatterPath refuse the path.
  XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  std::string why;
  if (!Load(doc, image, &why)) {
    VyxLog("%s:fail to load xml file: %s (%s)\n", kName, image.c_str(), why.c_str());
    return fail(4);
  }
  VyxLog("%s: Load flash xml ok\n", kName);
  const XMLElement* root = doc.FirstChildElement();
  VyxLog("%s: root element : %s\n", kName, root->Name());
  const XMLElement* scatter = root->FirstChildElement("scatter");
  if (!scatter) {
    VyxLog("%s: no element: %s\n", kName, "scatter");
    return fail(4);
  }
  const char* text = scatter->GetText();
  VyxLog("%s: %s: %s\n", kName, "scatter", text ? text : "");
  if (!text || !*text) {
    VyxLog("%s: the scatter element has no text\n", kName);
    return fail(4);
  }
  const std::string path = ResolveScatterPath(image, text, &why);
  if (path.empty()) {
    VyxLog("%s: scatter path not resolved: %s\n", kName, why.c_str());
    return fail(4);
  }
  VyxLog("%s: scatter_file_absolute_path file: %s\n", kName, path.c_str());
  const int r = ParserScatterXml(path);
  // These two are only logged; if one is absent, the result stays as it is.
  for (const char* name : {"build_time", "build_version"}) {
    if (const XMLElement* e = root->FirstChildElement(name))
      VyxLog("%s: %s: %s\n", kName, name, e->GetText() ? e->GetText() : "");
    else
      VyxLog("%s: no element: %s\n", kName, name);
  }
  // Answered last, so a client that sees 3 finds scatter.ini already closed.
  AnswerImageLoaded(r);
  return r;
}

// Returns 3 or 4 and leaves the config alone; ParserFlashXml passes the code on to the client.
int ParserScatterXml(const std::string& path) {
  constexpr const char* kName = "ParserScatterXml";
  VyxLog("%s: local scatter xml file: %s\n", kName, path.c_str());
  const auto slash = path.rfind('\\');
  if (slash == std::string::npos) {
    VyxLog("%s: the scatter path has no folder\n", kName);
    return 4;
  }
  const std::string folder = path.substr(0, slash);
  VyxLog("%s: local scatter folder: %s\n", kName, folder.c_str());
  XMLDocument doc(true, tinyxml2::PRESERVE_WHITESPACE);
  std::string why;
  if (!Load(doc, path, &why)) {
    VyxLog("%s: fail to load xml file: %s (%s)\n", kName, path.c_str(), why.c_str());
    return 4;
  }
  VyxLog("%s: Load scatterXml xml ok\n", kName);
  const XMLElement* root = doc.FirstChildElement();
  VyxLog("%s: root element : %s\n", kName, root->Name());
  const XMLElement* storage = root->FirstChildElement("storage_type");
  if (!storage) {
    VyxLog("%s: no element: %s\n", kName, "storage_type");
    return 4;
  }
  // Opened only once the XML has been loaded and storage_type found, so a scatter file that fails
  // earlier leaves the previous scatter.ini as it was. Binary mode keeps the CR LF written below
  // unchanged.
  std::FILE* ini = FopenNoFollow(InstallPath(L"\\Utilities\\scatter.ini"), "wb");
  if (!ini) {
    VyxLog("%s: scatter.ini cannot be created\n", kName);
    return 4;
  }
  std::string partition, file;
  // Only the first element is looked up by name; the siblings after it are visited whatever they
  // are called.
  for (const XMLElement* p = storage->FirstChildElement("partition_index"); p; p = p->NextSiblingElement()) {
    for (const XMLElement* c = p->FirstChildElement(); c; c = c->NextSiblingElement()) {
      const char* text = c->GetText();
      if (!text) continue;
      const std::string name = c->Name();
      if (name == "partition_name") {
        partition = text;
      } else if (name == "file_name") {
        // Held until is_download is reached, so partition_name and file_name must both come before
        // is_download in a partition.
        file = text;
      } else if (name == "is_download" && std::strcmp(text, "true") == 0) {
        // An '=' in the partition name would move the border between key and value. In the file
        // name it is harmless to the format, as the value runs to the end of the line.
        if (BreaksIniLine(partition) || partition.find('=') != std::string::npos || BreaksIniLine(file)) {
          VyxLog("%s: partition skipped: its name or file name would break a line of scatter.ini\n", kName);
          continue;
        }
        // Partition "boot" with file "boot.img" in folder "C:\fw" gives the line
        // boot=C:\fw\boot.img.
        const std::string line = partition + "=" + folder + "\\" + file + "\r\n";
        std::fwrite(line.data(), 1, line.size(), ini);
        std::fflush(ini);
      }
    }
  }
  std::fclose(ini);
  return 3;
}

flash_dll::~flash_dll() {
  // After an explicit UnloadFlashDll the module is null, so the library is not released twice.
  if (module_) UnloadFlashDll();
}

// Gives 10 after a complete load and 0 after an unload; a number between them means that some
// entries were not found.
int flash_dll::entryCount() const {
  int n = 0;
  for (FARPROC p : {flashtool_env_set_log, flashtool_startup, flashtool_cleanup, flashtool_scan_device,
                    flashtool_create_session, flashtool_destroy_session, flashtool_connect_device,
                    flashtool_enter_mode, flashtool_execute_command, flashtool_get_last_error_msg})
    n += p != nullptr;
  return n;
}

// Returns 0 when all entries are found, 1 when the library loaded but an entry is missing, and a
// negative code when the library cannot be loaded.
int flash_dll::LoadFlashDll() {
  constexpr const char* kName = "flash_dll::LoadFlashDll";
  VyxLog("%s ++\n", kName);
  const std::wstring path = InstallDir() + L"\\Utilities\\flash.dll";
  VyxLog("%s flash dll: %ls\n", kName, path.c_str());
  module_ = LoadLibraryW(path.c_str());
  if (!module_) {
    VyxLog("%s --\n", kName);
    return static_cast<int>(0x80070005u);
  }
  struct Entry {
    FARPROC* slot;
    const char* name;
  };
  const Entry entries[] = {{&flashtool_env_set_log, "flashtool_env_set_log"},
                           {&flashtool_startup, "flashtool_startup"},
                           {&flashtool_cleanup, "flashtool_cleanup"},
                           {&flashtool_scan_device, "flashtool_scan_device"},
                           {&flashtool_create_session, "flashtool_create_session"},
                           {&flashtool_destroy_session, "flashtool_destroy_session"},
                           {&flashtool_connect_device, "flashtool_connect_device"},
                           {&flashtool_enter_mode, "flashtool_enter_mode"},
                           {&flashtool_execute_command, "flashtool_execute_command"},
                           {&flashtool_get_last_error_msg, "flashtool_get_last_error_msg"}};
  bool all = true;
  for (const Entry& e : entries) {
    *e.slot = GetProcAddress(module_, e.name);
    // A missing entry does not end the loop, so the remaining slots are still filled and
    // entryCount shows how many were found.
    all = all && *e.slot;
  }
  // The library stays loaded here and the entries found keep their pointers, until UnloadFlashDll
  // or the destructor releases them.
  if (!all) return 1;
  VyxLog("%s --\n", kName);
  return 0;
}

void flash_dll::UnloadFlashDll() {
  VyxLog("%s ++\n", "flash_dll::UnloadFlashDll");
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  // The pointers lead into the library just released, so they must not outlive it.
  for (FARPROC* p : {&flashtool_env_set_log, &flashtool_startup, &flashtool_cleanup, &flashtool_scan_device,
                     &flashtool_create_session, &flashtool_destroy_session, &flashtool_connect_device,
                     &flashtool_enter_mode, &flashtool_execute_command, &flashtool_get_last_error_msg})
    *p = nullptr;
  VyxLog("%s --\n", "flash_dll::UnloadFlashDll");
}

std::wstring GetFlashDllVersion() {
  static std::mutex lock;
  // Keeps the last version read. A failure returns that text again, or the initial message if no
  // read has succeeded yet; the lock guards the shared buffer.
  static wchar_t version[64] = L"Failed to read flash.dll's version!";
  std::lock_guard<std::mutex> guard(lock);
  // The file the loader loads, not whichever flash.dll a search finds.
  const std::wstring path = InstallDir() + L"\\Utilities\\flash.dll";
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
  if (size == 0) return version;
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path.c_str(), handle, size, block.data())) return version;
  LPVOID value = nullptr;
  UINT length = 0;
  // The first language and code page pair takes four bytes, so a shorter block cannot be used.
  if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &value, &length) || length < 4) return version;
  const auto* pair = static_cast<const std::uint16_t*>(value);
  wchar_t query[64];
  // The pair 0x0409 and 0x04b0 gives \StringFileInfo\040904b0\FileVersion.
  std::swprintf(query, 64, L"\\StringFileInfo\\%04x%04x\\FileVersion", pair[0], pair[1]);
  if (!VerQueryValueW(block.data(), query, &value, &length) || length == 0) return version;
  std::wcsncpy(version, static_cast<const wchar_t*>(value), 63);
  // wcsncpy adds no terminator when the text has 63 characters or more.
  version[63] = 0;
  return version;
}

// Changes only the config file, not g_settings. StartFlash is back at 0 before the result is
// written, so a client waiting for FlashResult can then make a new request.
void ReportFlashResult(unsigned int code) {
  WriteConfigValue(L"Modemflash", L"StartFlash", L"0");
  WriteConfigValue(L"Modemflash", L"FlashResult", std::to_wstring(code).c_str());
}
