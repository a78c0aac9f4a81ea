/* cssfilter: the public C interface of the CSS format filter.
 *
 * A host word-processing component loads the library and calls three functions:
 * GetFilterInfo reports the host document versions the filter accepts, QZ_Import turns CSS
 * text into a host style document, and QZ_Export turns a host style document into CSS
 * text. Every conversion call returns a FilterError; no exception ever leaves the library.
 *
 * On Windows the handle types and the global-memory functions are the system's own. On
 * other systems this header declares them too, and the library implements them, so that
 * a host can make document blocks and read and free the blocks it receives. There a file
 * handle is a file descriptor cast to HANDLE. */
#ifndef CSSFILTER_CSSFILTER_H
#define CSSFILTER_CSSFILTER_H

#include <stddef.h>
#include <stdint.h>

#ifdef _WIN32
#include <windows.h>
#define CSSFILTER_API
#define CSSFILTER_CALL WINAPI
#else
#define CSSFILTER_API __attribute__((visibility("default")))
#define CSSFILTER_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

#ifndef _WIN32
typedef void* HANDLE;
typedef void* HGLOBAL;
#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define GMEM_MOVEABLE 0x0002u
#define GMEM_ZEROINIT 0x0040u

/* Movable global memory blocks behind opaque handles. A null result reports failure. */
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

#ifdef __cplusplus
static_assert(sizeof(FilterInfo) == 56, "FilterInfo is 56 bytes");
static_assert(offsetof(FilterInfo, hostValue2) == 22, "FilterInfo layout");
#else
_Static_assert(sizeof(FilterInfo) == 56, "FilterInfo is 56 bytes");
_Static_assert(offsetof(FilterInfo, hostValue2) == 22, "FilterInfo layout");
#endif

/* Fills the caller's record; does nothing for a null or unusable pointer. */
CSSFILTER_API void CSSFILTER_CALL GetFilterInfo(FilterInfo* info);

/* Converts zero-terminated CSS text (ANSI, or UTF-16 of either byte order starting with a
 * byte-order mark) into a new style document block, whose handle is stored through
 * styleDocumentOut on success only. The reserved arguments are ignored. */
CSSFILTER_API FilterError CSSFILTER_CALL QZ_Import(void* reserved1, void* reserved2, const void* cssText,
                                                   HGLOBAL* styleDocumentOut, void* reserved5,
                                                   void* reserved6);

/* Writes one CSS rule per exported style of the host document: to the file handle, or,
 * when file is INVALID_HANDLE_VALUE, into a new memory block (text plus one zero byte)
 * stored through textOut on success. byteCountOut, when writable, receives the number of
 * text bytes. reserved4 is optional and not used. */
CSSFILTER_API FilterError CSSFILTER_CALL QZ_Export(HGLOBAL styleDocument, HANDLE file, HGLOBAL* textOut,
                                                   void* reserved4, uint32_t* byteCountOut);

#ifdef __cplusplus
}
#endif

#endif /* CSSFILTER_CSSFILTER_H */
