// scan_probe [-k] [-l LIMIT] FILE: prints one line for each symbol of FILE
// up to eof: the line count, the code, its text, and for a number its
// radix, for an identifier or string its position. With -k every
// identifier and string is retained in the name store; -l sets the
// store's limit in bytes.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  Scan::Init();
  ScanX::Init();
  bool keep = false;
  int arg = 1;
  for (; arg < argc - 1; ++arg) {
    std::string_view option = argv[arg];
    if (option == "-k") {
      keep = true;
    } else if (option == "-l" && arg + 1 < argc - 1) {
      Scan::SetNameStoreLimit(std::atoi(argv[++arg]));
      Scan::Reset();
    } else {
      return 2;
    }
  }
  if (arg != argc - 1) return 2;
  Scan::OpenSource(argv[arg]);
  char text[80];
  do {
    Scan::NextSymbol();
    ScanX::SymbolText(Scan::sym, text);
    std::printf("%d %d%s", Scan::line, Scan::sym, text);
    if (Scan::sym == Scan::number) std::printf(" radix %d", Scan::radix);
    if (Scan::sym == Scan::ident || Scan::sym == Scan::string) {
      std::printf(" at %d", Scan::namePos);
      if (keep) Scan::KeepName();
    }
    std::printf("\n");
  } while (Scan::sym != Scan::eof);
  Scan::CloseSource();
  return 0;
}
