// tarnel FILE: writes the public interface of the Oberon module FILE into
// a file of the same name with the extension DFN.
#include "extractor/tarnel.h"
#include "lio/lio.h"
#include "parms/parms.h"
#include "runtime/runtime.h"
#include "scanner/scan.h"
#include "scanner/scanx.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  Parms::Init();
  LIO::Init();
  Scan::Init();
  ScanX::Init();
  return Tarnel::Run();
}
