// The SAR table XML file: how a SAR table leaves the workbench and comes
// back, either as rows for a page or as the AT+BODYSARCFG= commands that
// write it to the module. The readers are told by their page which element
// holds the rows, how a row is checked and how it becomes a command, so that
// both SAR pages read their files through them.
#pragma once

#include <string>
#include <vector>

#include "mfc/cstring.h"
#include "module_info/sar/SarTableFile.h"
#include "module_info/sar/SarTableRow.h"

// The firmware line written into the file and the workbook: "FW: " and the
// module's firmware text, set by the page before an export (UI thread).
extern std::string g_strSarExportFwLine;
// The 1-based number of the row the XML export is converting (UI thread).
extern int g_nSarExportRowNo;

// The program's version as "major.minor.build.revision".
CStringW GetToolVersionText();

// Writes the rows to `path` (through a temporary file beside it, renamed over
// it). False when a row fails its check (no file, no message), when a row's
// default value is missing (`message` holds the export failure text naming
// the row) or when the file could not be written (`message` names the path).
bool SaveSarTableXml(const CStringW& path, const std::vector<SarTableRow>& rows, CStringW* message = nullptr);

// Reads the file's rows. False with the list unchanged when the first row is
// rejected or there is none; false with the rows read so far at a later
// rejected row.
bool LoadSarTableRows(const CStringW& path, std::vector<SarTableRow>& rows,
                      const SarTableBinding& binding = SarTableFile::BodySarBinding());

// Reads the file as one command per row; on failure `error` names the file
// error or the rejected row.
bool LoadSarTableCommands(const CStringW& path, std::vector<std::string>& commands, CStringW& error,
                          const SarTableBinding& binding = SarTableFile::BodySarBinding());
