// Html: the pages of tarnel --html, one a module and an index, linked.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "extractor/interface_model.h"

namespace Html {

// Writes dir/Name.html for each module (Name its name) and dir/index.html.
// Returns "" or a message that names the file that could not be written.
std::string WritePages(std::string_view dir, std::span<const Interface::Module> modules);

}  // namespace Html
