// scan_probe [-k] FILE: prints one line for each symbol of FILE up to eof:
// the line count, the code, its text, and for a number its radix, for an
// identifier or string its position. With -k every identifier and string
// is retained in the name store.
#include <cstdio>
#include <string_view>

#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  Scan::Init();
  ScanX::Init();
  bool keep = argc == 3 && std::string_view(argv[1]) == "-k";
  if (argc != 2 && !keep) return 2;
  Scan::OpenSource(argv[argc - 1]);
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
