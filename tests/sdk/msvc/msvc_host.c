/* A host linked as MSVC's linker links one: compiled for the MSVC target and linked by
 * lld-link against the SDK's lib/cssfilter.lib and a kernel32 import library alone, with no
 * C runtime, so its entry point is its own.
 *
 *   msvc_host <IN.css >OUT.css
 *
 * reads CSS text from standard input, imports it, places the records in an export-form
 * document (examples/export_form.h) and writes the text that QZ_Export returns in memory to
 * standard output. Exit code 0 on success, else the step that failed (2 to 6). */
#include <cssfilter/cssfilter.h>

#include "export_form.h"

/* The whole of standard input with a zero byte after it, in a movable block; null when it
 * cannot be read. */
static HGLOBAL readInput(void) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  SIZE_T capacity = 4096, length = 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, capacity);
  for (;;) {
    unsigned char* text;
    DWORD got = 0;
    BOOL read;
    if (block == NULL) return NULL;
    if (capacity - length < 2) {
      HGLOBAL grown = GlobalReAlloc(block, capacity * 2, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (grown == NULL) break;
      block = grown;
      capacity *= 2;
    }
    text = (unsigned char*)GlobalLock(block);
    if (text == NULL) break;
    /* One byte is always left for the terminating zero that the growth keeps there. */
    read = ReadFile(input, text + length, (DWORD)(capacity - length - 1), &got, NULL);
    GlobalUnlock(block);
    if (!read || got == 0) return block; /* end of the input */
    length += got;
  }
  GlobalFree(block);
  return NULL;
}

static UINT run(void) {
  FilterInfo info;
  HGLOBAL input, imported = NULL, document = NULL, text = NULL;
  uint32_t bytes = 0;
  UINT status = 0;
  DWORD written = 0;
  const char* css;

  info.size = (uint32_t)sizeof info;
  GetFilterInfo(&info);
  if (info.minVersion != 900 || info.maxVersion != 1400) return 2;

  input = readInput();
  if (input == NULL) return 3;
  css = (const char*)GlobalLock(input);
  if (css == NULL || QZ_Import(NULL, NULL, css, &imported, NULL, NULL) != FILTER_OK) status = 4;
  GlobalUnlock(input);
  GlobalFree(input);

  if (status == 0) document = exportFormOf(imported, (uint16_t)info.maxVersion);
  if (status == 0 &&
      (document == NULL || QZ_Export(document, INVALID_HANDLE_VALUE, &text, NULL, &bytes) != FILTER_OK))
    status = 5;
  if (status == 0) {
    const char* exported = (const char*)GlobalLock(text);
    if (exported == NULL || !WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), exported, bytes, &written, NULL) ||
        written != bytes)
      status = 6;
    GlobalUnlock(text);
  }
  if (text != NULL) GlobalFree(text);
  if (document != NULL) GlobalFree(document);
  if (imported != NULL) GlobalFree(imported);
  return status;
}

void __stdcall start(void) { ExitProcess(run()); }
