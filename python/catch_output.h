// The module's hold on the lines the program would print: while a
// CatchOutput is alive, the configuration log and the progress lines (for
// standard output) and the failures and warnings (for standard error) are
// kept in its out and err; when it ends, they go back to where they went
// before, an enclosing CatchOutput's strings.  Every call of the module
// into the program holds one, so that nothing is ever printed.
#ifndef BRELVIK_PYTHON_CATCH_OUTPUT_H_
#define BRELVIK_PYTHON_CATCH_OUTPUT_H_

#include <string>

#include "driver/diagnostics.h"

class CatchOutput {
 public:
  CatchOutput() : outerOut_(activeOut), outerErr_(activeErr) { Set(&out, &err); }
  ~CatchOutput() { Set(outerOut_, outerErr_); }
  CatchOutput(const CatchOutput&) = delete;
  CatchOutput& operator=(const CatchOutput&) = delete;

  std::string out, err;

 private:
  static void Set(std::string* o, std::string* e) {
    activeOut = o;
    activeErr = e;
    CaptureOutput(o, e);
  }
  static inline std::string* activeOut = nullptr;
  static inline std::string* activeErr = nullptr;
  std::string* outerOut_;
  std::string* outerErr_;
};

#endif  // BRELVIK_PYTHON_CATCH_OUTPUT_H_
