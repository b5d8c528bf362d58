// leaflo FILE: shows a text file page by page on a 25 x 80 text screen.
#include "runtime/runtime.h"
#include "viewer/driver.h"

int main(int argc, char** argv) {
  Runtime::Init(argc, argv);
  if (!Leaflo::Answered()) Leaflo::Run();
  Runtime::Exit(0);
}
