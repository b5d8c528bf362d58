// Html: the pages of tarnel --html, one a module and an index, linked.
//
// AddPage lays out a module's page as soon as the module has been read, so
// that the module need not be kept; WritePages, after the last module of
// the run, makes the marks that each page holds for the names of other
// modules links (to pages and anchors that the run writes, else plain
// text) and writes every page and the index.
//
// A page is the readable layout of DocText in HTML: the heading, the
// module's doc comment, the imports, the sections and the procedures, each
// declaration with its doc comment above it, the members of a record or
// object type under it, and the syntax report, marked, where the reading
// stopped. A module's page is Name.html, each ":" of an OOC name a "."
// (OOC:SSA:WriteC.html would read as a URL with the scheme "ooc"); the
// second module of a run with a name already taken, and a module named
// index, get "-2", "-3", ... after the name. Every exported name has an
// anchor, its name (Max, Node), a member its type's and its own
// (NodeDesc.key, FigureDesc.Draw), a procedure bound to a type that is
// not exported Receiver.Name; a name that stands twice on a page
// (in two branches of #IF) gets "-2", "-3", ... the second time.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "extractor/interface_model.h"

namespace Html {

// Lays out the page of m, a module read in this run.
void AddPage(const Interface::Module& m);

// Writes dir/Name.html for each module added since the last call,
// dir/index.html and the pages' stylesheet dir/tarnel.css. Returns "" or the message for the first file that could
// not be written.
std::string WritePages(std::string_view dir);

// AddPage for each of modules, then WritePages(dir).
std::string WritePages(std::string_view dir, std::span<const Interface::Module> modules);

// Appends text as HTML text, fit for an element or a quoted attribute:
// & < > " as references, valid UTF-8 as it is, and each byte of an invalid
// one read as the Oberon systems' letter (80X to 96X) or as Latin-1 (A0X
// to 0FFX); a control character, and a byte that is neither, becomes
// U+FFFD; CR and CR LF become LF.
void AppendText(std::string& out, std::string_view text);

}  // namespace Html
