/* cssfilter: the public C interface of the CSS format filter.
 *
 * A host word-processing component loads the library and calls three functions:
 * GetFilterInfo reports the host document versions the filter accepts, QZ_Import turns CSS
 * text into a host style document, and QZ_Export turns a host style document into CSS
 * text. Every conversion call returns a FilterError; no exception ever leaves the library.
 * The layout of the style documents is described in docs/host-format.md.
 *
 * The header compiles as C89 to C23 and as C++98 to C++23. On Windows the handle types and
 * the global-memory functions are the system's own. On other systems this header declares
 * them too, and the library implements them, so that a host can make document blocks and
 * read and free the blocks it receives; there a file handle is a file descriptor cast to
 * HANDLE: (HANDLE)(intptr_t)fd.
 *
 * Ownership: the filter never frees or changes what the caller passes in. A block it hands
 * out (the style document of QZ_Import, the text of a memory export) is a new movable
 * global memory block that belongs to the caller from then on; free it with GlobalFree.
 * After a failure nothing has been handed out and nothing is left to free.
 *
 * Threads: the filter starts no thread and takes no lock of its own. Calls may run at the
 * same time on different threads as long as they do not share an argument that either of
 * them writes; each call works only on its arguments, on read-only tables built when the
 * library is loaded, and on a small cache of the memory pages earlier imports gave back
 * (at most two mappings, 16 MiB in all), taken and given back by atomic operations, whose
 * bytes every call writes before it reads them. A conversion shows the busy cursor of the
 * calling thread for its duration and restores the previous cursor before it returns. */
#ifndef CSSFILTER_CSSFILTER_H
#define CSSFILTER_CSSFILTER_H

/* The library's version; the build refuses to configure when these differ from the
 * project's version. CSSFILTER_VERSION compares in the preprocessor: 10000 * major +
 * 100 * minor + patch. */
#define CSSFILTER_VERSION_MAJOR 1
#define CSSFILTER_VERSION_MINOR 0
#define CSSFILTER_VERSION_PATCH 0
#define CSSFILTER_VERSION_STRING "1.0.0"
#define CSSFILTER_VERSION \
  (CSSFILTER_VERSION_MAJOR * 10000 + CSSFILTER_VERSION_MINOR * 100 + CSSFILTER_VERSION_PATCH)

#include <stddef.h>
#include <stdint.h>

/* CSSFILTER_API: dllexport while the library itself is built, dllimport for callers that
 * link its import library. A host that loads the DLL with LoadLibrary and GetProcAddress
 * uses the PFN_ types below and does not need the declarations. */
#ifdef _WIN32
#include <windows.h>
#ifdef CSSFILTER_BUILDING_LIBRARY
#define CSSFILTER_API __declspec(dllexport)
#else
#define CSSFILTER_API __declspec(dllimport)
#endif
#define CSSFILTER_CALL WINAPI
#else
#if defined(__GNUC__) && __GNUC__ >= 4
#define CSSFILTER_API __attribute__((visibility("default")))
#else
#define CSSFILTER_API
#endif
#define CSSFILTER_CALL
#endif

/* The ordinals at which cssfilter.dll exports the three functions, for
 * GetProcAddress(module, MAKEINTRESOURCEA(ordinal)). */
#define CSSFILTER_ORDINAL_QZ_IMPORT 5
#define CSSFILTER_ORDINAL_QZ_EXPORT 6
#define CSSFILTER_ORDINAL_GET_FILTER_INFO 7

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _WIN32
typedef void* HANDLE;
typedef void* HGLOBAL;
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u

/* Movable global memory blocks behind opaque handles, as on Windows. A null result reports
 * failure. */
CSSFILTER_API HGLOBAL GlobalAlloc(unsigned int flags, size_t bytes);
CSSFILTER_API HGLOBAL GlobalReAlloc(HGLOBAL block, size_t bytes, unsigned int flags);
CSSFILTER_API void* GlobalLock(HGLOBAL block);
CSSFILTER_API int GlobalUnlock(HGLOBAL block);   /* non-zero while the block stays locked */
CSSFILTER_API size_t GlobalSize(HGLOBAL block);  /* 0 for an invalid handle */
CSSFILTER_API HGLOBAL GlobalFree(HGLOBAL block); /* null on success, the handle on failure */
#endif

/* Result of QZ_Import and QZ_Export. */
typedef uint16_t FilterError;
enum {
  FILTER_OK = 0,
  FILTER_BAD_INPUT = 1,
  FILTER_OUT_OF_MEMORY = 3,
  FILTER_OUTPUT_FAILED = 5,
  FILTER_GENERAL_FAILURE = 9,
  FILTER_VERSION_TOO_NEW = 10,
  FILTER_BAD_STYLE_NAME = 11
};

/* The information record filled by GetFilterInfo: 56 bytes, little-endian. The caller sets
 * size to the size of its copy; the filter writes at most that many bytes (and at most 56)
 * and stores the number of bytes filled in size. */
typedef struct FilterInfo {
  uint32_t size;
  uint32_t minVersion; /* 900 */
  uint32_t maxVersion; /* 1400 */
  uint32_t hostValue1; /* 1, meaning defined by the host */
  uint8_t unused1[6];
  uint16_t hostValue2; /* 47, meaning defined by the host */
  uint8_t unused2[32];
} FilterInfo;

/* Only where the language has static assertions: C11 and C++11 onwards. */
#if defined(__cplusplus) && (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
static_assert(sizeof(FilterInfo) == 56, "FilterInfo is 56 bytes");
static_assert(offsetof(FilterInfo, hostValue2) == 22, "FilterInfo layout");
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(FilterInfo) == 56, "FilterInfo is 56 bytes");
_Static_assert(offsetof(FilterInfo, hostValue2) == 22, "FilterInfo layout");
#endif

/* Fills the caller's record; does nothing for a null or unusable pointer. */
CSSFILTER_API void CSSFILTER_CALL GetFilterInfo(FilterInfo* info);

/* Converts zero-terminated CSS text into a new style document in import form (a 16-byte
 * header, then one record per distinct selector). The text is 8-bit in the ANSI code page
 * (natively Windows-1252), or UTF-16 of either byte order when it starts with a byte-order
 * mark; it is only read, and stays the caller's. On success the handle of the new block is
 * stored through styleDocumentOut and the caller frees it with GlobalFree; on failure
 * nothing is stored. The reserved arguments are ignored; pass null.
 *
 * The import form is not what QZ_Export reads: a host that wants to export the records
 * places them in the style table of an export-form document first (passed unchanged, the
 * block is refused, typically with FILTER_VERSION_TOO_NEW). */
CSSFILTER_API FilterError CSSFILTER_CALL QZ_Import(void* reserved1, void* reserved2, const void* cssText,
                                                   HGLOBAL* styleDocumentOut, void* reserved5,
                                                   void* reserved6);

/* Writes one CSS rule per exported style of the export-form document styleDocument, which
 * is locked for the call and never changed or freed. The text is 8-bit in the ANSI code
 * page (natively Windows-1252) with CRLF line ends.
 *
 * File output: file is a handle the filter can write and cut off at its current position
 * (on Windows one opened with GENERIC_WRITE on which SetEndOfFile works, such as a disk
 * file; elsewhere a descriptor of a regular file opened for writing). The file is cut off
 * at its position and the text written from there, without a terminating zero; the handle
 * stays open and the caller's. textOut is not used.
 *
 * Memory output: when file is INVALID_HANDLE_VALUE, the text followed by one zero byte goes
 * into a new block whose handle is stored through textOut on success; the caller frees it
 * with GlobalFree.
 *
 * byteCountOut, when not null, receives the number of text bytes on success (the zero of
 * memory output not counted). reserved4 is optional and not used; pass null. */
CSSFILTER_API FilterError CSSFILTER_CALL QZ_Export(HGLOBAL styleDocument, HANDLE file, HGLOBAL* textOut,
                                                   void* reserved4, uint32_t* byteCountOut);

/* The three entry points as function-pointer types, for a host that loads the library at
 * run time (GetProcAddress by name or by the ordinals above, or dlsym). */
typedef void(CSSFILTER_CALL* PFN_GetFilterInfo)(FilterInfo* info);
typedef FilterError(CSSFILTER_CALL* PFN_QZ_Import)(void* reserved1, void* reserved2, const void* cssText,
                                                   HGLOBAL* styleDocumentOut, void* reserved5,
                                                   void* reserved6);
typedef FilterError(CSSFILTER_CALL* PFN_QZ_Export)(HGLOBAL styleDocument, HANDLE file, HGLOBAL* textOut,
                                                   void* reserved4, uint32_t* byteCountOut);

#ifdef __cplusplus
}
#endif

#endif /* CSSFILTER_CSSFILTER_H */
