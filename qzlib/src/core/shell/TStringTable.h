#pragma once

// Every user-visible text of the game under a label, read from spreadsheet XML files
// ("strings.xml" and the "string*.xml" files of the user and common data folders), plain or in
// the compressed "ZXML" form. Only the cells' text matters: in each "<Row", the first "<Data"
// cell is the label and the second one the text. Main thread only.

#include "core/foundation/TQzList.h"
#include "core/foundation/TString.h"

#include <cstdint>
#include <map>
#include <set>

namespace OC50 {

class TStringTable {
public:
    TStringTable();
    ~TStringTable();

    // Empties the table, then Load.
    bool LoadMain(const TString& fileName);
    // Adds the file's rows; a label read again takes the newer text. False when the file does
    // not open, or is compressed and does not inflate (then nothing is added).
    bool Load(const TString& fileName);
    // The start-up set: LoadMain("strings.xml"), then every file at the top of "user:" and then
    // of "common:" whose name begins with "string" and contains ".xml", in file-map order, so
    // that common texts win over user texts and both over the shipped ones. Answers LoadMain's
    // result.
    bool LoadStartupFiles();

    // The label's text with its escapes worked out: "%%" is "%", "%1%" to "%5%" the values
    // (a value written "%LABEL%" stands for that label's text, "%%" for "%"), "%LABEL%" the
    // text of another label, unprocessed. Never fails visibly: a missing label or a bad escape
    // is logged (once per label and main table) and answers "#####". With the setting "stringtest" on, every character of a
    // found text except blanks reads "x".
    TString GetString(const TString& label, const TString& value1, const TString& value2,
                      const TString& value3, const TString& value4, const TString& value5);

    // Appends the labels meant for Flash movies, in table order: those beginning "FLASH_", or
    // when there are none, those of the older form "flash<n>_<n>".
    void GetFlashLabels(TQzList<TString>& labels) const;

    std::size_t Size() const { return m_table.size(); }

private:
    // Adds the rows of a document's text.
    void AddRows(const TString& text);
    // The text of a label, or null.
    const TString* Find(const TString& label) const;
    bool TestMode();
    // "#####", with the label's log line the first time.
    TString Missing(const TString& label);

    std::map<TString, TString> m_table;
    std::set<TString> m_reportedMissing;
    std::int8_t m_testMode = -1;  // the setting "stringtest", read at the first found text
};

} // namespace OC50
