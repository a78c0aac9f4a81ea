/* An example host of cssfilter, in plain C against the installed header alone.
 *
 *   host IN.css OUT.css
 *
 * imports the CSS file, places the records of the style document it gets back in an
 * export-form document (the only form QZ_Export reads), exports that document to OUT.css
 * through a file handle and once more into memory, checks that both texts are the same, and
 * frees every block. docs/host-format.md describes both forms of the document;
 * export_form.h makes the one from the other.
 *
 * On Windows the program loads cssfilter.dll at run time with LoadLibrary, finds each
 * entry point by name and by ordinal, and checks that both give the same function; built
 * with HOST_LINKED it calls the functions through the import library instead. Elsewhere it
 * is linked against libcssfilter.so, which also provides the global memory functions. */
#if !defined(_WIN32)
#define _POSIX_C_SOURCE 200809L
#endif

#include <cssfilter/cssfilter.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "export_form.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(_WIN32) && !defined(HOST_LINKED)
#define HOST_LOADS_AT_RUN_TIME 1
#endif

static PFN_GetFilterInfo getFilterInfo;
static PFN_QZ_Import importCss;
static PFN_QZ_Export exportCss;

static int fail(const char* what) {
  fprintf(stderr, "host: %s\n", what);
  return 1;
}

/* ---- Finding the entry points --------------------------------------------------------- */

#ifdef HOST_LOADS_AT_RUN_TIME
static HMODULE library;

/* The export by name, after checking that the export at its ordinal is the same. */
static FARPROC entryPoint(const char* name, int ordinal) {
  FARPROC byName = GetProcAddress(library, name);
  FARPROC byOrdinal = GetProcAddress(library, MAKEINTRESOURCEA(ordinal));
  if (byName == NULL || byName != byOrdinal) {
    fprintf(stderr, "host: %s is not exported at ordinal %d\n", name, ordinal);
    return NULL;
  }
  return byName;
}

static int loadFilter(void) {
  library = LoadLibraryA("cssfilter.dll");
  if (library == NULL) return fail("cannot load cssfilter.dll");
  /* Through the generic function type, which C compilers accept without a cast warning. */
  getFilterInfo =
      (PFN_GetFilterInfo)(void (*)(void))entryPoint("GetFilterInfo", CSSFILTER_ORDINAL_GET_FILTER_INFO);
  importCss = (PFN_QZ_Import)(void (*)(void))entryPoint("QZ_Import", CSSFILTER_ORDINAL_QZ_IMPORT);
  exportCss = (PFN_QZ_Export)(void (*)(void))entryPoint("QZ_Export", CSSFILTER_ORDINAL_QZ_EXPORT);
  return getFilterInfo != NULL && importCss != NULL && exportCss != NULL ? 0 : 1;
}

static void unloadFilter(void) { FreeLibrary(library); }
#else
static int loadFilter(void) {
  getFilterInfo = GetFilterInfo;
  importCss = QZ_Import;
  exportCss = QZ_Export;
  return 0;
}

static void unloadFilter(void) {}
#endif

/* ---- Files ------------------------------------------------------------------------------ */

/* The whole file with a zero byte after it, or null; the caller frees it. */
static char* readText(const char* path, size_t* length) {
  FILE* file = fopen(path, "rb");
  char* text = NULL;
  long size;
  if (file == NULL) return NULL;
  if (fseek(file, 0, SEEK_END) == 0 && (size = ftell(file)) >= 0 && fseek(file, 0, SEEK_SET) == 0 &&
      (text = (char*)malloc((size_t)size + 1)) != NULL) {
    *length = fread(text, 1, (size_t)size, file);
    text[*length] = '\0';
  }
  fclose(file);
  return text;
}

/* QZ_Export into a newly created file: a handle the filter can write and cut at its
 * position. */
static FilterError exportToFile(HGLOBAL document, const char* path, uint32_t* byteCount) {
  FilterError result;
#ifdef _WIN32
  HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return FILTER_OUTPUT_FAILED;
  result = exportCss(document, file, NULL, NULL, byteCount);
  CloseHandle(file);
#else
  int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return FILTER_OUTPUT_FAILED;
  result = exportCss(document, (HANDLE)(intptr_t)fd, NULL, NULL, byteCount);
  close(fd);
#endif
  return result;
}

/* ---- The host --------------------------------------------------------------------------- */

int main(int argc, char** argv) {
  FilterInfo info;
  char* css;
  char* written = NULL;
  size_t cssLength = 0, writtenLength = 0;
  HGLOBAL imported = NULL, document = NULL, text = NULL;
  uint32_t fileBytes = 0, memoryBytes = 0;
  FilterError result;
  int status = 1;

  if (argc != 3) {
    fprintf(stderr, "usage: host IN.css OUT.css\n");
    return 2;
  }
  if (loadFilter() != 0) return 1;

  memset(&info, 0, sizeof info);
  info.size = (uint32_t)sizeof info;
  getFilterInfo(&info);
  printf("filter accepts document versions %lu to %lu\n", (unsigned long)info.minVersion,
         (unsigned long)info.maxVersion);

  css = readText(argv[1], &cssLength);
  if (css == NULL) {
    unloadFilter();
    return fail("cannot read the CSS file");
  }
  result = importCss(NULL, NULL, css, &imported, NULL, NULL);
  free(css); /* the filter has made its own copy */
  if (result != FILTER_OK) {
    fprintf(stderr, "host: QZ_Import returned %u\n", (unsigned)result);
    goto done;
  }
  {
    const unsigned char* header = (const unsigned char*)GlobalLock(imported);
    if (header != NULL) {
      printf("imported %lu records\n", get32(header + 12));
      GlobalUnlock(imported);
    }
  }

  /* The block QZ_Import returns is not what QZ_Export reads: place its records in an
   * export-form document of a version the filter accepts. */
  document = exportFormOf(imported, (uint16_t)info.maxVersion);
  if (document == NULL) {
    fail("cannot make the export-form document");
    goto done;
  }

  result = exportToFile(document, argv[2], &fileBytes);
  if (result != FILTER_OK) {
    fprintf(stderr, "host: QZ_Export to %s returned %u\n", argv[2], (unsigned)result);
    goto done;
  }
  result = exportCss(document, INVALID_HANDLE_VALUE, &text, NULL, &memoryBytes);
  if (result != FILTER_OK) {
    fprintf(stderr, "host: QZ_Export to memory returned %u\n", (unsigned)result);
    goto done;
  }
  printf("exported %lu bytes to %s and %lu bytes to memory\n", (unsigned long)fileBytes, argv[2],
         (unsigned long)memoryBytes);

  /* The memory block holds the text and one zero byte; the file holds the text alone. */
  written = readText(argv[2], &writtenLength);
  if (written != NULL && writtenLength == fileBytes && memoryBytes == fileBytes &&
      GlobalSize(text) >= (size_t)memoryBytes + 1) {
    const char* inMemory = (const char*)GlobalLock(text);
    if (inMemory != NULL && memcmp(inMemory, written, writtenLength) == 0 && inMemory[memoryBytes] == '\0')
      status = 0;
    GlobalUnlock(text);
  }
  if (status != 0) fail("the file and the memory block hold different texts");

done:
  /* Every block the filter handed out belongs to the host, as does the document it built. */
  free(written);
  if (text != NULL) GlobalFree(text);
  if (document != NULL) GlobalFree(document);
  if (imported != NULL) GlobalFree(imported);
  unloadFilter();
  return status;
}
