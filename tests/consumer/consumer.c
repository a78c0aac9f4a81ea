/* A program outside the project that uses the installed library: imports a CSS file and
 * writes the style document it gets back. consumer IN.css OUT.doc */
#include <cssfilter/cssfilter.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  static char css[1 << 20];
  HGLOBAL document = NULL;
  FILE* in;
  FILE* out;
  size_t length;
  FilterError result;
  if (argc != 3 || (in = fopen(argv[1], "rb")) == NULL) return 2;
  length = fread(css, 1, sizeof css - 1, in);
  fclose(in);
  css[length] = '\0';
  result = QZ_Import(NULL, NULL, css, &document, NULL, NULL);
  if (result != FILTER_OK) {
    fprintf(stderr, "QZ_Import returned %u\n", (unsigned)result);
    return 1;
  }
  if ((out = fopen(argv[2], "wb")) == NULL) return 2;
  fwrite(GlobalLock(document), 1, GlobalSize(document), out);
  GlobalUnlock(document);
  GlobalFree(document);
  return fclose(out) == 0 ? 0 : 2;
}
