// The profile-file layer on arbitrary text: the settings file and the ".rcp" files it reads may
// come from anywhere (copied from another PC, edited by hand, cut short). Reading never goes
// outside the text, and every edit reads back as made: a set value is found again, a removed key
// or section is gone, and nothing else the reader finds in the other sections changes.
#include "platform/IniFile.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool condition) {
    if (!condition)
        std::abort();
}

// What a reader sees of the keys the program uses, in the sections it does not edit here.
std::string Snapshot(std::string_view text, std::string_view skip) {
    std::string seen;
    for (const char* section : {"Vextor", "Ports", "RCP", "PAR"}) {
        if (std::string_view(section) == skip)
            continue;
        for (const std::string& key : IniText::SectionKeys(text, section)) {
            seen += key;
            seen += '=';
            seen += IniText::FindValue(text, section, key).value_or("<none>");
            seen += '\n';
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    // Everything the program reads: settings keys, and a configuration's sixteen entries.
    for (const char* key : {"Lang", "Pwd", "Debug", "PortComm", "AutoConnect"})
        if (const auto value = IniText::FindValue(text, "Vextor", key))
            (void)IniText::ParseInteger(*value);
    (void)IniText::FindValue(text, "RCP", "Date last save");
    for (int entry = 0; entry < 16; ++entry) {
        const std::string key = "PAR" + std::string(entry < 10 ? "0" : "") + std::to_string(entry);
        if (const auto value = IniText::FindValue(text, "PAR", key))
            (void)IniText::ParseInteger(*value);
    }
    for (const std::string& key : IniText::SectionKeys(text, "Ports"))
        Check(IniText::FindValue(text, "Ports", key).has_value());

    // A write of the program's own kind reads back as written.
    const std::string before = Snapshot(text, "Vextor");
    std::string edited(text);
    IniText::SetValue(edited, "Vextor", "PortComm", "COM3");
    Check(IniText::FindValue(edited, "Vextor", "PortComm") == std::string("COM3"));
    Check(IniText::HasSection(edited, "Vextor"));
    IniText::RemoveKey(edited, "Vextor", "PortComm");
    Check(!IniText::FindValue(edited, "Vextor", "PortComm").has_value());
    IniText::RemoveSection(edited, "Vextor");
    Check(!IniText::HasSection(edited, "Vextor"));
    Check(Snapshot(edited, "Vextor") == before);
    return 0;
}
