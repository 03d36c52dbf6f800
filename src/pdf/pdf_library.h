#pragma once
// The PDF reading and writing library (qpdf, linked at build time): the one lookup that compress and
// merge ask before they use it.

#include <optional>
#include <string>

namespace velmora {

struct PdfLibrary {
    std::string name;             // for the message that asks the user to install it
    std::string install_command;  // the command that installs it
};

// The library this program uses, whether or not this build has it (for the messages about it).
PdfLibrary pdf_library_description();

// The library, or nothing when this build has none.
std::optional<PdfLibrary> _pdf_library();

}  // namespace velmora
